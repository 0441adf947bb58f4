/*
 * Expands into the caller's buffer only when text and NUL fit, else leaves it untouched; a null
 * lpSrc counts as empty.
 */
#include "platform/win/environment.h"

namespace win {

DWORD ExpandEnvironmentStringsW(const char16_t* lpSrc, char16_t* lpDst, DWORD nSize) {
    std::u16string r = expandEnvironment(lpSrc ? std::u16string_view(lpSrc) : std::u16string_view());
    DWORD need = static_cast<DWORD>(r.size() + 1);
    if (lpDst && nSize >= need) {
        r.copy(lpDst, r.size());
        lpDst[r.size()] = u'\0';
    }
    return need;
}

}  // namespace win
