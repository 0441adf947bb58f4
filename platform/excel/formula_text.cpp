#include "platform/excel/formula_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>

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

namespace {

// How many lanes have their top bit set (the only bits set): a multiply sums them into the top
// lane, cheaper than a population count where the processor has no instruction for it.
size_t lanesSet(uint64_t tops) { return static_cast<size_t>(((tops >> 15) * 0x0001000100010001ULL) >> 48); }

// p[0] in the low lane, p[3] in the top one.
uint64_t fourUnits(const char16_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return uint64_t{p[0]} | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 32 | uint64_t{p[3]} << 48;
    }
}

}  // namespace

// Four code units at a time in a 64-bit word, one 16-bit lane each: a lane's top bit marks a
// space, and a word starts where a lane that is no space follows one that is.
SpaceCount countSpaces(std::u16string_view s) {
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFULL, kTop = 0x8000800080008000ULL;
    constexpr uint64_t kAllSpaces = 0x0020002000200020ULL;
    const char16_t* p = s.data();
    const size_t n = s.size();
    size_t spaces = 0, starts = 0, i = 0;
    uint64_t before = kTop;  // the lanes of the last word looked at; the text starts after a space
    for (; i + 4 <= n; i += 4) {
        uint64_t v = fourUnits(p + i);
        uint64_t x = v ^ kAllSpaces;                        // a lane is 0 where it held a space
        uint64_t space = ~(((x & kLow) + kLow) | x) & kTop;  // the top bit of each lane that is 0
        uint64_t prev = space << 16 | before >> 48;
        spaces += lanesSet(space);
        starts += lanesSet(~space & kTop & prev);
        before = space;
    }
    bool prevSpace = (before >> 63) != 0;
    for (; i < n; ++i) {
        bool space = p[i] == u' ';
        spaces += static_cast<size_t>(space);
        starts += static_cast<size_t>(prevSpace && !space);
        prevSpace = space;
    }
    return {spaces, starts};
}

size_t trimmedLength(std::u16string_view s) { return trimmedLength(s.size(), countSpaces(s)); }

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
