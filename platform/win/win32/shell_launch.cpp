// The shell's own "open" of a web address on Windows.
#include <windows.h>
#include <shellapi.h>

#include "platform/win/system.h"

namespace win::sys {

bool launchWebAddress(const std::u16string& address) {
    auto rc = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(address.c_str()),
                                                        nullptr, nullptr, SW_SHOWNORMAL));
    return rc > 32;
}

}  // namespace win::sys
