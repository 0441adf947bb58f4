// The white-space cleaner and the dispatchers' closing steps on failing paths.
#include "dataorganizer/organizer_common.h"
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

// Calls the white-space cleaner directly on small ranges, then drives the row, column, sheet and
// object tools through the confirmation page to check what remains after a walk or a host failure.
// The cleaner tests share the ToolRun below, while the others queue page choices followed by
// cmdYes and let dispatch() open the dialog. Looped cases rebuild their cells and unload the
// alert, so each message read belongs to its own case.
class CleanerTest : public OrganizerTest {
protected:
    // The confirmation page shown without waiting, so that its progress line can be read.
    void showPage() {
        auto f = frmMain::get();
        f->frmDataOrganizer->setVisible(true);
        f->frmDO1to4->setVisible(true);
        f->Show(forms::vbModeless);
    }
    GlobalVariableAndFunctions::ToolRun run{false};
};

TEST_F(CleanerTest, OnlyConstantsOfSpacesAreEmptied) {
    put(u"A1", {{"   "}, {" a "}, {"\t"}, {"=\"\""}, {"=\"  \""}, {"=NA()"}, {"\u00a0"}, {""}, {"x"}});
    // Nine cells are walked although only A1 changes. A5 shows two spaces but is a formula, A6
    // gives an error value rather than a text, and the tab and the non-breaking space are not
    // plain spaces.
    const int64_t walked = DataOrganizer_Module::cleanWhiteSpaceCells(run, 9, ws()->Range(u"A1:A9"));
    EXPECT_EQ(walked, 9);
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"", u" a ", u"\t"}));
    for (const char16_t* formula : {u"A4", u"A5", u"A6"}) EXPECT_TRUE(ws()->Range(formula)->HasFormula());
    EXPECT_EQ(texts(u"A7"), std::vector<std::u16string>{u"\u00a0"});
    EXPECT_EQ(texts(u"A9"), std::vector<std::u16string>{u"x"});
}

TEST_F(CleanerTest, ProgressRoundsHalvesToEven) {
    showPage();
    // The cells are blank: progress follows the cells walked, not the cells emptied. One of three
    // gives 33 % and two of three 67 %.
    DataOrganizer_Module::cleanWhiteSpaceCells(run, 3, ws()->Range(u"A1:C1"));
    EXPECT_EQ(progress.lines, (std::vector<std::string>{"Analyzing...33 %", "Analyzing...67 %", "Analyzing...100 %"}));
    progress.lines.clear();
    DataOrganizer_Module::cleanWhiteSpaceCells(run, 8, ws()->Range(u"A1:A8"));
    EXPECT_EQ(progress.lines.front(), "Analyzing...12 %");  // 12.5 goes to the even 12
    EXPECT_EQ(progress.lines[2], "Analyzing...38 %");       // 37.5 goes to 38
}

TEST_F(CleanerTest, AreasAreWalkedInTheirOrderAndStopLeavesAtOnce) {
    put(u"A1", {{" ", " "}, {" ", " "}});
    showPage();
    // The click comes in the second yield, after A1. The cleaner checks for a stop before it
    // yields, so B1 is still emptied and counted before the walk ends.
    user.atDoEvents(2, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run.startStoppable();
    const int64_t walked = DataOrganizer_Module::cleanWhiteSpaceCells(run, 3, ws()->Range(u"B2,A1:B1"));
    EXPECT_EQ(walked, 3);  // B2, A1, then STOP seen after B1
    // Read row by row as A1, B1, A2, B2. A2 keeps its space because it is in neither area.
    EXPECT_EQ(texts(u"A1:B2"), (std::vector<std::u16string>{u"", u"", u" ", u""}));
}

class WalkSelectionTest : public OrganizerTest {};

TEST_F(WalkSelectionTest, AfterAWalkTheSelectionIsTheActiveCellAlone) {
    struct Case {
        const char16_t* id;
        std::vector<forms::Action> choices;
        const char16_t* selection;
        const char16_t* result;
    } cases[] = {
        {u"btnDelEmptyRows_34", {}, u"A1:B5", u"Total  2  Entirely Blank Rows Removed!"},
        {u"btnDelEmptyRows_34", {choose(u"optDelEmptyCells")}, u"A1:A5", u"Total  2  Empty Cells Removed & Rest Shifted Upwards!"},
        {u"btnDelEmptyRows_34", {choose(u"optDelEntire")}, u"A1:A5", u"Total  2  Rows Removed Where Cells Found Empty!"},
        {u"btnDelEmptyCols_35", {}, u"A1:D5", u"Total  2  Empty Columns Removed!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.result));
        ws()->Cells()->ClearContents();
        column(u"A1", {"a", "", "b", "", "c"});
        // Rows 2 and 4 are blank, and so are columns B and C, as only D1 is filled besides column
        // A. Each case therefore finds exactly two things to remove.
        put(u"C1", {{"", "d"}});
        select(c.selection);
        app()->Range(u"A3")->Activate();
        // The choices are queued ahead of the click on cmdYes, since the dispatcher reads the
        // page's options as soon as it starts.
        for (const auto& a : c.choices) user.then(a);
        user.click(u"frmMain", u"cmdYes");
        dispatch(c.id);
        EXPECT_EQ(message(), c.result);
        auto selection = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        ASSERT_TRUE(selection);
        // The position is what is kept, not the contents: once the gaps are closed, A3 holds "c"
        // in the three row cases, where "b" stood before.
        EXPECT_EQ(selection->Address(), u"$A$3");
        EXPECT_EQ(app()->ActiveCell()->Address(), u"$A$3");
        frmAlert::unload();
    }
}

class FailureTest : public OrganizerTest {};

// CountA fails only from its third call on, because emptySheetCheck counts first and a failure
// there would end the run before the worker starts. A failing CountA makes holdsNothing answer
// false, so nothing passes for blank, and a failing Range.Areas leaves blocksOf with an empty
// list. Each case must still close with a total of zero and a resumed host.
TEST_F(FailureTest, EveryWorkerReportsAndResumesWhenTheHostFailsUnderIt) {
    struct Case {
        const char16_t* id;
        std::vector<forms::Action> choices;
        std::string member;
        const char16_t* result;
    } cases[] = {
        {u"btnDelEmptyRows_34", {}, "WorksheetFunction.CountA", u"Total  0  Entirely Blank Rows Removed!"},
        {u"btnDelEmptyRows_34", {choose(u"optDelEntire")}, "Range.Delete", u"Total  0  Rows Removed Where Cells Found Empty!"},
        {u"btnDelEmptyRows_34", {choose(u"optDelEmptyCells")}, "Range.SpecialCells",
         u"Total  0  Empty Cells Removed & Rest Shifted Upwards!"},
        {u"btnDelEmptyRows_34", {}, "Range.Areas", u"Total  0  Entirely Blank Rows Removed!"},
        {u"btnDelEmptyRows_34", {choose(u"optDelEmptyCells")}, "Range.Areas",
         u"Total  0  Empty Cells Removed & Rest Shifted Upwards!"},
        {u"btnDelEmptyCols_35", {}, "Application.Selection", u"Total  0  Empty Columns Removed!"},
        {u"btnDelEmptySheets_36", {}, "Worksheet.Delete", u"Total  0  Empty Sheets Removed from Active Workbook!"},
        {u"btnDelAllObjects_61", {check(u"chkCleanWhiteSpaces", false)}, "DrawingObjects.Delete",
         u"Total  0  Objects Removed from Active Sheet!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.member);
        // A new workbook for each case keeps sheets, shapes and deletions of the previous one out
        // of the count.
        book = engine->newWorkbook();
        column(u"A1", {"a", "", "b"});
        // The blank sheet gives the sheet tool something to delete, as the shape below does for
        // the object tool. The first sheet is then activated so that the selection lands on the
        // data.
        engine->addWorksheet(book, u"Empty");
        book->Sheets()->Item(1)->Activate();
        addShape(u"Rect 1", excel::msoAutoShape);
        select(u"A1:A3");
        // The first calls pass (the dispatch, the snapshot, the first checks); from the k-th
        // on, every call of the member fails.
        engine->injectFault(nullptr, c.member, c.member == "WorksheetFunction.CountA" ? 3 : 1, 1004, true);
        for (const auto& a : c.choices) user.then(a);
        user.click(u"frmMain", u"cmdYes");
        dispatch(c.id);
        // The fault lasts for every later call, so it is lifted before the next case prepares its
        // workbook on the same engine.
        engine->clearFaults();
        EXPECT_EQ(message(), c.result);
        EXPECT_FALSE(frmMain::loaded());
        EXPECT_TRUE(hostResumed());
        frmAlert::unload();
    }
}

// A chart sheet is no Worksheet, so the cast in emptySheetCheck gives null and the row tool
// reports an empty sheet. For the object tool only the resumed host is checked, not the message.
TEST_F(FailureTest, AnActiveChartSheetIsAnEmptySheetForTheRowsAndNothingForObjects) {
    auto chart = engine->addChartSheet(book, u"Chart1");
    chart->Activate();
    run(u"btnDelEmptyRows_34");
    EXPECT_EQ(message(), u"Active Sheet is Empty!");
    frmAlert::unload();
    user.click(u"frmMain", u"cmdYes");
    dispatch(u"btnDelAllObjects_61");
    EXPECT_TRUE(hostResumed());
}

}  // namespace
