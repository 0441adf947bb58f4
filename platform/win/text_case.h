#pragma once
// The system's case mappings of text, as the spreadsheet application's own text functions
// use them: ICU on Linux; on Windows the system's linguistic casing (LCMapStringEx), as
// the application does there. The two differ at the edges (full or simple mappings, the
// Greek final sigma, ligatures); the tests say where.
#include <string>
#include <string_view>

namespace win::textcase {

std::u16string upper(std::u16string_view s);
std::u16string lower(std::u16string_view s);
// The first character title-cased (upper-cased where the system has no title case) and
// the rest lower-cased, as one piece so that context rules see the whole word.
std::u16string titled(std::u16string_view s);
// A key under which texts that differ only in case are equal.
std::u16string fold(std::u16string_view s);
// The code point is a letter.
bool isLetter(char32_t c);

}  // namespace win::textcase
