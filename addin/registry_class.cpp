#include "addin/registry_class.h"

#include <algorithm>
#include <exception>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/environment.h"
#include "platform/win/registry.h"

namespace {

constexpr win::REGSAM kWriteAccess = 0x3F;  // query, set, create subkey, enumerate, notify, create link

// Closes the key it holds whatever way the member leaves.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (h_) win::RegCloseKey(h_);
    }
    // A copy would close the same handle a second time, so copying is ruled out.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    // For the opening calls to fill in. It does not close a handle already held, so one OpenKey
    // serves one open.
    win::HKEY* out() { return &h_; }
    win::HKEY get() const { return h_; }

private:
    // Stays 0 when the open fails, and the destructor then has nothing to close.
    win::HKEY h_ = 0;
};

// The class keeps roots as signed 32-bit numbers, so HKEY_CURRENT_USER is -2147483647 in the
// fields and in the error texts.
win::HKEY root(std::int32_t classKey) { return static_cast<win::HKEY>(classKey); }

std::u16string decimal(std::int32_t n) { return com::fromUtf8(std::to_string(n)); }

// The value as a text, as the value joins a message: a Byte array gives its bytes taken
// two at a time as characters.
std::u16string asText(const cRegistry::Variant& v) {
    // std::visit picks the overload for the alternative held: Empty gives an empty text, the
    // integer 7 gives "7".
    struct {
        std::u16string operator()(std::monostate) const { return {}; }
        std::u16string operator()(const std::u16string& s) const { return s; }
        std::u16string operator()(std::int32_t n) const { return decimal(n); }
        std::u16string operator()(double d) const { return com::formatGeneral(d); }
        std::u16string operator()(const cRegistry::ByteArray& a) const {
            std::u16string s;
            for (std::size_t i = 0; i + 1 < a.data.size(); i += 2)
                s.push_back(static_cast<char16_t>(a.data[i] | (a.data[i + 1] << 8)));
            // An odd last byte becomes a character of its own, so the bytes 65 0 66 give "AB".
            if (a.data.size() % 2) s.push_back(a.data.back());
            return s;
        }
    } visit;
    return std::visit(visit, v);
}

// The bytes of a string value, low byte first and with the terminating NUL counted in: "En" gives
// 69 0 110 0 0 0.
std::vector<win::BYTE> wideBytes(const std::u16string& s) {
    std::vector<win::BYTE> out;
    out.reserve((s.size() + 1) * 2);
    for (char16_t c : s) {
        out.push_back(static_cast<win::BYTE>(c & 0xFF));
        out.push_back(static_cast<win::BYTE>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A "%" with a further "%" at least two characters after it: something to expand.
bool holdsReference(const std::u16string& s) {
    // The second search starts two places on, so "%a%" matches while "a%%b" and "50% off" do not.
    // A start beyond the end of the text simply finds nothing.
    auto first = s.find(u'%');
    return first != std::u16string::npos && s.find(u'%', first + 2) != std::u16string::npos;
}

}  // namespace

// Shared by both failures of a write, the key that cannot be created and the value that cannot be
// set; only the error number tells them apart.
std::u16string cRegistry::writeFailureText(const Variant& vValue) const {
    return u"Failed to set registry value Key: '" + decimal(classKey_) + u"',Section: '" + sectionKey_ + u"',Key: '" +
           valueKey_ + u"' to value: '" + asText(vValue) + u"'";
}

bool cRegistry::KeyExists() const {
    OpenKey key;
    return win::RegOpenKeyExW(root(classKey_), sectionKey_.c_str(), 0, win::kKeyQueryValue, key.out()) ==
           win::kErrorSuccess;
}

bool cRegistry::CreateKey() {
    OpenKey key;
    if (win::RegCreateKeyExW(root(classKey_), sectionKey_.c_str(), 0, nullptr, win::kRegOptionNonVolatile,
                            kWriteAccess, nullptr, key.out(), nullptr) != win::kErrorSuccess)
        com::raiseError(errRegistry, u"Failed to create registry Key: '" + sectionKey_);
    return true;
}

bool cRegistry::DeleteKey() {
    if (win::RegDeleteKeyW(root(classKey_), sectionKey_.c_str()) != win::kErrorSuccess)
        com::raiseError(errRegistry,
                        u"Failed to delete registry Key: '" + decimal(classKey_) + u"',Section: '" + sectionKey_);
    return true;
}

bool cRegistry::DeleteValue() {
    OpenKey key;
    if (win::RegOpenKeyExW(root(classKey_), sectionKey_.c_str(), 0, kWriteAccess, key.out()) != win::kErrorSuccess)
        com::raiseError(errRegistry, u"Failed to open key '" + decimal(classKey_) + u"',Section: '" + sectionKey_ +
                                         u"' for delete access");
    if (win::RegDeleteValueW(key.get(), valueKey_.c_str()) != win::kErrorSuccess)
        com::raiseError(errRegistry, u"Failed to delete registry Key: '" + decimal(classKey_) + u"',Section: '" +
                                         sectionKey_ + u"',Key: '" + valueKey_);
    return true;
}

cRegistry::Variant cRegistry::Value() {
    OpenKey key;
    // A key that cannot be opened shows in the query below.
    win::RegOpenKeyExW(root(classKey_), sectionKey_.c_str(), 0, win::kKeyQueryValue, key.out());

    win::DWORD type = 0, size = 0;
    win::BYTE scratch[4] = {};
    auto rc = win::RegQueryValueExW(key.get(), valueKey_.c_str(), nullptr, &type, scratch, &size);
    if (rc != win::kErrorSuccess && rc != win::kErrorMoreData) return default_;
    valueType_ = static_cast<std::int32_t>(type);

    std::vector<win::BYTE> data(size);
    auto fill = [&] {
        win::DWORD got = size;
        if (size) win::RegQueryValueExW(key.get(), valueKey_.c_str(), nullptr, &type, data.data(), &got);
    };
    switch (type) {
    case win::kRegSz:
    case win::kRegMultiSz:
    case win::kRegExpandSz: {
        // The text without its terminating NUL; a value with no data has no room for one.
        const long chars = static_cast<long>(size / 2) - 1;
        if (chars < 0) com::raiseError(com::errInvalidCall);
        fill();
        std::u16string text(static_cast<std::size_t>(chars), u'\0');
        for (long i = 0; i < chars; ++i)
            text[static_cast<std::size_t>(i)] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (type == win::kRegExpandSz) return expandEnvironmentText(text);
        return text;
    }
    case win::kRegDword:
    case win::kRegDwordBigEndian: {
        fill();
        std::uint32_t n = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(4, data.size()); ++i) n |= std::uint32_t(data[i]) << (8 * i);
        auto v = static_cast<std::int32_t>(n);
        return type == win::kRegDword ? v : swapLongBytes(v);
    }
    default: {
        fill();
        ByteArray a;
        a.data = std::move(data);
        a.data.push_back(0);  // indices 0 to size: one more than the data
        return a;
    }
    }
}

void cRegistry::Value(const Variant& vValue) {
    OpenKey key;
    if (win::RegCreateKeyExW(root(classKey_), sectionKey_.c_str(), 0, nullptr, win::kRegOptionNonVolatile,
                            kWriteAccess, nullptr, key.out(), nullptr) != win::kErrorSuccess)
        com::raiseError(errRegistry, writeFailureText(vValue));

    win::LONG rc = win::kErrorSuccess;
    switch (valueType_) {
    case kRegSz:
    case kRegExpandSz: {
        const std::u16string s = asText(vValue);
        const auto bytes = wideBytes(s);
        rc = win::RegSetValueExW(key.get(), valueKey_.c_str(), 0, holdsReference(s) ? win::kRegExpandSz : win::kRegSz,
                                bytes.data(), static_cast<win::DWORD>(bytes.size()));
        break;
    }
    case kRegBinary: {
        const auto* a = std::get_if<ByteArray>(&vValue);
        if (!a) com::raiseError(errRegistry);
        // Two fewer than the array holds: callers size their arrays with two spare bytes.
        const long count = static_cast<long>(a->data.size()) - 2;
        rc = count < 0 ? win::kErrorInvalidParameter
                       : win::RegSetValueExW(key.get(), valueKey_.c_str(), 0, win::kRegBinary, a->data.data(),
                                            static_cast<win::DWORD>(count));
        break;
    }
    case kRegDword:
    case kRegDwordBigEndian:
        if (const auto* n = std::get_if<std::int32_t>(&vValue)) {
            const auto u = static_cast<std::uint32_t>(*n);
            const win::BYTE bytes[4] = {static_cast<win::BYTE>(u), static_cast<win::BYTE>(u >> 8),
                                        static_cast<win::BYTE>(u >> 16), static_cast<win::BYTE>(u >> 24)};
            rc = win::RegSetValueExW(key.get(), valueKey_.c_str(), 0, win::kRegDword, bytes, 4);
        }
        break;
    default:
        rc = com::errTypeMismatch;
        break;
    }
    if (rc != win::kErrorSuccess) com::raiseError(errWriteFailed, writeFailureText(vValue));
    held_ = vValue;
}

bool cRegistry::EnumerateValues(std::vector<std::u16string>& sKeyNames, long& iKeyCount) {
    sKeyNames.clear();
    iKeyCount = 0;
    OpenKey key;
    if (win::RegOpenKeyExW(root(classKey_), sectionKey_.c_str(), 0, win::kKeyQueryValue, key.out()) !=
        win::kErrorSuccess)
        return true;
    win::DWORD longest = 0;
    win::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                         nullptr, nullptr);
    const win::DWORD room = std::max<win::DWORD>(longest + 1, 1);
    for (win::DWORD i = 0;; ++i) {
        std::u16string name(room, u'\0');
        win::DWORD cch = room;
        if (win::RegEnumValueW(key.get(), i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) !=
            win::kErrorSuccess)
            break;
        name.resize(cch);
        sKeyNames.push_back(std::move(name));
        ++iKeyCount;
    }
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::u16string>& sSect, long& iSectCount) {
    sSect.clear();
    iSectCount = 0;
    OpenKey key;
    try {
        if (win::RegOpenKeyExW(root(classKey_), sectionKey_.c_str(), 0, win::kKeyEnumerateSubKeys, key.out()) ==
            win::kErrorSuccess) {
            for (win::DWORD i = 0;; ++i) {
                std::u16string name(255, u'\0');
                if (win::RegEnumKeyW(key.get(), i, name.data(), 255) != win::kErrorSuccess) break;
                name.resize(name.find(u'\0') == std::u16string::npos ? name.size() : name.find(u'\0'));
                sSect.push_back(std::move(name));
                ++iSectCount;
            }
        }
    } catch (const com::Error& e) {
        com::raiseError(errEnumerateFailed, e.description());
    } catch (const std::exception& e) {
        com::raiseError(errEnumerateFailed, com::fromUtf8(e.what()));
    }
    return true;
}

void cRegistry::writeClassesValue(const Variant& value) {
    const std::u16string section = sectionKey_;
    struct Restore {
        cRegistry& r;
        const std::u16string& s;
        ~Restore() { r.sectionKey_ = s; }
    } restore{*this, section};
    classKey_ = kHkeyClassesRoot;
    Value(value);
    classKey_ = kHkeyLocalMachine;
    sectionKey_ = u"SOFTWARE\\Classes\\" + section;
    Value(value);
}

void cRegistry::CreateEXEAssociation(const std::u16string& sExePath, const std::u16string& sClassName,
                                     const std::u16string& sClassDescription, const std::u16string& sAssociation,
                                     const std::u16string& sOpenMenuText, bool bSupportPrint,
                                     const std::u16string& sPrintMenuText, bool bSupportNew,
                                     const std::u16string& sNewMenuText, bool bSupportInstall,
                                     const std::u16string& sInstallMenuText, std::int32_t lDefaultIconIndex) {
    std::u16string path = sExePath;
    const auto first = path.find_first_not_of(u' ');
    path = first == std::u16string::npos ? std::u16string() : path.substr(first, path.find_last_not_of(u' ') - first + 1);
    if (path.empty() || path.front() != u'"') path.insert(path.begin(), u'"');
    if (path.size() < 2 || path.back() != u'"') path.push_back(u'"');

    valueType_ = kRegSz;
    valueKey_.clear();
    auto write = [this](const std::u16string& section, const std::u16string& value) {
        sectionKey_ = section;
        writeClassesValue(value);
    };
    auto orDefault = [](const std::u16string& text, std::u16string fallback) { return text.empty() ? fallback : text; };
    const std::u16string shell = sClassName + u"\\shell\\";
    write(u"." + sAssociation, sClassName);
    write(sClassName, sClassDescription);
    write(shell + u"open", orDefault(sOpenMenuText, u"&Open"));
    write(shell + u"open\\command", path + u" \"%1\"");
    if (bSupportPrint) {
        write(shell + u"print", orDefault(sPrintMenuText, u"&Print"));
        write(shell + u"print\\command", path + u" /p \"%1\"");
    }
    if (bSupportInstall) {
        write(shell + u"add", orDefault(sInstallMenuText, u"&Install " + sAssociation));
        write(shell + u"add\\command", path + u" /a \"%1\"");
    }
    if (bSupportNew) {
        write(shell + u"new", orDefault(sNewMenuText, u"&New"));
        write(shell + u"new\\command", path + u" /n \"%1\"");
    }
    if (lDefaultIconIndex >= 0) write(sClassName + u"\\DefaultIcon", path + u"," + decimal(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const std::u16string& sClassName,
                                                const std::vector<std::u16string>& vItems) {
    if (vItems.size() % 3 != 0) return;
    sectionKey_ = sClassName;
    if (!KeyExists()) return;
    valueType_ = kRegSz;
    valueKey_.clear();
    for (std::size_t i = 0; i + 2 < vItems.size(); i += 3) {
        const std::u16string verb = sClassName + u"\\shell\\" + vItems[i];
        com::tryStep([&] {
            sectionKey_ = verb;
            writeClassesValue(vItems[i + 1]);
        });
        com::tryStep([&] {
            sectionKey_ = verb + u"\\command";
            writeClassesValue(vItems[i + 2]);
        });
    }
    sectionKey_ = sClassName;
}

std::int32_t cRegistry::swapLongBytes(std::int32_t value) {
    // Shifts on the unsigned form, so no sign bits are drawn in: 0x12345678 becomes 0x78563412.
    const auto u = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

std::u16string cRegistry::expandEnvironmentText(const std::u16string& text) {
    const win::DWORD n = win::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (n == 0) com::raiseError(com::errInvalidCall);
    std::u16string buffer(n, u'\0');
    win::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), n);
    buffer.resize(n - 1);
    return buffer;
}
