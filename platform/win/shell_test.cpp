#include "platform/win/shell.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/com/text.h"
#include "platform/win/test_util.h"

namespace win {
namespace {

using wintest::readFile;
using wintest::TempDir;
using wintest::writeFile;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook holds this fixture's address, so TearDown has to unset it before the fixture is
        // destroyed. That also leaves no hook behind for the launch test, which needs the real
        // path.
        setShellOpenHook([this](const std::u16string& a) { opened.push_back(a); });
    }
    void TearDown() override { setShellOpenHook(nullptr); }
    std::vector<std::u16string> opened;
};

TEST_F(ShellTest, OpensOnlyWebAddresses) {
    struct Case {
        const char16_t* verb;
        const char16_t* file;
        // 0 can mark success because none of the error results expected here is 0.
        std::intptr_t result;  // 0: success (> 32)
    } cases[] = {
        {u"Open", u"http://www.example.com/", 0},
        {u"open", u"https://example.com/userfeedback.html?x=1#top", 0},
        {nullptr, u"HTTPS://example.com", 0},
        {u"", u"http://127.0.0.1:8080/TVZ2.txt", 0},
        {u"Open", u"file:///etc/passwd", kSeErrAccessDenied},
        {u"Open", u"/usr/bin/xterm", kSeErrAccessDenied},
        {u"Open", u"C:\\Windows\\notepad.exe", kSeErrAccessDenied},
        {u"Open", u"javascript:alert(1)", kSeErrAccessDenied},
        {u"Open", u"mailto:someone@example.com", kSeErrAccessDenied},
        {u"Open", u"http://", kSeErrAccessDenied},
        {u"Open", u"http:///etc/passwd", kSeErrAccessDenied},
        {u"Open", u"http://example.com/a b", kSeErrAccessDenied},
        {u"Open", u"http://example.com/\n--help", kSeErrAccessDenied},
        {u"Open", u"--version", kSeErrAccessDenied},
        {u"Open", u"", kSeErrAccessDenied},
        {u"Open", nullptr, kSeErrAccessDenied},
        {u"print", u"http://www.example.com/", kSeErrNoAssoc},
        {u"runas", u"http://www.example.com/", kSeErrNoAssoc},
    };
    std::vector<std::u16string> expected;
    for (const auto& c : cases) {
        std::intptr_t r = ShellExecuteW(0, c.verb, c.file, u"", u"", kSwShowNormal);
        std::string what = c.file ? com::toUtf8(c.file) : "(null)";
        if (c.result == 0) {
            EXPECT_GT(r, 32) << what;
            // Collected in table order, so the final comparison checks the order and number of
            // hook calls as well as the addresses.
            expected.push_back(c.file);
        } else {
            EXPECT_EQ(r, c.result) << what;
        }
    }
    EXPECT_EQ(opened, expected) << "refused addresses must not reach the opener";
}

// Without the hook, the opener is started directly: the address reaches it as
// one argument, with nothing a command shell would act on. Linux only: there the opener
// is a program found on PATH, which the test stands in for; on Windows the shell itself
// opens the user's browser, which no test should do.
#ifndef _WIN32
TEST(ShellLaunch, StartsTheOpenerWithTheAddressAsOneArgument) {
    TempDir dir;
    auto record = dir / "args.txt";
    // The script prints each argument in brackets on its own line. It writes to a .part file and
    // renames it, so that once args.txt exists it is complete and the waiting loop cannot read
    // half of it.
    writeFile(dir / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                                    record.string() + ".part\" && mv \"" + record.string() + ".part\" \"" +
                                    record.string() + "\"\n");
    ::chmod((dir / "xdg-open").c_str(), 0755);
    // Copied into a string because the setenv that follows may invalidate the pointer getenv
    // returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);

    // Full of characters a command shell would act on, yet without blanks or control characters,
    // so the filter accepts it.
    const char16_t* address = u"https://example.com/?q=a;b&c=`id`|$HOME'x\"";
    std::intptr_t r = ShellExecuteW(0, u"Open", address, nullptr, nullptr, kSwShowNormal);
    EXPECT_GT(r, 32);
    // The opener may still be running when ShellExecuteW returns, so this polls for up to 500 x 10
    // ms, about 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One bracketed line proves one argument; a split address would give several.
    EXPECT_EQ(readFile(record), "[" + com::toUtf8(address) + "]\n");

    // no opener to start
    ::setenv("PATH", dir.path().string().c_str(), 1);
    // PATH now names only this folder, so removing the script leaves no opener to find.
    std::filesystem::remove(dir / "xdg-open");
    EXPECT_EQ(ShellExecuteW(0, u"Open", u"https://example.com/", nullptr, nullptr, kSwShowNormal), kSeErrFnf);
    ::setenv("PATH", oldPath.c_str(), 1);
}
#endif  // _WIN32

}  // namespace
}  // namespace win
