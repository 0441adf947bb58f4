/*
 * Keeps a registry tree in memory and serves the Win32-style calls on it, writing it back to one
 * file when a change has to last. A call locks the single State, turns its HKEY into a node
 * through resolve or begin, walks the sub path that splitPath cut up, then reads or changes the
 * node. Changes to stored keys end in persist, which exports the whole tree. resolve, begin,
 * addHandle and persist do not lock, so their callers must hold State's mutex. openUserHive and
 * useMemoryHive swap the tree and drop all opened handles.
 */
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

// Asking for any one of these bits on a HKEY_LOCAL_MACHINE key is refused. KEY_WRITE (0x00020006)
// is caught by its bits 0x2 and 0x4, while KEY_READ (0x00020019) shares none of them.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | 0x00040000 |
                                0x00080000;  // WRITE_DAC, WRITE_OWNER
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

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
    // The MAXIMUM_ALLOWED bit lets a root pass begin's rights check; handles made by addHandle
    // never carry it, since open and create replace it with real rights.
    if (h == HKEY_CURRENT_USER) return Handle{s.tree.user, KEY_ALL_ACCESS | MAXIMUM_ALLOWED, false};
    if (h == HKEY_LOCAL_MACHINE) return Handle{s.tree.machine, KEY_ALL_ACCESS | MAXIMUM_ALLOWED, true};
    if (h == HKEY_CLASSES_ROOT) {
        KeyPtr k = s.tree.user;
        for (const char16_t* part : {u"Software", u"Classes"}) {
            KeyPtr c = hive::child(*k, part);
            // Made in memory without a persist here; the next call that writes the file saves it
            // as well.
            if (!c) c = hive::addChild(k, part);
            k = c;
        }
        return Handle{k, KEY_ALL_ACCESS | MAXIMUM_ALLOWED, false};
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
    if (!p) return ERROR_SUCCESS;
    std::u16string_view s(p);
    if (s.empty()) return ERROR_SUCCESS;
    std::size_t start = 0;
    // start may equal the size, so that a trailing separator is seen as an empty last part: "a\"
    // gives "a", then an empty part at 2, and ends well. "\a" and "a\\b" meet an empty part before
    // the end and fail, and so does "\" alone.
    while (start <= s.size()) {
        std::size_t end = s.find(u'\\', start);
        if (end == std::u16string_view::npos) end = s.size();
        std::u16string_view part = s.substr(start, end - start);
        if (part.empty()) {
            if (end == s.size() && !out.empty()) break;  // trailing separator
            return ERROR_BAD_PATHNAME;
        }
        if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
        out.emplace_back(part);
        if (end == s.size()) break;
        start = end + 1;
    }
    return ERROR_SUCCESS;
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
    if (s.file.empty()) return ERROR_SUCCESS;
    return hive::writeFileAtomically(s.file, hive::exportText(s.tree)) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// Common checks of a call on an opened key.
LONG begin(State& s, HKEY h, REGSAM need, Handle& out) {
    auto r = resolve(s, h);
    if (!r) return ERROR_INVALID_HANDLE;
    if (r->key->deleted) return ERROR_KEY_DELETED;
    if ((r->access & need) != need && !(r->access & MAXIMUM_ALLOWED)) return ERROR_ACCESS_DENIED;
    out = *r;
    return ERROR_SUCCESS;
}

bool changesFile(const Key& k) { return !hive::isVolatile(k); }

void copyName(const std::u16string& name, char16_t* dst) {
    std::copy(name.begin(), name.end(), dst);
    dst[name.size()] = u'\0';
}

// The data part shared by RegQueryValueEx and RegEnumValue.
LONG giveData(const Value& v, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    if (lpType) *lpType = v.type;
    DWORD size = static_cast<DWORD>(v.data.size());
    if (!lpcbData) return ERROR_SUCCESS;
    if (!lpData) {
        *lpcbData = size;
        return ERROR_SUCCESS;
    }
    // The type is already out at this point, so a caller with too small a buffer still learns it.
    // For 10 bytes of data and a 4-byte buffer, *lpcbData becomes 10 and lpData stays untouched.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::copy(v.data.begin(), v.data.end(), lpData);
    *lpcbData = size;
    return ERROR_SUCCESS;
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

LONG RegOpenKeyEx(HKEY hKey, const char16_t* lpSubKey, DWORD, REGSAM samDesired, HKEY* phkResult) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = 0;
    auto base = resolve(s, hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (base->key->deleted) return ERROR_KEY_DELETED;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = base->key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return ERROR_FILE_NOT_FOUND;
    }
    // Checked after the walk, so a missing machine key gives ERROR_FILE_NOT_FOUND even when write
    // access was asked for.
    if (base->machine && (samDesired & kWriteRights)) return ERROR_ACCESS_DENIED;
    REGSAM access = samDesired;
    // MAXIMUM_ALLOWED is turned into rights here: read only for machine keys, everything
    // otherwise. Other requests are kept as given, and begin tests them in later calls.
    if (samDesired & MAXIMUM_ALLOWED) access = base->machine ? KEY_READ : KEY_ALL_ACCESS;
    *phkResult = addHandle(s, Handle{k, access, base->machine});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, const char16_t* lpSubKey, DWORD, const char16_t*, DWORD dwOptions,
                    REGSAM samDesired, const void*, HKEY* phkResult, DWORD* lpdwDisposition) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = 0;
    auto base = resolve(s, hKey);
    if (!base) return ERROR_INVALID_HANDLE;
    if (base->key->deleted) return ERROR_KEY_DELETED;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    bool wantVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
    // Find how much exists, and check before creating anything.
    KeyPtr k = base->key;
    // found counts the leading parts that exist. For "a\b\c" with only "a" present it ends at 1, k
    // is "a", and the loop below adds "b" and "c".
    std::size_t found = 0;
    for (; found < parts.size(); ++found) {
        KeyPtr c = hive::child(*k, parts[found]);
        if (!c) break;
        k = c;
    }
    bool creating = found < parts.size();
    if (base->machine && (creating || (samDesired & kWriteRights))) return ERROR_ACCESS_DENIED;
    if (creating && !(base->access & (KEY_CREATE_SUB_KEY | MAXIMUM_ALLOWED))) return ERROR_ACCESS_DENIED;
    // A stored key below a volatile one would have no parent in the file, so it is refused.
    if (creating && hive::isVolatile(*k) && !wantVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
    for (std::size_t i = found; i < parts.size(); ++i) {
        k = hive::addChild(k, parts[i]);
        // REG_OPTION_VOLATILE marks each key created on the way, not only the last; keys that
        // existed keep their kind.
        k->isVolatile = wantVolatile;
    }
    REGSAM access = samDesired;
    if (samDesired & MAXIMUM_ALLOWED) access = base->machine ? KEY_READ : KEY_ALL_ACCESS;
    *phkResult = addHandle(s, Handle{k, access, base->machine});
    if (lpdwDisposition) *lpdwDisposition = creating ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    if (creating && !wantVolatile) return persist(s);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, const char16_t* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_QUERY_VALUE, h)) return r;
    const Value* v = hive::findValue(*h.key, nameOf(lpValueName));
    if (!v) return ERROR_FILE_NOT_FOUND;
    return giveData(*v, lpType, lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, const char16_t* lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_SET_VALUE, h)) return r;
    if (h.machine) return ERROR_ACCESS_DENIED;
    // Null data with a zero count is allowed and stores an empty value.
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::u16string name = nameOf(lpValueName);
    if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> data(lpData, lpData + cbData);
    hive::setValue(*h.key, name, dwType, std::move(data));
    return changesFile(*h.key) ? persist(s) : ERROR_SUCCESS;
}

LONG RegDeleteKey(HKEY hKey, const char16_t* lpSubKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    Handle h;
    // A need of 0 means the handle's own access does not matter for deletion. An empty sub path
    // leaves k at the handle's own key, which is then the one deleted.
    if (LONG r = begin(s, hKey, 0, h)) return r;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = h.key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return ERROR_FILE_NOT_FOUND;
    }
    if (h.machine || isRoot(s, *k) || !k->children.empty()) return ERROR_ACCESS_DENIED;
    bool file = changesFile(*k);
    hive::removeKey(k);
    return file ? persist(s) : ERROR_SUCCESS;
}

LONG RegDeleteTree(HKEY hKey, const char16_t* lpSubKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, 0, h)) return r;
    std::vector<std::u16string> parts;
    if (LONG r = splitPath(lpSubKey, parts)) return r;
    KeyPtr k = h.key;
    for (const auto& p : parts) {
        k = hive::child(*k, p);
        if (!k) return ERROR_FILE_NOT_FOUND;
    }
    if (h.machine) return ERROR_ACCESS_DENIED;
    if (parts.empty()) {
        // everything below the key goes, the key itself stays
        while (!k->children.empty()) hive::removeKey(k->children.back());
        k->values.clear();
    } else {
        // Deleting the classes root by path, such as Software\Classes below HKEY_CURRENT_USER, is
        // refused; the branch above may still empty a root.
        if (isRoot(s, *k)) return ERROR_ACCESS_DENIED;
        hive::removeKey(k);
    }
    return persist(s);
}

LONG RegDeleteValue(HKEY hKey, const char16_t* lpValueName) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_SET_VALUE, h)) return r;
    if (h.machine) return ERROR_ACCESS_DENIED;
    if (!hive::removeValue(*h.key, nameOf(lpValueName))) return ERROR_FILE_NOT_FOUND;
    return changesFile(*h.key) ? persist(s) : ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD cchName) {
    DWORD n = cchName;
    // No lock here: RegEnumKeyEx takes the mutex, which is not recursive and must not be locked
    // twice by one thread. n is a copy because the name's length is written back through the
    // pointer.
    return RegEnumKeyEx(hKey, dwIndex, lpName, &n, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD* lpcchName, DWORD*, char16_t* lpClass,
                  DWORD* lpcchClass, void* lpftLastWriteTime) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_ENUMERATE_SUB_KEYS, h)) return r;
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= h.key->children.size()) return ERROR_NO_MORE_ITEMS;
    const std::u16string& name = h.key->children[dwIndex]->name;
    // The +1 is for the NUL: "abc" needs room for 4 characters, and 3 is reported back. On
    // ERROR_MORE_DATA *lpcchName stays unchanged, so the needed size is not told.
    if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    copyName(name, lpName);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass && *lpcchClass > 0) *lpClass = u'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 8);
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char16_t* lpValueName, DWORD* lpcchValueName, DWORD*,
                  DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_QUERY_VALUE, h)) return r;
    if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= h.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = h.key->values[dwIndex];
    if (v.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    copyName(v.name, lpValueName);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    // The name is already out when giveData runs, so a short data buffer gives ERROR_MORE_DATA
    // with name and length filled in. *lpcchValueName then holds the name's length and must be set
    // to the buffer size again before the next call.
    return giveData(v, lpType, lpData, lpcbData);
}

LONG RegQueryInfoKey(HKEY hKey, char16_t* lpClass, DWORD* lpcchClass, DWORD*, DWORD* lpcSubKeys,
                     DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                     void* lpftLastWriteTime) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Handle h;
    if (LONG r = begin(s, hKey, KEY_QUERY_VALUE, h)) return r;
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
    // Both stay 0 for a key without values. A longest name of 5 needs a buffer of 6 in
    // RegEnumValue, which counts the NUL.
    std::size_t maxName = 0, maxData = 0;
    for (const auto& v : k.values) {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
    }
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(maxName);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(maxData);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) std::memset(lpftLastWriteTime, 0, 8);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    // erase gives the number removed, so closing the same handle twice gives ERROR_INVALID_HANDLE
    // the second time. Other handles to the same key stay valid.
    return s.handles.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace win
