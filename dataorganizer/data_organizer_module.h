#pragma once
// Data organizer: the entry procedure and the workers that YES runs.
//
// callDataOrganizer lays out frmMain's confirmation page for one of twelve action strings,
// stores the tool key in dataOrganizerAction and shows the dialog. YES then calls one of the
// dispatchers below. The four compact-data dispatchers bracket their worker with the host
// suspended (the run frame's ToolRun) and read the page's options once, before the worker runs.
//
// Every worker ends the same way on every path, a failure of the host included: the dialog
// unloaded, the result shown in frmAlert without waiting ("Total  0 ..." when nothing was
// done), the host resumed by the dispatcher's guard.
#include <cstdint>
#include <string>

#include "addin/tool_table.h"
#include "dialogs/tool_run.h"
#include "platform/excel/excel.h"

namespace DataOrganizer_Module {

void callDataOrganizer(const std::u16string& action);

// ---- the pages it lays out, one for each action string (the tool table names them)
extern const tv::PageLayout kRemoveRowsPage, kRemoveColsPage, kRemoveSheetsPage, kRemoveObjectsPage;
extern const tv::PageLayout kUpperCasePage, kLowerCasePage, kProperCasePage, kSentenceCasePage;
extern const tv::PageLayout kColorNthRowPage, kColorDuplicatesPage, kColorUniquesPage, kTransposePage;

// ---- what YES calls
void removeEmptyRows();                   // "DataOrganizer1"
void removeEmptyCols();                   // "DataOrganizer2"
void removeEmptySheets();                 // "DataOrganizer3" (no snapshot)
void removeAllObjects();                  // "DataOrganizer4"
void changeCase(const std::u16string& code);  // "DO5to8_UC" ... "DO5to8_SC"
void colorEveryNthRow();                  // "DataOrganizer9"
void colorDupCells();                     // "DataOrganizer10"
void colorUnqCells();                     // "DataOrganizer11"
void transposeColToTable();               // "DataOrganizer12"

// ---- the compact-data workers (the dispatchers above choose one by the page's option)
// Empties the constants of `cells` that hold nothing but spaces (U+0020); formulas, error
// values and every other text stay. "Analyzing..." progress over `total`, STOP honoured.
// Returns the number of cells walked.
// Each works inside the run its dispatcher made (the host suspended, progress, STOP).
int64_t cleanWhiteSpaceCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells);
void delEntireBlankRows(GlobalVariableAndFunctions::ToolRun& run);
void delEmptyCellsShift(GlobalVariableAndFunctions::ToolRun& run, long shift);  // excel::xlUp or excel::xlToLeft
void delRowsWithEmptyCell(GlobalVariableAndFunctions::ToolRun& run);
void delEmptyColumns(GlobalVariableAndFunctions::ToolRun& run);
void delEmptySheets(GlobalVariableAndFunctions::ToolRun& run);
void delObjects(GlobalVariableAndFunctions::ToolRun& run);

}  // namespace DataOrganizer_Module
