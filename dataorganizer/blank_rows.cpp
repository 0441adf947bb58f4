// Removing the rows of the selection (or of the used range) that are blank across the whole
// sheet.
#include <algorithm>
#include <string>

#include "dataorganizer/compact_data.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

namespace {

std::u16string walkMessage(int64_t removed) { return u"Total  " + decimal(removed) + u"  Entirely Blank Rows Removed!"; }

// The rows of one area worth walking. An entirely blank row has an empty cell in every column
// of the area, so only the rows from the first to the last empty cell of the column with the
// fewest empty cells need a look (the first column stands for the whole area).
Span scanSpan(const excel::WorksheetPtr& ws, const Block& b) {
    Span whole{b.r1, b.r2};
    if (b.cols() == 1 || b.rows() == 1) return whole;
    Span scan = whole;
    int64_t minimum = -1;
    for (int64_t c = b.c1; c <= b.c2; ++c) {
        int64_t blanks = 0;
        excel::RangePtr column;
        com::tryStep([&] {
            column = blockRange(ws, Block{b.r1, c, b.r2, c});
            blanks = b.rows() - static_cast<int64_t>(app()->WorksheetFunction()->CountA(column));
        });
        if (minimum < 0) {
            minimum = blanks;
            continue;
        }
        if (blanks >= minimum) continue;
        minimum = blanks;
        if (blanks == 0) break;  // no row of the area is blank: nothing narrower to find
        com::tryStep([&] {
            auto empties = blocksOf(column->SpecialCells(excel::xlCellTypeBlanks));
            if (empties.empty()) return;
            int64_t first = empties.front().r1, last = empties.front().r2;
            for (const auto& e : empties) {
                first = std::min(first, e.r1);
                last = std::max(last, e.r2);
            }
            scan = Span{first, last};
        });
    }
    return scan;
}

// The distinct sheet rows of a range.
int64_t distinctRows(const std::vector<Block>& blocks) {
    std::vector<Span> spans;
    for (const auto& b : blocks) spans.push_back({b.r1, b.r2});
    return spanLength(mergeSpans(spans));
}

}  // namespace

void delEntireBlankRows(GlobalVariableAndFunctions::ToolRun& run) {
    const PageOptions o = readPageOptions();
    int64_t removed = 0;
    run.startStoppable();
    run.progressOn(&frmMain::lblDOHeader1to4, u"Removing...");
    try {
        auto ws = activeWorksheet();
        auto wf = app()->WorksheetFunction();
        excel::RangePtr working = selectionRange();
        if (o.removeAS) {
            ws->UsedRange()->Rows()->Select();
            working = app()->Intersect(selectionRange(), ws->UsedRange());
        }
        const Block used = usedBlock(ws);

        if (wf->CountA(working) == 0) {
            auto entire = working->EntireRow();
            if (wf->CountA(entire) == 0) {
                // Nothing in these rows anywhere: one deletion, no walk.
                run.progressText(u"Removing...Please Wait!");
                const int64_t rows = distinctRows(blocksOf(working));
                entire->Delete(excel::xlUp);
                if (auto frm = frmMain::ifLoaded()) frm->cmdDO1to4Stop->setVisible(false);
                run.finish(u"Total " + decimal(rows) + u" Entirely Blank Rows Removed!");
                return;
            }
            // The selection holds nothing, its rows do: they are walked as far as the data
            // goes (below the used range every row is blank already and deleting it changes
            // nothing, and a whole column selected is not a million steps).
            working = app()->Intersect(working, rowsUpTo(ws, used.r2));
        } else {
            working = app()->Intersect(working, ws->UsedRange());
        }
        if (!working) {
            run.finish(walkMessage(0));
            return;
        }

        if (o.cleanWhiteSpaces) {
            // Outside the used range no cell holds spaces: those cells are not looked at.
            auto cells = app()->Intersect(working, ws->UsedRange());
            if (cells) cleanWhiteSpaceCells(run, cells->Cells()->Count(), cells->Cells());
        }
        if (auto frm = frmMain::ifLoaded())
            com::tryStep([&] { frm->lblDOSelCells->setCaption(decimal(working->Cells()->Count())); });

        // Every area on its own rows; rows shared by several areas are walked once.
        std::vector<Span> spans;
        for (const auto& b : blocksOf(working)) spans.push_back(scanSpan(ws, b));
        spans = mergeSpans(spans);
        const int64_t steps = spanLength(spans);

        auto sheetRows = ws->Cells();
        int64_t done = 0;
        // The walk stands in the working range's first column, on the next row to examine.
        const auto areas = blocksOf(working);
        const int64_t walkColumn = areas.empty() ? 1 : areas.front().c1;
        int64_t next = spans.empty() ? 0 : spans.front().first;
        for (const auto& span : spans) {
            for (int64_t original = span.first; original <= span.last; ++original) {
                if (run.stopped()) break;
                next = original + 1;
                // Rows deleted above have moved this one up by as many.
                const int64_t row = original - removed;
                excel::RangePtr line = com::orNothing([&] { return sheetRows->Rows(row); });
                if (line && holdsNothing(line)) {
                    // A refused deletion leaves the row; the walk goes on below it.
                    if (com::tryStep([&] { line->Delete(excel::xlUp); })) ++removed;
                }
                ++done;
                run.yield();
                run.progress(done, steps);
            }
            if (run.stopped()) break;
        }
        if (!spans.empty()) selectCell(ws, next - removed, walkColumn);
    } catch (const com::Error&) {
        // The host refused a step the walk needs: what was deleted so far is reported.
    }
    run.finish(walkMessage(removed));
}

}  // namespace DataOrganizer_Module
