// Case mappings on Windows: the system's linguistic casing for the user's locale. Proper
// case is built here from word starts: LCMAP_TITLECASE is missing from older systems (and
// from Wine).
#include <windows.h>

#include "platform/win/text_case.h"

namespace win::textcase {

namespace {

std::u16string mapped(std::u16string_view s, DWORD how) {
    if (s.empty()) return {};
    const auto* src = reinterpret_cast<const wchar_t*>(s.data());
    const int len = static_cast<int>(s.size());
    const DWORD flags = how | LCMAP_LINGUISTIC_CASING;
    int n = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, src, len, nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0) return std::u16string(s);  // a mapping the system refuses leaves the text as it was
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    n = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, src, len, reinterpret_cast<wchar_t*>(out.data()), n, nullptr,
                        nullptr, 0);
    if (n <= 0) return std::u16string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::u16string upper(std::u16string_view s) { return mapped(s, LCMAP_UPPERCASE); }

std::u16string lower(std::u16string_view s) { return mapped(s, LCMAP_LOWERCASE); }

// The four letters whose title case is neither their upper nor their lower case: the
// Latin digraphs DŽ, LJ, NJ and DZ, each with its three forms.
char16_t titleOfDigraph(char16_t c) {
    if (c >= 0x01C4 && c <= 0x01CC) return static_cast<char16_t>(0x01C5 + (c - 0x01C4) / 3 * 3);
    if (c >= 0x01F1 && c <= 0x01F3) return 0x01F2;
    return 0;
}

std::u16string titled(std::u16string_view s) {
    if (s.empty()) return {};
    if (char16_t t = titleOfDigraph(s[0])) return t + lower(s.substr(1));
    const std::size_t first = s.size() > 1 && isHighSurrogate(s[0]) ? 2 : 1;
    return upper(s.substr(0, first)) + lower(s.substr(first));
}

std::u16string fold(std::u16string_view s) {
    // Lower case of the upper case: "ǅ", "Dž" and "DŽ" meet, as do the two Greek small sigmas.
    return lower(upper(s));
}

bool isLetter(char32_t c) {
    wchar_t units[2];
    int n = 1;
    if (c >= 0x10000) {
        units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<wchar_t>(c);
    }
    WORD types[2] = {};
    if (!::GetStringTypeW(CT_CTYPE1, units, n, types)) return false;
    return (types[0] & C1_ALPHA) != 0;
}

}  // namespace win::textcase
