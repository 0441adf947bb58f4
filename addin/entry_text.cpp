/*
 * Turns cell values into comparable entries and counts them in a hash table. A value becomes
 * trimmed text, then a case-folded key; plain ASCII strings take a shorter route that must give
 * the same key. The constructor sends each row's key through find, which adds it when new, and
 * notes the entry's index for that row. Later lookups use the same find without adding.
 */
#include "addin/entry_text.h"

#include "platform/com/case_rules.h"
#include "platform/com/error.h"
#include "platform/excel/host_rules.h"

namespace tv {

std::optional<std::u16string> entryText(const com::Variant& value) {
    // These kinds are refused before toText; a conversion that still throws is treated the same
    // way.
    if (value.isError() || value.isEmpty() || value.isObject() || value.isArray()) return std::nullopt;
    std::u16string text;
    try {
        text = excel::trim(value.toText());
    } catch (const com::Error&) {
        return std::nullopt;
    }
    if (text.empty() || text.size() > kMaxEntryText) return std::nullopt;
    return text;
}

std::optional<std::u16string> entryKey(const com::Variant& value) {
    auto text = entryText(value);
    if (!text) return std::nullopt;
    return com::entryFold(*text);
}

bool asciiEntryKey(const com::Variant& value, std::u16string& key) {
    if (!value.isString()) return false;
    const std::u16string& s = value.asString();
    key.clear();
    bool space = false;  // a space seen since the last character kept
    for (char16_t c : s) {
        if (c >= 0x80) return false;
        if (c == u' ') {
            // A space is only remembered here and written before the next kept character. "  a  B
            // " thus becomes "a b".
            space = !key.empty();
            continue;
        }
        if (space) key.push_back(u' ');
        space = false;
        key.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    }
    return true;
}

EntryTally::EntryTally(const std::vector<com::Variant>& values) {
    at_.assign(values.size(), 0);
    slots_.resize(64);
    std::u16string fast;  // reused: most entries need no allocation of their own
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::optional<std::u16string> slow;
        std::u16string_view key;
        if (asciiEntryKey(values[i], fast)) {
            if (fast.empty() || fast.size() > kMaxEntryText) continue;
            key = fast;
        } else {
            slow = entryKey(values[i]);
            if (!slow) continue;
            key = *slow;
        }
        Entry* e = find(key, true);
        if (e->count++ == 0) e->first = static_cast<int64_t>(i) + 1;
        // Stored as an index because entries_ may move when a later key is added; the 1 added
        // leaves 0 for skipped rows.
        at_[i] = static_cast<std::uint32_t>(e - entries_.data()) + 1;
    }
}

namespace {
std::uint32_t hashOf(std::u16string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::u16string_view>{}(key));
}
}  // namespace

EntryTally::Entry* EntryTally::find(std::u16string_view key, bool add) {
    const std::uint32_t h = hashOf(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = h & mask;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.entry == 0) {
            if (!add) return nullptr;
            entries_.emplace_back();
            keys_.append(key);
            keyEnd_.push_back(keys_.size());
            s = Slot{h, static_cast<std::uint32_t>(entries_.size())};
            // The 33rd key doubles 64 slots to 128. A free slot therefore always remains, which
            // ends the probe loop.
            if (entries_.size() * 2 > slots_.size()) grow();
            return &entries_.back();
        }
        if (s.hash != h) continue;
        const std::size_t i = s.entry - 1;
        const std::size_t start = i ? keyEnd_[i - 1] : 0;
        if (std::u16string_view(keys_).substr(start, keyEnd_[i] - start) == key) return &entries_[i];
    }
}

void EntryTally::grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& s : slots_) {
        if (s.entry == 0) continue;
        // Slots are placed again by their stored hash, without reading keys; entries keep their
        // indexes.
        std::size_t at = s.hash & mask;
        while (bigger[at].entry != 0) at = (at + 1) & mask;
        bigger[at] = s;
    }
    slots_.swap(bigger);
}

int64_t EntryTally::count(const com::Variant& value) {
    auto key = entryKey(value);
    if (!key) return 0;
    // Looks up without adding, so asking about an unknown value leaves the tally unchanged.
    const Entry* e = find(*key, false);
    return e ? e->count : 0;
}

}  // namespace tv
