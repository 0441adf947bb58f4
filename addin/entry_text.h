#pragma once
// Entries as the duplicate tools compare them: the entry text of a cell is the TRIM of its
// value taken as text; two entries are the same when their texts are equal without regard
// to case. The comparison is literal: "*", "?", "~" and a leading "<", ">" or "=" are plain
// characters here, never a pattern or a comparison.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// The key of a text of ASCII characters only, built in `key` without allocating (the same
// as entryKey's, or empty when entryKey gives nothing); false, and `key` unspecified, for any
// other value, which entryKey decides.
bool asciiEntryKey(const com::Variant& value, std::u16string& key);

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
    Entry* at(int64_t i) {
        const std::uint32_t e = at_[static_cast<std::size_t>(i - 1)];
        return e ? &entries_[e - 1] : nullptr;
    }
    // Occurrences of a value's entry text (0 for a value passed over or not in the column).
    int64_t count(const com::Variant& value);

private:
    // Open addressing over one array of slots, the distinct keys back to back in one text:
    // a column of a million entries is a few arrays, not a node and a string each, so a
    // lookup touches one slot and one key instead of a bucket, a node and a heap string.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // index + 1 into entries_; 0 for a free slot
    };
    // The entry of a key, added with a count of 0 when new; nullptr when absent and !add.
    Entry* find(std::u16string_view key, bool add);
    void grow();

    std::vector<Entry> entries_;
    std::vector<std::size_t> keyEnd_;  // where entry i's key ends in keys_ (it starts at i-1's end)
    std::u16string keys_;
    std::vector<Slot> slots_;           // a power of two long, at most half full
    std::vector<std::uint32_t> at_;     // entry index + 1 of each row; 0 for none
};

}  // namespace tv
