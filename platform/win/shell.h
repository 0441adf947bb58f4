#pragma once
// The shell's "open" of a web address: hands the address to the desktop's
// opener (xdg-open on Linux, started directly with no command shell in between;
// the shell's own ShellExecuteW on Windows).
#include <cstdint>
#include <functional>
#include <string>

namespace win {

constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;

// ShellExecute's error results (all <= 32).
constexpr std::intptr_t kSeErrFnf = 2;
constexpr std::intptr_t kSeErrAccessDenied = 5;
constexpr std::intptr_t kSeErrNoAssoc = 31;

// Opens lpFile with the verb lpOperation ("open" without regard to case, or
// null/empty for the default verb, which is the same). Only http:// and
// https:// addresses with a host part are opened; anything else (files, other
// schemes, control characters or blanks in the address) is refused with
// SE_ERR_ACCESSDENIED, another verb with SE_ERR_NOASSOC, and an opener that
// cannot be started gives SE_ERR_FNF. Returns a value > 32 on success.
// hwnd, lpParameters, lpDirectory and nShowCmd are accepted and not used.
std::intptr_t ShellExecuteW(std::intptr_t hwnd, const char16_t* lpOperation, const char16_t* lpFile,
                           const char16_t* lpParameters, const char16_t* lpDirectory, int nShowCmd);

// With a hook set, an accepted address goes to the hook instead of being
// opened (tests and the host record and print them). An empty hook restores
// launching. Refused addresses never reach the hook.
using ShellOpenHook = std::function<void(const std::u16string& address)>;
void setShellOpenHook(ShellOpenHook hook);

// True when the address is one that ShellExecute would open.
bool isOpenableWebAddress(std::u16string_view address);

}  // namespace win
