// The data organizer's entry: lays out frmMain's confirmation page for one of its twelve
// tools, stores the tool key and shows the dialog. It changes nothing in the workbook.
#include <functional>
#include <string>

#include "addin/state.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

namespace {

constexpr char16_t kCRLF[] = u"\r\n";

// Every write of the page is a step of its own: one that fails is skipped.
void step(const std::function<void()>& f) { com::tryStep(f); }

std::u16string selectedCellCount() { return decimal(selectionRange()->Cells()->Count()); }

// Worksheets of the active workbook, the add-in's snapshot sheets left out.
int64_t userWorksheetCount() {
    int64_t n = 0;
    for (auto& s : app()->Worksheets()->items())
        if (!isSnapshotSheet(s)) ++n;
    return n;
}

void removeRowsPage(frmMain& f) {
    step([&] { f.optDelEntireIfBlank->setCaption(u"Delete Entire Row (If a Row is Completely Blank)"); });
    step([&] { f.optDelEntire->setCaption(u"Delete Entire Row (If an Empty Cell found)"); });
    step([&] { f.lblDOHeader1to4->setCaption(u"Do you want to Remove all Empty Rows/Cells ?"); });
    step([&] { f.lblDOSelCells->setCaption(selectedCellCount()); });
    // One cell or one row selected: the whole sheet is what the user most likely means.
    auto oneCellOrRow = [] {
        return com::metOnError([] {
            auto sel = selectionRange();
            return sel->Count() == 1 || sel->RowsCount() == 1;
        });
    };
    step([&] {
        if (oneCellOrRow()) f.chkRemoveAS->setCaption(u" Remove From Active Sheet");
    });
    step([&] {
        if (oneCellOrRow()) f.chkRemoveAS->setValue(true);
    });
}

void removeColsPage(frmMain& f) {
    step([&] { f.lblDOSelCells->setCaption(selectedCellCount()); });
    step([&] { f.optDelEntireIfBlank->setCaption(u"Delete Entire Column (If a Column is Completely Blank)"); });
    step([&] { f.optDelEmptyCells->setCaption(u"Delete Only Empty Cells (Shift Cells Left)"); });
    step([&] { f.optDelEntire->setVisible(false); });
    step([&] { f.chkCleanWhiteSpaces->setValue(false); });
    step([&] { f.lblDOHeader1to4->setCaption(u"Do you want to Remove all Empty Columns ?"); });
}

void removeSheetsPage(frmMain& f) {
    step([&] { f.lblDO1to4Help->setCaption(u"Press Yes button to remove All Empty Sheets"); });
    step([&] { f.Label44->setCaption(u"Total Sheets : "); });
    step([&] { f.lblDOSelCells->setCaption(decimal(userWorksheetCount())); });
    step([&] {
        f.optDelEntireIfBlank->setCaption(u"Delete from Active Workbook (" + app()->ActiveWorkbook()->Name() + u")");
    });
    int64_t books = 0;
    const bool oneBook = com::metOnError([&] {
        books = app()->Workbooks()->Count();
        return books <= 1;
    });
    if (oneBook) {
        step([&] { f.optDelEmptyCells->setCaption(u"Delete from All Open Workbook"); });
        step([&] { f.optDelEmptyCells->setEnabled(false); });
    } else {
        step([&] { f.Label44->setCaption(u"Total Workbooks : "); });
        step([&] { f.lblDOSelCells->setCaption(decimal(books)); });
        step([&] {
            f.optDelEmptyCells->setCaption(u"Delete from All Open Workbook (" + decimal(books) +
                                           u" Workbooks are opened)");
        });
    }
    step([&] { f.optDelEntire->setVisible(false); });
    step([&] { f.chkRemoveAS->setVisible(false); });
    step([&] { f.chkCleanWhiteSpaces->setCaption(u" Remove Hidden Empty Sheets!"); });
    step([&] { f.lblDOHeader1to4->setCaption(u"Do you want to Remove all Empty Sheets from Workbook(s) ?"); });
}

void removeObjectsPage(frmMain& f) {
    step([&] { f.lblDO1to4Help->setCaption(u"Press Yes button to remove All Objects"); });
    step([&] { f.Label44->setCaption(u"Total Objects : "); });
    step([&] { f.lblDOSelCells->setCaption(decimal(activeWorksheet()->DrawingObjects()->Count())); });
    step([&] { f.optDelEntireIfBlank->setCaption(u"Delete from Active Sheet (" + app()->ActiveSheet()->Name() + u")"); });
    int64_t sheets = 0;
    const bool oneSheet = com::metOnError([&] {
        sheets = userWorksheetCount();
        return sheets == 1;
    });
    if (oneSheet) {
        step([&] { f.optDelEmptyCells->setCaption(u"Delete from All Sheets of Active Workbook"); });
        step([&] { f.optDelEmptyCells->setEnabled(false); });
    } else {
        step([&] { f.Label44->setCaption(u"Total Sheets : "); });
        step([&] { f.lblDOSelCells->setCaption(decimal(sheets)); });
        step([&] { f.optDelEmptyCells->setCaption(u"Delete from All Sheets (" + decimal(sheets) + u")"); });
    }
    step([&] { f.chkChartObject->setVisible(true); });
    step([&] { f.optDelEntire->setVisible(false); });
    step([&] { f.chkRemoveAS->setCaption(u" Remove Only Embedded Objects (Pictures, ActiveX Controls, etc.)!"); });
    step([&] { f.chkCleanWhiteSpaces->setCaption(u" Remove Only All Comments!"); });
    step([&] { f.lblDOHeader1to4->setCaption(u"Do you want to Remove all Objects from Sheet(s) ?"); });
}

struct CasePage {
    const char16_t* action;
    const char16_t* key;
    const char16_t* example;
    const char16_t* help;
    const char16_t* question;
};
const CasePage kCasePages[] = {
    {u"changeToUpperCase", u"DO5to8_UC", u"'zub ver5' and 'zub Ver5' >>>> 'ZUB VER5'",
     u"Press Yes Button to Convert Text to UPPER CASE", u"Do you want to Convert Selected Text to UPPER CASE ?"},
    {u"changeToLowerCase", u"DO5to8_LC", u"'ZUB VER5' and 'ZuB Ver5' >>>> 'zub ver5'",
     u"Press Yes Button to Convert Text to lower case", u"Do you want to Convert Selected Text to lower case ?"},
    {u"changeToProperCase", u"DO5to8_PC", u"'ZUB VER5' and 'zuB veR5' >>>> 'Zub Ver5'",
     u"Press Yes Button to Convert Text to Proper Case", u"Do you want to Convert Selected Text to Proper Case ?"},
    {u"changeToSentenceCase", u"DO5to8_SC", u"'ZUB VER5' and 'zuB veR5' >>>> 'Zub ver5'",
     u"Press Yes Button to Convert Text to Sentence case", u"Do you want to Convert Selected Text to Sentence case ?"},
};

void casePage(frmMain& f, const CasePage& p) {
    step([&] { f.frmDataOrganizer->setHeight(124.5); });
    step([&] { f.cmdNo->setTop(167.5); });
    step([&] { f.cmdYes->setTop(167.5); });
    step([&] { f.setHeight(3840); });
    step([&] { f.lblCaseEx->setVisible(true); });
    step([&] { f.lblCaseEx->setCaption(std::u16string(u"Example : ") + kCRLF + p.example); });
    step([&] { f.lblDO1to4Help->setCaption(p.help); });
    step([&] { f.frmDOOptions->setVisible(false); });
    step([&] { f.chkChartObject->setVisible(false); });
    step([&] { f.chkRemoveAS->setVisible(false); });
    step([&] { f.chkCleanWhiteSpaces->setVisible(false); });
    step([&] { f.lblDOSelCells->setCaption(selectedCellCount()); });
    step([&] { f.lblDOHeader1to4->setCaption(p.question); });
}

struct ColourPage {
    const char16_t* action;
    const char16_t* key;
    bool nth;
    const char16_t* help;
    const char16_t* question;
};
const ColourPage kColourPages[] = {
    {u"colorNthRow", u"DataOrganizer9", true, u"Enter Nth Row, Select Color and Press Yes to Color Every nth Row",
     u"Do you want to Color Every Nth Row or Cell ?"},
    {u"colorDuplicateRows", u"DataOrganizer10", false, u"Select Color and Press Button Yes to Color Duplicate Rows",
     u"Do you want to Color Duplicate Rows in Selection ?"},
    {u"colorUniqueRows", u"DataOrganizer11", false, u"Select Color and Press Yes Button to Color Unique Rows",
     u"Do you want to Color Unique Rows in Selection ?"},
};

void colourPage(frmMain& f, const ColourPage& p) {
    step([&] { f.frmDataOrganizer->setHeight(125.5); });
    step([&] { f.cmdNo->setTop(172.5); });
    step([&] { f.cmdYes->setTop(172.5); });
    step([&] { f.setHeight(3940); });
    step([&] { f.frmDOCENR->setVisible(true); });
    if (!p.nth) {
        step([&] { f.txtNthRow->setVisible(false); });
        step([&] { f.lblCEN->setVisible(false); });
        step([&] { f.lblColor->setCaption(u"Select color from Color Pallete"); });
        // The longer caption takes the whole first line of the panel, where the hidden row
        // field and its label were, so that it reads whole.
        step([&] { f.lblColor->setWidth(f.frmDOCENR->Width() - 2 * f.lblColor->Left()); });
    }
    step([&] { f.lblDO1to4Help->setCaption(p.help); });
    step([&] { f.lblDOSelCells->setCaption(selectedCellCount()); });
    step([&] { f.frmDOOptions->setVisible(false); });
    step([&] { f.lblDOHeader1to4->setCaption(p.question); });
}

void transposePage(frmMain& f) {
    step([&] { f.frmDOCENR->setVisible(true); });
    step([&] { f.txtNthRow->setVisible(true); });
    step([&] { f.txtNthRow->setText(u"3"); });
    step([&] { f.lblCEN->setVisible(true); });
    step([&] { f.lblCEN->setCaption(u"Rows"); });
    step([&] { f.lblColor->setCaption(u"Transpose"); });
    step([&] { f.frmHelp->setHeight(79.5); });
    step([&] { f.lblDO1to4Help->setCaption(u"Enter Number of Rows and Press Yes to Transpose"); });
    step([&] { f.lblDOSelCells->setCaption(selectedCellCount()); });
    step([&] { f.frmDOOptions->setVisible(false); });
    step([&] { f.frmTransposeSample->setVisible(true); });
    step([&] { f.lblDOHeader1to4->setCaption(u"Do you want to Transpose One Column to Multiple Columns ?"); });
}

}  // namespace

void callDataOrganizer(const std::u16string& action) {
    frmMain::EntryGuard entry;  // a failure before the dialog is shown leaves no half-made page
    auto frm = frmMain::get();
    auto& f = *frm;
    auto& st = tv::state();
    step([&] { f.setHeight(5340); });

    if (action == u"removeRows") {
        removeRowsPage(f);
        st.dataOrganizerAction = u"DataOrganizer1";
    } else if (action == u"removeCols") {
        removeColsPage(f);
        st.dataOrganizerAction = u"DataOrganizer2";
    } else if (action == u"removeSheets") {
        removeSheetsPage(f);
        st.dataOrganizerAction = u"DataOrganizer3";
    } else if (action == u"removeObjects") {
        removeObjectsPage(f);
        st.dataOrganizerAction = u"DataOrganizer4";
    } else {
        bool found = false;
        for (const auto& p : kCasePages)
            if (!found && action == p.action) {
                casePage(f, p);
                st.dataOrganizerAction = p.key;
                found = true;
            }
        for (const auto& p : kColourPages)
            if (!found && action == p.action) {
                colourPage(f, p);
                st.dataOrganizerAction = p.key;
                found = true;
            }
        if (!found && action == u"transposeRowsToColumn") {
            transposePage(f);
            st.dataOrganizerAction = u"DataOrganizer12";
        }
    }

    step([&] { f.frmDataOrganizer->setVisible(true); });
    step([&] { f.lblMainHeader->setCaption(u"Tallyvane - Data Organizer"); });
    step([&] { f.frmDO1to4->setVisible(true); });
    entry.show();
}

}  // namespace DataOrganizer_Module
