// The duplicate cleaner's entry and its four pages of frmMain's confirmation page; YES then
// runs the worker that the stored key names.
#include <string>

#include "addin/tool_table.h"
#include "dialogs/frm_main_pages.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "platform/com/error.h"

namespace DuplicateCleaner_Module {

using namespace tv::page;

namespace {

using tv::PageWrite;
using tv::PageWrites;
using F = frmMain;

// The number of selected cells; fails (to the dispatcher, no dialog shown) when the selection
// is not a range of cells.
PageWrites readSelectedCells(const frmMain&) { return tv::readSelectedCellCount(com::errObjectRequired); }

// Shared by the two duplicate pages; the uniques page has its own wording. optDelEmptyCells
// removes the cell, while optDelEntire only empties it, so go by the captions and not the control
// names. The tests compare these texts letter for letter.
const PageWrite kDuplicateOptions[] = {
    caption(&F::optDelEntireIfBlank, u"Delete Entrie Row (If duplicate Found)"),
    caption(&F::optDelEmptyCells, u"Delete Duplicate Text Entry (Remove Empty Cell)"),
    caption(&F::optDelEntire, u"Delete Duplicate Text Entry (Leave Empty Cell)"),
};
const PageWrite kShowExample = visible(&F::lblCaseEx, true);
PageWrite example(std::u16string text) { return caption(&F::lblCaseEx, std::move(text)); }
PageWrite help(std::u16string text) { return caption(&F::lblDO1to4Help, std::move(text)); }
PageWrite options(bool shown) { return visible(&F::frmDOOptions, shown); }
// This label also carries a worker's progress text, which then replaces the question.
PageWrite question(std::u16string text) { return caption(&F::lblDOHeader1to4, std::move(text)); }

const PageWrite kClosing[] = {
    visible(&F::frmDataOrganizer, true),
    caption(&F::lblMainHeader, u"Tallyvane - Duplicate Cleaner"),
    visible(&F::frmDO1to4, true),
};
// No layout contains these closing writes, so an action that matches no tool still gets the
// header, as the tests check.
const tv::FamilyPage kCleanerPages{{}, kClosing};

}  // namespace

// The header's extern declaration gives this const object external linkage, so the tool table can
// name it. Objects of one file are initialized in order of definition, so the shared pieces must
// stay above the pages built from them.
const tv::PageLayout kKeepFirstPage{
    tv::pageWrites(kShowExample, kDuplicateOptions, example(u"All Duplicate Entries will be deleted but leaves only first."),
                   help(u"Press Yes Button to Delete Duplicate Entries"), options(true), tv::hiddenCheckBoxes(),
                   question(u"Do you want to Remove Duplicate Entries and Keep First ?")),
    readSelectedCells,
};

const tv::PageLayout kAllDuplicatesPage{
    tv::pageWrites(kDuplicateOptions, kShowExample,
                   example(u"All Duplicate Entries will be deleted and leaves only Unique Distinct Entries."),
                   help(u"Press Yes Button to Delete All Duplicate Entries"), options(true), tv::hiddenCheckBoxes(),
                   question(u"Do you want to Remove All Duplicate Entries ?")),
    readSelectedCells,
};

// The options frame is hidden here, so the three option captions are not written and keep their
// design text.
const tv::PageLayout kSecondListPage{
    tv::pageWrites(tv::shortConfirmationPage(), kShowExample,
                   example(u"All Entries of 2nd Column will be deleted from 1st Column."),
                   help(u"Press Yes Button to Delete Duplicate Entries"), options(false), tv::hiddenCheckBoxes(),
                   question(u"Do you want to Remove Entries of 2nd Column exist in 1st?")),
    readSelectedCells,
};

// Same three option buttons as the duplicate pages, reworded for unique entries. The page runs
// under the key "DuplicateCleaner5", although it is the fourth one.
const tv::PageLayout kUniquesPage{
    tv::pageWrites(kShowExample, caption(&F::optDelEntireIfBlank, u"Delete Entrie Row (If Unique Found)"),
                   caption(&F::optDelEmptyCells, u"Delete Unique Text Entry (Remove Empty Cell)"),
                   caption(&F::optDelEntire, u"Delete Unique Text Entry (Leave Empty Cell)"),
                   example(u"All Unique Entries will be deleted."), help(u"Press Yes Button to Delete Unique Entries"),
                   options(true), tv::hiddenCheckBoxes(), question(u"Do you want to Remove Unique/Distinct Entries ?")),
    readSelectedCells,
};

// The action must match exactly: "removeduplicateskeepfirst" in lower case finds no tool, and the
// dialog then opens with the design question and no stored key.
void callDuplicateCleaner(const std::u16string& action) {
    tv::showPage(kCleanerPages, tv::toolOfEntry(callDuplicateCleaner, action));
}

}  // namespace DuplicateCleaner_Module
