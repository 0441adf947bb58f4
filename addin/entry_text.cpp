#include "addin/entry_text.h"

#include "platform/com/case_rules.h"
#include "platform/com/error.h"
#include "platform/excel/host_rules.h"

namespace tv {

std::optional<std::u16string> entryText(const com::Variant& value) {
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

EntryTally::EntryTally(const std::vector<com::Variant>& values) {
    at_.assign(values.size(), nullptr);
    entries_.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto key = entryKey(values[i]);
        if (!key) continue;
        auto [it, fresh] = entries_.try_emplace(std::move(*key));
        if (fresh) it->second.first = static_cast<int64_t>(i) + 1;
        ++it->second.count;
        at_[i] = &it->second;
    }
}

int64_t EntryTally::count(const com::Variant& value) const {
    auto key = entryKey(value);
    if (!key) return 0;
    auto it = entries_.find(*key);
    return it == entries_.end() ? 0 : it->second.count;
}

}  // namespace tv
