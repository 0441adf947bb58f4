// The version path under a user locale whose decimal separator is a comma, and the lent
// sample workbook left as it was on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>

#include "addin/addin_test_support.h"
#include "addin/registration.h"

namespace {

using tvtest::AddinTest;

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Puts a comma-decimal locale in place for the program and the standard streams, and
// restores the previous one at the end of the scope.
class CommaLocale {
public:
    CommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimal))) {}
    ~CommaLocale() { std::locale::global(previous_); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::locale previous_;
};

TEST_F(AddinTest, VersionIsReadWithAPointWhateverTheUsersLocale) {
    // The locale really reads "12,0" as twelve: otherwise the test would show nothing.
    {
        CommaLocale comma;
        std::istringstream in("12,5");
        double d = 0;
        in >> d;
        ASSERT_DOUBLE_EQ(d, 12.5);
    }
    struct Case {
        std::u16string version;
        bool ribbon;
    };
    const Case cases[] = {{u"12.0", true}, {u"16.0", true}, {u"11.0", false}, {u"12,0", false}, {u"11.5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.version));
        CommaLocale comma;
        engine.reset();
        startHost(c.version);
        EXPECT_EQ(!tv::state().languageEntries.empty(), c.ribbon);
        EXPECT_EQ(tv::state().currentLanguage, c.ribbon ? u"En" : u"");
        addins->shutdown();
    }
}

TEST_F(AddinTest, LentSampleWorkbookIsClosedUnsavedAndItsFileStaysAsItWas) {
    auto readAll = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = readAll(folder / "sample.xls");
    ASSERT_FALSE(before.empty());
    for (bool addFails : {false, true}) {
        SCOPED_TRACE(addFails ? "adding fails" : "adding succeeds");
        engine = excel::Engine::create();
        if (addFails) engine->injectFault(nullptr, "AddIns.Add", 1, com::errAppDefined);
        startHost(u"16.0", false);
        EXPECT_EQ(engine->application()->Workbooks()->Count(), 0);
        EXPECT_EQ(engine->application()->AddIns()->Count(), addFails ? 0 : 1);
        EXPECT_EQ(readAll(folder / "sample.xls"), before);
        addins->shutdown();
    }
}

}  // namespace

namespace {

// The keys of the hive as its export text lists them, "[HKEY_...\path]" lines.
std::vector<std::u16string> hiveKeys() {
    std::vector<std::u16string> out;
    const std::u16string text = win::hiveText();
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find(u'\n', pos);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        if (line.size() > 2 && line.front() == u'[' && line.back() == u']') out.push_back(line.substr(1, line.size() - 2));
        pos = end + 1;
    }
    return out;
}

std::u16string lower(std::u16string s) {
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

TEST_F(AddinTest, RegistrationWritesNothingBeyondItsTableAndTwiceIsOnce) {
    using namespace tv::registration;
    win::useMemoryHive();
    ASSERT_EQ(TvDllRegisterServer(), office::kSOk);
    const std::u16string once = win::hiveText();
    ASSERT_EQ(TvDllRegisterServer(), office::kSOk);
    EXPECT_EQ(win::hiveText(), once) << "registering again changes nothing";

    // Every key is one of the table's, below one, or a folder above one.
    std::vector<std::u16string> table;
    for (const auto& k : keys()) {
        const std::u16string root = k.root == win::kHkeyCurrentUser ? u"HKEY_CURRENT_USER\\" : u"HKEY_CLASSES_ROOT\\";
        table.push_back(lower(root + k.path));
        if (k.root == win::kHkeyClassesRoot)
            table.push_back(lower(u"HKEY_CURRENT_USER\\Software\\Classes\\" + k.path));
    }
    const auto keysNow = hiveKeys();
    ASSERT_FALSE(keysNow.empty()) << com::toUtf8(once);
    for (const auto& key : keysNow) {
        const auto k = lower(key);
        bool fits = false;
        for (const auto& t : table) {
            const bool below = k.size() >= t.size() && k.compare(0, t.size(), t) == 0 &&
                               (k.size() == t.size() || k[t.size()] == u'\\');
            const bool above = t.size() > k.size() && t.compare(0, k.size(), k) == 0 && t[k.size()] == u'\\';
            fits = fits || below || above;
        }
        EXPECT_TRUE(fits) << com::toUtf8(key);
    }
}

}  // namespace
