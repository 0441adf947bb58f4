// The duplicate cleaner's workers: removing duplicate or unique entries of one column, and
// clearing the entries of a first column that a second column holds.
//
// Each column is read once and its entries counted into a hash map (entry_text.h); the
// counts follow every removal, so a run costs one pass over the column instead of a COUNTIF
// over the whole range for every cell, with the result the live count would give.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "addin/connect.h"
#include "dialogs/tool_run.h"
#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "addin/entry_text.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/excel.h"
#include "platform/forms/forms.h"

namespace DuplicateCleaner_Module {

namespace {

using tv::EntryTally;

std::shared_ptr<excel::Application> app() { return xlAppOrRaise(); }

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

using GlobalVariableAndFunctions::RunWords;
using GlobalVariableAndFunctions::ToolRun;

const RunWords kRemovedEntries{u"Entries", u"remove", u"unchanged"};
const RunWords kClearedEntries{u"Entries", u"clear", u"unchanged"};

// What the opening checks found.
struct Checked {
    excel::WorksheetPtr ws;
    excel::RangePtr selection;
};

// The opening checks: a worksheet that holds something, and a selection of one rectangle of
// exactly `columns` columns (at most one when columns is 1; a selection of several areas is
// refused, its Columns.Count speaks only of the first). The message that ends the run, or
// nothing to go on; a read the host refuses is said as such.
std::optional<std::u16string> check(ToolRun& run, int64_t columns, const char16_t* columnMessage, Checked& c) {
    try {
        c.ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
        if (!c.ws) return u"Active Sheet is totally Empty!";
        if (com::must(app()->WorksheetFunction())->CountA(c.ws->Cells()) == 0) return u"Active Sheet is totally Empty!";
        c.selection = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        if (!c.selection || c.selection->Areas()->Count() != 1) return columnMessage;
        const int64_t n = c.selection->ColumnsCount();
        if (columns == 1 ? n > 1 : n != columns) return columnMessage;
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.result(u"", 0, 0, kRemovedEntries);
    }
    return std::nullopt;
}

// The values of a one-column range from its top, one per row; a failing read goes to the
// caller (nothing is judged on values that could not be read).
std::vector<com::Variant> columnValues(const excel::RangePtr& column, int64_t rows) {
    std::vector<com::Variant> out;
    if (!column || rows <= 0) return out;
    const com::Variant v = column->Value();
    if (v.isArray()) {
        const auto& a = v.asArray();
        out.reserve(static_cast<std::size_t>(a.rows));
        for (int64_t r = 0; r < a.rows; ++r) out.push_back(a.at(r, 0));
    } else {
        out.push_back(v);
    }
    out.resize(static_cast<std::size_t>(rows));
    return out;
}

// The page as a run starts: no cells counted yet, STOP shown; the stop flag down.
void startRun(ToolRun& run, const std::shared_ptr<frmMain>& frm) {
    if (frm) frm->lblDOSelCells->setCaption(u"0");
    run.startStoppable();
    run.progressOn(&frmMain::lblDOHeader1to4, u"Removing...");
}

enum class Mode { None, EntireRow, ShiftUp, Contents };

// Read from the page at every removal, first match wins.
Mode removalMode() {
    auto f = frmMain::ifLoaded();
    if (!f) return Mode::None;
    if (f->optDelEntireIfBlank->Value()) return Mode::EntireRow;
    if (f->optDelEmptyCells->Value()) return Mode::ShiftUp;
    if (f->optDelEntire->Value()) return Mode::Contents;
    return Mode::None;
}

// How many of the column's rows above a row have gone (deleted rows or cells shifted up),
// so that a row read at the start is found again after removals above it.
class Shifts {
public:
    explicit Shifts(int64_t rows) : fen_(static_cast<std::size_t>(rows) + 1, 0) {}
    void removed(int64_t row) {
        for (auto i = static_cast<std::size_t>(row); i < fen_.size(); i += i & (~i + 1)) ++fen_[i];
    }
    int64_t before(int64_t row) const {  // removed rows < row
        int64_t n = 0;
        for (auto i = static_cast<std::size_t>(row - 1); i > 0; i -= i & (~i + 1)) n += fen_[i];
        return n;
    }

private:
    std::vector<int32_t> fen_;
};

// The column being cleaned: where its rows are now, and the removal of one of them.
class Column {
public:
    Column(excel::WorksheetPtr ws, int64_t top, int64_t col, int64_t rows)
        : ws_(std::move(ws)), top_(top), col_(col), shifts_(rows), gone_(static_cast<std::size_t>(rows) + 1, false) {
        cells_ = ws_->Cells();
    }

    bool gone(int64_t row) const { return gone_[static_cast<std::size_t>(row)]; }

    // Removes the entry of a row (1-based, as read at the start) in the page's mode.
    bool remove(int64_t row, ToolRun& run) {
        const Mode mode = removalMode();
        if (mode == Mode::None || gone(row) || !cells_) return false;
        const bool removed = run.write([&] {
            auto cell = cells_->Cells(top_ + row - 1 - shifts_.before(row), col_);
            switch (mode) {
                case Mode::EntireRow: cell->EntireRow()->Delete(); break;
                case Mode::ShiftUp: cell->Delete(excel::xlShiftUp); break;
                default: cell->ClearContents(); break;
            }
        });
        if (!removed) return false;
        gone_[static_cast<std::size_t>(row)] = true;
        if (mode != Mode::Contents) shifts_.removed(row);
        return true;
    }

private:
    excel::WorksheetPtr ws_;
    excel::RangePtr cells_;
    int64_t top_, col_;
    Shifts shifts_;
    std::vector<bool> gone_;
};

enum class Tool { KeepFirst, RemoveAll, Uniques };

// The column cut to the used range, its values, where it stands; a failing read goes to the
// caller.
struct WorkingColumn {
    excel::RangePtr range;
    int64_t total = 0, top = 1, col = 1;
    std::vector<com::Variant> values;
};

WorkingColumn workingColumn(const Checked& c) {
    WorkingColumn w;
    w.range = app()->Intersect(c.selection, com::must(c.ws->UsedRange()));
    if (!w.range) return w;
    w.total = w.range->RowsCount();
    w.top = w.range->Row();
    w.col = w.range->Column();
    w.values = columnValues(w.range->Columns(1), w.total);
    return w;
}

void runRemoval(Tool tool) {
    ToolRun run;
    auto frm = frmMain::ifLoaded();
    startRun(run, frm);
    const std::u16string success = tool == Tool::Uniques ? u"Unique Entries are removed in Your Selection"
                                                         : u"Duplicate Entries are removed in Your Selection";
    Checked c;
    if (auto stop = check(run, 1, u"Please Select Single Column!", c)) return run.finish(*stop);

    WorkingColumn w;
    std::optional<Column> column;
    try {
        w = workingColumn(c);
        column.emplace(c.ws, w.top, w.col, w.total);
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.finish(run.result(success, 0, 0, kRemovedEntries));
    }
    const int64_t total = w.total;
    if (frm) frm->lblDOSelCells->setCaption(decimal(total));

    EntryTally tally(w.values);
    std::vector<EntryTally::Entry*> remembered;
    int64_t steps = 0;

    // Bottom up: a removal never moves an entry still to be visited.
    for (int64_t i = total; i >= 1; --i) {
        if (EntryTally::Entry* e = tally.at(i)) {
            const int64_t count = e->count;
            if (tool == Tool::RemoveAll && count == 2) remembered.push_back(e);
            const bool remove = tool == Tool::Uniques ? count == 1 : count > 1;
            if (remove && column->remove(i, run)) --e->count;
        }
        ++steps;
        if (run.stopped()) break;
        run.progress(steps, total + static_cast<int64_t>(remembered.size()));
        run.yield();
    }

    // Remove-all: the topmost occurrence that each duplicated entry kept in the first pass.
    const int64_t of = total + static_cast<int64_t>(remembered.size());
    if (tool == Tool::RemoveAll && !run.stopped()) {
        for (EntryTally::Entry* e : remembered) {
            if (!column->gone(e->first) && column->remove(e->first, run)) --e->count;
            run.yield();
            ++steps;
            if (run.stopped()) break;
            run.progress(steps, of);
            run.yield();
        }
    }
    run.finish(run.result(success, steps, of, kRemovedEntries));
}

}  // namespace

void removeDuplicateEntries(bool removeAll) { runRemoval(removeAll ? Tool::RemoveAll : Tool::KeepFirst); }

void removeUniqueEntries() { runRemoval(Tool::Uniques); }

namespace {

// The two columns of the selection, their rows cut to the used range; a failing read goes
// to the caller.
struct TwoColumns {
    excel::RangePtr cells;
    int64_t top = 1, total = 0, left = 1;
    std::vector<com::Variant> firsts, seconds;
};

TwoColumns twoColumns(const Checked& c) {
    TwoColumns t;
    auto used = com::must(c.ws->UsedRange());
    const int64_t r1 = std::max(c.selection->Row(), used->Row());
    const int64_t r2 = std::min(c.selection->Row() + c.selection->RowsCount(), used->Row() + used->RowsCount()) - 1;
    t.left = c.selection->Column();
    t.cells = com::must(c.ws->Cells());
    if (r2 < r1) return t;
    t.top = r1;
    t.total = r2 - r1 + 1;
    t.firsts = columnValues(t.cells->Cells(t.top, t.left)->Resize(t.total, 1), t.total);
    t.seconds = columnValues(t.cells->Cells(t.top, t.left + 1)->Resize(t.total, 1), t.total);
    return t;
}

void clearFoundInSecond(ToolRun& run, const std::shared_ptr<frmMain>& frm) {
    const std::u16string success = u"All Entries are deleted from 1st Column exist in 2nd";
    Checked c;
    if (auto stop = check(run, 2, u"Please Select Two Column!", c)) return run.finish(*stop);
    TwoColumns t;
    try {
        t = twoColumns(c);
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.finish(run.result(success, 0, 0, kClearedEntries));
    }
    if (frm) frm->lblDOSelCells->setCaption(decimal(t.total));

    std::unordered_set<std::u16string> inSecond;
    for (const auto& v : t.seconds)
        if (auto key = tv::entryKey(v)) inSecond.insert(std::move(*key));

    int64_t steps = 0;
    for (int64_t i = 1; i <= static_cast<int64_t>(t.firsts.size()); ++i) {
        auto key = tv::entryKey(t.firsts[static_cast<std::size_t>(i - 1)]);
        if (key && inSecond.count(*key)) run.write([&] { t.cells->Cells(t.top + i - 1, t.left)->ClearContents(); });
        ++steps;
        if (run.stopped()) break;
        run.progress(steps, t.total);
        run.yield();
    }
    run.finish(run.result(success, steps, t.total, kClearedEntries));
}

}  // namespace

void removeEntriesOf2ndColumn() {
    ToolRun run;
    // On every path the cell that was active is the selection again.
    run.keepActiveCell();
    auto frm = frmMain::ifLoaded();
    startRun(run, frm);
    clearFoundInSecond(run, frm);
}

}  // namespace DuplicateCleaner_Module
