#pragma once
// The process environment, as the Windows expansion call sees it.
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace win {

// Replaces each %NAME% in lpSrc by the value of the environment variable NAME
// (looked up exactly, then without regard to case); an unknown name and a lone
// "%" stay as written. Returns the number of characters the result needs, the
// terminating NUL included. The result is written to lpDst only when nSize (in
// characters, NUL included) is large enough; lpDst may be null to ask the size.
DWORD ExpandEnvironmentStringsW(const char16_t* lpSrc, char16_t* lpDst, DWORD nSize);

// The same as one call: the expanded text.
std::u16string expandEnvironment(std::u16string_view text);

}  // namespace win
