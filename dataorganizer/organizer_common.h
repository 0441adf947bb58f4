#pragma once
// What the data organizer's workers share: reaching the host and the selection. Progress,
// STOP and the closing report are the shell's run frame (dialogs/tool_run.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialogs/tool_run.h"
#include "addin/undo_redo.h"
#include "platform/excel/excel.h"

namespace DataOrganizer_Module {

// The host's Application; 424 when the add-in holds none.
std::shared_ptr<excel::Application> app();
// The active sheet as a worksheet; 1004 when it is a chart sheet or there is none.
excel::WorksheetPtr activeWorksheet();
// The selection as a range of cells; 438 when it is something else (a shape).
excel::RangePtr selectionRange();

std::u16string decimal(int64_t n);

// The check that opens most runs: "Active Sheet is totally Empty!" when the active sheet is no
// worksheet or holds nothing; the run's read-failure message when the host cannot say; else
// nothing, with ws set.
std::optional<std::u16string> checkActiveSheet(GlobalVariableAndFunctions::ToolRun& run, excel::WorksheetPtr& ws);

using GlobalVariableAndFunctions::isSnapshotSheet;

}  // namespace DataOrganizer_Module
