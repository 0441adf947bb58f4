// The text cleaner's runs tell the truth: whole characters (never half of a pair of UTF-16
// units), writes the host refuses and reads that fail are said, and a sparse sheet is cleaned
// in time proportional to what it holds.
#include "textcleaner/text_cleaner_module.h"
#include "textcleaner/text_cleaner_test_support.h"

namespace {

using namespace tvtest;
using Lines = std::vector<std::string>;

// Characters outside the basic plane: two units each, sharing their first unit.
const std::u16string kGrin = u"\U0001F600";
const std::u16string kBeam = u"\U0001F601";

struct CharacterCase {
    const char16_t* tool;
    std::vector<forms::Action> page;
    std::u16string in, out;
};

TEST_F(TextCleanerTest, CharacterToolsCountAndCutWholeCharacters) {
    const std::vector<CharacterCase> cases = {
        // A set holding one emoji never damages another that shares its first unit.
        {kUserDefined, {typeIn(u"txtUserDefinedChars", kGrin)}, kGrin + u"a" + kBeam, u"a" + kBeam},
        {kLeading, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"1")}, kGrin + u"ab", u"ab"},
        {kTrailing, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2")}, u"ab" + kGrin + kBeam, u"ab"},
        {kXBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"1")}, u"a" + kGrin + u":b", u"a:b"},
        // Only one character precedes the colon: X = 2 leaves the cell.
        {kXBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"2")}, kGrin + u":b", kGrin + u":b"},
        {kXAfter, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"1")}, u"a:" + kGrin + u"b", u"a:b"},
        // The start position counts whole characters: the 3rd character is "a", so the
        // second colon is found.
        {kAllBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtStartPos", u"3")}, kGrin + u":a:b", u":b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.tool) + " on " + com::toUtf8(c.in));
        column({c.in});
        ws()->Range(u"A1")->Select();
        runTool(c.tool, c.page);
        EXPECT_EQ(cell(u"A1")->Value().asString(), c.out);
    }
}

TEST_F(TextCleanerTest, TheMessageCutsTheSearchedTextAtWholeCharacters) {
    std::u16string search;
    for (int i = 0; i < 30; ++i) search += kGrin;
    column({u"x"});
    ws()->Range(u"A1")->Select();
    const std::u16string m = runTool(kAllBefore, {tick(u"chkReplaceChars", false), typeIn(u"txtNthChars", search)});
    std::u16string shown;
    for (int i = 0; i < 25; ++i) shown += kGrin;
    EXPECT_EQ(m, u"All text before '" + shown + u"' has been removed from Cells");
}

// Every tool has something to change in these cells, and none may change them on a protected
// sheet: the message counts the refused writes instead of claiming success.
TEST_F(TextCleanerTest, EveryToolSaysWhatAProtectedSheetRefused) {
    const std::vector<std::pair<const char16_t*, std::vector<forms::Action>>> tools = {
        {kNumbers, {}}, {kAlphabets, {}}, {kUserDefined, {}}, {kCaps, {}}, {kLower, {}}, {kAllSpaces, {}},
        {kLTSpaces, {}}, {kExtraSpaces, {}}, {kAllBefore, {}}, {kAllAfter, {}}, {kXBefore, {}}, {kXAfter, {}},
        {kLeading, {}}, {kTrailing, {}},
    };
    column({u" Ab1:  cd# ", u" Xy2:  zz! "});
    const auto before = sheetContent();
    engine->setProtected(ws(), true);
    for (const auto& [tool, page] : tools) {
        SCOPED_TRACE(com::toUtf8(tool));
        ws()->Range(u"A1:A2")->Select();
        EXPECT_EQ(runTool(tool, page),
                  u"Could not change 2 of 2 Cells: The cell or chart that you are trying to change is on a protected sheet.");
        EXPECT_EQ(sheetContent(), before);
    }
}

TEST_F(TextCleanerTest, AFailedReadChangesNothingAndIsNoEmptySheet) {
    column({u"a1", u"b2"});
    const auto before = sheetContent();
    struct Case {
        const char* member;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"WorksheetFunction.CountA",
         "Could not read the Cells: Application-defined or object-defined error; nothing was changed."},
        // SpecialCells finds nothing when it fails: fewer cells than CountA counted.
        {"Range.SpecialCells", "Could not read the Cells: the cells that hold something could not be found; nothing was changed."},
        {"Range.Value", "Could not read the Cells: Application-defined or object-defined error; nothing was changed."},
        {"Application.Intersect",
         "Could not read the Cells: Application-defined or object-defined error; nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        ws()->Range(u"A1:A2")->Select();
        const std::string member = c.member;
        const std::u16string m = runTool(kNumbers, {forms::Action::Call([&] {
                                                 engine->injectFault(nullptr, member, 1, com::errAppDefined, true);
                                             })});
        engine->clearFaults();
        EXPECT_EQ(com::toUtf8(m), c.message);
        EXPECT_EQ(sheetContent(), before);
    }
}

TEST_F(TextCleanerTest, ASparseSheetIsCleanedAtOnceWithTheUsualCounts) {
    put(u"A1", u"a1");
    put(u"XFD1048576", u"z9");
    ws()->Cells()->Select();
    confirmTool(kNumbers, {});
    EXPECT_EQ(takeAlert(), u"All Numbers Removed from Selected Cells!");
    EXPECT_EQ(cell(u"A1")->Value().asString(), u"a");
    EXPECT_EQ(cell(u"XFD1048576")->Value().asString(), u"z");
}

TEST_F(TextCleanerTest, EmptyPositionsKeepTheirProgressAndStopPoints) {
    // A1, empty, empty, B2 in a 2 x 2 range: STOP during the yield after the second position
    // leaves the walk after the third; B2 stays as it was.
    put(u"A1", u"a1");
    put(u"B2", u"b2");
    ws()->Range(u"A1:B2")->Select();
    user.atDoEvents(2, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    confirmTool(kNumbers, {});
    EXPECT_EQ(takeAlert(), u"Stopped after 3 of 4 Cells; the other Cells are unchanged.");
    EXPECT_EQ(cell(u"A1")->Value().asString(), u"a");
    EXPECT_EQ(cell(u"B2")->Value().asString(), u"b2");
}

}  // namespace
