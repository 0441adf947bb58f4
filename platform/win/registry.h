#pragma once
// The registry: Win32-style calls over one per-user hive kept in a file.
//
// The hive is a text file in the registry export format ("Windows Registry
// Editor Version 5.00", UTF-16LE with a byte-order mark, as the registry editor
// writes it; UTF-8 files are read too). It is rewritten atomically (temporary
// file + rename) after every change. Key and value names compare without regard
// to case and keep the case they were created with.
//
// Roots: HKEY_CURRENT_USER is the hive itself. HKEY_CLASSES_ROOT is stored in it
// under Software\Classes, as a per-user registration is. HKEY_LOCAL_MACHINE is
// read from [HKEY_LOCAL_MACHINE\...] sections of the same file and is read-only:
// opening it for writing, creating, setting or deleting there gives
// ERROR_ACCESS_DENIED, as for a user without administrator rights.
//
// Strings are stored as Windows stores them: UTF-16LE bytes, terminating NUL
// included, so data sizes are in bytes. Names are UTF-16 (the wide calls).
// Handles carry the access they were opened with; a call the access does not
// cover gives ERROR_ACCESS_DENIED. Every call returns a Win32 result code.
//
// Before openUserHive is called, the calls act on an empty in-memory hive that
// is never written.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/win/types.h"

namespace win {

// A key handle. The predefined roots have the values Windows gives them
// (sign-extended 32-bit), so a root kept as a 32-bit signed number converts
// with a plain cast: HKEY(std::int32_t(0x80000001)).
using HKEY = std::intptr_t;
constexpr HKEY kHkeyClassesRoot = static_cast<std::int32_t>(0x80000000u);
constexpr HKEY kHkeyCurrentUser = static_cast<std::int32_t>(0x80000001u);
constexpr HKEY kHkeyLocalMachine = static_cast<std::int32_t>(0x80000002u);
constexpr HKEY kHkeyUsers = static_cast<std::int32_t>(0x80000003u);  // not kept: ERROR_INVALID_HANDLE

// Value types.
constexpr DWORD kRegNone = 0;
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegExpandSz = 2;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;
constexpr DWORD kRegDwordLittleEndian = 4;
constexpr DWORD kRegDwordBigEndian = 5;
constexpr DWORD kRegLink = 6;
constexpr DWORD kRegMultiSz = 7;
constexpr DWORD kRegQword = 11;

// Access rights.
constexpr REGSAM kKeyQueryValue = 0x0001;
constexpr REGSAM kKeySetValue = 0x0002;
constexpr REGSAM kKeyCreateSubKey = 0x0004;
constexpr REGSAM kKeyEnumerateSubKeys = 0x0008;
constexpr REGSAM kKeyNotify = 0x0010;
constexpr REGSAM kKeyCreateLink = 0x0020;
constexpr REGSAM kKeyWow64_64Key = 0x0100;
constexpr REGSAM kKeyWow64_32Key = 0x0200;
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kReadControl = 0x00020000;
constexpr REGSAM kKeyRead = 0x00020019;
constexpr REGSAM kKeyWrite = 0x00020006;
constexpr REGSAM kKeyExecute = 0x00020019;
constexpr REGSAM kKeyAllAccess = 0x000F003F;
constexpr REGSAM kMaximumAllowed = 0x02000000;

// Options of RegCreateKeyEx and its disposition.
constexpr DWORD kRegOptionNonVolatile = 0;
constexpr DWORD kRegOptionVolatile = 1;  // the key lives in memory only, never in the file
constexpr DWORD kRegCreatedNewKey = 1;
constexpr DWORD kRegOpenedExistingKey = 2;

// --- The hive ---------------------------------------------------------------

// A hive file that cannot be read or parsed. The file is left untouched.
class HiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads DIR/registry.reg, creating DIR and an empty hive file when missing, and
// makes it the hive every call acts on. Handles of the previous hive become
// invalid. Throws HiveError when the file exists but cannot be read or parsed.
void openUserHive(const std::filesystem::path& dir);
// Drops the current hive (file-backed or not) for a fresh empty in-memory one.
void useMemoryHive();
// The file of the open hive; empty for the in-memory hive.
std::filesystem::path userHivePath();
// The hive as the export text that would be written to its file.
std::u16string hiveText();

// --- The calls (wide-character forms) ----------------------------------------
// Pointer parameters follow Win32: a null name pointer is the same as an empty
// name (the key itself, or the default value "@"); reserved parameters are
// ignored; a null out pointer is not written.

// Opens lpSubKey below hKey (null or empty: a new handle to hKey itself).
LONG RegOpenKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
// Opens lpSubKey, creating it and any missing keys on the way. lpdwDisposition
// receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. lpClass and
// lpSecurityAttributes are accepted and ignored.
LONG RegCreateKeyExW(HKEY hKey, const char16_t* lpSubKey, DWORD Reserved, const char16_t* lpClass,
                    DWORD dwOptions, REGSAM samDesired, const void* lpSecurityAttributes, HKEY* phkResult,
                    DWORD* lpdwDisposition);
// Reads a value. With lpData null, returns ERROR_SUCCESS with the type in *lpType
// and the data size in bytes in *lpcbData (the first step of the two-step read).
// With a buffer smaller than the data, returns ERROR_MORE_DATA and the size
// needed in *lpcbData. A missing value gives ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY hKey, const char16_t* lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                     DWORD* lpcbData);
// Writes a value: cbData bytes of lpData, stored as given (strings should carry
// their terminating NUL, as on Windows). Needs KEY_SET_VALUE.
LONG RegSetValueExW(HKEY hKey, const char16_t* lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData);
// Deletes the key lpSubKey below hKey with its values. A key that has subkeys
// is not deleted (ERROR_ACCESS_DENIED), as on Windows; neither is a root.
LONG RegDeleteKeyW(HKEY hKey, const char16_t* lpSubKey);
// Deletes a key and everything below it (lpSubKey null or empty: everything
// below hKey, hKey itself stays).
LONG RegDeleteTreeW(HKEY hKey, const char16_t* lpSubKey);
// Deletes a value. Needs KEY_SET_VALUE.
LONG RegDeleteValueW(HKEY hKey, const char16_t* lpValueName);
// The name of subkey dwIndex; subkeys come in alphabetical order without regard
// to case, as Windows lists them. Past the last: ERROR_NO_MORE_ITEMS. cchName is
// the buffer size in characters, the NUL included; too small: ERROR_MORE_DATA.
// Needs KEY_ENUMERATE_SUB_KEYS.
LONG RegEnumKeyW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD cchName);
// As RegEnumKey; *lpcchName is the buffer size in, the name's length (without
// NUL) out. lpClass receives an empty class; the write time is not kept (zeroed).
LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, char16_t* lpName, DWORD* lpcchName, DWORD* lpReserved,
                  char16_t* lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);
// Value dwIndex, in the order the values were created. *lpcchValueName: buffer
// size in characters in, name length out; the type and data as RegQueryValueEx
// (lpData may be null to ask for the size). Needs KEY_QUERY_VALUE.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, char16_t* lpValueName, DWORD* lpcchValueName, DWORD* lpReserved,
                  DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
// Counts and longest lengths: subkeys, longest subkey name (characters, no NUL),
// values, longest value name (characters, no NUL), longest data (bytes). The
// class, security descriptor and write time are empty/zero. Needs KEY_QUERY_VALUE.
LONG RegQueryInfoKeyW(HKEY hKey, char16_t* lpClass, DWORD* lpcchClass, DWORD* lpReserved, DWORD* lpcSubKeys,
                     DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen, DWORD* lpcValues,
                     DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen, DWORD* lpcbSecurityDescriptor,
                     void* lpftLastWriteTime);
// Closes an opened handle. Closing a predefined root succeeds and does nothing.
LONG RegCloseKey(HKEY hKey);

// Number of handles currently open (not counting the roots): lets tests check
// that every operation closes what it opened.
std::size_t openKeyCount();

}  // namespace win
