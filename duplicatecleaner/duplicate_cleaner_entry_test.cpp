// The entry's page for each of the four tools, as the user sees it when the dialog opens.
#include <functional>

#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "duplicatecleaner/duplicate_cleaner_test_support.h"

namespace {

using namespace tvtest;

// Values copied out of the dialog while it is open, because it is unloaded by the time the checks
// run. `example` is the text of the example label and `example_` whether it is seen.
struct PageView {
    std::u16string header, question, count, help, example, row, cell, contents, key;
    bool options = false, example_ = false, checkBoxes = false, rowSelected = false;
    double pageHeight = 0, yesTop = 0, noTop = 0, dialogHeight = 0;
};

class EntryTest : public DuplicateCleanerTest {
protected:
    // Opens the tool's dialog, reads the page while it is shown, closes it with NO.
    PageView open(const std::u16string& id) {
        PageView v;
        // Queued before the dispatch, since dispatchId returns only after the dialog has closed.
        // The lambda fills `v` by reference while dispatchId runs, so `v` is complete when it is
        // returned.
        user.call([&] {
            auto f = frmMain::get();
            v.header = f->lblMainHeader->Caption();
            v.question = f->lblDOHeader1to4->Caption();
            v.count = f->lblDOSelCells->Caption();
            v.help = f->lblDO1to4Help->Caption();
            v.example = f->lblCaseEx->Caption();
            v.example_ = f->lblCaseEx->isSeen();
            v.row = f->optDelEntireIfBlank->Caption();
            v.cell = f->optDelEmptyCells->Caption();
            v.contents = f->optDelEntire->Caption();
            v.rowSelected = f->optDelEntireIfBlank->Value();
            v.options = f->frmDOOptions->isSeen();
            // One flag for three boxes: it is true if at least one is visible, so a false result
            // proves that all three are hidden.
            v.checkBoxes = f->chkCleanWhiteSpaces->Visible() || f->chkRemoveAS->Visible() || f->chkChartObject->Visible();
            v.pageHeight = f->frmDataOrganizer->Height();
            v.yesTop = f->cmdYes->Top();
            v.noTop = f->cmdNo->Top();
            v.dialogHeight = f->Height();
            // Read before NO is clicked, which shows that the key is stored by the time the user
            // can answer.
            v.key = tv::state().duplicateCleanerAction;
        });
        // NO closes the dialog without running a worker, so the cells and the selection stay the
        // same for the next opening.
        user.click(u"frmMain", u"cmdNo");
        dispatchId(id);
        // Both queued steps must have been used up; otherwise `v` could still hold its default
        // values.
        EXPECT_EQ(user.pendingActions(), 0u);
        EXPECT_FALSE(frmMain::loaded());
        return v;
    }
};

TEST_F(EntryTest, EachToolLaysOutItsPage) {
    // Three columns of four rows give the 12 selected cells that the count label must show.
    for (int r = 1; r <= 4; ++r)
        for (const auto* c : {u"A", u"B", u"C"}) put(a1(c, r), u"v");
    select(u"A1:C4");

    auto kf = open(kKeepFirst);
    EXPECT_EQ(kf.header, u"Tallyvane - Duplicate Cleaner");
    EXPECT_EQ(kf.question, u"Do you want to Remove Duplicate Entries and Keep First ?");
    EXPECT_EQ(kf.count, u"12");
    EXPECT_EQ(kf.row, u"Delete Entrie Row (If duplicate Found)");
    EXPECT_EQ(kf.cell, u"Delete Duplicate Text Entry (Remove Empty Cell)");
    EXPECT_EQ(kf.contents, u"Delete Duplicate Text Entry (Leave Empty Cell)");
    EXPECT_EQ(kf.example, u"All Duplicate Entries will be deleted but leaves only first.");
    EXPECT_EQ(kf.help, u"Press Yes Button to Delete Duplicate Entries");
    // The layout writes only the captions of the options, so this selection comes from the form's
    // design.
    EXPECT_TRUE(kf.rowSelected);
    EXPECT_TRUE(kf.options);
    EXPECT_TRUE(kf.example_);
    EXPECT_FALSE(kf.checkBoxes);
    EXPECT_EQ(kf.key, u"DuplicateCleaner1");
    EXPECT_EQ(kf.dialogHeight, 5340);
    EXPECT_EQ(kf.yesTop, 238.5);

    auto all = open(kRemoveAll);
    EXPECT_EQ(all.question, u"Do you want to Remove All Duplicate Entries ?");
    EXPECT_EQ(all.example, u"All Duplicate Entries will be deleted and leaves only Unique Distinct Entries.");
    EXPECT_EQ(all.help, u"Press Yes Button to Delete All Duplicate Entries");
    // Both duplicate pages take their option captions from the same array, so checking one of them
    // is enough here.
    EXPECT_EQ(all.row, u"Delete Entrie Row (If duplicate Found)");
    EXPECT_TRUE(all.options);
    EXPECT_FALSE(all.checkBoxes);
    EXPECT_EQ(all.key, u"DuplicateCleaner2");

    auto second = open(kSecondList);
    EXPECT_EQ(second.question, u"Do you want to Remove Entries of 2nd Column exist in 1st?");
    EXPECT_EQ(second.example, u"All Entries of 2nd Column will be deleted from 1st Column.");
    EXPECT_EQ(second.help, u"Press Yes Button to Delete Duplicate Entries");
    EXPECT_FALSE(second.options);
    EXPECT_FALSE(second.checkBoxes);
    // Without the options everything moves up: compared with the full page, the frame goes from
    // 190.5 to 124.5, the buttons from 238.5 to 167.5 and the dialog from 5340 to 3840. The form's
    // height is on a different scale from the heights inside it.
    EXPECT_EQ(second.pageHeight, 124.5);
    EXPECT_EQ(second.yesTop, 167.5);
    EXPECT_EQ(second.noTop, 167.5);
    EXPECT_EQ(second.dialogHeight, 3840);
    EXPECT_EQ(second.row, u"Delete Entire Row (If a Row is Completely Blank)");  // design text, hidden
    EXPECT_EQ(second.key, u"DuplicateCleaner3");

    // After the short page was closed with NO, the next opening starts from the design.
    auto unq = open(kUniques);
    EXPECT_EQ(unq.question, u"Do you want to Remove Unique/Distinct Entries ?");
    EXPECT_EQ(unq.row, u"Delete Entrie Row (If Unique Found)");
    EXPECT_EQ(unq.cell, u"Delete Unique Text Entry (Remove Empty Cell)");
    EXPECT_EQ(unq.contents, u"Delete Unique Text Entry (Leave Empty Cell)");
    EXPECT_EQ(unq.example, u"All Unique Entries will be deleted.");
    EXPECT_EQ(unq.help, u"Press Yes Button to Delete Unique Entries");
    EXPECT_TRUE(unq.options);
    // The full-size values are back, so the short layout did not leak into this opening.
    EXPECT_EQ(unq.pageHeight, 190.5);
    EXPECT_EQ(unq.yesTop, 238.5);
    EXPECT_EQ(unq.dialogHeight, 5340);
    EXPECT_EQ(unq.key, u"DuplicateCleaner5");
}

// Calls the entry directly with an action that differs from a real one only in case.
TEST_F(EntryTest, AnUnknownActionShowsTheDesignPageAndStoresNoKey) {
    user.call([&] {
        auto f = frmMain::get();
        // The header is written although no tool matched, while the question below keeps its
        // design text.
        EXPECT_EQ(f->lblMainHeader->Caption(), u"Tallyvane - Duplicate Cleaner");
        EXPECT_EQ(f->lblDOHeader1to4->Caption(), u"Do you want to Remove all Empty Rows in Selection ?");
        EXPECT_EQ(tv::state().duplicateCleanerAction, u"");
    });
    user.click(u"frmMain", u"cmdNo");
    DuplicateCleaner_Module::callDuplicateCleaner(u"removeduplicateskeepfirst");
    EXPECT_EQ(user.pendingActions(), 0u);
}

// With a shape selected, reading the cell count fails before the dialog is shown. The form may
// already be loaded and partly written by then, so it must be unloaded, or the next tool would
// inherit its captions and sizes.
TEST_F(EntryTest, ASelectionThatIsNoRangeUnloadsTheHalfWrittenPage) {
    put(u"A1", u"x");
    auto shape = engine->addShape(ws(), excel::ShapeSpec{u"Box", excel::msoTextBox, u"t", true, {}});
    engine->selectShape(shape);
    dispatchId(kKeepFirst);  // the failure goes to the dispatcher, which keeps it from the host
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_EQ(seen.events, std::vector<std::string>{});  // no dialog was shown

    // The next command starts from the design.
    select(u"A1");
    // The short page is a sensitive check because it depends on the design's starting sizes: it
    // must reach 3840 again, as in the test above, and count the single selected cell.
    auto again = open(kSecondList);
    EXPECT_EQ(again.count, u"1");
    EXPECT_EQ(again.dialogHeight, 3840);
}

}  // namespace
