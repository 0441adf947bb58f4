// The bytes of the tables built into the module, as the add-in's readers and the
// ribbon host take them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addin/connect.h"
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

// Joins the bytes low one first: FF FE becomes U+FEFF. The mark and a closing NUL stay in the text
// as characters, and an odd last byte is dropped.
std::u16string utf16(const std::vector<std::uint8_t>& b) {
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return s;
}

// n separators give n + 1 pieces, empty ones included: "En;Hi;" splits into "En", "Hi" and "". The
// entry counts below rely on this.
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

TEST(ResourcesRibbon, AnsiWithCrLfLinesAndThreeTrailingNuls) {
    auto b = resource(101);
    ASSERT_GT(b.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 3, b.end()), (std::vector<std::uint8_t>{0, 0, 0}));
    // Stops before the three closing NULs, so a zero found here is one inside the text.
    for (std::size_t i = 0; i + 3 < b.size(); ++i) {
        ASSERT_LT(b[i], 128) << "at " << i;
        ASSERT_NE(b[i], 0) << "at " << i;
        if (b[i] == '\n') {
            ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    std::string text(b.begin(), b.end() - 3);
    // rfind with position 0 tries only the start of the text, so a result of 0 means "begins
    // with". The other tests use it the same way.
    EXPECT_EQ(text.rfind("<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" onLoad=\"OnRibbonLoad\">", 0), 0u);
    EXPECT_NE(text.find("\r\n\t<ribbon>\r\n"), std::string::npos);
    // "</customUI>" is 11 characters long, so nothing, not even a line break, may stand between it
    // and the NULs.
    EXPECT_EQ(text.substr(text.size() - 11), "</customUI>");
}

// The tables as the loaders split them: element k is entry k, element 0 the language code.
struct Tables {
    std::vector<std::u16string> codes;                 // line 0 of the label table
    std::vector<std::vector<std::u16string>> labels;   // one a language line
    std::vector<std::u16string> screenTips, superTips;
    std::vector<std::u16string> toolNames, toolDescriptions;  // the statistics window's list
};

Tables tables() {
    Tables t;
    auto lines = split(utf16(resource(106)), u"\r\n");
    t.codes = split(lines.at(0), u";");
    for (std::size_t i = 1; i < lines.size(); ++i) t.labels.push_back(split(lines[i], u";"));
    t.screenTips = split(utf16(resource(102)), u";");
    t.superTips = split(utf16(resource(103)), u";");
    t.toolNames = split(utf16(resource(104)), u";");
    t.toolDescriptions = split(utf16(resource(105)), u";");
    return t;
}

// A text as the user reads it: without the table's mark, the line break before it, the no-break spaces that
// widen its window after it, and the final NUL of the table.
std::u16string readable(std::u16string s) {
    if (!s.empty() && s.back() == u'\0') s.pop_back();
    if (!s.empty() && s.front() == u'\uFEFF') s.erase(0, 1);  // the table's mark
    if (s.rfind(u"\r\n", 0) == 0) s.erase(0, 2);
    while (s.size() >= 2 && s.substr(s.size() - 2) == u"\r\n") s.resize(s.size() - 2);
    auto last = s.find_last_not_of(u'\u00A0');
    s.resize(last == std::u16string::npos ? 0 : last + 1);
    return s;
}

// A label without its tool number ("9. ", "12. ").
std::u16string unnumbered(const std::u16string& label) {
    std::size_t i = 0;
    while (i < label.size() && label[i] >= u'0' && label[i] <= u'9') ++i;
    return i > 0 && label.compare(i, 2, u". ") == 0 ? label.substr(i + 2) : label;
}

constexpr int kEntries = 83;             // entries 1 to 83 of every language line
constexpr int kTips = 71;                // entries 1 to 71 of both tip tables
const std::vector<int> kUnused = {56, 70};  // numbers no control and no message takes

bool unused(int n) { return std::find(kUnused.begin(), kUnused.end(), n) != kUnused.end(); }

TEST(ResourcesLanguageTable, ShapeOfItsThreeLines) {
    auto b = resource(106);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xFE);
    EXPECT_EQ(b[b.size() - 2], 0);
    EXPECT_EQ(b[b.size() - 1], 0);
    auto lines = split(utf16(b), u"\r\n");
    ASSERT_EQ(lines.size(), 3u) << "no line break after the last line";
    EXPECT_EQ(lines[0], u"\uFEFFEn;Hi;");
    // English ends in ";" (field 84 empty), Hindi does not and ends in the table's NUL.
    auto t = tables();
    ASSERT_EQ(t.labels.size(), 2u);
    ASSERT_EQ(t.labels[0].size(), 85u);
    EXPECT_EQ(t.labels[0][84], u"");
    ASSERT_EQ(t.labels[1].size(), 84u);
    EXPECT_EQ(t.labels[1][83].back(), u'\0');
}

TEST(ResourcesLanguageTable, EveryListedLanguageHasACompleteLine) {
    auto t = tables();
    ASSERT_GE(t.codes.size(), 2u);
    EXPECT_EQ(t.codes.back(), u"") << "each code is followed by ;";
    std::vector<std::u16string> codes(t.codes.begin(), t.codes.end() - 1);
    codes[0] = codes[0].substr(1);  // the mark U+FEFF before the first code
    ASSERT_EQ(t.labels.size(), codes.size()) << "one line a listed language";
    for (std::size_t l = 0; l < t.labels.size(); ++l) {
        const auto& line = t.labels[l];
        SCOPED_TRACE("line " + std::to_string(l + 1));
        EXPECT_EQ(line[0], codes[l]);
        ASSERT_GE(line.size(), static_cast<std::size_t>(kEntries) + 1);
        for (int n = 1; n <= kEntries; ++n) {
            if (unused(n)) continue;
            EXPECT_FALSE(readable(line[n]).empty()) << "entry " << n;
            EXPECT_EQ(line[n].find_first_of(u"\r\n"), std::u16string::npos) << "entry " << n;
        }
        // The language menu names each language in its own script, the same in every line.
        for (int n = 62; n <= 67; ++n) EXPECT_EQ(line[n], t.labels[0][n]) << "entry " << n;
    }
}

TEST(ResourcesLanguageTable, TheHindiLineNumbersItsToolsItsOwnWayAndNamesTheSiblingProduct) {
    auto t = tables();
    ASSERT_EQ(t.labels.size(), 2u);
    const auto& hi = t.labels[1];
    for (int n : {4, 7, 8, 9, 10, 11}) EXPECT_EQ(hi[n].substr(0, 1), u" ") << "entry " << n;
    const std::pair<int, const char*> numbered[] = {{13, "6. "}, {14, "7. "}, {15, "8. "}, {38, "4. "}, {39, "5. "},
                                                    {40, "6. "}, {41, "7. "}, {42, "8. "}, {45, "11. "}};
    for (auto [n, prefix] : numbered) EXPECT_EQ(hi[n].rfind(com::fromUtf8(prefix), 0), 0u) << "entry " << n;
    for (const auto& e : hi) EXPECT_EQ(e.find(u"Tallyvane"), std::u16string::npos);
}

// The elements of a customUI or menu document that carry an id, by id.
std::vector<std::pair<std::u16string, std::u16string>> controlsOf(const std::u16string& xml) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    const std::u16string idAttr = u" id=\"";
    for (std::size_t at = xml.find(idAttr); at != std::u16string::npos; at = xml.find(idAttr, at + 1)) {
        const std::size_t from = at + idAttr.size();
        const std::size_t open = xml.rfind(u'<', at);
        out.emplace_back(xml.substr(from, xml.find(u'"', from) - from), xml.substr(open, xml.find(u'>', at) - open));
    }
    return out;
}

bool has(const std::u16string& element, std::u16string_view attribute) {
    return element.find(attribute) != std::u16string::npos;
}

// Every control of the ribbon and of its menus takes its label, title and tips from the
// tables by the number its id ends in; each must find a text there, in every language.
TEST(ResourcesRibbon, EveryControlFindsItsTextsAndNoIdIsTakenTwice) {
    auto b = resource(101);
    const std::u16string documents[] = {
        std::u16string(b.begin(), b.end() - 3),  // ASCII
        Connect::GetWordCountContent(),         Connect::GetDataOrganizerContent(),
        Connect::GetDuplicateCleanerContent(),  Connect::GetTextCleanerContent(),
        Connect::GetLanguageContent(),
    };
    auto t = tables();
    std::map<std::u16string, std::u16string> seen;  // id -> its element, over all documents
    std::size_t controls = 0;
    for (const auto& xml : documents) {
        std::set<std::u16string> here;
        for (const auto& [id, element] : controlsOf(xml)) {
            SCOPED_TRACE(com::toUtf8(id));
            EXPECT_TRUE(here.insert(id).second) << "id taken twice in one document";
            // A control that two menus share is one control: the same everywhere.
            auto [it, fresh] = seen.emplace(id, element);
            if (!fresh) {
                EXPECT_EQ(it->second, element);
            }
            const bool labelled = has(element, u"getLabel=") || has(element, u"getTitle=");
            const bool tipped = has(element, u"getScreentip=");
            if (!labelled && !tipped) continue;
            ++controls;
            const int n = std::stoi(com::toUtf8(id.substr(id.size() - 2)));
            ASSERT_FALSE(unused(n));
            for (const auto& line : t.labels) {
                if (labelled) {
                    EXPECT_FALSE(readable(line.at(n)).empty()) << "label in " << com::toUtf8(line[0]);
                }
            }
            if (tipped) {
                EXPECT_FALSE(readable(t.screenTips.at(n)).empty()) << "screen tip";
                EXPECT_FALSE(readable(t.superTips.at(n)).empty()) << "super tip";
            }
        }
    }
    EXPECT_GT(controls, 40u) << "the menus' controls were read";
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
    // The runs that widen the tip windows of the tools, entry: length.
    const std::pair<int, std::size_t> runs[] = {
        {7, 70},  {8, 60},  {9, 54},  {10, 54}, {11, 60}, {13, 48}, {14, 60}, {15, 66}, {17, 70}, {18, 62}, {19, 53},
        {20, 49}, {21, 62}, {22, 62}, {25, 60}, {26, 66}, {28, 36}, {29, 48}, {31, 72}, {38, 66}, {39, 60}, {40, 54},
        {41, 48}, {42, 36}, {43, 36}, {44, 36}, {45, 2},  {49, 78}, {50, 78}, {51, 66}, {52, 54}, {53, 54}};
    std::vector<std::size_t> want(72, 0);
    for (auto [k, n] : runs) want[k] = n;
    for (int k = 0; k <= 71; ++k) {
        const auto& tip = tips[k];
        auto last = tip.find_last_not_of(u'\u00A0');
        std::size_t run = last == std::u16string::npos ? tip.size() : tip.size() - last - 1;
        EXPECT_EQ(run, want[k]) << "entry " << k;
    }
}

// A screen tip names what the English label names, without the tool's number and without
// the " in Selected Cells" that the tip's place makes plain; a few say it in their own words.
TEST(ResourcesScreenTips, EachTipReadsAsItsEnglishLabel) {
    auto t = tables();
    ASSERT_EQ(t.screenTips.size(), static_cast<std::size_t>(kTips) + 1);
    const auto& en = t.labels.at(0);
    const std::vector<int> ownWords = {4, 16, 19, 57, 61};
    for (int k = 1; k <= kTips; ++k) {
        if (unused(k)) continue;
        SCOPED_TRACE("entry " + std::to_string(k));
        const std::u16string tip = readable(t.screenTips[k]);
        std::u16string label = unnumbered(en[k]);
        std::u16string shortened = label;
        const auto cells = shortened.rfind(u" in Selected Cells");
        if (cells != std::u16string::npos) shortened.resize(shortened.find_last_not_of(u' ', cells) + 1);
        const bool same = tip == label || tip == shortened;
        const bool own = std::find(ownWords.begin(), ownWords.end(), k) != ownWords.end();
        EXPECT_NE(same, own) << com::toUtf8(tip) << " / " << com::toUtf8(en[k]);
    }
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
    for (const auto& tip : tips) EXPECT_NE(tip.rfind(u"\r\n", 0), 0u) << com::toUtf8(tip);
    EXPECT_EQ(tips[71], std::u16string(u"List is Updated\r\n") + u'\0');
}

// A tool's super tip is a sentence, a blank line and a paragraph; a group's repeats its title;
// the language menu's entries and the messages are the English labels themselves.
TEST(ResourcesSuperTips, ToolsExplainGroupsRepeatTheirTitleLanguagesAreTheirLabels) {
    auto t = tables();
    const auto& en = t.labels.at(0);
    for (int k : {7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20, 21, 22, 25, 26, 28, 29, 30, 31, 38, 39, 40, 41, 42}) {
        const auto& tip = t.superTips.at(k);
        const auto gap = tip.find(u"\r\n\r\n");
        ASSERT_NE(gap, std::u16string::npos) << "entry " << k;
        EXPECT_GT(gap, 0u) << "entry " << k;
        EXPECT_GT(tip.size(), gap + 4) << "entry " << k;
    }
    for (int k : {1, 12, 24, 27, 33, 37, 46, 54}) EXPECT_EQ(t.superTips.at(k), unnumbered(en[k])) << "entry " << k;
    for (int k = 62; k <= 69; ++k) EXPECT_EQ(t.superTips.at(k), en[k]) << "entry " << k;
}

// The statistics window lists the count tools by their ribbon label and super tip.
TEST(ResourcesToolList, NamesAndDescriptionsAreTheCountToolsOfTheRibbon) {
    auto t = tables();
    const auto& en = t.labels.at(0);
    ASSERT_EQ(t.toolNames.size(), t.toolDescriptions.size());
    ASSERT_EQ(t.toolNames.size(), 6u);
    EXPECT_EQ(readable(t.toolNames[0]), en[48] + u" >");
    EXPECT_EQ(readable(t.toolDescriptions[0]), t.superTips[47]);
    for (std::size_t i = 1; i < t.toolNames.size(); ++i) {
        EXPECT_EQ(readable(t.toolNames[i]), en[48 + i]) << "tool " << i;
        EXPECT_EQ(readable(t.toolDescriptions[i]), t.superTips[48 + i]) << "tool " << i;
    }
}

}  // namespace
