// Turning one column of records into a table: blocks of n cells become the rows of a table
// that then takes the column's place.
#include <algorithm>

#include "addin/excel_suspend.h"
#include "dataorganizer/color_cells.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "platform/com/error.h"
#include "platform/excel/host_rules.h"

namespace DataOrganizer_Module {

namespace {

constexpr char16_t kKeptStopped[] = u"Transposing stopped! The Column is left as it was.";
constexpr char16_t kKeptFailed[] = u"Transposing failed! The Column is left as it was.";

// The cells the table is pasted into, and how to take it away again so that a stopped or
// failed run leaves the sheet as it found it: they held nothing before, so their contents are
// cleared, and a colour they all shared is put back.
class TableArea {
public:
    TableArea(excel::RangePtr area) : area_(std::move(area)) {
        com::tryStep([&] { color_ = area_->Interior()->ColorIndex(); });
    }
    const excel::RangePtr& range() const { return area_; }
    void takeAway() {
        com::tryStep([&] { area_->ClearContents(); });
        com::tryStep([&] {
            if (color_.isNumber()) area_->Interior()->ColorIndex(color_);
        });
    }

private:
    excel::RangePtr area_;
    com::Variant color_;
};

}  // namespace

void transposeColToTable() {
    GlobalVariableAndFunctions::ToolRun run;
    run.keepActiveCell();
    run.startStoppable();
    try {
        auto a = app();
        excel::WorksheetPtr ws;
        if (auto stop = checkActiveSheet(run, ws)) {
            run.finish(*stop);
            return;
        }
        if (com::metOnError([&] { return selectionRange()->ColumnsCount() > 1; })) {
            run.finish(u"Please Select Single Column!");
            return;
        }
        const int64_t usedCells = com::orNothing([&] { return ws->UsedRange()->Count(); });
        excel::RangePtr working = com::orNothing([&] { return a->Intersect(selectionRange(), ws->UsedRange()); });
        if (com::metOnError([&] { return !working || a->WorksheetFunction()->CountA(working) == 0; })) {
            run.finish(u"Selection is Empty!");
            return;
        }
        // The blocks are copied from one piece of column.
        if (com::metOnError([&] { return working->Areas()->Count() > 1; })) {
            run.finish(u"Please Select Single Column!");
            return;
        }
        const int64_t rows = working->RowsCount();
        const int64_t top = working->Row();
        const int64_t column = working->Column();
        const bool wholeColumn = rows == usedCells;
        showSelectedCount(rows);

        std::optional<long> n = com::orNothing([&] { return wholeNumberAtLeast(rowFieldText(), 2); });
        if (!n) {
            run.finish(u"Please enter a whole number of 2 or more for the Rows!");
            return;
        }
        if (rows < 2) {
            run.finish(u"Please Select at least two Cells of the Column to Transpose!");
            return;
        }

        // Block k goes to row top + 1 + k, from the column right of the source onwards; the
        // table is `width` cells wide and `blocks` rows high.
        const int64_t width = std::min<int64_t>(*n, rows);
        const int64_t blocks = (rows - 1) / *n + 1;
        if (column + width > excel::kMaxCols) {
            run.finish(u"There are not enough Columns right of the Column to Transpose it!");
            return;
        }
        TableArea table(ws->Range(ws->Cells()->Cells(top + 1, column + 1), ws->Cells()->Cells(top + blocks, column + width)));
        if (a->WorksheetFunction()->CountA(table.range()) > 0) {
            run.finish(u"The Cells right of the Column hold data! Clear them, or move the Column, to Transpose it.");
            return;
        }

        run.progressOn(&frmMain::lblDOHeader1to4, u"Transposing...");
        bool stopped = false;
        try {
            int64_t k = 0;
            for (int64_t i = 1; i <= rows; i += *n, ++k) {
                const int64_t length = std::min<int64_t>(*n, rows - i + 1);  // the last block may be short
                working->Cells(i, 1)->Resize(length, 1)->Copy();
                ws->Cells()->Cells(top + 1 + k, column + 1)->PasteSpecial(excel::xlPasteAll, excel::xlPasteSpecialOperationNone,
                                                                        false, true);
                a->CutCopyMode(0);
                if (run.stopped()) {
                    stopped = i + *n <= rows;  // a STOP after the last block changes nothing
                    break;
                }
                run.progress(i, rows);
                run.yield();
            }
            if (!stopped) {
                if (wholeColumn)
                    working->EntireColumn()->Delete();
                else
                    working->Delete(excel::xlToLeft);
            }
        } catch (const com::Error&) {
            com::tryStep([&] { a->CutCopyMode(0); });
            table.takeAway();
            run.finish(kKeptFailed);
            return;
        }
        if (stopped) {
            table.takeAway();
            run.finish(kKeptStopped);
            return;
        }
        run.finish(u"Selected Rows are Transposed into Columns!");
    } catch (const com::Error&) {
        run.finish(kKeptFailed);
    }
}

}  // namespace DataOrganizer_Module
