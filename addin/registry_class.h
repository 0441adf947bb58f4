#pragma once
// cRegistry: a small general class over the registry. The caller sets a root, a key path,
// a value name and (for writing) a value type, then reads or writes Value; the other
// members test, create and delete keys, delete values, list values and subkeys, and
// register file types. Every key it opens is closed again before the member returns.
//
//     cRegistry reg;
//     reg.ClassKey(cRegistry::HKEY_CURRENT_USER);
//     reg.SectionKey(u"software\\microsoft\\QVS_TLVNZR30");
//     reg.ValueKey(u"lid");
//     reg.ValueType(cRegistry::REG_BINARY);
//     reg.Value(cRegistry::ByteArray{0, {69, 156, 0, 0}});   // stores the bytes 69 156
//
// Failures are raised as com::Error with the numbers and texts below.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class cRegistry {
public:
    // Predefined roots, as 32-bit signed numbers.
    static constexpr std::int32_t kHkeyClassesRoot = static_cast<std::int32_t>(0x80000000u);
    static constexpr std::int32_t kHkeyCurrentUser = static_cast<std::int32_t>(0x80000001u);
    static constexpr std::int32_t kHkeyLocalMachine = static_cast<std::int32_t>(0x80000002u);

    static constexpr std::int32_t kRegSz = 1;
    static constexpr std::int32_t kRegExpandSz = 2;
    static constexpr std::int32_t kRegBinary = 3;
    static constexpr std::int32_t kRegDword = 4;
    static constexpr std::int32_t kRegDwordBigEndian = 5;
    static constexpr std::int32_t kRegMultiSz = 7;

    // Error numbers: a key that cannot be created, opened or deleted, a value that cannot be
    // deleted, a Byte-array write of something else; a write that fails (0x800469A9); an
    // enumeration that fails unexpectedly (0x800469AA).
    static constexpr long errRegistry = 26001;
    static constexpr long errWriteFailed = -2147194455;
    static constexpr long errEnumerateFailed = -2147194454;

    // A Byte array with its lower bound (the element at data[0] has index lowerBound).
    struct ByteArray {
        long lowerBound = 0;
        std::vector<std::uint8_t> data;
        bool operator==(const ByteArray&) const = default;
    };
    // What Value takes and gives: Empty, a String, a 16- or 32-bit Integer, a Byte array, or
    // any other number (a Double, which the DWORD types do not take).
    using Variant = std::variant<std::monostate, std::u16string, std::int32_t, ByteArray, double>;

    bool KeyExists() const;
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();

    // Reading: the value as its type gives it (strings, DWORDs as numbers, anything else as a
    // Byte array one element longer than the data, ending in 0), or Default when it cannot
    // be read. A successful read sets ValueType to the type found.
    Variant Value();
    void Value(const Variant& vValue);

    // Out parameters; the names are the array's elements 1, 2, ... (kept at [0], [1], ...).
    bool EnumerateValues(std::vector<std::u16string>& sKeyNames, long& iKeyCount);
    bool EnumerateSections(std::vector<std::u16string>& sSect, long& iSectCount);

    // File-type registration under both class roots (machine-wide needs rights the user may lack).
    void CreateEXEAssociation(const std::u16string& sExePath, const std::u16string& sClassName,
                              const std::u16string& sClassDescription, const std::u16string& sAssociation,
                              const std::u16string& sOpenMenuText = u"", bool bSupportPrint = false,
                              const std::u16string& sPrintMenuText = u"", bool bSupportNew = false,
                              const std::u16string& sNewMenuText = u"", bool bSupportInstall = false,
                              const std::u16string& sInstallMenuText = u"", std::int32_t lDefaultIconIndex = -1);
    // Further verbs as triples (name, menu text, command); ignores errors.
    void CreateAdditionalEXEAssociations(const std::u16string& sClassName, const std::vector<std::u16string>& vItems);

    std::int32_t ValueType() const { return valueType_; }
    void ValueType(std::int32_t eValueType) { valueType_ = eValueType; }
    std::int32_t ClassKey() const { return classKey_; }
    void ClassKey(std::int32_t eKey) { classKey_ = eKey; }
    const std::u16string& SectionKey() const { return sectionKey_; }
    void SectionKey(const std::u16string& sSectionKey) { sectionKey_ = sSectionKey; }
    const std::u16string& ValueKey() const { return valueKey_; }
    void ValueKey(const std::u16string& sValueKey) { valueKey_ = sValueKey; }
    const Variant& Default() const { return default_; }
    void Default(const Variant& vDefault) { default_ = vDefault; }

    // The four bytes of value in reverse order.
    static std::int32_t swapLongBytes(std::int32_t value);
    // The text with its %NAME% references expanded.
    static std::u16string expandEnvironmentText(const std::u16string& text);

private:
    void writeClassesValue(const Variant& value);
    std::u16string writeFailureText(const Variant& vValue) const;

    std::int32_t classKey_ = 0;
    std::u16string sectionKey_;
    std::u16string valueKey_;
    Variant held_;
    Variant default_;
    std::int32_t valueType_ = 0;
};
