#include "addin/entry_text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/com/error.h"
#include "platform/excel/host_rules.h"

namespace duplicatecleaner {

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

std::u16string foldCase(std::u16string_view s) {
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

std::optional<std::u16string> entryKey(const com::Variant& value) {
    auto text = entryText(value);
    if (!text) return std::nullopt;
    return foldCase(*text);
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

}  // namespace duplicatecleaner
