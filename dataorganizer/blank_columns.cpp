// Removing the columns of the selection (or from A to the used range's last column) that are
// blank across the whole sheet.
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

std::u16string walkMessage(int64_t removed) { return u"Total  " + decimal(removed) + u"  Empty Columns Removed!"; }

constexpr long xlLeft = -4131;  // the shift the host takes for entire columns

}  // namespace

void delEmptyColumns(GlobalVariableAndFunctions::ToolRun& run) {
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
        std::vector<Span> spans;
        // The walk stands on row 1 (whole sheet) or the selection's first row, on the next
        // column to examine.
        int64_t walkRow = 1, next = 1;
        if (o.removeAS) {
            if (o.cleanWhiteSpaces) {
                auto used = ws->UsedRange();
                cleanWhiteSpaceCells(run, used->Cells()->Count(), used->Cells());
            }
            app()->Range(u"A1")->Select();
            // From A, also left of the used range, to its last column.
            spans.push_back({1, ws->UsedRange()->SpecialCells(excel::xlCellTypeLastCell)->Column()});
        } else {
            auto selection = selectionRange();
            if (o.cleanWhiteSpaces) {
                // Only the cells that can hold something: a whole selected column is not a
                // million cells to look at.
                auto cells = app()->Intersect(selection, ws->UsedRange());
                if (cells) cleanWhiteSpaceCells(run, cells->Cells()->Count(), cells->Cells());
            }
            // Right of the used range every column is blank already: deleting them changes
            // nothing, so each area's walk ends at the used range's last column.
            const int64_t lastColumn = ws->UsedRange()->SpecialCells(excel::xlCellTypeLastCell)->Column();
            const auto areas = blocksOf(selection);
            if (!areas.empty()) {
                walkRow = areas.front().r1;
                next = areas.front().c1;
            }
            for (const auto& b : areas) spans.push_back({b.c1, std::min(b.c2, lastColumn)});
            spans = mergeSpans(spans);
        }
        const int64_t steps = spanLength(spans);

        auto sheetCells = ws->Cells();
        int64_t done = 0;
        if (!spans.empty()) next = spans.front().first;
        for (const auto& span : spans) {
            for (int64_t original = span.first; original <= span.last; ++original) {
                if (run.stopped()) break;
                next = original + 1;
                const int64_t col = original - removed;
                excel::RangePtr column = com::orNothing([&] { return sheetCells->Columns(col); });
                if (column && holdsNothing(column)) {
                    if (com::tryStep([&] { column->Delete(xlLeft); })) ++removed;
                }
                ++done;
                run.yield();
                run.progress(done, steps);
            }
            if (run.stopped()) break;
        }
        selectCell(ws, walkRow, next - removed);
    } catch (const com::Error&) {
        // The host refused a step the walk needs: what was deleted so far is reported.
    }
    run.finish(walkMessage(removed));
}

}  // namespace DataOrganizer_Module
