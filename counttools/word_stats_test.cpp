// The statistics page as the user reaches it: a ribbon press, the page counting by itself,
// the scope and shapes options recounting, the five counters and the status line.
#include <gtest/gtest.h>

#include "counttools/count_formulas.h"
#include "counttools/count_test_support.h"
#include "counttools/count_tool_module.h"

namespace {

using com::Variant;
using tvtest::CountToolsTest;
using tvtest::Stats;
using forms::Action;

// The tests compare these ids by pointer, as in `c.id == kActiveSheet`, so a case table must name
// these arrays; an equal literal written elsewhere need not share the address.
constexpr char16_t kActiveSheet[] = u"btnCountActiveSheet_49";
constexpr char16_t kAllSheets[] = u"btnCountActiveWorkBook_50";
constexpr char16_t kSelected[] = u"btnCountSelectedCells_51";

// Only the space separates words and only the space is left out of noSpace. In "line one\r\nline
// two" the words are "line", "one\r\nline" and "two", and CR and LF count as two characters:
// 4+3+2+4+3 = 16. The tab works the same way: one word of 3+1+9 = 13.
TEST(WordRule, TextsOfShapesAndValues) {
    struct Case {
        const char16_t* text;
        long words, noSpace;
    } cases[] = {
        {u"", 0, 0},
        {u"   ", 0, 0},
        {u" a  b ", 2, 2},
        {u"Hello  World", 2, 10},
        {u"line one\r\nline two", 3, 16},  // a line break is no separator
        {u"tab\tseparated", 1, 13},
        {u"one", 1, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountTool_Module::wordsOf(c.text), c.words) << tvtest::u8(c.text);
        EXPECT_EQ(CountTool_Module::charsWithoutSpaces(c.text), c.noSpace) << tvtest::u8(c.text);
    }
}

// A1 is overwritten for each case and counted anew, so the totals must start from zero each time.
// The sheet's evaluator has to agree with wordsOf on spaces and line breaks. The date counts by
// its serial number, 45306, hence 5 characters whatever format would show it.
TEST_F(CountToolsTest, CellEdgeCasesOfTheActiveSheet) {
    start();
    struct Case {
        const char* what;
        Variant value;
        const char* words;
        const char* noSpace;
        const char* withSpace;
    } cases[] = {
        {"spaces around and between", Variant(u" a  b "), "2", "2", "6"},
        {"spaces only", Variant(u"   "), "0", "0", "3"},
        {"line break", Variant(u"line one\nline two"), "3", "15", "17"},
        {"date of 2024", Variant::date(45306), "1", "5", "5"},
        {"number", Variant(12.5), "1", "4", "4"},
    };
    for (const auto& c : cases) {
        set(u"A1", c.value);
        auto pages = stats(kActiveSheet);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0], (Stats{c.words, c.noSpace, c.withSpace, "1", "0", "Statistics: Active Sheet..."}))
            << c.what;
    }
}

// An error value must not spoil the sum for the whole range. "two words" gives 2/8/9 and "x" gives
// 1/1/1, so the totals are 3/9/10 with the error between them adding nothing.
TEST_F(CountToolsTest, ErrorCellsCountAsNothingAndTheRestCounts) {
    start();
    set(u"A1", Variant(u"two words"));
    set(u"A2", Variant(com::CVErr::NA));
    set(u"B5", Variant(u"x"));
    auto pages = stats(kActiveSheet);
    EXPECT_EQ(pages[0], (Stats{"3", "9", "10", "1", "0", "Statistics: Active Sheet..."}));
}

// Ticking and unticking each cause a full recount, which gives three pages with the opening one.
// The rectangle has a type that addShapeTexts reads, the group and the picture do not; none of the
// three may change a total.
TEST_F(CountToolsTest, ShapeTextsAddWhenTheBoxIsTickedAndGoWhenUnticked) {
    start();
    set(u"A1", Variant(u"cell"));
    auto ws = sheet();
    engine->addShape(ws, {u"TextBox 1", excel::msoTextBox, u"Hello  World", true, {}});
    engine->addShape(ws, {u"TextBox 2", excel::msoTextBox, u"", true, {}});
    engine->addShape(ws, {u"Rectangle 1", excel::msoAutoShape, u"", false, {}});
    engine->addShape(ws, {u"Diagram 1", excel::msoSmartArt, u"", false, {u"one", u"two  words"}});
    engine->addShape(ws, {u"Group 1", excel::msoGroup, u"", false, {u"in group", u"also"}});
    engine->addShape(ws, {u"Picture 1", excel::msoPicture, u"", false, {}});
    auto pages = stats(kActiveSheet, {Action::Check(u"frmMain", u"chkIncludeShapes", true),
                                      Action::Check(u"frmMain", u"chkIncludeShapes", false)});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (Stats{"1", "4", "4", "1", "0", "Statistics: Active Sheet..."}));
    // cell 1/4/4, text box 2/10/12, SmartArt 1/3/3 and 2/8/10; the group adds nothing.
    EXPECT_EQ(pages[1], (Stats{"6", "25", "29", "1", "0", "Statistics: Active Sheet and TextFrames..."}));
    // Equality with the first page shows that the shape texts leave with the recount and do not
    // linger in the shared state.
    EXPECT_EQ(pages[2], pages[0]);
}

// The selection limits the cells but not the shapes: B9 stays out while the text box counts
// wherever it lies. One cell of 1/3/3 and a text of 2/10/12 make 3/13/15.
TEST_F(CountToolsTest, SelectedCellsWithShapesAddEveryTextBoxOfTheSheet) {
    start();
    set(u"A1", Variant(u"one"));
    set(u"B9", Variant(u"not selected"));
    engine->addShape(sheet(), {u"TextBox 1", excel::msoTextBox, u"Hello  World", true, {}});
    select(u"A1");
    auto pages = stats(kSelected, {Action::Check(u"frmMain", u"chkIncludeShapes", true)});
    EXPECT_EQ(pages[0], (Stats{"1", "3", "3", "1", "0", "Statistics: Selected Cells..."}));
    EXPECT_EQ(pages[1], (Stats{"3", "13", "15", "1", "0", "Statistics: Selected Cells and TextFrames..."}));
}

// "a b" gives 2/2/3 and "c" gives 1/1/1, so 3/3/4 proves that both areas were measured and that
// B2, lying between them, was not.
TEST_F(CountToolsTest, SelectionOfSeveralAreasIsCountedAreaByArea) {
    start();
    set(u"A1", Variant(u"a b"));
    set(u"C3", Variant(u"c"));
    set(u"B2", Variant(u"left out"));
    select(u"A1,C3:C4");
    auto pages = stats(kSelected);
    EXPECT_EQ(pages[0], (Stats{"3", "3", "4", "1", "0", "Statistics: Selected Cells..."}));
    // C4 is missing from the address because the selection is first intersected with the used
    // range, which ends at C3.
    EXPECT_TRUE(status.contains("Analayzing...$A$1,$C$3"));
}

// The intersection with the used range is empty here, so there is no range to measure and no
// address for the status. The run still goes on to count the sheets and ends with its normal final
// text.
TEST_F(CountToolsTest, SelectionOutsideTheDataCountsNoCells) {
    start();
    set(u"A1", Variant(u"a b"));
    select(u"F10");
    auto pages = stats(kSelected);
    EXPECT_EQ(pages[0], (Stats{"0", "0", "0", "1", "0", "Statistics: Selected Cells..."}));
    EXPECT_TRUE(status.contains("Analayzing..."));
}

// countSheets compares with xlSheetHidden alone, so a very hidden sheet falls into the visible
// count: Sheet1, Sheet2, Sheet3 and VeryHidden make 4.
TEST_F(CountToolsTest, VisibleVeryHiddenAndHiddenSheets) {
    start();
    set(u"A1", Variant(u"x"));
    engine->addWorksheet(book, u"Sheet2");
    engine->addWorksheet(book, u"Sheet3");
    engine->addWorksheet(book, u"Hidden")->Visible(excel::xlSheetHidden);
    engine->addWorksheet(book, u"VeryHidden")->Visible(excel::xlSheetVeryHidden);
    sheet()->Activate();
    auto pages = stats(kActiveSheet);
    EXPECT_EQ(pages[0].visible, "4");
    EXPECT_EQ(pages[0].hidden, "1");
}

// The text loop goes over Worksheets and the sheet counter over Sheets. A chart sheet is only in
// the second collection, so it raises the visible count to 2 and leaves the text totals at those
// of "x y".
TEST_F(CountToolsTest, ChartSheetIsASheetButItsTextIsNeverCounted) {
    start();
    set(u"A1", Variant(u"x y"));
    engine->addChartSheet(book, u"Chart1");
    sheet()->Activate();
    auto pages = stats(kAllSheets);
    EXPECT_EQ(pages[0], (Stats{"2", "2", "3", "2", "0", "Statistics: All Sheets..."}));
}

// "one" gives 1/3/3 and "two words" 2/8/9, together 3/11/12. Both loops skip the snapshot: its
// text is in no total, and the hidden count is 1 for Secret alone.
TEST_F(CountToolsTest, AllSheetsCountHiddenWorksheetsButNotTheSnapshots) {
    start();
    set(u"A1", Variant(u"one"));
    engine->addWorksheet(book, u"Secret");
    set(u"A1", Variant(u"two words"), u"Secret");
    sheet(u"Secret")->Visible(excel::xlSheetHidden);
    // The add-in's own undo copy of Sheet1: no user content.
    engine->addWorksheet(book, u"Sheet1_Undo");
    set(u"A1", Variant(u"old text here"), u"Sheet1_Undo");
    sheet(u"Sheet1_Undo")->Visible(excel::xlSheetHidden);
    sheet()->Activate();
    auto pages = stats(kAllSheets);
    EXPECT_EQ(pages[0], (Stats{"3", "11", "12", "1", "1", "Statistics: All Sheets..."}));
    EXPECT_FALSE(status.contains("Analayzing...Sheet1_Undo"));
    EXPECT_TRUE(status.contains("Analayzing...Secret"));
}

// Without the reset at the start of a run the second page would show 4 words, 3 from the first run
// and 1 more. The sheet count stays 2 because it covers the workbook in each scope.
TEST_F(CountToolsTest, TotalsRestartAtEveryRun) {
    start();
    set(u"A1", Variant(u"one"));
    engine->addWorksheet(book, u"Sheet2");
    set(u"A1", Variant(u"two words"), u"Sheet2");
    sheet()->Activate();
    auto pages = stats(kAllSheets, {Action::Choose(u"frmMain", u"optActiveSheet")});
    EXPECT_EQ(pages[0], (Stats{"3", "11", "12", "2", "0", "Statistics: All Sheets..."}));
    EXPECT_EQ(pages[1], (Stats{"1", "3", "3", "2", "0", "Statistics: Active Sheet..."}));
}

// The whole list is compared, so an added, dropped or reordered status breaks this test, as does a
// changed spelling. The number in a counting line is the count before the sheet is added: the
// first visible sheet shows 0 and the second, after the hidden one, shows 1.
TEST_F(CountToolsTest, StatusTextsOfARun) {
    start();
    set(u"A1", Variant(u"x"));
    engine->addWorksheet(book, u"Hidden")->Visible(excel::xlSheetHidden);
    engine->addWorksheet(book, u"Sheet3");
    sheet()->Activate();
    stats(kActiveSheet);
    EXPECT_EQ(status.lines, (std::vector<std::string>{
                                "Analayzing...Please Wait",
                                "Analayzing...Sheet1",
                                "Counting...Sheets",
                                "Counting Visible Sheets...0",
                                "Counting Hidden Sheets...0",
                                "Counting Visible Sheets...1",
                                "Statistics: Active Sheet...",
                            }));
}

TEST_F(CountToolsTest, EachCommandOpensItsScopeAndCountsOnce) {
    start();
    set(u"A1", Variant(u"x"));
    struct Case {
        const char16_t* id;
        const char* final;
    } cases[] = {
        {kActiveSheet, "Statistics: Active Sheet..."},
        {kAllSheets, "Statistics: All Sheets..."},
        {kSelected, "Statistics: Selected Cells..."},
    };
    for (const auto& c : cases) {
        // Emptied for each command, so that the count of the final text below covers this press
        // alone.
        status.lines.clear();
        bool sheetOpt = false, bookOpt = false, cellsOpt = false;
        std::u16string key;
        // Both steps are queued before the press and run while the dialog is open. The options
        // must be read ahead of the click on cmdExit, which closes the form; the locals carry the
        // values out to the checks.
        user.call([&] {
            auto f = frmMain::get();
            sheetOpt = f->optActiveSheet->Value();
            bookOpt = f->optActiveWorkbook->Value();
            cellsOpt = f->optSelectedCells->Value();
            key = tv::state().countToolAction;
        });
        user.click(u"frmMain", u"cmdExit");
        ribbon()->press(c.id);
        EXPECT_EQ(key, u"CountTool1to3");
        EXPECT_EQ(sheetOpt, c.id == kActiveSheet);
        EXPECT_EQ(bookOpt, c.id == kAllSheets);
        EXPECT_EQ(cellsOpt, c.id == kSelected);
        // Setting the option while the dialog was set up counted nothing.
        EXPECT_EQ(status.count(c.final), 1) << c.final;
        EXPECT_FALSE(frmMain::loaded());
    }
}

// One page for the opening and one after each of the five actions make six. Pages 2 and 3 follow
// the drags and must still show 1 word although A2 was filled before them.
TEST_F(CountToolsTest, ScopeChangesRecountButMovingTheWindowDoesNot) {
    start();
    set(u"A1", Variant(u"one"));
    engine->addWorksheet(book, u"Sheet2");
    sheet()->Activate();
    auto pages = stats(kActiveSheet,
                       {
                           // The sheet changes behind the dialog's back: only a recount shows it.
                           Action::Call([this] { set(u"A2", Variant(u"two more")); }),
                           Action::Drag(u"frmMain", u"Frame4"),
                           Action::Drag(u"frmMain", u"lblMainHeader"),
                           Action::Choose(u"frmMain", u"optActiveWorkbook"),
                           Action::Choose(u"frmMain", u"optActiveSheet"),
                       });
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[0].words, "1");
    EXPECT_EQ(pages[2].words, "1");  // dragged: the layout events counted nothing
    EXPECT_EQ(pages[3].words, "1");
    // "one" with 1/3/3 and "two more" with 2/7/8 make 3/10/11. Sheet2 is empty, so the return to
    // the active sheet shows the same numbers under another status.
    EXPECT_EQ(pages[4], (Stats{"3", "10", "11", "2", "0", "Statistics: All Sheets..."}));
    EXPECT_EQ(pages[5], (Stats{"3", "10", "11", "2", "0", "Statistics: Active Sheet..."}));
}

TEST_F(CountToolsTest, ScopeAndExitAreDisabledWhileCounting) {
    start();
    set(u"A1", Variant(u"x"));
    // Both start as true, so the checks also fail if the queued action did not run at all.
    bool frameOn = true, exitOn = true;
    // The first yield is the earliest moment at which the user could press something, so the
    // controls must already be off by then.
    user.atDoEvents(1, Action::Call([&] {
        auto f = frmMain::get();
        frameOn = f->Frame7->Enabled();
        exitOn = f->cmdExit->Enabled();
    }));
    auto pages = stats(kActiveSheet);
    EXPECT_FALSE(frameOn);
    EXPECT_FALSE(exitOn);
    EXPECT_EQ(pages[0].status, "Statistics: Active Sheet...");
}

// All five commands refuse, even All Sheets while a chart sheet is active and Sheet1 holds a
// value: the active sheet decides.
TEST_F(CountToolsTest, EmptySheetAndChartSheetOpenNoPage) {
    start();
    sheet()->Range(u"B2")->Interior()->ColorIndex(Variant(6));  // formatted, but no value
    for (const char16_t* id : {kActiveSheet, kAllSheets, kSelected, u"btnCountDup_52", u"btnCountUnq_53"})
        EXPECT_EQ(messageOf(id), "Active Sheet is Empty!") << tvtest::u8(id);
    set(u"A1", Variant(u"x"));
    engine->addChartSheet(book, u"Chart1")->Activate();
    for (const char16_t* id : {kActiveSheet, kAllSheets, kSelected, u"btnCountDup_52", u"btnCountUnq_53"})
        EXPECT_EQ(messageOf(id), "Active Sheet is Empty!") << tvtest::u8(id);
    // A refused command must not leave its key in the shared state.
    EXPECT_TRUE(tv::state().countToolAction.empty());
}

// An empty selection stops the duplicate and unique commands only. The statistics open all the
// same, since their scope may be wider than the selection.
TEST_F(CountToolsTest, SelectionOutsideTheDataStillOpensTheStatistics) {
    start();
    set(u"A1", Variant(u"x"));
    select(u"H20");
    EXPECT_EQ(messageOf(u"btnCountDup_52"), "Selection is Empty!");
    EXPECT_EQ(messageOf(u"btnCountUnq_53"), "Selection is Empty!");
    auto pages = stats(kAllSheets);
    EXPECT_EQ(pages[0].words, "1");
}

TEST_F(CountToolsTest, CountersShowWholeNumbersWithoutSeparators) {
    start();
    // Each row holds 5 words in 9 characters, spaces included: 2469 × 5 = 12345 and 2469 × 9 =
    // 22221, both long enough for a thousands separator to show.
    for (int i = 1; i <= 2469; ++i) set(u"A" + com::fromUtf8(std::to_string(i)), Variant(u"a b c d e"));
    auto pages = stats(kActiveSheet);
    EXPECT_EQ(pages[0].words, "12345");
    EXPECT_EQ(pages[0].charsSpaces, "22221");
}

}  // namespace
