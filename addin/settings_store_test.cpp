// The settings value store: the octal-digit byte encoding of the language code in both
// directions, what reads as no setting, and the address settings.
#include "addin/settings_store.h"

#include <gtest/gtest.h>

#include "addin/raw_registry_test_support.h"
#include "platform/com/error.h"
#include "platform/com/text.h"

namespace {

using tvtest::Bytes;
using tvtest::plantValue;
using tvtest::RawValue;
using tvtest::storedValue;
using tvtest::wide;

// The tests pass the key explicitly to saveRegValue and getRegValue, while the address functions
// take only a value name.
const std::u16string kKey = Module4::kSettingsKey;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { win::useMemoryHive(); }
    // Runs after each test, so a path that leaves a registry key open, one ended by an error
    // included, fails the test that took it.
    void TearDown() override { EXPECT_EQ(win::openKeyCount(), 0u); }
};

// A stored byte is the character code written in octal digits and then read as a decimal number.
// 'E' is 69, octal 105, stored as 105 = 0x69; 'n' is 110, octal 156, stored as 156 = 0x9C.
TEST_F(SettingsStoreTest, TheCodesInUseHaveTheirStoredFormsBothWays) {
    const struct {
        const char16_t* code;
        Bytes stored;
    } table[] = {
        {u"En", {0x69, 0x9C}}, {u"Hi", {0x6E, 0x97}}, {u"Ar", {0x65, 0xA2}}, {u"Ru", {0x7A, 0xA5}},
        {u"Ja", {0x70, 0x8D}}, {u"Ko", {0x71, 0x9D}}, {u"Zs", {0x84, 0xA3}}, {u"Fr", {0x6A, 0xA2}},
        {u"Es", {0x69, 0xA3}}, {u"It", {0x6F, 0xA4}}, {u"De", {0x68, 0x91}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(com::toUtf8(row.code));
        Module4::saveRegValue(row.code, u"lid", kKey);
        // The raw bytes are compared as well as the text read back: a round trip alone would also
        // pass if writing and reading were wrong in the same way.
        EXPECT_EQ(storedValue(kKey, u"lid"), (RawValue{win::kRegBinary, row.stored})) << "exactly one byte a character";
        EXPECT_EQ(Module4::getRegValue(u"lid", kKey), row.code);
        // Planted by anyone else, the same bytes read as the same code.
        plantValue(kKey, u"planted", win::kRegBinary, row.stored);
        EXPECT_EQ(Module4::getRegValue(u"planted", kKey), row.code);
    }
}

TEST_F(SettingsStoreTest, EncodingOfSingleCharactersAndItsLimits) {
    // Up to 7 a character is its own byte; 8 is octal 10 and the first to differ. 0xAD is 173,
    // octal 255, the last code that fits in a byte.
    const struct {
        char16_t c;
        unsigned char byte;
    } table[] = {{u'\x01', 1}, {u'\x07', 7}, {u'\x08', 10}, {u'E', 105}, {u'n', 156}, {u'\xAD', 255}};
    for (const auto& row : table) {
        EXPECT_EQ(Module4::encodeCharacter(row.c), row.byte);
        char16_t back = 0;
        EXPECT_TRUE(Module4::decodeByte(row.byte, back));
        EXPECT_EQ(back, row.c);
    }
    // 0xAE is 174, octal 256, one more than a byte holds. The other two lie further out: 0xE9 is
    // octal 351.
    for (char16_t c : {u'\xAE', u'\xE9', u'\x20AC'}) {
        try {
            Module4::encodeCharacter(c);
            // Records the failure without leaving the test, so the remaining characters are still
            // tried.
            ADD_FAILURE() << "no overflow for " << int(c);
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), com::errOverflow);
        }
    }
    char16_t out = 0;
    // 88 and 19 contain the digits 8 and 9, which no octal number has, so there is no character to
    // give back.
    EXPECT_FALSE(Module4::decodeByte(88, out));
    EXPECT_FALSE(Module4::decodeByte(19, out));
}

TEST_F(SettingsStoreTest, AnOverflowingTextFailsBeforeTheRegistryIsTouched) {
    try {
        // Only the last character overflows. A store that wrote each character as it was encoded
        // would already have left the first three behind.
        Module4::saveRegValue(u"caf\u00E9", u"lid", kKey);
        FAIL() << "no error";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errOverflow);
    }
    EXPECT_EQ(storedValue(kKey, u"lid"), std::nullopt);
    win::HKEY h = 0;
    // The missing value alone would not show whether the key had been created before the encoding
    // failed.
    EXPECT_NE(win::RegOpenKeyExW(win::kHkeyCurrentUser, kKey.c_str(), 0, win::kKeyQueryValue, &h), win::kErrorSuccess)
        << "the key was not even created";
}

TEST_F(SettingsStoreTest, WhatReadsAsNoSetting) {
    // Must run before the first plantValue puts a value under the key. The last check of this test
    // covers the other case, a missing value in an existing key.
    EXPECT_EQ(Module4::getRegValue(u"lid", kKey), u"") << "no key";
    // The type decides before the bytes do: the dword row holds 0x69, 0x9C and two zeros, which as
    // binary data would read as En.
    const struct {
        const char16_t* name;
        win::DWORD type;
        Bytes data;
        const char16_t* reads;
    } cases[] = {
        {u"zeros", win::kRegBinary, {0x69, 0x00, 0x9C}, u"En"},  // zero bytes are skipped
        {u"notOctal", win::kRegBinary, {0x69, 0x58}, u""},        // 88 is no octal number
        {u"text", win::kRegSz, wide(u"En"), u""},
        {u"expandable", win::kRegExpandSz, wide(u"En"), u""},
        {u"multi", win::kRegMultiSz, wide(u"En"), u""},
        {u"dword", win::kRegDword, {0x69, 0x9C, 0, 0}, u""},
        {u"bigEndian", win::kRegDwordBigEndian, {0, 0, 0x9C, 0x69}, u""},
        {u"emptyText", win::kRegSz, {}, u""},
        {u"none", win::kRegNone, {0x69, 0x9C}, u"En"},  // read as bytes, as binary data is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.name));
        plantValue(kKey, c.name, c.type, c.data);
        EXPECT_EQ(Module4::getRegValue(c.name, kKey), c.reads);
    }
    EXPECT_EQ(Module4::getRegValue(u"missing", kKey), u"");
}

TEST_F(SettingsStoreTest, AnEmptyTextIsAnEmptyBinaryValue) {
    Module4::saveRegValue(u"", u"lid", kKey);
    // The value exists with no bytes, yet reads the same as a missing one, so getRegValue cannot
    // tell the two apart.
    EXPECT_EQ(storedValue(kKey, u"lid"), (RawValue{win::kRegBinary, {}}));
    EXPECT_EQ(Module4::getRegValue(u"lid", kKey), u"");
}

TEST_F(SettingsStoreTest, AddressesComeFromTextValuesElseThePlaceholders) {
    EXPECT_EQ(tv::settings::languageListAddress(), tv::settings::kDefaultLanguageListAddress);
    EXPECT_EQ(tv::settings::homePageAddress(), tv::settings::kDefaultHomePageAddress);
    EXPECT_EQ(tv::settings::feedbackPageAddress(), tv::settings::kDefaultFeedbackPageAddress);

    tv::settings::setText(tv::settings::kHomePageAddressName, u"https://home.example/");
    EXPECT_EQ(tv::settings::homePageAddress(), u"https://home.example/");
    // Addresses lie under the same key as the language code but as plain text, not in the octal
    // byte form.
    EXPECT_EQ(storedValue(kKey, tv::settings::kHomePageAddressName),
              (RawValue{win::kRegSz, wide(u"https://home.example/")}));
    // A value of another type, or an empty one, does not count.
    plantValue(kKey, tv::settings::kFeedbackPageAddressName, win::kRegDword, {1, 0, 0, 0});
    EXPECT_EQ(tv::settings::feedbackPageAddress(), tv::settings::kDefaultFeedbackPageAddress);
    tv::settings::setText(tv::settings::kLanguageListAddressName, u"");
    EXPECT_EQ(tv::settings::languageListAddress(), tv::settings::kDefaultLanguageListAddress);
}

}  // namespace
