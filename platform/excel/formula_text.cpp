#include "platform/excel/formula_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/com/case_rules.h"
#include "platform/com/error.h"
#include "platform/com/text.h"

namespace excel::formula {

int compareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = com::criteriaFold(a[i]), y = com::criteriaFold(b[i]);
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

// Eight code units a vector; where the processor has none the compiler splits the operations.
// Vectors are passed by reference: by value they would have an ABI of their own without SSE.
using Units = uint16_t __attribute__((vector_size(16)));
constexpr size_t kLanes = 8;
// Lane counts are summed before they could pass 2^16.
constexpr size_t kBlock = kLanes * 4096;

// All ones in the lanes of the eight units at p that hold a space.
void spacesAt(const char16_t* p, Units& out) {
    const Units space = {u' ', u' ', u' ', u' ', u' ', u' ', u' ', u' '};
    Units v;
    std::memcpy(&v, p, sizeof v);
    out = reinterpret_cast<Units>(v == space);
}

// Lanes hold 0 or a count (a count of all-ones lanes negated).
size_t sumLanes(const Units& v) {
    size_t n = 0;
    for (size_t k = 0; k < kLanes; ++k) n += v[k];
    return n;
}

SpaceCount countOneByOne(const char16_t* p, size_t n) {
    SpaceCount out;
    bool prevSpace = true;
    for (size_t i = 0; i < n; ++i) {
        bool space = p[i] == u' ';
        out.spaces += static_cast<size_t>(space);
        out.words += static_cast<size_t>(prevSpace && !space);
        prevSpace = space;
    }
    return out;
}

}  // namespace

// Each unit is compared with the one before it (a second load one unit back): a word starts
// where a unit that is no space follows one that is, and the first unit follows the start.
SpaceCount countSpaces(std::u16string_view s) {
    const char16_t* p = s.data();
    const size_t n = s.size();
    if (n <= kLanes) return countOneByOne(p, n);
    SpaceCount out;
    out.spaces = p[0] == u' ' ? 1 : 0;
    out.words = 1 - out.spaces;
    size_t i = 1;
    Units here, before;
    while (i + kLanes <= n) {
        const size_t end = std::min(n, i + kBlock);
        Units spaces{}, starts{};
        for (; i + kLanes <= end; i += kLanes) {
            spacesAt(p + i, here);
            spacesAt(p + i - 1, before);
            spaces -= here;
            starts -= before & ~here;
        }
        out.spaces += sumLanes(spaces);
        out.words += sumLanes(starts);
    }
    if (i < n) {
        // The last units in one load that ends with the text, the lanes counted already left out.
        const Units lane = {0, 1, 2, 3, 4, 5, 6, 7};
        const Units first = Units{} + static_cast<uint16_t>(kLanes - (n - i));
        const Units keep = reinterpret_cast<Units>(lane >= first);
        spacesAt(p + n - kLanes, here);
        spacesAt(p + n - kLanes - 1, before);
        out.spaces += sumLanes(Units{} - (here & keep));
        out.words += sumLanes(Units{} - (before & ~here & keep));
    }
    return out;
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
