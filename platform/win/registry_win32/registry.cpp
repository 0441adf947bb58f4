// The registry calls of registry.h on Windows' own registry, for the add-in module (test
// programs keep the hive, which they seed and read back). HKEY_CLASSES_ROOT means the
// user's own classes, HKEY_CURRENT_USER\Software\Classes, as with the hive: the add-in
// registers per user and never needs administrator rights.
#include <windows.h>

#include "platform/win/registry.h"

namespace win {

namespace {

::HKEY handle(HKEY h) { return reinterpret_cast<::HKEY>(h); }
// The handle casts change only the type, not the bits, so a key Windows opened goes back to it
// unchanged, and the kHkey constants must carry the same values as Windows' predefined keys.
HKEY ours(::HKEY h) { return reinterpret_cast<HKEY>(h); }
// On Windows wchar_t and char16_t are both 16 bits wide, so text and character counts pass through
// unconverted and a null pointer stays null.
const wchar_t* w(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
wchar_t* w(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

// The key a call names: the user's classes key for HKEY_CLASSES_ROOT (closed again when
// the call is over), the handle itself otherwise.
class Target {
public:
    // For a handle other than kHkeyClassesRoot nothing is opened: status() stays ERROR_SUCCESS and
    // owned_ stays false, so the destructor leaves the caller's key open.
    explicit Target(HKEY h) {
        if (h != kHkeyClassesRoot) {
            key_ = handle(h);
            return;
        }
        // (HKEY_CURRENT_USER would name our own HKEY type inside this namespace.)
        rc_ = ::RegCreateKeyExW(handle(kHkeyCurrentUser), L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                MAXIMUM_ALLOWED, nullptr, &key_, nullptr);
        // If opening fails, key_ is not usable and there is nothing to close, which is why each
        // call checks status() before it uses key().
        owned_ = rc_ == ERROR_SUCCESS;
    }
    ~Target() {
        if (owned_) ::RegCloseKey(key_);
    }
    // A copy would close the same key a second time in its destructor.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    LONG status() const { return rc_; }
    ::HKEY key() const { return key_; }

private:
    ::HKEY key_ = nullptr;
    LONG rc_ = ERROR_SUCCESS;
    bool owned_ = false;
};

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::HKEY out = nullptr;
    LONG rc = ::RegOpenKeyExW(t.key(), w(lpSubKey), ulOptions, samDesired, &out);
    // The opened key passes to the caller, who closes it with RegCloseKey. With no phkResult it is
    // closed at once, so the call only tells whether the key can be opened. On failure *phkResult
    // is left as it was.
    if (rc == ERROR_SUCCESS && phkResult) *phkResult = ours(out);
    else if (rc == ERROR_SUCCESS) ::RegCloseKey(out);
    return rc;
}

// The unnamed parameters (reserved, class and security attributes) are ignored: Windows gets 0 or
// null for them, so a new key has no class and default security.
LONG RegCreateKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD, const char16_t*, DWORD dwOptions, REGSAM samDesired,
                     const void*, HKEY* phkResult, DWORD* lpdwDisposition) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::HKEY out = nullptr;
    ::DWORD disposition = 0;
    // Windows does not accept a null subkey name here, so null becomes the empty string, which
    // stands for the key itself.
    LONG rc = ::RegCreateKeyExW(t.key(), w(lpSubKey ? lpSubKey : u""), 0, nullptr, dwOptions, samDesired, nullptr,
                                &out, &disposition);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpdwDisposition) *lpdwDisposition = disposition;
    if (phkResult) *phkResult = ours(out);
    else ::RegCloseKey(out);
    return rc;
}

LONG RegQueryValueExW(HKEY hKey, const char16_t* lpValueName, DWORD*, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::DWORD type = 0, size = lpcbData ? *lpcbData : 0;
    LONG rc = ::RegQueryValueExW(t.key(), w(lpValueName), nullptr, &type, lpData, lpcbData ? &size : nullptr);
    // ERROR_MORE_DATA also fills in type and size, so the caller learns how much room is needed: a
    // 20-byte value read into 4 bytes returns with *lpcbData at 20. After other errors both keep
    // the caller's values.
    if (lpType && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpType = type;
    if (lpcbData && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpcbData = size;
    return rc;
}

// cbData counts bytes, and for text it includes the ending null: three letters take 8. A null or
// empty name sets the key's default value.
LONG RegSetValueExW(HKEY hKey, const char16_t* lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    return ::RegSetValueExW(t.key(), w(lpValueName), 0, dwType, lpData, cbData);
}

LONG RegDeleteKeyW(HKEY hKey, const char16_t* lpSubKey) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    return ::RegDeleteKeyW(t.key(), w(lpSubKey ? lpSubKey : u""));
}

LONG RegDeleteTreeW(HKEY hKey, const char16_t* lpSubKey) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    // An empty name is passed as null, and Windows then deletes the values and subkeys of the key
    // but keeps the key itself. With kHkeyClassesRoot that means everything in the user's own
    // classes.
    return ::RegDeleteTreeW(t.key(), lpSubKey && *lpSubKey ? w(lpSubKey) : nullptr);
}

LONG RegDeleteValueW(HKEY hKey, const char16_t* lpValueName) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    return ::RegDeleteValueW(t.key(), w(lpValueName));
}

LONG RegEnumKeyW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD cchName) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    return ::RegEnumKeyW(t.key(), dwIndex, w(lpName), cchName);
}

LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD* lpcchName, DWORD*, char16_t* lpClass,
                   DWORD* lpcchClass, void* lpftLastWriteTime) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::DWORD name = lpcchName ? *lpcchName : 0, cls = lpcchClass ? *lpcchClass : 0;
    LONG rc = ::RegEnumKeyExW(t.key(), dwIndex, w(lpName), &name, nullptr, w(lpClass), lpcchClass ? &cls : nullptr,
                              static_cast<FILETIME*>(lpftLastWriteTime));
    // The count goes in as the buffer size with room for the ending null and comes out as the
    // name's length without it. It is written back whatever rc is, so a loop must set it again
    // before each call: after a one-letter name it holds 1, too small for the next.
    if (lpcchName) *lpcchName = name;
    if (lpcchClass) *lpcchClass = cls;
    return rc;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, char16_t* lpValueName, DWORD* lpcchValueName, DWORD*, DWORD* lpType,
                   BYTE* lpData, DWORD* lpcbData) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::DWORD name = lpcchValueName ? *lpcchValueName : 0, type = 0, size = lpcbData ? *lpcbData : 0;
    LONG rc = ::RegEnumValueW(t.key(), dwIndex, w(lpValueName), &name, nullptr, &type, lpData,
                              lpcbData ? &size : nullptr);
    // Unlike in RegQueryValueExW, the results are copied out on every outcome, so they mean
    // something only once rc has been checked. The name is counted in characters, the data in
    // bytes.
    if (lpcchValueName) *lpcchValueName = name;
    if (lpType) *lpType = type;
    if (lpcbData) *lpcbData = size;
    return rc;
}

LONG RegQueryInfoKeyW(HKEY hKey, char16_t* lpClass, DWORD* lpcchClass, DWORD*, DWORD* lpcSubKeys,
                      DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues, DWORD* lpcbMaxValueNameLen,
                      DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor, void* lpftLastWriteTime) {
    Target t(hKey);
    if (t.status() != ERROR_SUCCESS) return t.status();
    ::DWORD v[8] = {lpcchClass ? *lpcchClass : 0};
    LONG rc = ::RegQueryInfoKeyW(t.key(), w(lpClass), lpcchClass ? &v[0] : nullptr, nullptr, &v[1], &v[2], &v[3],
                                 &v[4], &v[5], &v[6], &v[7], static_cast<FILETIME*>(lpftLastWriteTime));
    if (rc != ERROR_SUCCESS) return rc;
    // out[i] receives v[i], so this list must keep the order of the arguments above: v[1], the
    // number of subkeys, goes to lpcSubKeys and v[4], the number of values, to lpcValues. Null
    // entries are skipped. The longest name lengths are in characters without the ending null, so
    // a buffer needs one more.
    DWORD* out[8] = {lpcchClass,    lpcSubKeys,          lpcbMaxSubKeyLen, lpcbMaxClassLen,
                     lpcValues,     lpcbMaxValueNameLen, lpcbMaxValueLen,  lpcbSecurityDescriptor};
    for (int i = 0; i < 8; ++i)
        if (out[i]) *out[i] = v[i];
    return rc;
}

LONG RegCloseKey(HKEY hKey) {
    // The roots are constants that no caller opened, and Target opens and closes the classes key
    // within each call. Returning success lets a caller close whichever key it holds without
    // asking if it is a root.
    if (hKey == kHkeyClassesRoot || hKey == kHkeyCurrentUser || hKey == kHkeyLocalMachine || hKey == kHkeyUsers)
        return ERROR_SUCCESS;
    return ::RegCloseKey(handle(hKey));
}

}  // namespace win
