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
#include "duplicatecleaner/entry_text.h"
#include "platform/com/error.h"
#include "platform/com/text.h"

namespace DataOrganizer_Module {

// ---------------------------------------------------------------- shared by the runs

KeepActiveCell::KeepActiveCell() {
    com::tryStep([&] {
        if (auto cell = app()->ActiveCell()) address_ = cell->Address();
    });
}

KeepActiveCell::~KeepActiveCell() noexcept {
    if (address_.empty()) return;
    try {
        com::tryStep([&] { app()->Range(address_)->Select(); });
    } catch (...) {
        // Nothing leaves the closing steps.
    }
}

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

constexpr char16_t kEmptySheet[] = u"Active Sheet is totally Empty!";
constexpr char16_t kSingleColumn[] = u"Please Select Single Column!";

// True when the active sheet holds nothing (or is no worksheet, or cannot be read).
bool sheetIsEmpty(excel::WorksheetPtr& ws) {
    return com::metOnError([&] {
        ws = activeWorksheet();
        return app()->WorksheetFunction()->CountA(ws->Cells()) == 0;
    });
}

excel::RangePtr workingRange(const excel::WorksheetPtr& ws) {
    excel::RangePtr working;
    com::tryStep([&] { working = app()->Intersect(selectionRange(), ws->UsedRange()); });
    return working;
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

// Every value of the walk, read area by area in one call each; a cell that cannot be read
// is marked unknown (an error value, so it has no entry text).
std::vector<com::Variant> readValues(const ColumnCells& cells, bool& complete) {
    std::vector<com::Variant> values;
    values.reserve(static_cast<std::size_t>(cells.count()));
    complete = true;
    for (std::size_t a = 0; a < cells.areas.size(); ++a) {
        const auto& area = cells.areas[a];
        const int64_t rows = cells.ends[a] - (a == 0 ? 0 : cells.ends[a - 1]);
        com::Variant block;
        if (com::tryStep([&] { block = area->Value(); })) {
            if (block.isArray()) {
                const auto& arr = block.asArray();
                for (int64_t r = 0; r < rows; ++r) values.push_back(r < arr.rows ? arr.at(r, 0) : com::Variant());
            } else {
                values.push_back(block);
            }
            continue;
        }
        for (int64_t r = 1; r <= rows; ++r) {
            com::Variant v;
            if (!com::tryStep([&] { v = area->Cells(r, 1)->Value(); })) {
                v = com::Variant(com::CVErr::Value);
                complete = false;
            }
            values.push_back(std::move(v));
        }
    }
    return values;
}

// Duplicate (more than one occurrence) or unique (exactly one) colouring of one column.
void colorByCount(bool duplicates) {
    GlobalVariableAndFunctions::SuspendGuard quiet;
    KeepActiveCell keep;
    startStoppableRun();
    const std::u16string done_message =
        duplicates ? u"Duplicate Rows are colored in Your Selection" : u"Unique Rows are colored in Your Selection";
    try {
        excel::WorksheetPtr ws;
        if (sheetIsEmpty(ws)) {
            finishRun(kEmptySheet);
            return;
        }
        // Every area of the selection must lie in one and the same column.
        if (com::metOnError([&] {
                auto areas = selectionRange()->Areas();
                const int64_t first = areas->Item(1)->Column();
                for (int64_t a = 1; a <= areas->Count(); ++a) {
                    auto area = areas->Item(a);
                    if (area->ColumnsCount() > 1 || area->Column() != first) return true;
                }
                return false;
            })) {
            finishRun(kSingleColumn);
            return;
        }
        excel::RangePtr working = workingRange(ws);
        ColumnCells cells;
        if (working) com::tryStep([&] { cells = columnCells(working); });
        const int64_t total = cells.count();
        showSelectedCount(total);

        // One pass counts every entry: the texts are compared literally, without regard to
        // case, so "*", "?" and a leading "<" are plain characters.
        bool complete = true;
        const std::vector<com::Variant> values = readValues(cells, complete);
        std::vector<const int64_t*> countOf(values.size(), nullptr);
        std::unordered_map<std::u16string, int64_t> counts;
        counts.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto key = duplicatecleaner::entryKey(values[i]);
            if (!key) continue;
            auto& n = counts[std::move(*key)];
            ++n;
            countOf[i] = &n;
        }

        ProgressLine progress(u"Coloring...");
        int64_t done = 0;
        for (int64_t i = 1; i <= total; ++i) {
            const int64_t* n = countOf[static_cast<std::size_t>(i - 1)];
            // A unique count is certain only when every cell of the column could be read.
            const bool hit = n && (duplicates ? *n > 1 : (*n == 1 && complete));
            if (hit) com::tryStep([&] { cells.cell(i)->Interior()->ColorIndex(chosenColor()); });
            ++done;
            if (stopRequested()) break;
            progress.show(done, total);
            yieldToUser();
        }
        if (done < total)
            finishRun(u"Stopped after " + decimal(done) + u" of " + decimal(total) +
                      u" Cells; the other Cells are not colored.");
        else
            finishRun(done_message);
    } catch (const com::Error&) {
        finishRun(u"Coloring could not be finished; Undo restores the sheet as it was before.");
    }
}

}  // namespace

// ---------------------------------------------------------------- the three tools

void colorEveryNthRow() {
    GlobalVariableAndFunctions::SuspendGuard quiet;
    KeepActiveCell keep;
    startStoppableRun();
    try {
        excel::WorksheetPtr ws;
        if (sheetIsEmpty(ws)) {
            finishRun(kEmptySheet);
            return;
        }
        excel::RangePtr working = workingRange(ws);
        int64_t rows = 0;
        com::tryStep([&] {
            if (working) rows = working->RowsCount();
        });
        std::optional<long> n;
        com::tryStep([&] { n = wholeNumberAtLeast(rowFieldText(), 1); });
        com::tryStep([&] {
            if (working) showSelectedCount(working->Cells()->Count());
        });
        if (!n) {
            finishRun(u"Please enter a whole number of 1 or more for the Nth Row!");
            return;
        }
        if (rows < *n) {
            finishRun(u"Nth Row is bigger than total selected rows");
            return;
        }

        ProgressLine progress(u"Coloring...");
        const int64_t planned = (rows - 1) / *n + 1;
        int64_t done = 0;
        for (int64_t i = 1; i <= rows; i += *n) {
            com::tryStep([&] { working->Rows(i)->Interior()->ColorIndex(chosenColor()); });
            ++done;
            if (stopRequested()) break;
            progress.show(done, rows);
            yieldToUser();
        }
        if (done < planned)
            finishRun(u"Stopped after coloring " + decimal(done) + u" of " + decimal(planned) +
                      u" Rows; the other Rows are not colored.");
        else
            finishRun(u"Every " + decimal(*n) + u" Row is colored in Your Selection");
    } catch (const com::Error&) {
        finishRun(u"Coloring could not be finished; Undo restores the sheet as it was before.");
    }
}

void colorDupCells() { colorByCount(true); }

void colorUnqCells() { colorByCount(false); }

}  // namespace DataOrganizer_Module
