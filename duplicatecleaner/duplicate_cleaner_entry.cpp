// The duplicate cleaner's entry: lays out frmMain's confirmation page for one of the four
// removal tools and shows it; YES then runs the worker that the stored key names.
#include <memory>
#include <string>

#include "addin/state.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/excel.h"

namespace DuplicateCleaner_Module {

namespace {

// The number of selected cells as decimal text; fails (to the dispatcher) when the selection
// is not a range of cells.
std::u16string selectedCellCount() {
    auto app = tv::state().xlApp;
    if (!app) com::raiseError(com::errObjectRequired);
    // The selection may be something other than cells, such as a shape; the cast then gives null
    // and the error below is raised.
    auto sel = std::dynamic_pointer_cast<excel::Range>(app->Selection());
    if (!sel) com::raiseError(com::errObjectRequired);
    // Counts cells, not rows: a selection of A1:C4 gives 3 x 4 = "12".
    return com::fromUtf8(std::to_string(sel->Cells()->Count()));
}

void hideCheckBoxes(frmMain& f) {
    f.chkChartObject->setVisible(false);
    f.chkRemoveAS->setVisible(false);
    f.chkCleanWhiteSpaces->setVisible(false);
}

// The three texts have the same type, so swapped arguments would compile. The order is row, cell,
// contents, and the contents text goes to optDelEntire, not to a control with a similar name.
void optionCaptions(frmMain& f, const char16_t* row, const char16_t* cell, const char16_t* contents) {
    f.optDelEntireIfBlank->setCaption(row);
    f.optDelEmptyCells->setCaption(cell);
    f.optDelEntire->setCaption(contents);
}

// Shared by the two duplicate removers; the tool for unique entries passes its own wording.
constexpr const char16_t* kDupRow = u"Delete Entrie Row (If duplicate Found)";
constexpr const char16_t* kDupCell = u"Delete Duplicate Text Entry (Remove Empty Cell)";
constexpr const char16_t* kDupContents = u"Delete Duplicate Text Entry (Leave Empty Cell)";

}  // namespace

// Each branch fills in the page and stores its key as the last step, so an error from
// selectedCellCount leaves the previous key untouched. The action is compared exactly, including
// case; one that matches no branch changes neither the key nor the tool's texts, yet the page is
// still shown.
void callDuplicateCleaner(const std::u16string& action) {
    // A failing step (no range selected) must not leave a half-written page for the next
    // command: the guard unloads frmMain unless the dialog is shown.
    frmMain::EntryGuard entry;
    auto f = frmMain::get();
    auto& st = tv::state();

    if (action == u"removeDuplicatesKeepFirst") {
        f->lblCaseEx->setVisible(true);
        optionCaptions(*f, kDupRow, kDupCell, kDupContents);
        f->lblCaseEx->setCaption(u"All Duplicate Entries will be deleted but leaves only first.");
        f->lblDO1to4Help->setCaption(u"Press Yes Button to Delete Duplicate Entries");
        f->frmDOOptions->setVisible(true);
        hideCheckBoxes(*f);
        // Can raise when no cells are selected. By now several captions are already written, which
        // is why the guard has to unload the form.
        f->lblDOSelCells->setCaption(selectedCellCount());
        f->lblDOHeader1to4->setCaption(u"Do you want to Remove Duplicate Entries and Keep First ?");
        // YES looks up the worker by this key, so the text must match the one the worker is listed
        // under in the module header.
        st.duplicateCleanerAction = u"DuplicateCleaner1";
    } else if (action == u"removeDuplicatesAll") {
        optionCaptions(*f, kDupRow, kDupCell, kDupContents);
        f->lblCaseEx->setVisible(true);
        f->lblCaseEx->setCaption(u"All Duplicate Entries will be deleted and leaves only Unique Distinct Entries.");
        f->lblDO1to4Help->setCaption(u"Press Yes Button to Delete All Duplicate Entries");
        f->frmDOOptions->setVisible(true);
        hideCheckBoxes(*f);
        f->lblDOSelCells->setCaption(selectedCellCount());
        f->lblDOHeader1to4->setCaption(u"Do you want to Remove All Duplicate Entries ?");
        st.duplicateCleanerAction = u"DuplicateCleaner2";
    } else if (action == u"removeFrom2ndList") {
        // This tool offers no choice of what to delete, so the options frame is hidden and the
        // page is made shorter, with both buttons moved up to the same top. The other branches set
        // no sizes: they count on a freshly loaded form with its design measures, and a form kept
        // from this branch would show them cramped.
        f->frmDataOrganizer->setHeight(124.5);
        f->cmdNo->setTop(167.5);
        f->cmdYes->setTop(167.5);
        f->setHeight(3840);
        f->lblCaseEx->setVisible(true);
        f->lblCaseEx->setCaption(u"All Entries of 2nd Column will be deleted from 1st Column.");
        f->lblDO1to4Help->setCaption(u"Press Yes Button to Delete Duplicate Entries");
        f->frmDOOptions->setVisible(false);
        hideCheckBoxes(*f);
        f->lblDOSelCells->setCaption(selectedCellCount());
        f->lblDOHeader1to4->setCaption(u"Do you want to Remove Entries of 2nd Column exist in 1st?");
        st.duplicateCleanerAction = u"DuplicateCleaner3";
    } else if (action == u"removeUniquesAll") {
        f->lblCaseEx->setVisible(true);
        // The same three choices as for duplicates, worded for unique entries.
        optionCaptions(*f, u"Delete Entrie Row (If Unique Found)", u"Delete Unique Text Entry (Remove Empty Cell)",
                       u"Delete Unique Text Entry (Leave Empty Cell)");
        f->lblCaseEx->setCaption(u"All Unique Entries will be deleted.");
        f->lblDO1to4Help->setCaption(u"Press Yes Button to Delete Unique Entries");
        f->frmDOOptions->setVisible(true);
        hideCheckBoxes(*f);
        f->lblDOSelCells->setCaption(selectedCellCount());
        f->lblDOHeader1to4->setCaption(u"Do you want to Remove Unique/Distinct Entries ?");
        st.duplicateCleanerAction = u"DuplicateCleaner5";
    }

    // Common to every action, and done after the branches so that the page is complete before it
    // appears.
    f->frmDataOrganizer->setVisible(true);
    f->lblMainHeader->setCaption(u"Tallyvane - Duplicate Cleaner");
    f->frmDO1to4->setVisible(true);
    // Shown through the guard, which otherwise would unload the form when this function ends.
    entry.show();
}

}  // namespace DuplicateCleaner_Module
