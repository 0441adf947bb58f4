/*
 * Keeps one process-wide list of resources behind a mutex, which registering, clearing and finding
 * each hold for their whole run. A lookup scans the list in order and returns a copy of the bytes,
 * so a result stays valid after a later replace or clear.
 */
#include "platform/win/resources.h"

#include <mutex>

#include "platform/com/case_rules.h"
#include "platform/com/text.h"

namespace win {

namespace {

struct Entry {
    int typeNumber;
    std::u16string typeName;  // upper case, as Windows keeps resource names
    int id;
    int language;
    std::vector<std::uint8_t> bytes;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;  // in the order registered
};

Table& table() {
    static Table t;
    return t;
}

bool sameType(const Entry& e, const ResourceType& t) {
    // Stored names are already keys, so only the name asked for is converted here.
    if (!t.name.empty()) return e.typeNumber == 0 && e.typeName == com::resourceNameKey(t.name);
    return e.typeName.empty() && e.typeNumber == t.number;
}

}  // namespace

void registerResource(const ResourceType& type, int id, int language, std::vector<std::uint8_t> bytes) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (auto& e : t.entries) {
        if (sameType(e, type) && e.id == id && e.language == language) {
            // Replacing in place keeps the entry's position, which decides what a LANG_NEUTRAL
            // lookup finds first.
            e.bytes = std::move(bytes);
            return;
        }
    }
    t.entries.push_back(
        Entry{type.name.empty() ? type.number : 0, com::resourceNameKey(type.name), id, language, std::move(bytes)});
}

void clearResources() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.clear();
}

std::optional<std::vector<std::uint8_t>> findResource(const ResourceType& type, int id, int language) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Entry* neutral = nullptr;
    for (const auto& e : t.entries) {
        if (!sameType(e, type) || e.id != id) continue;
        if (language == kLangNeutral || e.language == language) return e.bytes;
        // Only remembered, since an exact match may follow: with 0 registered before 1033, asking
        // for 1033 still gets 1033, and 1031 gets 0.
        if (e.language == kLangNeutral && !neutral) neutral = &e;
    }
    if (neutral) return neutral->bytes;
    return std::nullopt;
}

}  // namespace win
