// The registry access class over the registry: what each value type stores and reads
// back, and the errors it raises.
#include "addin/registry_class.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "addin/raw_registry_test_support.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/test_util.h"

namespace {

using tvtest::Bytes;
using tvtest::plantValue;
using tvtest::RawValue;
using tvtest::storedValue;
using tvtest::wide;
using V = cRegistry::Variant;

constexpr char16_t kKey[] = u"software\\tallyvane test";

class RegistryClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::useMemoryHive();
        reg.ClassKey(cRegistry::kHkeyCurrentUser);
        reg.SectionKey(kKey);
        reg.ValueKey(u"v");
    }
    void TearDown() override { EXPECT_EQ(win::openKeyCount(), 0u) << "every key opened is closed again"; }

    // Reads through the plain registry calls, so a mistake in writing cannot be hidden by a
    // matching one in the class's reading.
    std::optional<RawValue> stored(const char16_t* name = u"v") { return storedValue(kKey, name); }

    // The error a call raises, or 0.
    template <class F>
    static com::Error raised(F&& f) {
        // Only com::Error is caught; another kind of exception passes through and fails the test.
        try {
            f();
        } catch (const com::Error& e) {
            return e;
        }
        return com::Error(0);
    }

    cRegistry reg;
};

TEST_F(RegistryClassTest, BinaryStoresTwoFewerThanTheArrayAndReadsBackOneMore) {
    reg.ValueType(cRegistry::kRegBinary);
    reg.Value(cRegistry::ByteArray{0, {69, 156, 0, 0}});
    EXPECT_EQ(stored(), (RawValue{win::kRegBinary, {69, 156}}));

    cRegistry reader;
    reader.ClassKey(cRegistry::kHkeyCurrentUser);
    reader.SectionKey(kKey);
    reader.ValueKey(u"v");
    EXPECT_EQ(reader.Value(), V(cRegistry::ByteArray{0, {69, 156, 0}}));
    EXPECT_EQ(reader.ValueType(), cRegistry::kRegBinary);

    // An array of two stores nothing; a shorter one cannot be written.
    reg.Value(cRegistry::ByteArray{0, {1, 2}});
    EXPECT_EQ(stored(), (RawValue{win::kRegBinary, {}}));
    EXPECT_EQ(reader.Value(), V(cRegistry::ByteArray{0, {0}}));
    EXPECT_EQ(raised([&] { reg.Value(cRegistry::ByteArray{0, {1}}); }).number(), cRegistry::errWriteFailed);
    // Anything but a Byte array is refused before a byte is written.
    EXPECT_EQ(raised([&] { reg.Value(std::u16string(u"En")); }).number(), cRegistry::errRegistry);
    EXPECT_EQ(stored(), (RawValue{win::kRegBinary, {}}));
}

TEST_F(RegistryClassTest, TextsWithAReferenceAreStoredExpandableAndReadExpanded) {
    wintest::setEnv("TV_REGISTRY_CLASS_TEST_DIR", "C:\\Temp");
    struct Case {
        const char16_t* text;
        std::int32_t fieldType;
        win::DWORD storedType;
        const char16_t* readBack;
    } cases[] = {
        {u"plain", cRegistry::kRegSz, win::kRegSz, u"plain"},
        {u"%TV_REGISTRY_CLASS_TEST_DIR%\\x", cRegistry::kRegSz, win::kRegExpandSz, u"C:\\Temp\\x"},
        {u"50% off", cRegistry::kRegExpandSz, win::kRegSz, u"50% off"},
        {u"a%%b", cRegistry::kRegSz, win::kRegSz, u"a%%b"},
        {u"%a%", cRegistry::kRegSz, win::kRegExpandSz, u"%a%"},  // an unknown name stays
        {u"", cRegistry::kRegSz, win::kRegSz, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.text));
        reg.ValueType(c.fieldType);
        reg.Value(std::u16string(c.text));
        EXPECT_EQ(stored(), (RawValue{c.storedType, wide(c.text)}));
        reg.ValueType(0);
        EXPECT_EQ(reg.Value(), V(std::u16string(c.readBack)));
        EXPECT_EQ(reg.ValueType(), static_cast<std::int32_t>(c.storedType));
    }
    wintest::unsetEnv("TV_REGISTRY_CLASS_TEST_DIR");

    // A number written as text is its decimal form.
    reg.ValueType(cRegistry::kRegSz);
    reg.Value(std::int32_t{-42});
    EXPECT_EQ(stored(), (RawValue{win::kRegSz, wide(u"-42")}));
}

TEST_F(RegistryClassTest, StringValuesAsStoredAndTheEmptyOneThatCannotBeRead) {
    plantValue(kKey, u"multi", win::kRegMultiSz, wide(std::u16string(u"a\0b\0", 4)));
    reg.ValueKey(u"multi");
    EXPECT_EQ(reg.Value(), V(std::u16string(u"a\0b\0", 4))) << "the embedded NULs stay";
    EXPECT_EQ(reg.ValueType(), cRegistry::kRegMultiSz);

    plantValue(kKey, u"nothing", win::kRegSz, {});
    reg.ValueKey(u"nothing");
    EXPECT_EQ(raised([&] { reg.Value(); }).number(), com::errInvalidCall);
}

TEST_F(RegistryClassTest, DwordsAreStoredLowByteFirstAndBigEndianOnesReadReversed) {
    reg.ValueType(cRegistry::kRegDword);
    reg.Value(std::int32_t{256});
    EXPECT_EQ(stored(), (RawValue{win::kRegDword, {0, 1, 0, 0}}));
    EXPECT_EQ(reg.Value(), V(std::int32_t{256}));

    plantValue(kKey, u"big", win::kRegDwordBigEndian, {0, 0, 1, 0});
    reg.ValueKey(u"big");
    const auto value = reg.Value();
    EXPECT_EQ(value, V(std::int32_t{256}));
    EXPECT_EQ(reg.ValueType(), cRegistry::kRegDwordBigEndian);
    // Written back it is an ordinary DWORD.
    reg.Value(value);
    EXPECT_EQ(stored(u"big"), (RawValue{win::kRegDword, {0, 1, 0, 0}}));

    plantValue(kKey, u"neg", win::kRegDword, {0xFF, 0xFF, 0xFF, 0xFF});
    reg.ValueKey(u"neg");
    EXPECT_EQ(reg.Value(), V(std::int32_t{-1}));

    // What is not a 16- or 32-bit integer is not written, and no error is raised.
    reg.ValueKey(u"skipped");
    reg.ValueType(cRegistry::kRegDword);
    EXPECT_NO_THROW(reg.Value(std::u16string(u"12")));
    EXPECT_NO_THROW(reg.Value(12.0));
    EXPECT_EQ(stored(u"skipped"), std::nullopt);
}

TEST_F(RegistryClassTest, MissingValuesGiveTheDefaultAndKeepTheValueType) {
    reg.ValueType(cRegistry::kRegBinary);
    EXPECT_EQ(reg.Value(), V()) << "Empty unless set";
    reg.Default(std::u16string(u"fallback"));
    EXPECT_EQ(reg.Value(), V(std::u16string(u"fallback")));
    EXPECT_EQ(reg.ValueType(), cRegistry::kRegBinary);
    reg.SectionKey(u"software\\no such key");
    EXPECT_EQ(reg.Value(), V(std::u16string(u"fallback")));
}

TEST_F(RegistryClassTest, WriteFailuresCarryTheirNumbersAndTexts) {
    reg.ValueType(11);  // a type the class does not write
    auto e = raised([&] { reg.Value(std::u16string(u"x")); });
    EXPECT_EQ(e.number(), -2147194455);
    EXPECT_EQ(e.description(),
              u"Failed to set registry value Key: '-2147483647',Section: 'software\\tallyvane test',Key: 'v' to value: 'x'");

    // The machine-wide root cannot be written by the user.
    reg.ClassKey(cRegistry::kHkeyLocalMachine);
    reg.ValueType(cRegistry::kRegSz);
    e = raised([&] { reg.Value(std::int32_t{7}); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(),
              u"Failed to set registry value Key: '-2147483646',Section: 'software\\tallyvane test',Key: 'v' to value: '7'");
}

TEST_F(RegistryClassTest, KeysAreTestedCreatedAndDeletedAndValuesDeleted) {
    EXPECT_FALSE(reg.KeyExists());
    EXPECT_TRUE(reg.CreateKey());
    EXPECT_TRUE(reg.KeyExists());

    auto e = raised([&] { reg.DeleteValue(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(),
              u"Failed to delete registry Key: '-2147483647',Section: 'software\\tallyvane test',Key: 'v");
    reg.ValueType(cRegistry::kRegSz);
    reg.Value(std::u16string(u"x"));
    EXPECT_TRUE(reg.DeleteValue());
    EXPECT_EQ(stored(), std::nullopt);

    // A key with subkeys is not deleted.
    reg.SectionKey(std::u16string(kKey) + u"\\child");
    reg.CreateKey();
    reg.SectionKey(kKey);
    e = raised([&] { reg.DeleteKey(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), u"Failed to delete registry Key: '-2147483647',Section: 'software\\tallyvane test");
    reg.SectionKey(std::u16string(kKey) + u"\\child");
    EXPECT_TRUE(reg.DeleteKey());
    EXPECT_FALSE(reg.KeyExists());

    reg.ClassKey(cRegistry::kHkeyLocalMachine);
    e = raised([&] { reg.CreateKey(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), u"Failed to create registry Key: 'software\\tallyvane test\\child");
    e = raised([&] { reg.DeleteValue(); });
    EXPECT_EQ(e.description(),
              u"Failed to open key '-2147483646',Section: 'software\\tallyvane test\\child' for delete access");
}

TEST_F(RegistryClassTest, EnumerationsListNamesInOrderAndNothingForAMissingKey) {
    std::vector<std::u16string> names{u"stale"};
    long count = 99;
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(count, 0);

    reg.ValueType(cRegistry::kRegSz);
    for (const char16_t* n : {u"zeta", u"alpha", u"a much longer value name"}) {
        reg.ValueKey(n);
        reg.Value(std::u16string(u"x"));
    }
    EXPECT_TRUE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"zeta", u"alpha", u"a much longer value name"}));
    EXPECT_EQ(count, 3);

    for (const char16_t* sub : {u"\\b", u"\\A", u"\\c"}) {
        reg.SectionKey(std::u16string(kKey) + sub);
        reg.CreateKey();
    }
    reg.SectionKey(kKey);
    EXPECT_TRUE(reg.EnumerateSections(names, count));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"c"}));
    EXPECT_EQ(count, 3);
}

TEST_F(RegistryClassTest, SwapReversesTheFourBytes) {
    EXPECT_EQ(cRegistry::swapLongBytes(0x00000100), 0x00010000);
    EXPECT_EQ(cRegistry::swapLongBytes(0x12345678), 0x78563412);
    // The low byte moves to the top and sets the sign bit, so the expected number is negative.
    EXPECT_EQ(cRegistry::swapLongBytes(static_cast<std::int32_t>(0x000000FFu)), static_cast<std::int32_t>(0xFF000000u));
}

TEST_F(RegistryClassTest, FileTypesAreRegisteredForTheUserAndTheMachineWideCopyIsRefused) {
    // Per-user classes are written; the machine-wide copy needs rights the user lacks.
    auto e = raised([&] { reg.CreateEXEAssociation(u"  C:\\Tools\\tv.exe ", u"Tallyvane.Doc", u"A list", u"tvz"); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(storedValue(u".tvz", u"", win::kHkeyClassesRoot), (RawValue{win::kRegSz, wide(u"Tallyvane.Doc")}));
    EXPECT_EQ(reg.SectionKey(), u".tvz") << "the section key is restored";

    // Without the class key, further verbs write nothing; with it they are written, errors ignored.
    reg.ClassKey(cRegistry::kHkeyClassesRoot);
    EXPECT_NO_THROW(reg.CreateAdditionalEXEAssociations(u"Tallyvane.Doc", {u"edit", u"&Edit", u"tv.exe /e"}));
    EXPECT_EQ(storedValue(u"Tallyvane.Doc\\shell\\edit", u"", win::kHkeyClassesRoot), std::nullopt);
    plantValue(u"Tallyvane.Doc", u"", win::kRegSz, wide(u"A list"), win::kHkeyClassesRoot);
    reg.ClassKey(cRegistry::kHkeyClassesRoot);
    EXPECT_NO_THROW(reg.CreateAdditionalEXEAssociations(u"Tallyvane.Doc", {u"edit", u"&Edit"}));
    EXPECT_EQ(storedValue(u"Tallyvane.Doc\\shell\\edit", u"", win::kHkeyClassesRoot), std::nullopt);
    reg.ClassKey(cRegistry::kHkeyClassesRoot);
    EXPECT_NO_THROW(reg.CreateAdditionalEXEAssociations(u"Tallyvane.Doc", {u"edit", u"&Edit", u"tv.exe /e"}));
    EXPECT_EQ(storedValue(u"Tallyvane.Doc\\shell\\edit", u"", win::kHkeyClassesRoot),
              (RawValue{win::kRegSz, wide(u"&Edit")}));
    EXPECT_EQ(storedValue(u"Tallyvane.Doc\\shell\\edit\\command", u"", win::kHkeyClassesRoot),
              (RawValue{win::kRegSz, wide(u"tv.exe /e")}));
}

}  // namespace
