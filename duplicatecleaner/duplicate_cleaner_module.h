#pragma once
// Duplicate cleaner: the entry procedure and the workers that YES runs, and the duplicate
// preventer, which has a dialog of its own (frm_dup_prev.h).
//
// Entries are compared as entry_text.h says: the TRIM of a cell's value as text, without
// regard to case, literally (no wildcards, no comparisons). The workers count each column's
// entries once and keep the counts up to date as they remove entries.
#include <string>

#include "addin/tool_table.h"

namespace DuplicateCleaner_Module {

// Lays out frmMain's confirmation page for "removeDuplicatesKeepFirst", "removeDuplicatesAll",
// "removeFrom2ndList" or "removeUniquesAll", stores the tool key and shows the dialog.
void callDuplicateCleaner(const std::u16string& action);
// Its pages, one for each action string in that order (the tool table names them).
extern const tv::PageLayout kKeepFirstPage, kAllDuplicatesPage, kSecondListPage, kUniquesPage;
void removeDuplicateEntries(bool removeAll);  // "DuplicateCleaner1" / "DuplicateCleaner2"
void removeEntriesOf2ndColumn();              // "DuplicateCleaner3"
void removeUniqueEntries();                   // "DuplicateCleaner5"

// frmDupPrev's Apply: puts the preventer's validation rule on the selected column (or takes
// the column's rules off) as the dialog's options say, and reports in the message window.
void setDuplicatePreventer();

}  // namespace DuplicateCleaner_Module

// The duplicate preventer's own dialog, shown modally by the dispatchers.
void showDupPreventer();
