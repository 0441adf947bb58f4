#pragma once
// Count tools: the entry procedures reached from the dispatchers, the statistics workers
// and the duplicate/unique/distinct count that the tool dialog's count pages run.
#include <string>

#include "addin/tool_table.h"
#include "dialogs/tool_run.h"

namespace CountTool_Module {

// ---- entries (they check, lay out the page, store the tool key and show frmMain modally)
// "countActiveSheet", "countAllSheet", "countSelectedCells".
void callCountTool(const std::u16string& action);
void showCountTool(const std::u16string& action);
// "countUniques", "countDuplicates".
void callCountEntries(const std::u16string& action);
// Their pages, one for each action string (the tool table names them).
extern const tv::PageLayout kActiveSheetPage, kAllSheetsPage, kSelectedCellsPage, kDuplicatesPage, kUniquesPage;

// ---- statistics (results in tv::state(): wordTotal ... hiddenSheetCount)
void countStatsActiveSheet();
void countStatsAllSheets();
void countStatsSelectedCells();
void resetStatistics();
void countSheets();

// ---- entry counts (results in tv::state(): uniqueCount, duplicateCount, distinctCount)
// Counts the selection's entries for the duplicate-count page (the tool dialog's layout runs it).
void countEntries(bool uniqueMode);
void tallyEntries(GlobalVariableAndFunctions::ToolRun& run, long cellCount);

// Status texts the page shows.
inline constexpr char16_t kSheetEmpty[] = u"Active Sheet is Empty!";
inline constexpr char16_t kSelectionEmpty[] = u"Selection is Empty!";

}  // namespace CountTool_Module
