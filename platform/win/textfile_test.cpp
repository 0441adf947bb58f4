/*
 * Drives the writer against real files: each test makes its own TempDir, creates a file through
 * CreateTextFile, writes, closes, then compares the raw bytes on disk. Where the atomic way is
 * used, some tests also list the folder, so that a temporary left behind shows up as an extra
 * name. Failures are compared by the error number that errorOf returns. Expected UTF-16 text holds
 * zero bytes, so those strings are built with an explicit length.
 */
#include "platform/win/textfile.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/win/test_util.h"

namespace win {
namespace {

using com::errorOf;

using wintest::filesIn;
using wintest::readFile;
using wintest::TempDir;
using wintest::writeFile;

std::u16string u16path(const std::filesystem::path& p) { return p.u16string(); }

TEST(TextFile, UnicodeFileHasTheMarkAndUtf16Text) {
    TempDir dir;
    // The second pass finds the file of the first, so it also needs overwrite to be true.
    for (bool atomic : {false, true}) {
        auto f = CreateTextFile(u16path(dir / "TVZ2.txt"), true, true, atomic);
        f->WriteLine(u"En;Hi;\u0939");
        f->Write(u"\U0001F600");
        f->Close();
        f->Close();  // twice is harmless
        // 24 bytes: mark 2, "En;Hi;" 12, U+0939 2, CR LF 4, and the surrogate pair D83D DE00 4.
        // The literal is split after \xFE because the E that follows would be read as another hex
        // digit.
        EXPECT_EQ(readFile(dir / "TVZ2.txt"),
                  std::string("\xFF\xFE" "E\0n\0;\0H\0i\0;\0\x39\x09\r\0\n\0\x3D\xD8\x00\xDE", 24));
        EXPECT_EQ(errorOf([&] { f->Write(u"x"); }), 54);
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"TVZ2.txt"});
}

TEST(TextFile, AnsiFileIsWindows1252) {
    TempDir dir;
    auto f = CreateTextFile(u16path(dir / "a.txt"), true, false);
    // The last character is two UTF-16 units but must give one "?", not two.
    f->WriteLine(u"h\u00e9llo \u20ac \u0939 \U0001F600");
    f->Close();
    EXPECT_EQ(readFile(dir / "a.txt"), "h\xE9llo \x80 ? ?\r\n");
}

TEST(TextFile, AtomicFileReplacesTheOldOneOnlyAtClose) {
    TempDir dir;
    writeFile(dir / "TVZ2.txt", "old list");
    {
        auto f = CreateTextFile(u16path(dir / "TVZ2.txt"), true, true, true);
        f->WriteLine(u"new");
        // Read while the new file is still open: nothing written so far may show under the final
        // name.
        EXPECT_EQ(readFile(dir / "TVZ2.txt"), "old list");
        // dropped without Close: the old file stays and the temporary goes
    }
    EXPECT_EQ(readFile(dir / "TVZ2.txt"), "old list");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"TVZ2.txt"});

    auto f = CreateTextFile(u16path(dir / "TVZ2.txt"), true, true, true);
    f->Write(u"n");
    f->Close();
    EXPECT_EQ(readFile(dir / "TVZ2.txt"), std::string("\xFF\xFEn\0", 4));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"TVZ2.txt"});
}

TEST(TextFile, NeverWritesThroughALink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    writeFile(dir / "elsewhere" / "victim", "precious");
    if (!wintest::makeSymlink(dir / "elsewhere" / "victim", dir / "TVZ2.txt"))
        GTEST_SKIP() << "no symbolic links here (Wine has none; Windows needs the privilege)";

    // The direct way refuses the link even with overwrite true, and must do so before the file
    // behind it is truncated.
    EXPECT_EQ(errorOf([&] { CreateTextFile(u16path(dir / "TVZ2.txt"), true, true, false); }), 75);
    EXPECT_EQ(readFile(dir / "elsewhere" / "victim"), "precious");

    // the atomic way replaces the link itself
    auto f = CreateTextFile(u16path(dir / "TVZ2.txt"), true, true, true);
    f->Write(u"x");
    f->Close();
    EXPECT_EQ(readFile(dir / "elsewhere" / "victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "TVZ2.txt"));
    EXPECT_EQ(readFile(dir / "TVZ2.txt"), std::string("\xFF\xFEx\0", 4));
}

TEST(TextFile, CreationFailures) {
    TempDir dir;
    writeFile(dir / "exists.txt", "keep");
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::u16string path;
        bool overwrite;
        bool atomic;
        long number;
    } cases[] = {
        {u16path(dir / "exists.txt"), false, false, 58},
        {u16path(dir / "exists.txt"), false, true, 58},
        {u16path(dir / "no" / "such" / "x.txt"), true, false, 76},
        {u16path(dir / "no" / "x.txt"), true, true, 76},
        {u16path(dir / "folder"), true, false, 75},
        {u16path(dir / "folder"), true, true, 75},
        {u"", true, false, 76},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { CreateTextFile(c.path, c.overwrite, true, c.atomic); }), c.number)
            << com::toUtf8(c.path);
    // Neither refused attempt, direct or atomic, may have emptied the file.
    EXPECT_EQ(readFile(dir / "exists.txt"), "keep");

    // a file that appears while an atomic one without overwrite is being written stays
    auto f = CreateTextFile(u16path(dir / "late.txt"), false, true, true);
    // The name was free at creation, so only a second check at Close can notice this file.
    writeFile(dir / "late.txt", "first");
    f->Write(u"second");
    EXPECT_EQ(errorOf([&] { f->Close(); }), 58);
    EXPECT_EQ(readFile(dir / "late.txt"), "first");
}

TEST(TextFile, WindowsStylePath) {
    TempDir dir;
    auto f = CreateTextFile(u16path(dir.path()) + u"\\TVZ2.txt", true, true, true);
    // Nothing was written, yet the mark is there: it doesn't depend on a Write.
    f->Close();
    EXPECT_EQ(readFile(dir / "TVZ2.txt"), "\xFF\xFE");
}

}  // namespace
}  // namespace win
