#pragma once
// UTF-16 text as the host keeps it, and the host's number <-> text rules.
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/case_rules.h"  // the host's rules for comparing texts without case

namespace com {

std::string toUtf8(std::u16string_view s);
std::u16string fromUtf8(std::string_view s);  // invalid bytes become U+FFFD
inline std::u16string u16(std::string_view s) { return fromUtf8(s); }

// General format: at most 15 significant digits, "." separator, "1E+20" style exponents.
std::u16string formatGeneral(double d);

// A number written as text ("12", " -3.5 ", "1e3", "&H1F" not accepted); nullopt if not one.
std::optional<double> parseNumber(std::u16string_view s);

// Halves to even, as the host converts to whole numbers; beyond 32-bit raises 6.
long roundToLong(double d);
// Text to whole number: the fallback when the text is not a number; overflow raises 6.
long textToLong(std::u16string_view s, long fallback);

// A text as the transcripts write it on one line: \" \\ \n \r \t, and \u{HEX} for
// characters that would not show (controls, no-break and zero-width spaces, lone surrogates).
std::string transcriptText(std::u16string_view text);

}  // namespace com
