#pragma once
// The formula engine's text rules: case folding as the host compares texts, numbers read from
// text, the text a value shows, and the text functions (TRIM is a host rule of host_rules.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/excel/host_rules.h"

namespace excel::formula {

using com::Variant;

// Orders texts without regard to case (-1, 0, 1), by the criteria's case rule.
int compareNoCase(std::u16string_view a, std::u16string_view b);
// Texts equal without regard to case, accented and Greek or Cyrillic letters included, as the
// host compares sheet names and criteria.
bool equalNoCase(std::u16string_view a, std::u16string_view b);

// A number written as text, or nullopt (also for one too large to be a number).
std::optional<double> numberFromText(std::u16string_view s);
// The text a value shows to LEN, TRIM, SUBSTITUTE and &: General numbers, TRUE/FALSE; "" for
// anything else (callers deal with errors first).
std::u16string textOf(const Variant& v);

using excel::trim;
// CLEAN: removes codes 0-31.
std::u16string clean(std::u16string_view s);
// SUBSTITUTE: every match of `from` left to right, or only the instance-th (instance > 0).
std::u16string substitute(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                          int64_t instance);
// The spaces (U+0020) of a text and its words (runs of anything else), counted in one pass.
struct SpaceCount {
    size_t spaces = 0, words = 0;
};
SpaceCount countSpaces(std::u16string_view s);
// LEN(TRIM(s)) from those counts: the words' lengths and one space between each two.
inline size_t trimmedLength(size_t size, SpaceCount n) { return size - n.spaces + (n.words > 0 ? n.words - 1 : 0); }
// LEN(TRIM(s)) without building the trimmed text.
size_t trimmedLength(std::u16string_view s);
// LEN(SUBSTITUTE(text, from, to)) of every instance, without building the result.
size_t substitutedLength(std::u16string_view text, std::u16string_view from, std::u16string_view to);

}  // namespace excel::formula
