// The compact-data dispatchers that YES calls, and the white-space cleaner the row, cell and
// column workers run first.
#include "dataorganizer/compact_data.h"

#include <algorithm>
#include <optional>
#include <string>

#include "addin/excel_suspend.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

// Turns the confirmation page's choices into one worker call per tool and supplies the range
// arithmetic and the white-space cleaner that go with it. The row and column dispatchers read the
// options, open a ToolRun, note the active cell's address, pass the run to the chosen worker and
// activate that address again; the sheet and object dispatchers only open the run and pass it on.
// Ranges are turned into plain row and column numbers first and back into host ranges when a call
// needs one. Many host calls go through tryStep or orNothing, so a refusal there gives an empty
// result instead of ending the tool.
PageOptions readPageOptions() {
    PageOptions o;
    auto frm = frmMain::ifLoaded();
    if (!frm) return o;
    o.delEntireIfBlank = frm->optDelEntireIfBlank->Value();
    o.delEmptyCells = frm->optDelEmptyCells->Value();
    o.delEntire = frm->optDelEntire->Value();
    o.cleanWhiteSpaces = frm->chkCleanWhiteSpaces->Value();
    o.removeAS = frm->chkRemoveAS->Value();
    o.chartObject = frm->chkChartObject->Value();
    return o;
}

std::vector<Block> blocksOf(const excel::RangePtr& r) {
    std::vector<Block> out;
    if (!r) return out;
    // A host failure ends the walk over the areas without leaving the function; areas pushed
    // before it stay in the list.
    com::tryStep([&] {
        auto areas = r->Areas();
        const int64_t n = areas->Count();
        for (int64_t i = 1; i <= n; ++i) {
            auto a = areas->Item(i);
            Block b;
            b.r1 = a->Row();
            b.c1 = a->Column();
            // The last row is inclusive, hence the minus 1: B2:C4 starts at row 2 with 3 rows and
            // ends at row 4, and its columns run from 2 to 3.
            b.r2 = b.r1 + a->RowsCount() - 1;
            b.c2 = b.c1 + a->ColumnsCount() - 1;
            out.push_back(b);
        }
    });
    return out;
}

// Sorting by first row or column lets one pass do the merging, since a span can then only join the
// last one kept. For example {5,6}, {1,2}, {3,3} become {1,3} and {5,6}.
std::vector<Span> mergeSpans(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> out;
    for (const auto& s : spans) {
        // A span that ends before it starts is empty and is dropped; kept, it would lower the sum
        // in spanLength.
        if (s.last < s.first) continue;
        // The plus 1 also joins spans that merely touch, such as {1,2} and {3,3}. The larger end
        // is kept because a later span can lie wholly inside, as {2,3} does in {1,9}.
        if (!out.empty() && s.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, s.last);
        else
            out.push_back(s);
    }
    return out;
}

// Expects merged spans, since overlapping ones would be counted twice. {1,3} and {5,6} give 5.
int64_t spanLength(const std::vector<Span>& spans) {
    int64_t n = 0;
    for (const auto& s : spans) n += s.last - s.first + 1;
    return n;
}

Block usedBlock(const excel::WorksheetPtr& ws) {
    const auto blocks = blocksOf(ws->UsedRange());
    // Without this check front() would be called on an empty vector, which is undefined behaviour.
    if (blocks.empty()) com::raiseError(com::errAppDefined);
    return blocks.front();
}

excel::RangePtr blockRange(const excel::WorksheetPtr& ws, const Block& b) {
    auto cells = ws->Cells();
    return ws->Range(cells->Cells(b.r1, b.c1), cells->Cells(b.r2, b.c2));
}

excel::RangePtr rowsUpTo(const excel::WorksheetPtr& ws, int64_t lastRow) {
    return blockRange(ws, Block{1, 1, lastRow, 1})->EntireRow();
}

void selectCell(const excel::WorksheetPtr& ws, int64_t row, int64_t column) {
    // Sheet coordinates start at 1, so a walk that ended at 0 selects the first row or column.
    com::tryStep([&] { ws->Cells()->Cells(std::max<int64_t>(row, 1), std::max<int64_t>(column, 1))->Select(); });
}

// CountA counts a cell of spaces as filled, so such cells count as nothing only after the cleaner
// has emptied them. A formula that shows an empty text still counts as filled.
bool holdsNothing(const excel::RangePtr& r) {
    try {
        return app()->WorksheetFunction()->CountA(r) == 0;
    } catch (const com::Error&) {
        return false;
    }
}

// ------------------------------------------------------------------ the cleaner

namespace {

bool onlySpaces(const com::Variant& v) {
    if (!v.isString()) return false;
    const std::u16string& s = v.asString();
    // all_of is true for an empty text, so without the first test empty strings would pass as
    // spaces. Tabs and non-breaking spaces do not match.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' '; });
}

// Rows read at once: the cells' values come in blocks, not one call per cell.
constexpr int64_t kChunkRows = 4096;

}  // namespace

// Returns the number of cells walked, not the number emptied; total serves only as the base of the
// percentage.
int64_t cleanWhiteSpaceCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    int64_t counter = 0;
    if (!cells) return 0;
    run.progressOn(&frmMain::lblDOHeader1to4, u"Analyzing...");
    // The calling worker's own progress word comes back when the cleaning ends.
    struct Back {
        GlobalVariableAndFunctions::ToolRun& run;
        ~Back() { run.progressOn(&frmMain::lblDOHeader1to4, u"Removing..."); }
    } back{run};
    excel::WorksheetPtr ws = com::orNothing([&] { return cells->Worksheet(); });
    if (!ws) return 0;
    for (const Block& b : blocksOf(cells)) {
        for (int64_t top = b.r1; top <= b.r2; top += kChunkRows) {
            // The last chunk is cut to the area: rows 1 to 5000 are read as 1 to 4096 and 4097 to
            // 5000.
            const int64_t bottom = std::min(b.r2, top + kChunkRows - 1);
            com::VArray values;
            bool read = com::tryStep([&] {
                com::Variant v = blockRange(ws, Block{top, b.c1, bottom, b.c2})->Value();
                if (v.isArray()) {
                    values = v.asArray();
                } else {
                    // The Value of a single cell is no array, so it is wrapped as a 1 by 1 block
                    // and the loops below need no special case.
                    values.rows = values.cols = 1;
                    values.data = {v};
                }
            });
            for (int64_t r = 0; r <= bottom - top; ++r) {
                for (int64_t c = 0; c < b.cols(); ++c) {
                    // Only a constant of nothing but spaces is emptied: a formula keeps its
                    // formula whatever it shows, and every other character keeps the cell.
                    if (read && onlySpaces(values.at(r, c))) {
                        run.write([&] {
                            auto cell = ws->Cells()->Cells(top + r, b.c1 + c);
                            // The value alone does not show where it came from: a formula such as
                            // ="  " also yields spaces, so the cell itself is asked before it is
                            // overwritten.
                            if (!cell->HasFormula()) cell->Value(com::Variant(std::u16string()));
                        });
                    }
                    ++counter;
                    // The stop is checked before the yield, so a click made during a yield is
                    // noticed after the next cell has been handled and counted.
                    if (run.stopped()) return counter;
                    run.progress(counter, total);
                    run.yield();
                }
            }
        }
    }
    return counter;
}

// ------------------------------------------------------------------ dispatchers

namespace {

// The address is kept as text because a range object would move or become invalid when rows are
// deleted. The text names a position, so afterwards it may hold other contents. A failed read
// gives an empty text, which activateAddress skips.
std::u16string activeAddress() {
    std::u16string address = com::orNothing([&] { return com::must(app()->ActiveCell())->Address(); });
    return address;
}

void activateAddress(const std::u16string& address) {
    if (address.empty()) return;
    com::tryStep([&] { app()->Range(address)->Activate(); });
}

// The row dispatcher's own check, before anything is suspended: the message that ends the
// run, or nothing to go on. A chart sheet has no cells to work on: it counts as empty; a
// count the host cannot make is said as such.
std::optional<std::u16string> emptySheetCheck(GlobalVariableAndFunctions::ToolRun& run) {
    try {
        auto ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveSheet()));
        if (!ws || com::must(app()->WorksheetFunction())->CountA(ws->Cells()) == 0) return u"Active Sheet is Empty!";
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.result(u"", 0, 0);
    }
    return std::nullopt;
}

}  // namespace

void removeEmptyRows() {
    const PageOptions o = readPageOptions();
    {
        // The check has its own run in an inner scope, which ends before the suspending run below
        // is created.
        GlobalVariableAndFunctions::ToolRun unsuspended(false);
        if (auto stop = emptySheetCheck(unsuspended)) {
            unsuspended.finish(*stop);
            return;
        }
    }
    GlobalVariableAndFunctions::ToolRun run;
    const std::u16string address = activeAddress();
    // The first option set wins, in this order. With none set the run is still finished, with a
    // count of zero.
    if (o.delEntireIfBlank)
        delEntireBlankRows(run);
    else if (o.delEmptyCells)
        delEmptyCellsShift(run, excel::xlUp);
    else if (o.delEntire)
        delRowsWithEmptyCell(run);
    else
        run.finish(u"Total  0  Entirely Blank Rows Removed!");
    activateAddress(address);
}

// There is no check for an empty sheet here, and delEntire has no branch of its own: with only
// that option on, the run ends with the zero message.
void removeEmptyCols() {
    const PageOptions o = readPageOptions();
    GlobalVariableAndFunctions::ToolRun run;
    const std::u16string address = activeAddress();
    if (o.delEntireIfBlank)
        delEmptyColumns(run);
    else if (o.delEmptyCells)
        delEmptyCellsShift(run, excel::xlToLeft);
    else
        run.finish(u"Total  0  Empty Columns Removed!");
    activateAddress(address);
}

void removeEmptySheets() {
    GlobalVariableAndFunctions::ToolRun run;
    delEmptySheets(run);
}

void removeAllObjects() {
    GlobalVariableAndFunctions::ToolRun run;
    delObjects(run);
}

}  // namespace DataOrganizer_Module
