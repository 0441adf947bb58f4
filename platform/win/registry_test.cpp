#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/text.h"
#include "platform/win/environment.h"
#include "platform/win/test_util.h"

namespace win {
namespace {

using wintest::filesIn;
using wintest::readFile;
using wintest::TempDir;
using wintest::utf16Bytes;
using wintest::writeFile;
using Bytes = std::vector<unsigned char>;

// Each test starts on a hive of its own in a fresh folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { openUserHive(dir.path()); }
    // Handles are counted before useMemoryHive() replaces the folder's hive. The dir member is
    // destroyed after TearDown, so by then the hive in use no longer belongs to that folder.
    void TearDown() override {
        EXPECT_EQ(openKeyCount(), 0u) << "a handle was left open";
        useMemoryHive();
    }

    HKEY create(HKEY root, const char16_t* path, REGSAM sam = kKeyAllAccess) {
        HKEY h = 0;
        DWORD disp = 0;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, kRegOptionNonVolatile, sam, nullptr, &h, &disp),
                  kErrorSuccess);
        return h;
    }
    static LONG set(HKEY h, const char16_t* name, DWORD type, const Bytes& data) {
        return RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }
    // The two-step read: size and type first, then the data.
    static bool get(HKEY h, const char16_t* name, DWORD& type, Bytes& data) {
        DWORD size = 0;
        if (RegQueryValueExW(h, name, nullptr, &type, nullptr, &size) != kErrorSuccess) return false;
        data.assign(size, 0xCC);
        DWORD size2 = size;
        if (RegQueryValueExW(h, name, nullptr, &type, data.data(), &size2) != kErrorSuccess) return false;
        return size2 == size;
    }
    void restart() {
        useMemoryHive();
        openUserHive(dir.path());
    }

    TempDir dir;
};

// One value to store and expect back: data holds the raw bytes, including a string's NUL where it
// has one.
struct TypedValue {
    const char16_t* name;
    DWORD type;
    Bytes data;
};

std::vector<TypedValue> everyKind() {
    Bytes longBinary;
    for (int i = 0; i < 300; ++i) longBinary.push_back(static_cast<unsigned char>(i));
    Bytes multi = utf16Bytes(u"one", true);
    Bytes two = utf16Bytes(u"two", true);
    multi.insert(multi.end(), two.begin(), two.end());
    multi.insert(multi.end(), {0, 0});
    return {
        {u"", kRegSz, utf16Bytes(u"the default")},
        {u"Text", kRegSz, utf16Bytes(u"quote \" back \\ h\u00e9llo \u0939\u093f \U0001F600 [x] ; = @")},
        {u"EmptyText", kRegSz, utf16Bytes(u"")},
        {u"NoNul", kRegSz, utf16Bytes(u"abc", false)},
        {u"Lines", kRegSz, utf16Bytes(u"a\r\nb")},
        {u"Expand", kRegExpandSz, utf16Bytes(u"%TEMP%\\x")},
        {u"Binary", kRegBinary, Bytes{0x69, 0x9C, 0x00, 0xFF}},
        {u"EmptyBinary", kRegBinary, Bytes{}},
        {u"LongBinary", kRegBinary, longBinary},
        {u"Dword", kRegDword, Bytes{0x0A, 0, 0, 0}},
        {u"ShortDword", kRegDword, Bytes{1, 2, 3}},
        {u"BigEndian", kRegDwordBigEndian, Bytes{0, 0, 1, 0}},
        {u"Multi", kRegMultiSz, multi},
        {u"Qword", kRegQword, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
        {u"None", kRegNone, Bytes{}},
        {u"Name \"with\" \\ quotes", kRegSz, utf16Bytes(u"v")},
    };
}

TEST_F(RegistryTest, EveryValueKindSurvivesARestartInOrder) {
    HKEY k = create(kHkeyCurrentUser, u"Software\\Tallyvane Test\\Inner");
    auto values = everyKind();
    for (const auto& v : values) ASSERT_EQ(set(k, v.name, v.type, v.data), kErrorSuccess) << com::toUtf8(v.name);
    ASSERT_EQ(RegCloseKey(k), kErrorSuccess);
    restart();

    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\Tallyvane Test\\Inner", 0, kKeyRead, &k), kErrorSuccess);
    for (DWORD i = 0; i < values.size(); ++i) {
        char16_t name[64];
        DWORD cch = 64, type = 0, size = 0;
        ASSERT_EQ(RegEnumValueW(k, i, name, &cch, nullptr, &type, nullptr, &size), kErrorSuccess);
        EXPECT_EQ(std::u16string(name, cch), values[i].name);
        Bytes data;
        ASSERT_TRUE(get(k, values[i].name, type, data)) << com::toUtf8(values[i].name);
        EXPECT_EQ(type, values[i].type) << com::toUtf8(values[i].name);
        EXPECT_EQ(data, values[i].data) << com::toUtf8(values[i].name);
    }
    char16_t name[8];
    DWORD cch = 8;
    EXPECT_EQ(RegEnumValueW(k, static_cast<DWORD>(values.size()), name, &cch, nullptr, nullptr, nullptr, nullptr),
              kErrorNoMoreItems);
    RegCloseKey(k);
}

TEST_F(RegistryTest, FileIsTheExportFormatInUtf16) {
    HKEY k = create(kHkeyCurrentUser, u"software\\microsoft\\QVS_TLVNZR30");
    ASSERT_EQ(set(k, u"lid", kRegBinary, {0x69, 0x9C}), kErrorSuccess);
    ASSERT_EQ(set(k, u"Count", kRegDword, {0x0A, 0, 0, 0}), kErrorSuccess);
    ASSERT_EQ(set(k, u"Path", kRegExpandSz, utf16Bytes(u"%A%")), kErrorSuccess);
    ASSERT_EQ(set(k, u"BE", kRegDwordBigEndian, {0, 0, 1, 0}), kErrorSuccess);
    ASSERT_EQ(set(k, nullptr, kRegSz, utf16Bytes(u"x \"y\" C:\\z")), kErrorSuccess);
    RegCloseKey(k);

    const std::u16string expected =
        u"Windows Registry Editor Version 5.00\r\n\r\n"  // the keys above are implied by the path
        u"[HKEY_CURRENT_USER\\software\\microsoft\\QVS_TLVNZR30]\r\n"
        u"\"lid\"=hex:69,9c\r\n"
        u"\"Count\"=dword:0000000a\r\n"
        u"\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
        u"\"BE\"=hex(5):00,00,01,00\r\n"
        u"@=\"x \\\"y\\\" C:\\\\z\"\r\n\r\n";
    EXPECT_EQ(hiveText(), expected);
    std::string file = readFile(dir / "registry.reg");
    std::string wanted = "\xFF\xFE";
    for (char16_t c : expected) wanted += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    EXPECT_EQ(file, wanted);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"registry.reg"}) << "a temporary file was left";
}

TEST_F(RegistryTest, ReadsAHandWrittenUtf8File) {
    useMemoryHive();
    writeFile(dir / "registry.reg",
              "Windows Registry Editor Version 5.00\n"
              "; a comment\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\A]\n"
              "\"Gone\"=\"soon\"\n"
              "\"Long\"=hex:01,02,\\\n"
              "  03,04\n"
              "@=\"d\"\n"
              "\"Gone\"=-\n"
              "\"Multi\"=hex(7):61,00,00,00,00,00\n"
              "\"Num\"=dword:FFFFFFFE\n"
              "\"Text\"=\"h\xC3\xA9\"\n"
              "[HKEY_CURRENT_USER\\Software\\A\\Removed]\n"
              "[-HKEY_CURRENT_USER\\Software\\A\\Removed]\n"
              "[HKEY_CLASSES_ROOT\\TallyvaneQV.Connect]\n"
              "@=\"Connect\"\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\n"
              "\"Machine\"=dword:00000001\n");
    openUserHive(dir.path());

    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\A", 0, kKeyRead, &k), kErrorSuccess);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(get(k, u"Long", type, data));
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(get(k, nullptr, type, data));
    EXPECT_EQ(data, utf16Bytes(u"d"));
    EXPECT_FALSE(get(k, u"Gone", type, data));
    ASSERT_TRUE(get(k, u"Multi", type, data));
    EXPECT_EQ(type, kRegMultiSz);
    ASSERT_TRUE(get(k, u"Num", type, data));
    EXPECT_EQ(data, (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(get(k, u"Text", type, data));
    EXPECT_EQ(data, utf16Bytes(u"h\u00e9"));
    DWORD subkeys = 99;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              kErrorSuccess);
    EXPECT_EQ(subkeys, 0u);
    RegCloseKey(k);

    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\Classes\\TallyvaneQV.Connect", 0, kKeyRead, &k),
              kErrorSuccess);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(kHkeyLocalMachine, u"software\\vendor", 0, kKeyRead, &k), kErrorSuccess);
    ASSERT_TRUE(get(k, u"Machine", type, data));
    EXPECT_EQ(type, kRegDword);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ABadFileIsRefusedAndLeftAlone) {
    // With the memory hive current, userHivePath() is empty. That is what lets the check in the
    // loop tell whether a refused file became current; otherwise the path set by SetUp would still
    // be there.
    useMemoryHive();
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"not a registry file\n", "line 1"},
        {"Windows Registry Editor Version 5.00\n\"v\"=\"outside\"\n", "line 2"},
        {"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\X]\n", "line 2"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:123456789\n", "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v\"=hex:1,zz\n", "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X]\n\"v\"=\"open\n", "line 3"},
        {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\X\n", "line 2"},
    };
    // The cases are, in order: a wrong header, a value before any section, an unknown root, a
    // dword of nine digits, hex data with non-hex letters, a string without its closing quote and
    // a section without its closing bracket.
    for (const auto& c : cases) {
        writeFile(dir / "registry.reg", c.text);
        try {
            openUserHive(dir.path());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const HiveError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
        // Compares the whole file, so a refused load may not rewrite or shorten it.
        EXPECT_EQ(readFile(dir / "registry.reg"), c.text);
        EXPECT_EQ(userHivePath(), std::filesystem::path()) << "the bad hive must not become current";
    }
    openUserHive(dir.path() / "fresh");  // so that TearDown finds a hive as every test does
}

// A path of `levels` keys below HKEY_CURRENT_USER, each name `width` characters long.
std::string deepPath(std::size_t levels, std::size_t width) {
    std::string path = "HKEY_CURRENT_USER";
    for (std::size_t i = 0; i < levels; ++i) path += "\\" + std::string(width, static_cast<char>('a' + i % 26));
    return path;
}

TEST_F(RegistryTest, HostileFilesAreRefusedWithTheLineAndNothingIsWritten) {
    useMemoryHive();
    const std::string head = "Windows Registry Editor Version 5.00\n";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {head + "[" + deepPath(513, 1) + "]\n", "line 2: key deeper than 512 levels (513)"},
        {head + "[" + deepPath(10000, 1) + "]\n", "line 2: key deeper than 512 levels (10000)"},
        // HKEY_CLASSES_ROOT is two levels down already
        {head + "\n[HKEY_CLASSES_ROOT" + deepPath(511, 1).substr(17) + "]\n", "line 3: key deeper than 512 levels (513)"},
        {head + "[HKEY_CURRENT_USER\\ok]\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n",
         "line 3: key name longer than 255 characters"},
        {head + "[HKEY_CURRENT_USER\\ok]\n\"" + std::string(16384, 'v') + "\"=\"x\"\n",
         "line 3: value name longer than 16383 characters"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "registry.reg", c.text);
        try {
            openUserHive(dir.path());
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const HiveError& e) {
            EXPECT_EQ(std::string(e.what()), (dir / "registry.reg").string() + ": " + c.error);
        }
        EXPECT_EQ(readFile(dir / "registry.reg"), c.text) << "the file must stay as it was";
        EXPECT_EQ(userHivePath(), std::filesystem::path());
    }
    openUserHive(dir.path() / "fresh");
}

TEST_F(RegistryTest, TheDeepestKeyRoundTripsAndItsFileStaysAsLongAsItsPath) {
    useMemoryHive();
    const std::string path = deepPath(512, 255);
    writeFile(dir / "registry.reg", "Windows Registry Editor Version 5.00\n[" + path + "]\n\"v\"=dword:00000001\n");
    openUserHive(dir.path());
    HKEY k = create(kHkeyCurrentUser, u"Software\\Touch");  // rewrites the file
    RegCloseKey(k);
    // One line for the deep key (its parents are implied), not one per level.
    EXPECT_LT(hiveText().size(), path.size() + 200);
    restart();
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, com::fromUtf8(path.substr(18)).c_str(), 0, kKeyRead, &k),
              kErrorSuccess);
    DWORD type = 0;
    Bytes data;
    EXPECT_TRUE(get(k, u"v", type, data));
    EXPECT_EQ(data, (Bytes{1, 0, 0, 0}));
    // Nothing can be created below it: the file could not be read back.
    HKEY deeper = 0;
    EXPECT_EQ(RegCreateKeyExW(k, u"one", 0, nullptr, 0, kKeyAllAccess, nullptr, &deeper, nullptr),
              kErrorInvalidParameter);
    EXPECT_EQ(RegOpenKeyExW(k, u"one", 0, kKeyRead, &deeper), kErrorFileNotFound);
    RegCloseKey(k);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirStoredCase) {
    HKEY k = create(kHkeyCurrentUser, u"Software\\MyKey");
    ASSERT_EQ(set(k, u"Name", kRegSz, utf16Bytes(u"1")), kErrorSuccess);
    ASSERT_EQ(set(k, u"NAME", kRegSz, utf16Bytes(u"2")), kErrorSuccess);  // the same value
    RegCloseKey(k);

    HKEY k2 = 0;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(kHkeyCurrentUser, u"SOFTWARE\\mykey", 0, nullptr, 0, kKeyAllAccess, nullptr, &k2, &disp),
              kErrorSuccess);
    EXPECT_EQ(disp, kRegOpenedExistingKey);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(get(k2, u"name", type, data));
    EXPECT_EQ(data, utf16Bytes(u"2"));
    char16_t name[16];
    DWORD cch = 16;
    ASSERT_EQ(RegEnumValueW(k2, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), kErrorSuccess);
    EXPECT_EQ(std::u16string(name, cch), u"Name");
    EXPECT_EQ(RegEnumValueW(k2, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), kErrorNoMoreItems);
    RegCloseKey(k2);

    HKEY sw = 0;
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"software", 0, kKeyRead, &sw), kErrorSuccess);
    ASSERT_EQ(RegEnumKeyW(sw, 0, name, 16), kErrorSuccess);
    EXPECT_EQ(std::u16string(name), u"MyKey");
    RegCloseKey(sw);
}

TEST_F(RegistryTest, TwoStepSizeQuery) {
    HKEY k = create(kHkeyCurrentUser, u"Software\\S");
    ASSERT_EQ(set(k, u"lid", kRegSz, utf16Bytes(u"En")), kErrorSuccess);
    ASSERT_EQ(set(k, u"empty", kRegBinary, {}), kErrorSuccess);

    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(k, u"lid", nullptr, &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 6u);  // bytes: two characters and the NUL

    // a scratch buffer with a size of 0, as the settings class asks
    unsigned char scratch[4] = {7, 7, 7, 7};
    size = 0;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"lid", nullptr, &type, scratch, &size), kErrorMoreData);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, kRegSz);
    size = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"lid", nullptr, &type, scratch, &size), kErrorMoreData);
    EXPECT_EQ(size, 6u);

    unsigned char buf[6];
    size = 6;
    ASSERT_EQ(RegQueryValueExW(k, u"lid", nullptr, &type, buf, &size), kErrorSuccess);
    EXPECT_EQ(Bytes(buf, buf + 6), utf16Bytes(u"En"));

    size = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"empty", nullptr, &type, scratch, &size), kErrorSuccess);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, kRegBinary);

    EXPECT_EQ(RegQueryValueExW(k, u"lid", nullptr, &type, buf, nullptr), kErrorInvalidParameter);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ErrorCodes) {
    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\Missing", 0, kKeyRead, &k), kErrorFileNotFound);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"\\Software", 0, kKeyRead, &k), kErrorBadPathname);
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\\\X", 0, kKeyRead, &k), kErrorBadPathname);
    EXPECT_EQ(RegOpenKeyExW(0x1234567, u"Software", 0, kKeyRead, &k), kErrorInvalidHandle);
    EXPECT_EQ(RegOpenKeyExW(kHkeyUsers, u"Software", 0, kKeyRead, &k), kErrorInvalidHandle);

    k = create(kHkeyCurrentUser, u"Software\\E");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k, u"nothing", nullptr, nullptr, nullptr, &size), kErrorFileNotFound);
    EXPECT_EQ(RegDeleteValueW(k, u"nothing"), kErrorFileNotFound);
    char16_t name[4];
    EXPECT_EQ(RegEnumKeyW(k, 0, name, 4), kErrorNoMoreItems);
    EXPECT_EQ(RegCloseKey(k), kErrorSuccess);
    EXPECT_EQ(RegCloseKey(k), kErrorInvalidHandle);
    EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, nullptr, &size), kErrorInvalidHandle);

    // a handle only does what it was opened for
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\E", 0, kKeyQueryValue, &k), kErrorSuccess);
    EXPECT_EQ(set(k, u"v", kRegSz, utf16Bytes(u"x")), kErrorAccessDenied);
    EXPECT_EQ(RegEnumKeyW(k, 0, name, 4), kErrorAccessDenied);
    HKEY sub = 0;
    EXPECT_EQ(RegCreateKeyExW(k, u"Sub", 0, nullptr, 0, kKeyAllAccess, nullptr, &sub, nullptr), kErrorAccessDenied);
    RegCloseKey(k);

    // a name too long for a key
    std::u16string longName(256, u'k');
    EXPECT_EQ(RegCreateKeyExW(kHkeyCurrentUser, longName.c_str(), 0, nullptr, 0, kKeyAllAccess, nullptr, &sub, nullptr),
              kErrorInvalidParameter);

    // enumeration buffer too small
    HKEY e = create(kHkeyCurrentUser, u"Software\\E\\LongerName");
    RegCloseKey(e);
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\E", 0, kKeyRead, &k), kErrorSuccess);
    EXPECT_EQ(RegEnumKeyW(k, 0, name, 4), kErrorMoreData);
    RegCloseKey(k);
}

TEST_F(RegistryTest, DeletingKeys) {
    HKEY leaf = create(kHkeyCurrentUser, u"Software\\P\\Child");
    ASSERT_EQ(set(leaf, u"v", kRegDword, {1, 0, 0, 0}), kErrorSuccess);

    // a key with subkeys stays, as on Windows
    EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, u"Software\\P"), kErrorAccessDenied);
    EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, u"Software\\P\\Nope"), kErrorFileNotFound);
    EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, u""), kErrorAccessDenied);  // the root itself
    EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, u"software\\p\\CHILD"), kErrorSuccess);

    // the open handle now refers to a deleted key
    EXPECT_EQ(set(leaf, u"v", kRegDword, {2, 0, 0, 0}), kErrorKeyDeleted);
    RegCloseKey(leaf);
    EXPECT_EQ(RegDeleteKeyW(kHkeyCurrentUser, u"Software\\P"), kErrorSuccess);

    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\P", 0, kKeyRead, &k), kErrorFileNotFound);
    restart();
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\P", 0, kKeyRead, &k), kErrorFileNotFound);

    // a whole tree goes with RegDeleteTree
    HKEY deep = create(kHkeyCurrentUser, u"Software\\T\\a\\b\\c");
    RegCloseKey(deep);
    EXPECT_EQ(RegDeleteTreeW(kHkeyCurrentUser, u"Software\\T"), kErrorSuccess);
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\T", 0, kKeyRead, &k), kErrorFileNotFound);
}

TEST_F(RegistryTest, EnumerationOrder) {
    HKEY k = create(kHkeyCurrentUser, u"Software\\Order");
    for (const char16_t* n : {u"b", u"_x", u"A", u"c", u"B2"}) RegCloseKey(create(k, n));
    std::vector<std::u16string> keys;
    char16_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        LONG r = RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == kErrorNoMoreItems) break;
        ASSERT_EQ(r, kErrorSuccess);
        EXPECT_EQ(cch, std::u16string(name).size());
        keys.emplace_back(name);
    }
    // alphabetical by upper case: "_" sorts after the letters
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"A", u"b", u"B2", u"c", u"_x"}));

    for (const char16_t* n : {u"z", u"a", u"m"}) ASSERT_EQ(set(k, n, kRegDword, {0, 0, 0, 0}), kErrorSuccess);
    ASSERT_EQ(RegDeleteValueW(k, u"z"), kErrorSuccess);
    ASSERT_EQ(set(k, u"Z", kRegDword, {0, 0, 0, 0}), kErrorSuccess);
    RegCloseKey(k);
    restart();
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\Order", 0, kKeyRead, &k), kErrorSuccess);
    std::vector<std::u16string> values;
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumValueW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != kErrorSuccess) break;
        values.emplace_back(name, cch);
    }
    // values in the order they were made
    EXPECT_EQ(values, (std::vector<std::u16string>{u"a", u"m", u"Z"}));

    DWORD subkeys = 0, maxSub = 0, count = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &count, &maxName, &maxData,
                              nullptr, nullptr),
              kErrorSuccess);
    EXPECT_EQ(subkeys, 5u);
    EXPECT_EQ(maxSub, 2u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ClassesRootIsTheUsersSoftwareClasses) {
    HKEY k = create(kHkeyClassesRoot, u"TallyvaneQV.Connect\\CLSID");
    ASSERT_EQ(set(k, nullptr, kRegSz, utf16Bytes(u"{GUID}")), kErrorSuccess);
    RegCloseKey(k);
    restart();
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\Classes\\TallyvaneQV.Connect\\CLSID", 0, kKeyRead, &k),
              kErrorSuccess);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(get(k, nullptr, type, data));
    EXPECT_EQ(data, utf16Bytes(u"{GUID}"));
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(kHkeyClassesRoot, u"tallyvaneqv.connect", 0, kKeyRead, &k), kErrorSuccess);
    RegCloseKey(k);
    EXPECT_EQ(RegDeleteKeyW(kHkeyClassesRoot, u""), kErrorAccessDenied);
}

TEST_F(RegistryTest, MachineKeysAreReadOnly) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyExW(kHkeyLocalMachine, u"SOFTWARE\\Classes\\.tvz", 0, nullptr, 0, kKeyAllAccess, nullptr,
                             &k, nullptr),
              kErrorAccessDenied);
    EXPECT_EQ(RegOpenKeyExW(kHkeyLocalMachine, u"", 0, kKeyAllAccess, &k), kErrorAccessDenied);
    ASSERT_EQ(RegOpenKeyExW(kHkeyLocalMachine, u"", 0, kKeyRead, &k), kErrorSuccess);
    EXPECT_EQ(set(k, u"v", kRegSz, utf16Bytes(u"x")), kErrorAccessDenied);
    RegCloseKey(k);
    EXPECT_EQ(set(kHkeyLocalMachine, u"v", kRegSz, utf16Bytes(u"x")), kErrorAccessDenied);
}

TEST_F(RegistryTest, VolatileKeysStayOutOfTheFile) {
    HKEY v = 0;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(kHkeyCurrentUser, u"Volatile", 0, nullptr, kRegOptionVolatile, kKeyAllAccess, nullptr,
                             &v, &disp),
              kErrorSuccess);
    EXPECT_EQ(disp, kRegCreatedNewKey);
    ASSERT_EQ(set(v, u"x", kRegDword, {1, 0, 0, 0}), kErrorSuccess);
    HKEY c = 0;
    EXPECT_EQ(RegCreateKeyExW(v, u"Lasting", 0, nullptr, 0, kKeyAllAccess, nullptr, &c, nullptr),
              kErrorChildMustBeVolatile);
    RegCloseKey(v);
    EXPECT_EQ(hiveText().find(u"Volatile"), std::u16string::npos);
    restart();
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Volatile", 0, kKeyRead, &v), kErrorFileNotFound);
}

TEST_F(RegistryTest, AFailedWriteIsReportedAndTheOldFileStays) {
    HKEY k = create(kHkeyCurrentUser, u"Software\\W");
    ASSERT_EQ(set(k, u"a", kRegDword, {1, 0, 0, 0}), kErrorSuccess);
    std::string before = readFile(dir / "registry.reg");
    // a folder where the file should be renamed to: the write cannot finish
    std::filesystem::remove(dir / "registry.reg");
    std::filesystem::create_directories(dir / "registry.reg" / "blocker");
    EXPECT_EQ(set(k, u"b", kRegDword, {2, 0, 0, 0}), kErrorRegistryIoFailed);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"registry.reg"}) << "a temporary file was left";
    // once the way is clear, the next change writes everything
    std::filesystem::remove_all(dir / "registry.reg");
    ASSERT_EQ(set(k, u"c", kRegDword, {3, 0, 0, 0}), kErrorSuccess);
    RegCloseKey(k);
    restart();
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, u"Software\\W", 0, kKeyRead, &k), kErrorSuccess);
    DWORD count = 0;
    RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                    nullptr);
    EXPECT_EQ(count, 3u);
    RegCloseKey(k);
    EXPECT_NE(before, readFile(dir / "registry.reg"));
}

TEST(Environment, ExpandsReferences) {
    wintest::setEnv("TV_WIN_TEST_VAR", "abc");
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"%TV_WIN_TEST_VAR%\\x", u"abc\\x"},
        {u"%tv_win_test_var%", u"abc"},  // names ignore case
        {u"a%TV_WIN_TEST_VAR%b%TV_WIN_TEST_VAR%", u"aabcbabc"},
        {u"%NO_SUCH_TV_VAR%", u"%NO_SUCH_TV_VAR%"},
        {u"100%", u"100%"},
        {u"%%", u"%%"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(expandEnvironment(c.in), c.out) << com::toUtf8(c.in);
#ifndef _WIN32
    // After a name that is no variable, its closing % may open the next reference. On Windows
    // the system's own call decides this; Wine goes on after the closing %, and what Windows
    // itself does is not checked here.
    EXPECT_EQ(expandEnvironment(u"5% or %TV_WIN_TEST_VAR%"), u"5% or abc");
    EXPECT_EQ(expandEnvironment(u"x%NO_SUCH_TV_VAR%TV_WIN_TEST_VAR%"), u"x%NO_SUCH_TV_VARabc");
#endif

    // two steps: the size with the NUL, then the text
    DWORD need = ExpandEnvironmentStringsW(u"%TV_WIN_TEST_VAR%!", nullptr, 0);
    EXPECT_EQ(need, 5u);
    char16_t small[2] = {u'q', u'q'};
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%TV_WIN_TEST_VAR%!", small, 2), 5u);
    EXPECT_EQ(small[0], u'q');
    char16_t buf[5];
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%TV_WIN_TEST_VAR%!", buf, 5), 5u);
    EXPECT_EQ(std::u16string(buf), u"abc!");
    wintest::unsetEnv("TV_WIN_TEST_VAR");
}

}  // namespace
}  // namespace win
