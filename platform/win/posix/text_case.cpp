// Case mappings on Linux: ICU's full mappings.
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/win/text_case.h"

namespace win::textcase {

namespace {

// Runs one ICU case mapping into a string, growing the buffer once when the mapping needs
// more room (full mappings may lengthen a text: "ß" upper-cased is "SS"). A mapping ICU
// refuses leaves the text as it was.
template <class Map>
std::u16string mapped(std::u16string_view s, Map map) {
    if (s.empty()) return {};
    std::u16string out(s.size() + 4, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = map(s, out.data(), static_cast<int32_t>(out.size()), err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        n = map(s, out.data(), static_cast<int32_t>(out.size()), err);
    }
    if (U_FAILURE(err)) return std::u16string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::u16string upper(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toUpper(nullptr, 0, src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

std::u16string lower(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toLower(nullptr, 0, src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

std::u16string titled(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toTitle(nullptr, U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
                                     src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

std::u16string fold(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        const char16_t unit = s[static_cast<std::size_t>(i)];
        if (unit < 0x80) {  // the common case, without a table look-up
            out.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit);
            ++i;
            continue;
        }
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (U_IS_BMP(f)) {
            out.push_back(static_cast<char16_t>(f));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(f)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(f)));
        }
    }
    return out;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

}  // namespace win::textcase
