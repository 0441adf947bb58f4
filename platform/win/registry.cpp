#include "platform/win/registry.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/com/text.h"
#include "platform/win/hive_format.h"

namespace win {

namespace {

using hive::Key;
using hive::KeyPtr;
using hive::Value;

constexpr REGSAM kWriteRights = kKeySetValue | kKeyCreateSubKey | kKeyCreateLink | kDelete | 0x00040000 |
                                0x00080000;  // WRITE_DAC, WRITE_OWNER
using hive::kMaxKeyNameLength;
using hive::kMaxValueNameLength;

// What an opened HKEY stands for. It holds its own KeyPtr, so the node stays alive after removal
// from the tree and begin can still see its deleted flag. machine marks keys reached through
// HKEY_LOCAL_MACHINE, which the calls treat as read-only.
struct Handle {
    KeyPtr key;
    REGSAM access = 0;
    bool machine = false;
};

struct State {
    std::mutex mutex;
    hive::Tree tree;
    std::filesystem::path file;  // empty: in memory only
    std::map<HKEY, Handle> handles;
    // Counts up from 0x1000 and is not reset when the hive changes, so a handle of an earlier hive
    // is unknown instead of meaning another key. The predefined roots are negative numbers and 0
    // means no key, so neither can collide.
    HKEY nextHandle = 0x1000;
};

State& state() {
    static State s;
    return s;
}

// The node a handle stands for. HKEY_CLASSES_ROOT is the user's Software\Classes,
// made on first use so that a per-user registration always has somewhere to go.
std::optional<Handle> resolve(State& s, HKEY h) {
    if (h == kHkeyCurrentUser) return Handle{s.tree.user, kKeyAllAccess | kMaximumAllowed, false};
    if (h == kHkeyLocalMachine) return Handle{s.tree.machine, kKeyAllAccess | kMaximumAllowed, true};
    if (h == kHkeyClassesRoot) {
        KeyPtr k = s.tree.user;
        for (const char16_t* part : {u"Software", u"Classes"}) {
            KeyPtr c = hive::child(*k, part);
            if (!c) c = hive::addChild(k, part);
            k = c;
        }
        return Handle{k, kKeyAllAccess | kMaximumAllowed, false};
    }
    auto it = s.handles.find(h);
    if (it == s.handles.end()) return std::nullopt;
    return it->second;
}

// Compares nodes, not handles, so the classes root is recognised however it was reached, for
// example as Software\Classes below HKEY_CURRENT_USER.
bool isRoot(const State& s, const Key& k) {
    if (&k == s.tree.user.get() || &k == s.tree.machine.get()) return true;
    // the node HKEY_CLASSES_ROOT stands for
    return k.parent && k.parent->parent == s.tree.user.get() && com::equalsNoCase(k.name, u"Classes") &&
           com::equalsNoCase(k.parent->name, u"Software");
}

// Splits a key path at "\"; a leading or doubled separator is a bad path,
// a trailing one is tolerated.
LONG splitPath(const char16_t* p, std::vector<std::u16string>& out) {
    out.clear();
    if (!p) return kErrorSuccess;
    std::u16string_view s(p);
    if (s.empty()) return kErrorSuccess;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t end = s.find(u'\\', start);
        if (end == std::u16string_view::npos) end = s.size();
        std::u16string_view part = s.substr(start, end - start);
        if (part.empty()) {
            if (end == s.size() && !out.empty()) break;  // trailing separator
            return kErrorBadPathname;
        }
        if (part.size() > kMaxKeyNameLength) return kErrorInvalidParameter;
        out.emplace_back(part);
        if (end == s.size()) break;
        start = end + 1;
    }
    return kErrorSuccess;
}

std::u16string nameOf(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

HKEY addHandle(State& s, Handle h) {
    HKEY id = s.nextHandle;
    s.nextHandle += 4;
    s.handles.emplace(id, std::move(h));
    return id;
}

// Writes the hive file after a change; the change stays in memory either way,
// so a later successful write carries it.
LONG persist(State& s) {
    if (s.file.empty()) return kErrorSuccess;
    return hive::writeFileAtomically(s.file, hive::exportText(s.tree)) ? kErrorSuccess : kErrorRegistryIoFailed;
}

// Common checks of a call on an opened key.
LONG begin(State& s, HKEY h, REGSAM need, Handle& out) {
    auto r = resolve(s, h);
    if (!r) return kErrorInvalidHandle;
    if (r->key->deleted) return kErrorKeyDeleted;
    if ((r->access & need) != need && !(r->access & kMaximumAllowed)) return kErrorAccessDenied;
    out = *r;
    return kErrorSuccess;
}

bool changesFile(const Key& k) { return !hive::isVolatile(k); }

void copyName(const std::u16string& name, char16_t* dst) {
    std::copy(name.begin(), name.end(), dst);
    dst[name.size()] = u'\0';
}

// The data part shared by RegQueryValueEx and RegEnumValue.
LONG giveData(const Value& v, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (lpData && !lpcbData) return kErrorInvalidParameter;
    if (lpType) *lpType = v.type;
    DWORD size = static_cast<DWORD>(v.data.size());
    if (!lpcbData) return kErrorSuccess;
    if (!lpData) {
        *lpcbData = size;
        return kErrorSuccess;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return kErrorMoreData;
    }
    std::copy(v.data.begin(), v.data.end(), lpData);
    *lpcbData = size;
    return kErrorSuccess;
}

}  // namespace

// Reads and parses into a local tree before touching the shared state, so a HiveError leaves the
// current hive and its handles in use.
void openUserHive(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw HiveError("cannot create the user folder " + dir.string() + ": " + ec.message());
    std::filesystem::path file = dir / "registry.reg";
    hive::Tree tree;
    // symlink_status does not follow links: a dangling registry.reg link counts as existing, so
    // opening it fails with HiveError instead of the link being taken for a missing file.
    bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    if (existed) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw HiveError("cannot read the registry file " + file.string());
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw HiveError("cannot read the registry file " + file.string());
        std::string error;
        if (!hive::parse(bytes, tree, error)) throw HiveError(file.string() + ": " + error);
    }
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!existed && !hive::writeFileAtomically(file, hive::exportText(tree)))
        throw HiveError("cannot write the registry file " + file.string());
    s.tree = std::move(tree);
    s.file = file;
    s.handles.clear();
}

void useMemoryHive() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.tree = hive::Tree();
    s.file.clear();
    s.handles.clear();
}

std::filesystem::path userHivePath() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.file;
}

std::u16string hiveText() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return hive::exportText(s.tree);
}

std::size_t openKeyCount() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.handles.size();
}

LONG RegOpenKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!phkResult) return kErrorInvalidParameter;
    *phkResult = 0;
    auto base = resolve(s, hKey);
    if (!base) return kErrorInvalidHandle;
    if (base->key->deleted) return kErrorKeyDeleted;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = base->key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return kErrorFileNotFound;
    }
    if (base->machine && (samDesired & kWriteRights)) return kErrorAccessDenied;
    REGSAM access = samDesired;
    if (samDesired & kMaximumAllowed) access = base->machine ? kKeyRead : kKeyAllAccess;
    *phkResult = addHandle(s, Handle{k, access, base->machine});
    return kErrorSuccess;
}

LONG RegCreateKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD, const char16_t*, DWORD dwOptions,
                    REGSAM samDesired, const void*, HKEY* phkResult, DWORD* lpdwDisposition) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!phkResult) return kErrorInvalidParameter;
    *phkResult = 0;
    auto base = resolve(s, hKey);
    if (!base) return kErrorInvalidHandle;
    if (base->key->deleted) return kErrorKeyDeleted;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    bool wantVolatile = (dwOptions & kRegOptionVolatile) != 0;
    // Find how much exists, and check before creating anything.
    KeyPtr k = base->key;
    std::size_t found = 0;
    for (; found < parts.size(); ++found) {
        KeyPtr c = hive::child(*k, parts[found]);
        if (!c) break;
        k = c;
    }
    bool creating = found < parts.size();
    // Deeper than the host allows: the hive file could not be read back.
    if (creating && hive::depth(*k) + (parts.size() - found) > hive::kMaxKeyDepth) return kErrorInvalidParameter;
    if (base->machine && (creating || (samDesired & kWriteRights))) return kErrorAccessDenied;
    if (creating && !(base->access & (kKeyCreateSubKey | kMaximumAllowed))) return kErrorAccessDenied;
    if (creating && hive::isVolatile(*k) && !wantVolatile) return kErrorChildMustBeVolatile;
    for (std::size_t i = found; i < parts.size(); ++i) {
        k = hive::addChild(k, parts[i]);
        k->isVolatile = wantVolatile;
    }
    REGSAM access = samDesired;
    if (samDesired & kMaximumAllowed) access = base->machine ? kKeyRead : kKeyAllAccess;
    *phkResult = addHandle(s, Handle{k, access, base->machine});
    if (lpdwDisposition) *lpdwDisposition = creating ? kRegCreatedNewKey : kRegOpenedExistingKey;
    if (creating && !wantVolatile) return persist(s);
    return kErrorSuccess;
}

LONG RegQueryValueExW(HKEY hKey, const char16_t* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeyQueryValue, h)) return r;
    const Value* v = hive::findValue(*h.key, nameOf(lpValueName));
    if (!v) return kErrorFileNotFound;
    return giveData(*v, lpType, lpData, lpcbData);
}

LONG RegSetValueExW(HKEY hKey, const char16_t* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeySetValue, h)) return r;
    if (h.machine) return kErrorAccessDenied;
    if (!lpData && cbData) return kErrorInvalidParameter;
    std::u16string name = nameOf(lpValueName);
    if (name.size() > kMaxValueNameLength) return kErrorInvalidParameter;
    std::vector<BYTE> data(lpData, lpData + cbData);
    hive::setValue(*h.key, name, dwType, std::move(data));
    return changesFile(*h.key) ? persist(s) : kErrorSuccess;
}

LONG RegDeleteKeyW(HKEY hKey, const char16_t* lpSubKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!lpSubKey) return kErrorInvalidParameter;
    Handle h;
    if (LONG r = begin(s, hKey, 0, h)) return r;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = h.key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return kErrorFileNotFound;
    }
    if (h.machine || isRoot(s, *k) || !k->children.empty()) return kErrorAccessDenied;
    bool file = changesFile(*k);
    hive::removeKey(k);
    return file ? persist(s) : kErrorSuccess;
}

LONG RegDeleteTreeW(HKEY hKey, const char16_t* lpSubKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, 0, h)) return r;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = h.key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return kErrorFileNotFound;
    }
    if (h.machine) return kErrorAccessDenied;
    if (parts.empty()) {
        // everything below the key goes, the key itself stays
        while (!k->children.empty()) hive::removeKey(k->children.back());
        k->values.clear();
    } else {
        if (isRoot(s, *k)) return kErrorAccessDenied;
        hive::removeKey(k);
    }
    return persist(s);
}

LONG RegDeleteValueW(HKEY hKey, const char16_t* lpValueName) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeySetValue, h)) return r;
    if (h.machine) return kErrorAccessDenied;
    if (!hive::removeValue(*h.key, nameOf(lpValueName))) return kErrorFileNotFound;
    return changesFile(*h.key) ? persist(s) : kErrorSuccess;
}

LONG RegEnumKeyW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD cchName) {
    DWORD n = cchName;
    return RegEnumKeyExW(hKey, dwIndex, lpName, &n, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD* lpcchName, DWORD*, char16_t* lpClass,
                  DWORD* lpcchClass, void* lpftLastWriteTime) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeyEnumerateSubKeys, h)) return r;
    if (!lpName || !lpcchName) return kErrorInvalidParameter;
    if (dwIndex >= h.key->children.size()) return kErrorNoMoreItems;
    const std::u16string& name = h.key->children[dwIndex]->name;
    if (name.size() + 1 > *lpcchName) return kErrorMoreData;
    copyName(name, lpName);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 8);
    return kErrorSuccess;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, char16_t* lpValueName, DWORD* lpcchValueName, DWORD*,
                  DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeyQueryValue, h)) return r;
    if (!lpValueName || !lpcchValueName) return kErrorInvalidParameter;
    if (dwIndex >= h.key->values.size()) return kErrorNoMoreItems;
    const Value& v = h.key->values[dwIndex];
    if (v.name.size() + 1 > *lpcchValueName) return kErrorMoreData;
    copyName(v.name, lpValueName);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    return giveData(v, lpType, lpData, lpcbData);
}

LONG RegQueryInfoKeyW(HKEY hKey, char16_t* lpClass, DWORD* lpcchClass, DWORD*, DWORD* lpcSubKeys,
                     DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                     void* lpftLastWriteTime) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, kKeyQueryValue, h)) return r;
    const Key& k = *h.key;
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(k.children.size());
    if (lpcbMaxSubKeyLen) {
        std::size_t m = 0;
        for (const auto& c : k.children) m = std::max(m, c->name.size());
        *lpcbMaxSubKeyLen = static_cast<DWORD>(m);
    }
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(k.values.size());
    std::size_t maxName = 0, maxData = 0;
    for (const auto& v : k.values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
    }
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 8);
    return kErrorSuccess;
}

LONG RegCloseKey(HKEY hKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (hKey == kHkeyClassesRoot || hKey == kHkeyCurrentUser || hKey == kHkeyLocalMachine)
        return kErrorSuccess;
    return s.handles.erase(hKey) ? kErrorSuccess : kErrorInvalidHandle;
}

}  // namespace win
