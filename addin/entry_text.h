#pragma once
// Entries as the duplicate tools compare them: the entry text of a cell is the TRIM of its
// value taken as text; two entries are the same when their texts are equal without regard
// to case. The comparison is literal: "*", "?", "~" and a leading "<", ">" or "=" are plain
// characters here, never a pattern or a comparison.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"

namespace tv {

// Longest entry text the tools take; longer texts are never removed and never counted.
constexpr std::size_t kMaxEntryText = 255;

// The entry text of a value, or nothing for a value the tools pass over: an error value, an
// empty text (also one of spaces only) or a text longer than 255 characters.
std::optional<std::u16string> entryText(const com::Variant& value);

// The key under which an entry is counted: its entry text folded by the entries' case rule.
std::optional<std::u16string> entryKey(const com::Variant& value);

// One column's entries with their occurrence counts, built in one pass and kept up to date
// as entries are removed.
class EntryTally {
public:
    struct Entry {
        int64_t count = 0;  // occurrences still in the column
        int64_t first = 0;  // 1-based row of the topmost occurrence in the column as read
    };

    // values: the column's values from the top (row i is values[i - 1]).
    explicit EntryTally(const std::vector<com::Variant>& values);

    int64_t rows() const { return static_cast<int64_t>(at_.size()); }
    // The entry of row i (1-based), or nullptr for a row the tools pass over.
    Entry* at(int64_t i) const { return at_[static_cast<std::size_t>(i - 1)]; }
    // Occurrences of a value's entry text (0 for a value passed over or not in the column).
    int64_t count(const com::Variant& value) const;

private:
    std::unordered_map<std::u16string, Entry> entries_;
    std::vector<Entry*> at_;
};

}  // namespace tv
