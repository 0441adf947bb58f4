// The data organizer's entry and its twelve pages of frmMain's confirmation page. The entry
// lays out the page of its tool, stores the tool key and shows the dialog; it changes nothing
// in the workbook.
#include <string>

#include "addin/tool_table.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main_pages.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

using namespace tv::page;

namespace {

using tv::PageWrite;
using tv::PageWrites;
using F = frmMain;

// Every read of the page is a step of its own: one that fails writes nothing.
template <class Make>
void step(PageWrites& out, Make make) {
    // The lambda runs `make` before push_back, so an error leaves `out` as it was and the caller
    // goes on to its next step.
    com::tryStep([&] { out.push_back(make()); });
}

// Worksheets of the active workbook, the add-in's snapshot sheets left out.
int64_t userWorksheetCount() {
    int64_t n = 0;
    // `Worksheets` holds no chart sheets, and the filter drops the snapshots: a workbook with
    // Sheet1 and its hidden Sheet1_Undo counts as 1.
    for (auto& s : app()->Worksheets()->items())
        if (!isSnapshotSheet(s)) ++n;
    return n;
}

// The form stays unnamed because the count comes from the selection; the parameter is there so
// that the function fits the reader slot of a PageLayout.
PageWrites readSelectedCells(const frmMain&) {
    PageWrites out;
    // No range of cells selected: the count keeps its design "0".
    com::tryStep([&] { out = tv::readSelectedCellCount(com::errNotSupported); });
    return out;
}

// Appends to the plain count's writes, so a count that failed still lets the check box be set.
PageWrites readRowsSelection(const frmMain& f) {
    PageWrites out = readSelectedCells(f);
    // One cell or one row selected: the whole sheet is what the user most likely means.
    const bool oneCellOrRow = com::metOnError([] {
        auto sel = selectionRange();
        return sel->Count() == 1 || sel->RowsCount() == 1;
    });
    // An error in the test counts as a yes, so a selected shape ticks the box too. A3:F3 has 6
    // cells but one row and qualifies; A1:C10, 30 cells in 10 rows, does not, and the box keeps
    // its design caption and value.
    if (oneCellOrRow) {
        out.push_back(caption(&F::chkRemoveAS, u" Remove From Active Sheet"));
        out.push_back(value(&F::chkRemoveAS, true));
    }
    return out;
}

// The order of the writes matters: lblDOSelCells may be written twice, and the later write is the
// one the page shows. With one workbook open the sheet count stays; with three, "3" replaces it.
PageWrites readSheetsAndBooks(const frmMain&) {
    PageWrites out;
    step(out, [] { return caption(&F::lblDOSelCells, decimal(userWorksheetCount())); });
    step(out, [] {
        return caption(&F::optDelEntireIfBlank, u"Delete from Active Workbook (" + app()->ActiveWorkbook()->Name() + u")");
    });
    // Declared outside the lambda because the else branch prints it. If the host fails to give the
    // count, the test counts as met and this 0 is not shown.
    int64_t books = 0;
    const bool oneBook = com::metOnError([&] {
        books = app()->Workbooks()->Count();
        return books <= 1;
    });
    if (oneBook) {
        out.push_back(caption(&F::optDelEmptyCells, u"Delete from All Open Workbook"));
        // With a single workbook the wider choice would mean the same as the active one, so it
        // stays on view but cannot be picked.
        out.push_back(enabled(&F::optDelEmptyCells, false));
    } else {
        // Replaces the "Total Sheets : " that kRemoveSheetsPage wrote, so that the label matches
        // the number written next.
        out.push_back(caption(&F::Label44, u"Total Workbooks : "));
        out.push_back(caption(&F::lblDOSelCells, decimal(books)));
        out.push_back(
            caption(&F::optDelEmptyCells, u"Delete from All Open Workbook (" + decimal(books) + u" Workbooks are opened)"));
    }
    return out;
}

// Works like readSheetsAndBooks one level down: objects of the active sheet while there is a
// single worksheet, otherwise the number of worksheets.
PageWrites readObjectsAndSheets(const frmMain&) {
    PageWrites out;
    step(out, [] { return caption(&F::lblDOSelCells, decimal(activeWorksheet()->DrawingObjects()->Count())); });
    step(out, [] {
        return caption(&F::optDelEntireIfBlank, u"Delete from Active Sheet (" + app()->ActiveSheet()->Name() + u")");
    });
    int64_t sheets = 0;
    // Snapshot sheets are not counted here, so taking an undo snapshot does not turn a one-sheet
    // workbook into a two-sheet one on this page.
    const bool oneSheet = com::metOnError([&] {
        sheets = userWorksheetCount();
        return sheets == 1;
    });
    if (oneSheet) {
        out.push_back(caption(&F::optDelEmptyCells, u"Delete from All Sheets of Active Workbook"));
        out.push_back(enabled(&F::optDelEmptyCells, false));
    } else {
        out.push_back(caption(&F::Label44, u"Total Sheets : "));
        // Overwrites the object count from the first step: with 2 objects on the active sheet and
        // 4 worksheets, the label reads 4.
        out.push_back(caption(&F::lblDOSelCells, decimal(sheets)));
        out.push_back(caption(&F::optDelEmptyCells, u"Delete from All Sheets (" + decimal(sheets) + u")"));
    }
    return out;
}

// The new width leaves the label's left margin on its right side as well: in a panel 200 wide with
// the label at 6, it becomes 188. It is worked out from the form's own sizes, which is why this
// reader uses `f` itself.
PageWrites readColourSelection(const frmMain& f) {
    PageWrites out = readSelectedCells(f);
    // The longer caption takes the whole first line of the panel, where the hidden row field
    // and its label were, so that it reads whole.
    out.push_back(width(&F::lblColor, f.frmDOCENR->Width() - 2 * f.lblColor->Left()));
    return out;
}

PageWrite question(std::u16string text) { return caption(&F::lblDOHeader1to4, std::move(text)); }
PageWrite help(std::u16string text) { return caption(&F::lblDO1to4Help, std::move(text)); }

// The line break after "Example :" puts the sample on a second line of its label. The four case
// pages differ in these three texts alone.
tv::PageLayout casePage(const char16_t* example, const char16_t* helpText, const char16_t* questionText) {
    return {tv::exampleConfirmationWrites(std::u16string(u"Example : \r\n") + example, helpText, questionText),
            readSelectedCells};
}

// The colour panel over the check boxes, the dialog 3940 twips high.
const PageWrite kColourPanel[] = {
    height(&F::frmDataOrganizer, 125.5), top(&F::cmdNo, 172.5), top(&F::cmdYes, 172.5), dialogHeight(3940),
    visible(&F::frmDOCENR, true),
};
// Colouring by duplicates or uniques needs no row number.
const PageWrite kPaletteOnly[] = {
    visible(&F::txtNthRow, false),
    visible(&F::lblCEN, false),
    caption(&F::lblColor, u"Select color from Color Pallete"),
};

// Goes before the page's own writes, so it is a default: the colour pages' 3940 overrides it,
// while a page that writes no height, such as the transpose page, keeps 5340.
const PageWrite kOpening[] = {dialogHeight(5340)};
const PageWrite kClosing[] = {
    visible(&F::frmDataOrganizer, true),
    caption(&F::lblMainHeader, u"Tallyvane - Data Organizer"),
    visible(&F::frmDO1to4, true),
};
// Must stay below the two arrays: objects at namespace scope in one source file are initialised
// from top to bottom, and this one is built from both.
const tv::FamilyPage kOrganizerPages{kOpening, kClosing};

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declarations in
// data_organizer_module.h are what let other files use these pages. The caption of chkRemoveAS is
// left to the reader, since it depends on the selection.
const tv::PageLayout kRemoveRowsPage{
    {
        caption(&F::optDelEntireIfBlank, u"Delete Entire Row (If a Row is Completely Blank)"),
        caption(&F::optDelEntire, u"Delete Entire Row (If an Empty Cell found)"),
        question(u"Do you want to Remove all Empty Rows/Cells ?"),
    },
    readRowsSelection,
};

// Uses the plain count, so a one-cell selection does not tick chkRemoveAS here as it does on the
// rows page. White-space cleaning is ticked in the design and has to be cleared explicitly.
const tv::PageLayout kRemoveColsPage{
    {
        caption(&F::optDelEntireIfBlank, u"Delete Entire Column (If a Column is Completely Blank)"),
        caption(&F::optDelEmptyCells, u"Delete Only Empty Cells (Shift Cells Left)"),
        visible(&F::optDelEntire, false),
        value(&F::chkCleanWhiteSpaces, false),
        question(u"Do you want to Remove all Empty Columns ?"),
    },
    readSelectedCells,
};

// chkCleanWhiteSpaces gets a new meaning through its caption; its value is not written, so it
// opens ticked as in the design.
const tv::PageLayout kRemoveSheetsPage{
    {
        help(u"Press Yes button to remove All Empty Sheets"),
        caption(&F::Label44, u"Total Sheets : "),
        visible(&F::optDelEntire, false),
        visible(&F::chkRemoveAS, false),
        caption(&F::chkCleanWhiteSpaces, u" Remove Hidden Empty Sheets!"),
        question(u"Do you want to Remove all Empty Sheets from Workbook(s) ?"),
    },
    readSheetsAndBooks,
};

// Two check boxes are given new captions for object kinds, and neither value is written:
// chkRemoveAS opens unticked and chkCleanWhiteSpaces ticked.
const tv::PageLayout kRemoveObjectsPage{
    {
        help(u"Press Yes button to remove All Objects"),
        caption(&F::Label44, u"Total Objects : "),
        visible(&F::chkChartObject, true),
        visible(&F::optDelEntire, false),
        caption(&F::chkRemoveAS, u" Remove Only Embedded Objects (Pictures, ActiveX Controls, etc.)!"),
        caption(&F::chkCleanWhiteSpaces, u" Remove Only All Comments!"),
        question(u"Do you want to Remove all Objects from Sheet(s) ?"),
    },
    readObjectsAndSheets,
};

const tv::PageLayout kUpperCasePage = casePage(u"'zub ver5' and 'zub Ver5' >>>> 'ZUB VER5'",
                                               u"Press Yes Button to Convert Text to UPPER CASE",
                                               u"Do you want to Convert Selected Text to UPPER CASE ?");
const tv::PageLayout kLowerCasePage = casePage(u"'ZUB VER5' and 'ZuB Ver5' >>>> 'zub ver5'",
                                               u"Press Yes Button to Convert Text to lower case",
                                               u"Do you want to Convert Selected Text to lower case ?");
const tv::PageLayout kProperCasePage = casePage(u"'ZUB VER5' and 'zuB veR5' >>>> 'Zub Ver5'",
                                                u"Press Yes Button to Convert Text to Proper Case",
                                                u"Do you want to Convert Selected Text to Proper Case ?");
const tv::PageLayout kSentenceCasePage = casePage(u"'ZUB VER5' and 'zuB veR5' >>>> 'Zub ver5'",
                                                  u"Press Yes Button to Convert Text to Sentence case",
                                                  u"Do you want to Convert Selected Text to Sentence case ?");

// Leaves kPaletteOnly out because this page needs the row number: the field keeps its design "2"
// and the label its design caption and width.
const tv::PageLayout kColorNthRowPage{
    tv::pageWrites(kColourPanel, help(u"Enter Nth Row, Select Color and Press Yes to Color Every nth Row"),
                   visible(&F::frmDOOptions, false), question(u"Do you want to Color Every Nth Row or Cell ?")),
    readSelectedCells,
};
// Hiding the row field and widening the label belong together: kPaletteOnly does the first and
// readColourSelection the second.
const tv::PageLayout kColorDuplicatesPage{
    tv::pageWrites(kColourPanel, kPaletteOnly, help(u"Select Color and Press Button Yes to Color Duplicate Rows"),
                   visible(&F::frmDOOptions, false), question(u"Do you want to Color Duplicate Rows in Selection ?")),
    readColourSelection,
};
const tv::PageLayout kColorUniquesPage{
    tv::pageWrites(kColourPanel, kPaletteOnly, help(u"Select Color and Press Yes Button to Color Unique Rows"),
                   visible(&F::frmDOOptions, false), question(u"Do you want to Color Unique Rows in Selection ?")),
    readColourSelection,
};

// The row field is shared with the colour page, so its number and both labels are rewritten here
// for a count of rows.
const tv::PageLayout kTransposePage{
    {
        visible(&F::frmDOCENR, true),
        visible(&F::txtNthRow, true),
        text(&F::txtNthRow, u"3"),
        visible(&F::lblCEN, true),
        caption(&F::lblCEN, u"Rows"),
        caption(&F::lblColor, u"Transpose"),
        height(&F::frmHelp, 79.5),
        help(u"Enter Number of Rows and Press Yes to Transpose"),
        visible(&F::frmDOOptions, false),
        visible(&F::frmTransposeSample, true),
        question(u"Do you want to Transpose One Column to Multiple Columns ?"),
    },
    readSelectedCells,
};

// The entry passes itself along with the action, and the two together pick the tool. An action
// that matches none still opens the dialog, with the design's texts.
void callDataOrganizer(const std::u16string& action) {
    tv::showPage(kOrganizerPages, tv::toolOfEntry(callDataOrganizer, action));
}

}  // namespace DataOrganizer_Module
