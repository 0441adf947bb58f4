// Colouring every nth row, the duplicate cells or the unique cells of the selection with the
// colour chosen on the page's palette.
#include "dataorganizer/color_cells.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "addin/excel_suspend.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "addin/entry_text.h"
#include "platform/com/error.h"
#include "platform/com/text.h"

namespace DataOrganizer_Module {

// ---------------------------------------------------------------- shared by the runs

std::optional<long> wholeNumberAtLeast(std::u16string_view text, long minimum) {
    const auto number = com::parseNumber(text);
    if (!number || !std::isfinite(*number) || std::floor(*number) != *number) return std::nullopt;
    if (*number < static_cast<double>(minimum) || *number > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<long>(*number);
}

com::Variant chosenColor() {
    auto frm = frmMain::ifLoaded();
    if (!frm) com::raiseError(com::errObjectRequired);
    return com::Variant(frm->lblMainColor->Tag());
}

std::u16string rowFieldText() {
    auto frm = frmMain::ifLoaded();
    if (!frm) com::raiseError(com::errObjectRequired);
    return frm->txtNthRow->Text();
}

void showSelectedCount(int64_t n) {
    if (auto frm = frmMain::ifLoaded()) frm->lblDOSelCells->setCaption(decimal(n));
}

namespace {

constexpr char16_t kSingleColumn[] = u"Please Select Single Column!";

excel::RangePtr workingRange(const excel::WorksheetPtr& ws) {
    // Nothing when they do not meet; a failing read goes to the caller.
    return app()->Intersect(selectionRange(), ws->UsedRange());
}

// The cells of a one-column range from the top, area after area.
struct ColumnCells {
    std::vector<excel::RangePtr> areas;
    std::vector<int64_t> ends;  // running cell counts, one per area
    int64_t count() const { return ends.empty() ? 0 : ends.back(); }
    // Cell i (1-based) of the whole walk.
    excel::RangePtr cell(int64_t i) const {
        std::size_t a = 0;
        while (ends[a] < i) ++a;
        const int64_t first = a == 0 ? 0 : ends[a - 1];
        return areas[a]->Cells(i - first, 1);
    }
};

ColumnCells columnCells(const excel::RangePtr& working) {
    ColumnCells out;
    auto list = working->Areas();
    for (int64_t a = 1; a <= list->Count(); ++a) {
        auto area = list->Item(a);
        out.areas.push_back(area);
        out.ends.push_back(out.count() + area->RowsCount());
    }
    return out;
}

// Every value of the walk, read area by area in one call each; a failing read goes to the
// caller (nothing is coloured on values that could not be read).
std::vector<com::Variant> readValues(const ColumnCells& cells) {
    std::vector<com::Variant> values;
    values.reserve(static_cast<std::size_t>(cells.count()));
    for (std::size_t a = 0; a < cells.areas.size(); ++a) {
        const auto& area = cells.areas[a];
        const int64_t rows = cells.ends[a] - (a == 0 ? 0 : cells.ends[a - 1]);
        const com::Variant block = area->Value();
        if (block.isArray()) {
            const auto& arr = block.asArray();
            for (int64_t r = 0; r < rows; ++r) values.push_back(r < arr.rows ? arr.at(r, 0) : com::Variant());
        } else {
            values.push_back(block);
        }
    }
    return values;
}

// True when every area of the selection lies in one and the same column.
bool oneColumn() {
    auto areas = selectionRange()->Areas();
    const int64_t first = areas->Item(1)->Column();
    for (int64_t a = 1; a <= areas->Count(); ++a) {
        auto area = areas->Item(a);
        if (area->ColumnsCount() > 1 || area->Column() != first) return false;
    }
    return true;
}

const GlobalVariableAndFunctions::RunWords kColoredCells{u"Cells", u"color", u"not colored"};

// Each cell's occurrence count (nothing for a cell without an entry text), counted in one
// pass: the texts are compared literally, without regard to case, so "*", "?" and a leading
// "<" are plain characters.
std::vector<int64_t> occurrences(const std::vector<com::Variant>& values) {
    std::vector<std::optional<std::u16string>> keys;
    keys.reserve(values.size());
    std::unordered_map<std::u16string, int64_t> counts;
    for (const auto& v : values) {
        keys.push_back(tv::entryKey(v));
        if (keys.back()) ++counts[*keys.back()];
    }
    std::vector<int64_t> out;
    out.reserve(values.size());
    for (const auto& k : keys) out.push_back(k ? counts[*k] : 0);
    return out;
}

// Duplicate (more than one occurrence) or unique (exactly one) colouring of one column.
void colorByCount(bool duplicates) {
    GlobalVariableAndFunctions::ToolRun run;
    run.keepActiveCell();
    run.startStoppable();
    const std::u16string doneMessage =
        duplicates ? u"Duplicate Rows are colored in Your Selection" : u"Unique Rows are colored in Your Selection";
    excel::WorksheetPtr ws;
    if (auto stop = checkActiveSheet(run, ws)) {
        run.finish(*stop);
        return;
    }
    if (com::metOnError([] { return !oneColumn(); })) {
        run.finish(kSingleColumn);
        return;
    }
    ColumnCells cells;
    std::vector<int64_t> counts;
    try {
        if (excel::RangePtr working = workingRange(ws)) cells = columnCells(working);
        showSelectedCount(cells.count());
        counts = occurrences(readValues(cells));
    } catch (const com::Error& e) {
        run.readFailed(e);
        run.finish(run.result(doneMessage, 0, 0, kColoredCells));
        return;
    }
    const int64_t total = cells.count();
    run.progressOn(&frmMain::lblDOHeader1to4, u"Coloring...");
    int64_t done = 0;
    for (int64_t i = 1; i <= total; ++i) {
        const int64_t n = counts[static_cast<std::size_t>(i - 1)];
        if (duplicates ? n > 1 : n == 1) run.write([&] { cells.cell(i)->Interior()->ColorIndex(chosenColor()); });
        ++done;
        if (run.stopped()) break;
        run.progress(done, total);
        run.yield();
    }
    run.finish(run.result(doneMessage, done, total, kColoredCells));
}

}  // namespace

// ---------------------------------------------------------------- the three tools

void colorEveryNthRow() {
    GlobalVariableAndFunctions::ToolRun run;
    run.keepActiveCell();
    run.startStoppable();
    excel::WorksheetPtr ws;
    if (auto stop = checkActiveSheet(run, ws)) {
        run.finish(*stop);
        return;
    }
    excel::RangePtr working;
    int64_t rows = 0;
    try {
        working = workingRange(ws);
        if (working) {
            rows = working->RowsCount();
            showSelectedCount(working->Cells()->Count());
        }
    } catch (const com::Error& e) {
        run.readFailed(e);
        run.finish(run.result(u"", 0, 0, kColoredCells));
        return;
    }
    std::optional<long> n = com::orNothing([&] { return wholeNumberAtLeast(rowFieldText(), 1); });
    if (!n) {
        run.finish(u"Please enter a whole number of 1 or more for the Nth Row!");
        return;
    }
    if (rows < *n) {
        run.finish(u"Nth Row is bigger than total selected rows");
        return;
    }

    run.progressOn(&frmMain::lblDOHeader1to4, u"Coloring...");
    const int64_t planned = (rows - 1) / *n + 1;
    int64_t done = 0;
    for (int64_t i = 1; i <= rows; i += *n) {
        run.write([&] { working->Rows(i)->Interior()->ColorIndex(chosenColor()); });
        ++done;
        if (run.stopped()) break;
        run.progress(done, rows);
        run.yield();
    }
    run.finish(run.result(u"Every " + decimal(*n) + u" Row is colored in Your Selection", done, planned,
                          {u"Rows", u"color", u"not colored"}));
}

void colorDupCells() { colorByCount(true); }

void colorUnqCells() { colorByCount(false); }

}  // namespace DataOrganizer_Module
