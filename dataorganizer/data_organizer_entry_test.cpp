// The data organizer's pages as the ribbon opens them: captions, counts, enabled states,
// heights and tool keys.
#include <functional>

#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

// Converts to UTF-8 so that captions compare with plain string literals and print readably when an
// expectation fails.
std::string text(const forms::Control* c) { return com::toUtf8(c->Caption()); }

class EntryTest : public OrganizerTest {
protected:
    // Opens the page of `id`, lets `look` read it while it is shown, then closes with NO.
    void openPage(const std::u16string& id, const std::function<void(frmMain&)>& look) {
        // The expectations run inside a callback. Without this flag, a page that never opened
        // would skip them and the test would still pass.
        bool looked = false;
        // The callback and the click are set up before dispatch, because the dialog holds control
        // until it is closed. They run in this order: look first, then NO.
        user.call([&] {
            look(*frmMain::get());
            looked = true;
        });
        user.click(u"frmMain", u"cmdNo");
        dispatch(id);
        EXPECT_TRUE(looked);
    }
};

// The three selections cover both ways to qualify and one that does not: a single cell, a single
// row of 6 cells, and a block of 10 rows by 3 columns.
TEST_F(EntryTest, RowsPageTicksWholeSheetForOneCellOrOneRow) {
    struct Case {
        const char16_t* selection;
        const char* count;
        const char* removeAS;
        bool ticked;
    } cases[] = {
        {u"B2", "1", " Remove From Active Sheet", true},
        {u"A3:F3", "6", " Remove From Active Sheet", true},
        {u"A1:C10", "30", " Remove from ActiveSheet (Discard Selection)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.selection));
        select(c.selection);
        openPage(u"btnDelEmptyRows_34", [&](frmMain& f) {
            EXPECT_EQ(text(f.lblMainHeader), "Tallyvane - Data Organizer");
            EXPECT_EQ(text(f.lblDOHeader1to4), "Do you want to Remove all Empty Rows/Cells ?");
            EXPECT_EQ(text(f.lblDOSelCells), c.count);
            EXPECT_EQ(text(f.chkRemoveAS), c.removeAS);
            EXPECT_EQ(f.chkRemoveAS->Value(), c.ticked);
            // The rows page does not write this value or the next, so both expectations rest on
            // the form's design.
            EXPECT_TRUE(f.chkCleanWhiteSpaces->Value());
            EXPECT_TRUE(f.optDelEntireIfBlank->Value());
            EXPECT_TRUE(f.optDelEntire->isSeen());
            EXPECT_EQ(f.Height(), 5340);
        });
        // Read after the dialog was closed with NO: the key is stored when the page opens and does
        // not depend on the answer.
        EXPECT_EQ(tv::state().dataOrganizerAction, u"DataOrganizer1");
    }
}

TEST_F(EntryTest, ColumnsPageHidesTheRowOptionAndUnticksCleaning) {
    // Four columns by five rows give the 20 expected below.
    select(u"A1:D5");
    openPage(u"btnDelEmptyCols_35", [&](frmMain& f) {
        EXPECT_EQ(text(f.lblDOSelCells), "20");
        EXPECT_EQ(text(f.optDelEntireIfBlank), "Delete Entire Column (If a Column is Completely Blank)");
        EXPECT_EQ(text(f.optDelEmptyCells), "Delete Only Empty Cells (Shift Cells Left)");
        EXPECT_FALSE(f.optDelEntire->Visible());
        EXPECT_FALSE(f.chkCleanWhiteSpaces->Value());
        EXPECT_TRUE(f.chkRemoveAS->isSeen());
        EXPECT_EQ(text(f.chkRemoveAS), " Remove from ActiveSheet (Discard Selection)");
        EXPECT_EQ(text(f.lblDOHeader1to4), "Do you want to Remove all Empty Columns ?");
    });
    EXPECT_EQ(tv::state().dataOrganizerAction, u"DataOrganizer2");
}

TEST_F(EntryTest, SheetsPageCountsSheetsForOneWorkbookAndWorkbooksForThree) {
    // Two worksheets in the one open workbook: the label must show 2 sheets, while the choice for
    // all workbooks stays disabled.
    engine->addWorksheet(book, u"Sheet2");
    book->Sheets()->Item(1)->Activate();
    openPage(u"btnDelEmptySheets_36", [&](frmMain& f) {
        EXPECT_EQ(text(f.Label44), "Total Sheets : ");
        EXPECT_EQ(text(f.lblDOSelCells), "2");
        EXPECT_EQ(text(f.optDelEntireIfBlank), "Delete from Active Workbook (" + com::toUtf8(book->Name()) + ")");
        EXPECT_EQ(text(f.optDelEmptyCells), "Delete from All Open Workbook");
        EXPECT_FALSE(f.optDelEmptyCells->Enabled());
        EXPECT_FALSE(f.optDelEntire->Visible());
        EXPECT_FALSE(f.chkRemoveAS->Visible());
        EXPECT_EQ(text(f.chkCleanWhiteSpaces), " Remove Hidden Empty Sheets!");
        EXPECT_TRUE(f.chkCleanWhiteSpaces->Value());
        EXPECT_EQ(text(f.lblDO1to4Help), "Press Yes button to remove All Empty Sheets");
        EXPECT_EQ(text(f.lblDOHeader1to4), "Do you want to Remove all Empty Sheets from Workbook(s) ?");
    });
    // Two more workbooks make three, which takes readSheetsAndBooks into its other branch.
    engine->newWorkbook();
    engine->newWorkbook();
    openPage(u"btnDelEmptySheets_36", [&](frmMain& f) {
        EXPECT_EQ(text(f.Label44), "Total Workbooks : ");
        // The sheet count is written to this label first, so reading 3 also shows that the later
        // write wins.
        EXPECT_EQ(text(f.lblDOSelCells), "3");
        EXPECT_EQ(text(f.optDelEmptyCells), "Delete from All Open Workbook (3 Workbooks are opened)");
        // The branch for several workbooks never enables this option itself. It is usable because
        // the page starts again from the design, not from the disabled state of the first opening.
        EXPECT_TRUE(f.optDelEmptyCells->isUsable());
    });
    EXPECT_EQ(tv::state().dataOrganizerAction, u"DataOrganizer3");
}

TEST_F(EntryTest, ObjectsPageCountsObjectsForOneWorksheetAndSheetsForFour) {
    // Two shapes on a single worksheet: the page counts objects, and both kinds are included.
    addShape(u"Picture 1", excel::msoPicture);
    addShape(u"Chart 1", excel::msoChart);
    openPage(u"btnDelAllObjects_61", [&](frmMain& f) {
        EXPECT_EQ(text(f.Label44), "Total Objects : ");
        EXPECT_EQ(text(f.lblDOSelCells), "2");
        EXPECT_EQ(text(f.optDelEntireIfBlank), "Delete from Active Sheet (Sheet1)");
        EXPECT_EQ(text(f.optDelEmptyCells), "Delete from All Sheets of Active Workbook");
        EXPECT_FALSE(f.optDelEmptyCells->Enabled());
        EXPECT_TRUE(f.chkChartObject->isSeen());
        EXPECT_FALSE(f.chkChartObject->Value());
        EXPECT_EQ(text(f.chkRemoveAS), " Remove Only Embedded Objects (Pictures, ActiveX Controls, etc.)!");
        EXPECT_FALSE(f.chkRemoveAS->Value());
        EXPECT_EQ(text(f.chkCleanWhiteSpaces), " Remove Only All Comments!");
        EXPECT_TRUE(f.chkCleanWhiteSpaces->Value());
        EXPECT_EQ(text(f.lblDOHeader1to4), "Do you want to Remove all Objects from Sheet(s) ?");
    });
    // Three added sheets make four, so the label changes from objects to sheets although the two
    // shapes are still there.
    for (auto name : {u"S2", u"S3", u"S4"}) engine->addWorksheet(book, name);
    book->Sheets()->Item(1)->Activate();
    openPage(u"btnDelAllObjects_61", [&](frmMain& f) {
        EXPECT_EQ(text(f.Label44), "Total Sheets : ");
        EXPECT_EQ(text(f.lblDOSelCells), "4");
        EXPECT_EQ(text(f.optDelEmptyCells), "Delete from All Sheets (4)");
        EXPECT_TRUE(f.optDelEmptyCells->isUsable());
    });
}

TEST_F(EntryTest, TheAddinsSnapshotSheetsAreNotCountedAsSheets) {
    ws()->Range(u"A1")->Value(com::Variant(u"x"));
    GlobalVariableAndFunctions::saveUndoSnapshot();  // a hidden Sheet1_Undo
    // Stops the test if the snapshot sheet was not made; without it, the expectations below would
    // pass with nothing to leave out.
    ASSERT_EQ(book->Worksheets()->Count(), 2);
    openPage(u"btnDelAllObjects_61", [&](frmMain& f) {
        // Counting the snapshot would give 2 sheets, and this label would read "Total Sheets : "
        // with the option enabled.
        EXPECT_EQ(text(f.Label44), "Total Objects : ");
        EXPECT_FALSE(f.optDelEmptyCells->Enabled());
    });
    openPage(u"btnDelEmptySheets_36", [&](frmMain& f) { EXPECT_EQ(text(f.lblDOSelCells), "1"); });
}

// What each kind of short page shows beyond the texts and layout they share.
void expectCasePage(frmMain& f) {
    EXPECT_TRUE(f.lblCaseEx->isSeen());
    EXPECT_FALSE(f.chkCleanWhiteSpaces->Visible());
    // rfind with position 0 can match at the very start only, so this is a prefix test. The
    // closing quote mark in the pattern checks that the sample follows the line break directly.
    EXPECT_EQ(text(f.lblCaseEx).rfind("Example : \r\n'", 0), 0u);
}

// The page writes neither the number nor this caption, so both come from the design; kPaletteOnly
// would have changed the caption and hidden the field.
void expectColourEveryNthPage(frmMain& f) {
    EXPECT_EQ(f.txtNthRow->Text(), u"2");
    EXPECT_EQ(text(f.lblColor), "Color Each");
    EXPECT_TRUE(f.txtNthRow->isSeen());
}

// Shared by the duplicates and the uniques page, which take the same layout and differ in their
// question and help.
void expectColourRowsPage(frmMain& f) {
    EXPECT_EQ(text(f.lblColor), "Select color from Color Pallete");
    EXPECT_FALSE(f.txtNthRow->Visible());
    EXPECT_FALSE(f.lblCEN->Visible());
}

// The number and both captions differ from the design values that the colour page shows, so they
// prove that this page's own writes arrived.
void expectTransposePage(frmMain& f) {
    EXPECT_EQ(f.txtNthRow->Text(), u"3");
    EXPECT_EQ(text(f.lblCEN), "Rows");
    EXPECT_EQ(text(f.lblColor), "Transpose");
    EXPECT_EQ(f.frmHelp->Height(), 79.5);
    EXPECT_TRUE(f.frmTransposeSample->isSeen());
}

// The colour and transpose pages keep the white-space option and show no case example.
void expectNoCaseExample(frmMain& f) {
    EXPECT_FALSE(f.lblCaseEx->isSeen());
    EXPECT_TRUE(f.chkCleanWhiteSpaces->Visible());
}

// One row of the table below. `kind` is a plain function pointer, not a std::function, because the
// loop compares it with expectCasePage. The sizes end in .5 or are whole, so a double holds them
// exactly and EXPECT_EQ is enough.
struct ShortPage {
    const char16_t* id;
    const char16_t* key;
    double heightTwips;
    double buttonsTop;
    const char* question;
    const char* help;
    void (*kind)(frmMain&);
};

TEST_F(EntryTest, CaseColourAndTransposePagesTakeTheirHeightsAndTexts) {
    // The last row expects 5340, the family's opening height, because the transpose page sets no
    // height and does not move the buttons; the other pages are shorter, with the buttons higher
    // up.
    const ShortPage pages[] = {
        {u"btnAllCaps_38", u"DO5to8_UC", 3840, 167.5, "Do you want to Convert Selected Text to UPPER CASE ?",
         "Press Yes Button to Convert Text to UPPER CASE", expectCasePage},
        {u"btnLowerCase_39", u"DO5to8_LC", 3840, 167.5, "Do you want to Convert Selected Text to lower case ?",
         "Press Yes Button to Convert Text to lower case", expectCasePage},
        {u"btnProperCase_40", u"DO5to8_PC", 3840, 167.5, "Do you want to Convert Selected Text to Proper Case ?",
         "Press Yes Button to Convert Text to Proper Case", expectCasePage},
        {u"btnSentenceCase_41", u"DO5to8_SC", 3840, 167.5, "Do you want to Convert Selected Text to Sentence case ?",
         "Press Yes Button to Convert Text to Sentence case", expectCasePage},
        {u"btnColorNthRows_42", u"DataOrganizer9", 3940, 172.5, "Do you want to Color Every Nth Row or Cell ?",
         "Enter Nth Row, Select Color and Press Yes to Color Every nth Row", expectColourEveryNthPage},
        {u"btnColorDupRows_43", u"DataOrganizer10", 3940, 172.5, "Do you want to Color Duplicate Rows in Selection ?",
         "Select Color and Press Button Yes to Color Duplicate Rows", expectColourRowsPage},
        {u"btnColorUnqRows_44", u"DataOrganizer11", 3940, 172.5, "Do you want to Color Unique Rows in Selection ?",
         "Select Color and Press Yes Button to Color Unique Rows", expectColourRowsPage},
        {u"btnColtoTab_45", u"DataOrganizer12", 5340, 238.5, "Do you want to Transpose One Column to Multiple Columns ?",
         "Enter Number of Rows and Press Yes to Transpose", expectTransposePage},
    };
    // Four cells in one column, so each of the eight pages must show a count of 4.
    select(u"A1:A4");
    for (const auto& p : pages) {
        SCOPED_TRACE(com::toUtf8(p.id));
        openPage(p.id, [&](frmMain& f) {
            EXPECT_EQ(f.Height(), p.heightTwips);
            EXPECT_EQ(f.cmdYes->Top(), p.buttonsTop);
            EXPECT_EQ(f.cmdNo->Top(), p.buttonsTop);
            EXPECT_TRUE(f.cmdYes->isUsable());
            EXPECT_EQ(text(f.lblDOHeader1to4), p.question);
            EXPECT_EQ(text(f.lblDO1to4Help), p.help);
            EXPECT_EQ(text(f.lblDOSelCells), "4");
            EXPECT_FALSE(f.frmDOOptions->Visible());
            // The case pages show the example and hide the white-space box, the reverse of what
            // this check expects, so they are left out of it.
            if (p.kind != expectCasePage) expectNoCaseExample(f);
            p.kind(f);
        });
        // Checked in the loop, after each page: the next one opened stores its own key over this
        // one.
        EXPECT_EQ(tv::state().dataOrganizerAction, p.key);
    }
}

// Compares the whole caption, where expectCasePage looks at its beginning only. This sample also
// separates sentence case from proper case, which would give 'Zub Ver5'.
TEST_F(EntryTest, TheCaseExampleIsTwoLines) {
    openPage(u"btnSentenceCase_41", [&](frmMain& f) {
        EXPECT_EQ(text(f.lblCaseEx), "Example : \r\n'ZUB VER5' and 'zuB veR5' >>>> 'Zub ver5'");
    });
}

TEST_F(EntryTest, TheNextCommandStartsFromTheDesign) {
    // Nothing is examined here; the objects page is opened because it rewrites captions, shows
    // chkChartObject and, with one worksheet, disables optDelEmptyCells.
    openPage(u"btnDelAllObjects_61", [](frmMain&) {});
    openPage(u"btnDelEmptyRows_34", [&](frmMain& f) {
        // The rows page writes none of the five things checked here, so anything left over from
        // the objects page would show.
        EXPECT_EQ(text(f.Label44), "Selected Cells :");
        EXPECT_EQ(text(f.chkCleanWhiteSpaces), " Clean white spaces Before Deletion");
        EXPECT_EQ(text(f.lblDO1to4Help), "Press 'YES' button to Remove Empty Rows, Cols or Cells in Selection");
        EXPECT_FALSE(f.chkChartObject->Visible());
        EXPECT_TRUE(f.optDelEmptyCells->Enabled());
    });
}

TEST_F(EntryTest, AnUnknownActionShowsTheDesignPageAndStoresNoKey) {
    // openPage cannot be used because it goes through a ribbon id, and this test hands the entry
    // an action string directly. The look and the click are again set up first.
    user.call([&] {
        auto f = frmMain::get();
        // The design's question ends in "in Selection ?", unlike the rows page's "Rows/Cells ?",
        // so it shows that no tool's layout was applied.
        EXPECT_EQ(text(f->lblDOHeader1to4), "Do you want to Remove all Empty Rows in Selection ?");
        EXPECT_EQ(text(f->lblMainHeader), "Tallyvane - Data Organizer");
    });
    user.click(u"frmMain", u"cmdNo");
    DataOrganizer_Module::callDataOrganizer(u"RemoveRows");
    EXPECT_EQ(tv::state().dataOrganizerAction, u"");
}

// A shape is not a range, so both reads of the selection fail, with opposite results: the count
// writes nothing and keeps its design "0", while the one-cell-or-row test counts as met and ticks
// the box.
TEST_F(EntryTest, AShapeSelectedLeavesTheCountAtZeroAndTicksWholeSheet) {
    auto shape = addShape(u"Rect 1", excel::msoAutoShape);
    engine->selectShape(shape);
    openPage(u"btnDelEmptyRows_34", [&](frmMain& f) {
        EXPECT_EQ(text(f.lblDOSelCells), "0");
        EXPECT_EQ(text(f.chkRemoveAS), " Remove From Active Sheet");
        EXPECT_TRUE(f.chkRemoveAS->Value());
    });
}

}  // namespace
