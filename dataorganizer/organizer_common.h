#pragma once
// What the data organizer's workers share: reaching the host, the selection, the progress
// line and the closing report.
#include "addin/undo_redo.h"
#include <cstdint>
#include <memory>
#include <string>

#include "platform/excel/excel.h"

namespace DataOrganizer_Module {

// The host's Application; 424 when the add-in holds none.
std::shared_ptr<excel::Application> app();
// The active sheet as a worksheet; 1004 when it is a chart sheet or there is none.
excel::WorksheetPtr activeWorksheet();
// The selection as a range of cells; 438 when it is something else (a shape).
excel::RangePtr selectionRange();

std::u16string decimal(int64_t n);
// done * 100 / total as a whole number, halves to the even neighbour; 0 for no total.
long percent(int64_t done, int64_t total);

// Writes word + percentage + " %" on frmMain's lblDOHeader1to4 when the text changes
// (never creates the dialog).
class ProgressLine {
public:
    explicit ProgressLine(std::u16string word) : word_(std::move(word)) {}
    void show(int64_t done, int64_t total);
    void text(const std::u16string& t);  // a fixed text

private:
    std::u16string word_;
    std::u16string last_;
};

// The closing steps of every worker: frmMain unloaded, the message shown without waiting.
// Never throws.
void finishRun(const std::u16string& message);

// Clears the stop flag and shows the confirmation page's STOP (when the dialog is loaded).
void startStoppableRun();
bool stopRequested();
// Lets pending window messages through (a STOP click).
void yieldToUser();

using GlobalVariableAndFunctions::isSnapshotSheet;

}  // namespace DataOrganizer_Module
