// Removing what sits at the empty cells of one selected column: the cells themselves (the
// rest shifted up or left) or their entire rows.
#include <algorithm>
#include <string>
#include <vector>

#include "dataorganizer/compact_data.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

namespace {

enum class Cut { EntireRow, ShiftUp, ShiftLeft };

std::u16string oneCallMessage(Cut cut, int64_t n) {
    if (cut == Cut::EntireRow) return u"Total " + decimal(n) + u" Rows Removed Where Cells Found Empty!";
    return u"Total " + decimal(n) + u" Empty Cells Removed & Rest Shifted!";
}

std::u16string walkMessage(Cut cut, int64_t n) {
    switch (cut) {
        case Cut::EntireRow: return u"Total  " + decimal(n) + u"  Rows Removed Where Cells Found Empty!";
        case Cut::ShiftUp: return u"Total  " + decimal(n) + u"  Empty Cells Removed & Rest Shifted Upwards!";
        case Cut::ShiftLeft: break;
    }
    return u"Total " + decimal(n) + u" Empty Cells Removed & Rest Shifted!";
}

// The sheet rows of the column's empty cells, top-down, as they are before anything is
// deleted. Each of them is deleted once, whatever moves into its place.
std::vector<int64_t> emptyRows(const excel::RangePtr& column) {
    std::vector<int64_t> rows;
    if (column->Count() == 1) {
        // A single cell would stand for the whole sheet in SpecialCells.
        if (holdsNothing(column)) rows.push_back(column->Row());
        return rows;
    }
    // No blanks at all raises 1004.
    std::vector<Block> blanks = com::orNothing([&] { return blocksOf(column->SpecialCells(excel::xlCellTypeBlanks)); });
    for (const auto& b : blanks)
        for (int64_t r = b.r1; r <= b.r2; ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void removeAtEmptyCells(GlobalVariableAndFunctions::ToolRun& run, Cut cut) {
    const PageOptions o = readPageOptions();
    int64_t removed = 0;
    run.startStoppable();
    run.progressOn(&frmMain::lblDOHeader1to4, u"Removing...");
    try {
        auto ws = activeWorksheet();
        auto wf = app()->WorksheetFunction();
        if (wf->CountA(ws->Cells()) == 0) {
            run.finish(u"Active Sheet is totally Empty!");
            return;
        }
        excel::RangePtr selection = selectionRange();
        // One column, one area: a walk down one column never reaches beyond the selection.
        if (selection->Areas()->Count() > 1 || selection->ColumnsCount() > 1) {
            run.finish(u"Please Select Single Column!");
            return;
        }
        // The column down to the used range's last row: below it every cell is empty already
        // (deleting there changes nothing), and a whole empty column is not a million steps.
        const Block used = usedBlock(ws);
        excel::RangePtr working = app()->Intersect(selection, rowsUpTo(ws, used.r2));
        if (!working) {
            run.finish(walkMessage(cut, 0));
            return;
        }

        if (wf->CountA(working) == 0) {
            run.progressText(u"Removing...Please Wait!");
            const int64_t rows = working->RowsCount();
            if (cut == Cut::EntireRow)
                working->EntireRow()->Delete(excel::xlUp);
            else
                working->Delete(cut == Cut::ShiftUp ? excel::xlUp : excel::xlToLeft);
            if (auto frm = frmMain::ifLoaded()) frm->cmdDO1to4Stop->setVisible(false);
            run.finish(oneCallMessage(cut, rows));
            return;
        }
        // The column holds data: only its part inside the used range is walked.
        working = app()->Intersect(working, ws->UsedRange());

        if (o.cleanWhiteSpaces) cleanWhiteSpaceCells(run, working->Cells()->Count(), working->Cells());
        if (auto frm = frmMain::ifLoaded())
            com::tryStep([&] { frm->lblDOSelCells->setCaption(decimal(working->Cells()->Count())); });

        const int64_t column = working->Column();
        const std::vector<int64_t> empties = emptyRows(working);
        const int64_t total = static_cast<int64_t>(empties.size());
        auto sheetCells = ws->Cells();
        int64_t done = 0;
        // The walk starts on the column's first cell and ends on the last cell it deleted.
        int64_t at = working->Row();
        for (int64_t original : empties) {
            if (run.stopped()) break;
            // Deleting upwards moves the later empty cells up by one each time; to the left,
            // the rows stay where they are.
            const int64_t row = cut == Cut::ShiftLeft ? original : original - removed;
            at = row;
            excel::RangePtr cell = com::orNothing([&] { return sheetCells->Cells(row, column); });
            if (cell && holdsNothing(cell)) {
                const bool deleted = com::tryStep([&] {
                    if (cut == Cut::EntireRow)
                        cell->EntireRow()->Delete(excel::xlUp);
                    else
                        cell->Delete(cut == Cut::ShiftUp ? excel::xlUp : excel::xlToLeft);
                });
                if (deleted) ++removed;
            }
            ++done;
            run.yield();
            run.progress(done, total);
        }
        selectCell(ws, at, column);
    } catch (const com::Error&) {
        // The host refused a step the walk needs: what was deleted so far is reported.
    }
    run.finish(walkMessage(cut, removed));
}

}  // namespace

void delEmptyCellsShift(GlobalVariableAndFunctions::ToolRun& run, long shift) {
    removeAtEmptyCells(run, shift == excel::xlToLeft ? Cut::ShiftLeft : Cut::ShiftUp);
}

void delRowsWithEmptyCell(GlobalVariableAndFunctions::ToolRun& run) { removeAtEmptyCells(run, Cut::EntireRow); }

}  // namespace DataOrganizer_Module
