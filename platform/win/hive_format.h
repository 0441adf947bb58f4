#pragma once
// Inside the registry stand-in: the key tree and its export-file text. Not for
// use outside platform/win; the registry calls in registry.h are the interface.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win::hive {

// The host's own limits: keys at most 512 levels below their root, key names
// of at most 255 characters, value names of at most 16383.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

struct Value {
    std::u16string name;  // as created; "" is the default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key;
using KeyPtr = std::shared_ptr<Key>;

struct Key {
    std::u16string name;           // as created
    Key* parent = nullptr;         // null for a root and for a deleted key
    std::vector<KeyPtr> children;  // in enumeration order: by name, without regard to case
    std::vector<Value> values;     // in the order they were created
    bool deleted = false;
    bool isVolatile = false;
};

struct Tree {
    KeyPtr user;
    KeyPtr machine;
    Tree();
};

KeyPtr child(const Key& parent, std::u16string_view name);
KeyPtr addChild(const KeyPtr& parent, std::u16string name);  // kept in order
inline bool isVolatile(const Key& k) { return k.isVolatile; }
void removeKey(const KeyPtr& k);
std::size_t depth(const Key& k);  // levels below its root: 0 for a root  // detaches it; it and everything below it count as deleted

const Value* findValue(const Key& k, std::u16string_view name);
void setValue(Key& k, std::u16string name, DWORD type, std::vector<BYTE> data);  // keeps place and stored name
bool removeValue(Key& k, std::u16string_view name);

// The export text, and back. parse reports the first fault by line number and
// then leaves `out` empty.
std::u16string exportText(const Tree& tree);
bool parse(const std::string& fileBytes, Tree& out, std::string& error);

// Writes text as UTF-16LE with a byte-order mark through a temporary file in the
// same folder, renamed into place.
bool writeFileAtomically(const std::filesystem::path& file, const std::u16string& text);

}  // namespace win::hive
