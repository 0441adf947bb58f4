#pragma once
// For tests: values written and read straight through the registry calls, below
// HKEY_CURRENT_USER, to see what the add-in stored and to plant what it should read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace tvtest {

using Bytes = std::vector<unsigned char>;

struct RawValue {
    win::DWORD type = 0;
    Bytes data;
    bool operator==(const RawValue&) const = default;
};

inline void plantValue(const std::u16string& key, const std::u16string& name, win::DWORD type, const Bytes& data,
                       win::HKEY root = win::kHkeyCurrentUser) {
    win::HKEY h = 0;
    ASSERT_EQ(win::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, win::kKeyAllAccess, nullptr, &h, nullptr),
              win::kErrorSuccess);
    ASSERT_EQ(win::RegSetValueExW(h, name.c_str(), 0, type, data.data(), static_cast<win::DWORD>(data.size())),
              win::kErrorSuccess);
    win::RegCloseKey(h);
}

inline std::optional<RawValue> storedValue(const std::u16string& key, const std::u16string& name,
                                           win::HKEY root = win::kHkeyCurrentUser) {
    win::HKEY h = 0;
    if (win::RegOpenKeyExW(root, key.c_str(), 0, win::kKeyQueryValue, &h) != win::kErrorSuccess) return std::nullopt;
    RawValue v;
    win::DWORD size = 0;
    std::optional<RawValue> out;
    if (win::RegQueryValueExW(h, name.c_str(), nullptr, &v.type, nullptr, &size) == win::kErrorSuccess) {
        v.data.resize(size);
        if (size == 0 || win::RegQueryValueExW(h, name.c_str(), nullptr, &v.type, v.data.data(), &size) ==
                             win::kErrorSuccess)
            out = v;
    }
    win::RegCloseKey(h);
    return out;
}

// UTF-16LE bytes of a text with its terminating NUL, as a string value holds it.
inline Bytes wide(std::u16string_view s) {
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<unsigned char>(c & 0xFF));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
    b.insert(b.end(), {0, 0});
    return b;
}

}  // namespace tvtest
