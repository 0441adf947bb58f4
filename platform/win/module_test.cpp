/*
 * Tests module folders, file checks on Windows-style paths, and the lookup of registered
 * resources. The folder override and the resources outlive a single test, so each is reset: the
 * override by setting an empty folder, the resources by a fixture after every test. The file tests
 * work in a temporary folder of their own.
 */
#include "platform/win/module.h"

#include <gtest/gtest.h>

#include "platform/com/text.h"
#include "platform/win/resources.h"
#include "platform/win/test_util.h"

namespace win {
namespace {

using wintest::TempDir;
using wintest::writeFile;

// Serves only as an address inside the test program; moduleFolder's own address stands for the
// library.
void functionInTheTestProgram() {}

std::u16string u16path(const std::filesystem::path& p) { return p.u16string(); }

TEST(ModuleFolder, IsTheFolderOfTheModuleHoldingTheAddress) {
    // the test program itself
    std::filesystem::path exe = wintest::testProgram();
    EXPECT_EQ(moduleFolder(reinterpret_cast<const void*>(&functionInTheTestProgram)), u16path(exe.parent_path()));
    // a function of this library: its own file, wherever the library lies
    std::u16string lib = moduleFolder(reinterpret_cast<const void*>(&moduleFolder));
    EXPECT_FALSE(lib.empty());
    EXPECT_TRUE(pathExists(lib));
    EXPECT_NE(lib.back(), u'/');
    EXPECT_NE(lib.back(), u'\\');
    // A null address gives an empty file path, which has no separator to cut at, so the folder is
    // empty too.
    EXPECT_EQ(moduleFolder(nullptr), u"");

    // The folder need not exist: the override is returned as it was set.
    setModuleFolderOverride(u"/opt/tallyvane");
    EXPECT_EQ(moduleFolder(reinterpret_cast<const void*>(&functionInTheTestProgram)), u"/opt/tallyvane");
    setModuleFolderOverride(u"");
    EXPECT_EQ(moduleFolder(reinterpret_cast<const void*>(&functionInTheTestProgram)), u16path(exe.parent_path()));
}

TEST(FileTests, FilesAndFolders) {
    TempDir dir;
    writeFile(dir / "Tallyvane QV 3.0.xla", "x");
    std::filesystem::create_directory(dir / "sub");
    struct Case {
        std::u16string path;
        bool exists, file;
    };
    // The second row names the same file as the first, joined with a backslash, so it is found
    // only if that counts as a separator. The folder row tells the two functions apart: it exists
    // but is no regular file.
    const Case cases[] = {
        {u16path(dir / "Tallyvane QV 3.0.xla"), true, true},
        {u16path(dir.path()) + u"\\Tallyvane QV 3.0.xla", true, true},
        {u16path(dir / "sub"), true, false},
        {u16path(dir / "nothing"), false, false},
        {u"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathExists(c.path), c.exists) << com::toUtf8(c.path);
        EXPECT_EQ(isRegularFile(c.path), c.file) << com::toUtf8(c.path);
    }
    // Only the separators change; the drive part stays.
    EXPECT_EQ(nativePath(u"C:\\a\\b"), "C:/a/b");
}

TEST(FileTests, LinksCountAsWhatTheyNameAndDanglingOnesNotAtAll) {
    TempDir dir;
    writeFile(dir / "Tallyvane QV 3.0.xla", "x");
    // "missing" is never created, so the first link dangles. Both links are needed, and the test
    // is skipped if either cannot be made.
    if (!wintest::makeSymlink(dir / "missing", dir / "dangling") ||
        !wintest::makeSymlink(dir / "Tallyvane QV 3.0.xla", dir / "link"))
        GTEST_SKIP() << "no symbolic links here (Wine has none; Windows needs the privilege)";
    EXPECT_FALSE(pathExists(u16path(dir / "dangling")));
    EXPECT_FALSE(isRegularFile(u16path(dir / "dangling")));
    EXPECT_TRUE(pathExists(u16path(dir / "link")));
    EXPECT_TRUE(isRegularFile(u16path(dir / "link")));
}

class ResourcesTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so no resource leaks into the next test.
    void TearDown() override { clearResources(); }
};

TEST_F(ResourcesTest, FoundByTypeIdAndLanguage) {
    registerResource(u"CUSTOM", 106, kLangEnUs, {0xFF, 0xFE, 'E', 0});
    registerResource(kRtBitmap, 101, kLangEnUs, std::vector<std::uint8_t>(1784, 1));
    registerResource(kRtBitmap, 112, kLangNeutral, std::vector<std::uint8_t>(556, 2));

    auto table = findResource(u"custom", 106, kLangEnUs);  // type names ignore case
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, (std::vector<std::uint8_t>{0xFF, 0xFE, 'E', 0}));
    // The two bitmaps differ in size, so the size alone shows which one was found.
    EXPECT_EQ(findResource(kRtBitmap, 101, kLangEnUs)->size(), 1784u);
    EXPECT_EQ(findResource(kRtBitmap, 112, kLangEnUs)->size(), 556u);  // a neutral one serves every language
    EXPECT_EQ(findResource(u"CUSTOM", 106, kLangNeutral)->size(), 4u);   // neutral asks for any

    // A request for a specific language does not fall back to the copy in another one, unlike the
    // neutral request above.
    EXPECT_FALSE(findResource(u"CUSTOM", 106, 1081));  // no Hindi copy
    EXPECT_FALSE(findResource(u"CUSTOM", 107, kLangEnUs));
    // The id 106 exists, but under another type: type and id have to match together.
    EXPECT_FALSE(findResource(kRtBitmap, 106, kLangEnUs));
    EXPECT_FALSE(findResource(u"OTHER", 106, kLangEnUs));
    EXPECT_FALSE(findResource(kRtRcData, 106, kLangEnUs));

    // The name differs only in case, so it hits the same entry; one byte instead of four shows
    // that the old data is gone.
    registerResource(u"Custom", 106, kLangEnUs, {1});  // replaces
    EXPECT_EQ(*findResource(u"CUSTOM", 106, kLangEnUs), std::vector<std::uint8_t>{1});
    clearResources();
    EXPECT_FALSE(findResource(kRtBitmap, 101, kLangEnUs));
}

}  // namespace
}  // namespace win
