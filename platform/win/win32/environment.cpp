// The expansion of %NAME% references on Windows: the system's own call.
#include <windows.h>

#include "platform/win/environment.h"

namespace win {

std::u16string expandEnvironment(std::u16string_view text) {
    const std::u16string src(text);
    const auto* in = reinterpret_cast<const wchar_t*>(src.c_str());
    ::DWORD need = ::ExpandEnvironmentStringsW(in, nullptr, 0);
    for (int attempt = 0; attempt < 3 && need > 0; ++attempt) {
        std::u16string out(need, u'\0');
        ::DWORD got = ::ExpandEnvironmentStringsW(in, reinterpret_cast<wchar_t*>(out.data()), need);
        if (got > 0 && got <= need) {
            out.resize(got - 1);
            return out;
        }
        need = got;  // the environment changed between the two calls
    }
    return src;
}

}  // namespace win
