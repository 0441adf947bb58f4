// A first settings store straight over the registry calls; the registry access
// class that the store is meant to use comes later and keeps this encoding.
#include <vector>

#include "addin/settings_store.h"
#include "platform/com/error.h"
#include "platform/win/registry.h"

namespace Module4 {

namespace {

// "E" (69, octal 105) is stored as the byte 105.
win::BYTE encodeChar(char16_t c) {
    if (c > 0255) com::raiseError(com::errOverflow);
    unsigned decimal = 0, place = 1;
    for (unsigned v = c; v; v /= 8, place *= 10) decimal += (v % 8) * place;
    return static_cast<win::BYTE>(decimal);
}

// The byte's decimal digits read as octal; false when a digit is 8 or 9.
bool decodeByte(win::BYTE b, char16_t& out) {
    unsigned value = 0, place = 1;
    for (unsigned v = b; v; v /= 10, place *= 8) {
        if (v % 10 > 7) return false;
        value += (v % 10) * place;
    }
    out = static_cast<char16_t>(value);
    return true;
}

}  // namespace

std::u16string getRegValue(const std::u16string& name, const std::u16string& key) {
    win::HKEY h = 0;
    if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, key.c_str(), 0, win::KEY_QUERY_VALUE, &h) != win::ERROR_SUCCESS)
        return {};
    std::u16string result;
    win::DWORD type = 0, size = 0;
    if (win::RegQueryValueEx(h, name.c_str(), nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS &&
        type == win::REG_BINARY) {
        std::vector<win::BYTE> data(size);
        if (win::RegQueryValueEx(h, name.c_str(), nullptr, &type, data.data(), &size) == win::ERROR_SUCCESS) {
            data.resize(size);
            for (auto b : data) {
                if (b == 0) continue;  // zero bytes are skipped wherever they stand
                char16_t c;
                if (!decodeByte(b, c)) {
                    result.clear();
                    break;
                }
                result.push_back(c);
            }
        }
    }
    win::RegCloseKey(h);
    return result;
}

void saveRegValue(const std::u16string& value, const std::u16string& name, const std::u16string& key) {
    std::vector<win::BYTE> data;
    for (char16_t c : value) data.push_back(encodeChar(c));
    win::HKEY h = 0;
    if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, key.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                            win::KEY_WRITE, nullptr, &h, nullptr) != win::ERROR_SUCCESS)
        com::raiseError(com::errAppDefined, u"The setting cannot be stored");
    auto rc = win::RegSetValueEx(h, name.c_str(), 0, win::REG_BINARY, data.data(),
                                 static_cast<win::DWORD>(data.size()));
    win::RegCloseKey(h);
    if (rc != win::ERROR_SUCCESS) com::raiseError(com::errAppDefined, u"The setting cannot be stored");
}

}  // namespace Module4
