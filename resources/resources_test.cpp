// The bytes of the tables built into the module, as the add-in's readers and the
// ribbon host take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/text.h"
#include "platform/win/resources.h"
#include "resources/builtin_resources.h"

namespace {

std::vector<std::uint8_t> resource(int id) {
    tv::ensureBuiltInResources();
    auto bytes = win::findResource(u"CUSTOM", id, win::kLangEnUs);
    EXPECT_TRUE(bytes.has_value()) << "resource " << id;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

std::u16string utf16(const std::vector<std::uint8_t>& b) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return s;
}

std::vector<std::u16string> split(const std::u16string& s, const std::u16string& sep) {
    std::vector<std::u16string> out;
    std::size_t start = 0, at;
    while ((at = s.find(sep, start)) != std::u16string::npos) {
        out.push_back(s.substr(start, at - start));
        start = at + sep.size();
    }
    out.push_back(s.substr(start));
    return out;
}

std::u16string nbsp(std::size_t n) { return std::u16string(n, u'\u00A0'); }

TEST(ResourcesRibbon, AnsiWithCrLfLinesAndThreeTrailingNuls) {
    auto b = resource(101);
    ASSERT_GT(b.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 3, b.end()), (std::vector<std::uint8_t>{0, 0, 0}));
    for (std::size_t i = 0; i + 3 < b.size(); ++i) {
        ASSERT_LT(b[i], 128) << "at " << i;
        ASSERT_NE(b[i], 0) << "at " << i;
        if (b[i] == '\n') {
            ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    std::string text(b.begin(), b.end() - 3);
    EXPECT_EQ(text.rfind("<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" onLoad=\"OnRibbonLoad\">", 0), 0u);
    EXPECT_NE(text.find("\r\n\t<ribbon>\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 11), "</customUI>");
}

TEST(ResourcesLanguageTable, ShapeOfItsThreeLines) {
    auto b = resource(106);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    EXPECT_EQ(b[b.size() - 2], 0);
    EXPECT_EQ(b[b.size() - 1], 0);
    auto text = utf16(b);
    auto lines = split(text, u"\r\n");
    ASSERT_EQ(lines.size(), 3u) << "no line break after the last line";
    EXPECT_EQ(lines[0], u"\uFEFFEn;Hi;");

    auto en = split(lines[1], u";");
    ASSERT_EQ(en.size(), 85u);
    EXPECT_EQ(en[0], u"En");
    EXPECT_EQ(en[84], u"");
    auto hi = split(lines[2], u";");
    ASSERT_EQ(hi.size(), 84u);
    EXPECT_EQ(hi[0], u"Hi");
    ASSERT_FALSE(hi[83].empty());
    EXPECT_EQ(hi[83].back(), u'\0');

    // Entries whose exact text other parts rely on.
    const std::pair<int, const char*> telling[] = {
        {4, "Statistics"},
        {14, "2. Remove Leading and Trailing Spaces  in Selected Cells"},
        {15, "3. Remove all Excessive Spaces  in Selected Cells"},
        {47, "Count Tool"},
        {48, "Tallyvane Utility"},
        {49, "1. Count ActiveSheet"},
        {55, "About Tallyvane"},
        {57, "Close Tallyvane"},
        {62, "हिन्दी"},
        {64, "Россию"},
        {69, "Please Add a Workbook or Open a File"},
        {71, "List is Updated"},
        {81, "Include Text Frames, WordArt &Shapes"},
        {83, "Count"},
    };
    for (auto [n, want] : telling) EXPECT_EQ(com::toUtf8(en[n]), want) << "entry " << n;

    // The Hindi line's fixed shape: its own numbering, leading blanks, the shared names.
    for (int n : {4, 7, 8, 9, 10, 11}) EXPECT_EQ(hi[n].substr(0, 1), u" ") << "entry " << n;
    for (int n = 62; n <= 67; ++n) EXPECT_EQ(hi[n], en[n]) << "entry " << n;
    const std::pair<int, const char*> numbered[] = {{13, "6. "}, {14, "7. "}, {15, "8. "}, {38, "4. "}, {39, "5. "},
                                                    {40, "6. "}, {41, "7. "}, {42, "8. "}, {45, "11. "}};
    for (auto [n, prefix] : numbered) EXPECT_EQ(com::toUtf8(hi[n]).rfind(prefix, 0), 0u) << "entry " << n;
    for (const auto& e : hi) EXPECT_EQ(e.find(u"Tallyvane"), std::u16string::npos);
}

TEST(ResourcesScreenTips, LineBreaksAndNoBreakSpaceRuns) {
    auto b = resource(102);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    EXPECT_FALSE(b[b.size() - 2] == 0 && b[b.size() - 1] == 0) << "no trailing zero";
    auto tips = split(utf16(b), u";");
    ASSERT_EQ(tips.size(), 72u);
    EXPECT_EQ(tips[0], u"\uFEFFEn");
    for (int k = 1; k <= 71; ++k) {
        bool leading = (k <= 12) || (k >= 14 && k <= 60);
        EXPECT_EQ(tips[k].rfind(u"\r\n", 0) == 0, leading) << "entry " << k;
    }
    const std::pair<int, std::size_t> runs[] = {
        {7, 70},  {8, 60},  {9, 54},  {10, 54}, {11, 60}, {13, 48}, {14, 60}, {15, 66}, {17, 70}, {18, 62}, {19, 53},
        {20, 49}, {21, 62}, {22, 62}, {25, 60}, {26, 66}, {28, 36}, {29, 48}, {31, 72}, {38, 66}, {39, 60}, {40, 54},
        {41, 48}, {42, 36}, {43, 36}, {44, 36}, {45, 2},  {49, 78}, {50, 78}, {51, 66}, {52, 54}, {53, 54}};
    std::vector<std::size_t> want(72, 0);
    for (auto [k, n] : runs) want[k] = n;
    for (int k = 0; k <= 71; ++k) {
        const auto& t = tips[k];
        auto last = t.find_last_not_of(u'\u00A0');
        std::size_t run = last == std::u16string::npos ? t.size() : t.size() - last - 1;
        EXPECT_EQ(run, want[k]) << "entry " << k;
    }
    EXPECT_EQ(tips[49], u"\r\nCount ActiveSheet" + nbsp(78));
    EXPECT_EQ(tips[14], u"\r\nRemove Leading and Trailing Spaces" + nbsp(60));
    EXPECT_EQ(tips[19], u"\r\nRemove/Replace X nos. of Character(s) before nth haracter" + nbsp(53));
    EXPECT_EQ(tips[4], u"\r\nData Cleaning Tools");
    EXPECT_EQ(tips[57], u"\r\nRemove Tallyvane");
    EXPECT_EQ(tips[61], u"Delete All Objects from ActiveSheet");
    EXPECT_EQ(tips[13], u"Remove all instance of Spaces" + nbsp(48));
}

TEST(ResourcesSuperTips, EntriesAndTheirEnding) {
    auto b = resource(103);
    ASSERT_GE(b.size(), 8u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 6, b.end()), (std::vector<std::uint8_t>{0x0D, 0, 0x0A, 0, 0, 0}));
    auto tips = split(utf16(b), u";");
    ASSERT_EQ(tips.size(), 72u);
    EXPECT_EQ(tips[0], u"\uFEFFEn");
    for (const auto& t : tips) EXPECT_NE(t.rfind(u"\r\n", 0), 0u) << com::toUtf8(t);
    EXPECT_EQ(tips[71], std::u16string(u"List is Updated\r\n") + u'\0');
    for (int k : {7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20, 21, 22, 25, 26, 28, 29, 30, 31, 38, 39, 40, 41, 42})
        EXPECT_NE(tips[k].find(u"\r\n\r\n"), std::u16string::npos) << "entry " << k;
    EXPECT_EQ(tips[4], u"Data Cleaning Tools");
    EXPECT_EQ(tips[49], u"This tool is used to show statistics of Current Active Sheet");
    EXPECT_EQ(tips[57], u"Turn Off Tallyvane, You can turn on it by clicking on Desktop/Start Menu Shortcut");
    EXPECT_EQ(tips[69], u"Please Add a Workbook or Open a File");
}

}  // namespace
