// The registry calls on Windows' own registry. Tests run in parallel in one user's
// registry: each works under a key of its own, named after the test, and removes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/registry.h"

namespace {

using namespace win;

// Gives the bytes the registry stores for text: each unit low byte first, then two zero bytes as
// the ending null. Nine letters make 9 * 2 + 2 = 20 bytes.
std::vector<BYTE> utf16z(std::u16string_view s) {
    std::vector<BYTE> b;
    for (char16_t c : s) {
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    b.insert(b.end(), {0, 0});
    return b;
}

class NativeRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Widening char by char is enough because test and suite names are plain C++ identifiers.
        path_ = u"Software\\Tallyvane tests\\" + std::u16string(name.begin(), name.end());
        // Clears what an interrupted run may have left, since old subkeys would upset the counts
        // and dispositions the tests expect. Normally there is nothing to delete, so the result is
        // not checked.
        RegDeleteTreeW(kHkeyCurrentUser, path_.c_str());
        // Creates the missing parent keys on the way too. A failed ASSERT here keeps the test body
        // from running without a key.
        ASSERT_EQ(RegCreateKeyExW(kHkeyCurrentUser, path_.c_str(), 0, nullptr, kRegOptionNonVolatile, kKeyAllAccess,
                                  nullptr, &key_, nullptr),
                  kErrorSuccess);
    }
    void TearDown() override {
        // Closed before the delete, because Windows finishes removing a deleted key only when its
        // last handle is closed.
        RegCloseKey(key_);
        EXPECT_EQ(RegDeleteTreeW(kHkeyCurrentUser, path_.c_str()), kErrorSuccess);
        HKEY gone = 0;
        // Shows that the tree delete took the key itself and not just its contents. The parent key
        // stays, as other tests may be working under it.
        EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, path_.c_str(), 0, kKeyRead, &gone), kErrorFileNotFound);
    }
    std::u16string path_;
    HKEY key_ = 0;
};

TEST_F(NativeRegistry, ValuesGoInAndComeBackWithTheirTypesAndSizes) {
    const auto text = utf16z(u"Tallyvane");
    const BYTE number[4] = {0x03, 0, 0, 0};
    const BYTE bytes[3] = {69, 156, 0};
    ASSERT_EQ(RegSetValueExW(key_, u"Name", 0, kRegSz, text.data(), static_cast<DWORD>(text.size())), kErrorSuccess);
    ASSERT_EQ(RegSetValueExW(key_, u"LoadBehavior", 0, kRegDword, number, 4), kErrorSuccess);
    // Only two of the three bytes are stored, so the size of 2 read back below, into a buffer of
    // 8, comes from the count given here.
    ASSERT_EQ(RegSetValueExW(key_, u"lid", 0, kRegBinary, bytes, 2), kErrorSuccess);

    // the two-step read: the size first, then the data
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, text.size());
    std::vector<BYTE> got(size);
    // The buffer really has 20 bytes, but the call goes by the size it is told, so 4 is too small
    // and small comes back as 20.
    DWORD small = 4;
    EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, got.data(), &small), kErrorMoreData);
    EXPECT_EQ(small, text.size()) << "too small a buffer gives the size needed";
    // size still holds the 20 from the first query, because the failed read used small.
    ASSERT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, got.data(), &size), kErrorSuccess);
    EXPECT_EQ(got, text);

    BYTE d[4] = {};
    // size is both input and output, so it must be set to the buffer's size again before each
    // read.
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key_, u"LoadBehavior", nullptr, &type, d, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(d[0], 3);
    BYTE b[8] = {};
    size = sizeof b;
    ASSERT_EQ(RegQueryValueExW(key_, u"LID", nullptr, &type, b, &size), kErrorSuccess) << "names ignore case";
    EXPECT_EQ(type, kRegBinary);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(b[1], 156);

    EXPECT_EQ(RegQueryValueExW(key_, u"missing", nullptr, &type, nullptr, &size), kErrorFileNotFound);
    EXPECT_EQ(RegDeleteValueW(key_, u"lid"), kErrorSuccess);
    EXPECT_EQ(RegQueryValueExW(key_, u"lid", nullptr, &type, nullptr, &size), kErrorFileNotFound);
}

TEST_F(NativeRegistry, KeysAreListedCountedAndDeleted) {
    // The last name creates two keys in one call, c and deeper below it, and the disposition
    // speaks of the deeper one. Only c counts as a direct subkey, hence 3 subkeys below and not 4.
    for (const char16_t* name : {u"b", u"A", u"c\\deeper"}) {
        HKEY k = 0;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(key_, name, 0, nullptr, kRegOptionNonVolatile, kKeyAllAccess, nullptr, &k,
                                  &disposition),
                  kErrorSuccess);
        EXPECT_EQ(disposition, kRegCreatedNewKey);
        RegCloseKey(k);
    }
    // "B" finds the "b" made above, so no fourth subkey appears, and the listing below still shows
    // the spelling it was created with.
    HKEY again = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(key_, u"B", 0, nullptr, kRegOptionNonVolatile, kKeyAllAccess, nullptr, &again,
                              &disposition),
              kErrorSuccess);
    EXPECT_EQ(disposition, kRegOpenedExistingKey);
    RegCloseKey(again);

    DWORD subkeys = 0, longest = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              kErrorSuccess);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(values, 0u);
    std::vector<std::u16string> names;
    char16_t buf[64];
    // Indexes 0 to 2 give the three names and index 3 ends the loop with kErrorNoMoreItems. n is
    // set to 64 on each pass because the call replaces it with the name's length.
    for (DWORD i = 0;; ++i) {
        DWORD n = 64;
        LONG rc = RegEnumKeyExW(key_, i, buf, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc == kErrorNoMoreItems) break;
        ASSERT_EQ(rc, kErrorSuccess);
        names.emplace_back(buf, n);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"c"})) << "alphabetical, without regard to case";

    // This must come before the tree delete, while c still has its subkey. The key b is left for
    // TearDown.
    EXPECT_NE(RegDeleteKeyW(key_, u"c"), kErrorSuccess) << "a key with subkeys is not deleted by RegDeleteKeyW";
    EXPECT_EQ(RegDeleteTreeW(key_, u"c"), kErrorSuccess);
    EXPECT_EQ(RegDeleteKeyW(key_, u"A"), kErrorSuccess);
    HKEY gone = 0;
    EXPECT_EQ(RegOpenKeyExW(key_, u"c\\deeper", 0, kKeyRead, &gone), kErrorFileNotFound);
}

TEST_F(NativeRegistry, ClassesRootIsTheUsersOwnClasses) {
    // The add-in registers per user: HKEY_CLASSES_ROOT\X is HKEY_CURRENT_USER\Software\Classes\X.
    const std::u16string name = u"Tallyvane tests " + path_.substr(path_.rfind(u'\\') + 1);
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyExW(kHkeyClassesRoot, name.c_str(), 0, nullptr, kRegOptionNonVolatile, kKeyAllAccess,
                              nullptr, &k, nullptr),
              kErrorSuccess);
    const auto text = utf16z(u"{6F1C}");
    // A null value name means the key's default value; the six characters take 14 bytes.
    EXPECT_EQ(RegSetValueExW(k, nullptr, 0, kRegSz, text.data(), static_cast<DWORD>(text.size())), kErrorSuccess);
    RegCloseKey(k);
    HKEY user = 0;
    // Opened by the other route, so finding the key and its value shows that both names lead to
    // the same place.
    ASSERT_EQ(RegOpenKeyExW(kHkeyCurrentUser, (u"Software\\Classes\\" + name).c_str(), 0, kKeyRead, &user),
              kErrorSuccess);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(user, nullptr, nullptr, &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, text.size());
    RegCloseKey(user);
    // This key lies outside path_, so TearDown does not remove it and the test has to.
    EXPECT_EQ(RegDeleteTreeW(kHkeyClassesRoot, name.c_str()), kErrorSuccess);
    EXPECT_EQ(RegOpenKeyExW(kHkeyCurrentUser, (u"Software\\Classes\\" + name).c_str(), 0, kKeyRead, &user),
              kErrorFileNotFound);
    EXPECT_EQ(RegCloseKey(kHkeyClassesRoot), kErrorSuccess) << "closing a root does nothing";
}

}  // namespace
