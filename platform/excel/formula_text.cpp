#include "platform/excel/formula_text.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace excel::formula {

char16_t foldChar(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return u'i';
        if (c == 0x178) return 0xFF;
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && c % 2 == 0) return static_cast<char16_t>(c + 1);
        if (oddUpper && c % 2 == 1) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

int compareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = foldChar(a[i]), y = foldChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

std::optional<double> numberFromText(std::u16string_view s) {
    try {
        return com::parseNumber(s);
    } catch (const com::Error&) {
        return std::nullopt;  // too large to be a number
    }
}

std::u16string textOf(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Boolean: return v.asBool() ? u"TRUE" : u"FALSE";
        case Variant::Type::Double: return com::formatGeneral(v.asDouble());
        case Variant::Type::String: return v.asString();
        default: return u"";
    }
}

std::u16string clean(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s)
        if (c >= 32) out += c;
    return out;
}

std::u16string substitute(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                          int64_t instance) {
    if (from.empty()) return std::u16string(text);
    std::u16string out;
    size_t pos = 0;
    int64_t seen = 0;
    for (;;) {
        size_t hit = text.find(from, pos);
        if (hit == std::u16string_view::npos) break;
        ++seen;
        out.append(text.substr(pos, hit - pos));
        if (instance == 0 || seen == instance) out += to;
        else out += from;
        pos = hit + from.size();
        if (instance != 0 && seen == instance) break;
    }
    out.append(text.substr(pos));
    return out;
}

// The words' lengths and one space between each two: TRIM removes U+0020 only.
size_t trimmedLength(std::u16string_view s) {
    size_t letters = 0, words = 0;
    bool inWord = false;
    for (char16_t c : s) {
        if (c == u' ') {
            inWord = false;
            continue;
        }
        ++letters;
        if (!inWord) ++words, inWord = true;
    }
    return letters + (words > 0 ? words - 1 : 0);
}

// Each match found left to right changes the length by the difference of the two texts.
size_t substitutedLength(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    if (from.empty()) return text.size();
    size_t matches = 0;
    if (from.size() == 1) {
        matches = static_cast<size_t>(std::count(text.begin(), text.end(), from[0]));
    } else {
        for (size_t pos = text.find(from); pos != std::u16string_view::npos; pos = text.find(from, pos + from.size()))
            ++matches;
    }
    return text.size() - matches * from.size() + matches * to.size();
}

}  // namespace excel::formula
