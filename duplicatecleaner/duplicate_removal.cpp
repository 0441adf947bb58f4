// The duplicate cleaner's workers: removing duplicate or unique entries of one column, and
// clearing the entries of a first column that a second column holds.
//
// Each column is read once and its entries counted into a hash map (entry_text.h); the
// counts follow every removal, so a run costs one pass over the column instead of a COUNTIF
// over the whole range for every cell, with the result the live count would give.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "addin/connect.h"
#include "addin/excel_suspend.h"
#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "duplicatecleaner/entry_text.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/excel.h"
#include "platform/forms/forms.h"

namespace DuplicateCleaner_Module {

namespace {

using duplicatecleaner::EntryTally;

std::shared_ptr<excel::Application> app() { return xlAppOrRaise(); }

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

void showModeless(const std::u16string& message) {
    com::tryStep([&] { showAlert(message, false); });
}

// Ends a run early: the dialog goes, then the message.
void refuse(const char16_t* message) {
    frmMain::unload();
    showModeless(message);
}

// The active sheet when it is a worksheet holding anything; else nullptr.
excel::WorksheetPtr nonEmptyActiveSheet() {
    excel::WorksheetPtr ws;
    const bool empty = com::metOnError([&] {
        auto book = app()->ActiveWorkbook();
        if (!book) com::raiseError(com::errObjectRequired);
        ws = std::dynamic_pointer_cast<excel::Worksheet>(book->ActiveSheet());
        if (!ws) com::raiseError(com::errTypeMismatch);
        return app()->WorksheetFunction()->CountA(ws->Cells()) == 0;
    });
    return empty ? nullptr : ws;
}

// The selection when it is one rectangle of exactly `columns` columns (at most one when
// columns is 1); else nullptr. A selection of several areas is refused: its Columns.Count
// speaks only of the first area.
excel::RangePtr columnSelection(int64_t columns) {
    excel::RangePtr sel;
    const bool bad = com::metOnError([&] {
        sel = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        if (!sel) return true;
        if (sel->Areas()->Count() != 1) return true;
        const int64_t n = sel->ColumnsCount();
        return columns == 1 ? n > 1 : n != columns;
    });
    return bad ? nullptr : sel;
}

// The values of a one-column range from its top, one per row.
std::vector<com::Variant> columnValues(const excel::RangePtr& column, int64_t rows) {
    std::vector<com::Variant> out;
    if (!column || rows <= 0) return out;
    com::Variant v;
    if (!com::tryStep([&] { v = column->Value(); })) {
        out.assign(static_cast<std::size_t>(rows), com::Variant());  // nothing readable, nothing judged
        return out;
    }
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

// Writes "Removing...N %" when the percentage changes (halves to the even neighbour).
class ProgressText {
public:
    explicit ProgressText(forms::Label* label) : label_(label) {}
    void show(int64_t done, int64_t of) {
        if (!label_ || of <= 0) return;
        long pct = 0;
        if (!com::tryStep([&] { pct = com::roundToLong(static_cast<double>(done) * 100.0 / static_cast<double>(of)); }))
            return;
        if (pct == last_) return;
        last_ = pct;
        com::tryStep([&] { label_->setCaption(u"Removing..." + decimal(pct) + u" %"); });
    }

private:
    forms::Label* label_;
    long last_ = -1;
};

// Removals that the sheet refused, for the result message.
struct Refusals {
    int64_t attempted = 0;
    int64_t failed = 0;
    std::u16string reason;
    void note(const com::Error& e) {
        ++failed;
        if (reason.empty())
            reason = e.description().empty() ? com::defaultDescription(e.number()) : e.description();
    }
    std::u16string message(const char16_t* verb) const {
        return u"Could not " + std::u16string(verb) + u" " + decimal(failed) + u" of " + decimal(attempted) +
               u" Entries: " + reason;
    }
};

// The page as a run starts: no cells counted yet, STOP shown; the stop flag down.
void startRun(const std::shared_ptr<frmMain>& frm) {
    if (frm) {
        frm->lblDOSelCells->setCaption(u"0");
        frm->cmdDO1to4Stop->setVisible(true);
    }
    tv::state().stopRequested = false;
}

// A run's end: the dialog goes, then what was done or what the sheet refused.
void finishRun(const Refusals& refusals, const char16_t* verb, const char16_t* done) {
    frmMain::unload();
    if (refusals.failed > 0)
        showModeless(refusals.message(verb));
    else
        showModeless(done);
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
        com::tryStep([&] { cells_ = ws_->Cells(); });
    }

    bool gone(int64_t row) const { return gone_[static_cast<std::size_t>(row)]; }

    // Removes the entry of a row (1-based, as read at the start) in the page's mode.
    bool remove(int64_t row, Refusals& refusals) {
        const Mode mode = removalMode();
        if (mode == Mode::None || gone(row) || !cells_) return false;
        ++refusals.attempted;
        try {
            auto cell = cells_->Cells(top_ + row - 1 - shifts_.before(row), col_);
            switch (mode) {
                case Mode::EntireRow: cell->EntireRow()->Delete(); break;
                case Mode::ShiftUp: cell->Delete(excel::xlShiftUp); break;
                default: cell->ClearContents(); break;
            }
        } catch (const com::Error& e) {
            refusals.note(e);
            return false;
        }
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

void runRemoval(Tool tool) {
    auto& st = tv::state();
    GlobalVariableAndFunctions::SuspendGuard quiet;
    auto frm = frmMain::ifLoaded();
    startRun(frm);

    auto ws = nonEmptyActiveSheet();
    if (!ws) return refuse(u"Active Sheet is totally Empty!");
    auto sel = columnSelection(1);
    if (!sel) return refuse(u"Please Select Single Column!");

    excel::RangePtr working;
    int64_t total = 0, top = 1, col = 1;
    com::tryStep([&] {
        working = app()->Intersect(sel, ws->UsedRange());
        if (!working) return;
        total = working->RowsCount();
        top = working->Row();
        col = working->Column();
    });
    if (frm) frm->lblDOSelCells->setCaption(decimal(total));

    EntryTally tally(columnValues(working ? working->Columns(1) : nullptr, total));
    Column column(ws, top, col, total);
    Refusals refusals;
    ProgressText progress(frm ? frm->lblDOHeader1to4 : nullptr);
    std::vector<EntryTally::Entry*> remembered;
    int64_t steps = 0;

    // Bottom up: a removal never moves an entry still to be visited.
    for (int64_t i = total; i >= 1; --i) {
        if (EntryTally::Entry* e = tally.at(i)) {
            const int64_t count = e->count;
            if (tool == Tool::RemoveAll && count == 2) remembered.push_back(e);
            const bool remove = tool == Tool::Uniques ? count == 1 : count > 1;
            if (remove && column.remove(i, refusals)) --e->count;
        }
        ++steps;
        if (st.stopRequested) break;
        progress.show(steps, total + static_cast<int64_t>(remembered.size()));
        forms::DoEvents();
    }

    // Remove-all: the topmost occurrence that each duplicated entry kept in the first pass.
    if (tool == Tool::RemoveAll) {
        const int64_t of = total + static_cast<int64_t>(remembered.size());
        for (EntryTally::Entry* e : remembered) {
            if (!column.gone(e->first) && column.remove(e->first, refusals)) --e->count;
            forms::DoEvents();
            ++steps;
            if (st.stopRequested) break;
            progress.show(steps, of);
            forms::DoEvents();
        }
    }

    finishRun(refusals, u"remove",
              tool == Tool::Uniques ? u"Unique Entries are removed in Your Selection"
                                    : u"Duplicate Entries are removed in Your Selection");
}

}  // namespace

void removeDuplicateEntries(bool removeAll) { runRemoval(removeAll ? Tool::RemoveAll : Tool::KeepFirst); }

void removeUniqueEntries() { runRemoval(Tool::Uniques); }

void removeEntriesOf2ndColumn() {
    auto& st = tv::state();
    GlobalVariableAndFunctions::SuspendGuard quiet;
    std::u16string address;
    com::tryStep([&] {
        if (auto active = app()->ActiveCell()) address = active->Address();  // none on a chart sheet
    });

    [&] {
        auto frm = frmMain::ifLoaded();
        startRun(frm);

        auto ws = nonEmptyActiveSheet();
        if (!ws) return refuse(u"Active Sheet is totally Empty!");
        auto sel = columnSelection(2);
        if (!sel) return refuse(u"Please Select Two Column!");

        // The selection's own two columns, their rows cut to the used range.
        int64_t top = 1, total = 0, left = 1;
        excel::RangePtr cells;
        com::tryStep([&] {
            auto used = ws->UsedRange();
            const int64_t r1 = std::max(sel->Row(), used->Row());
            const int64_t r2 = std::min(sel->Row() + sel->RowsCount(), used->Row() + used->RowsCount()) - 1;
            left = sel->Column();
            cells = ws->Cells();
            if (r2 >= r1) {
                top = r1;
                total = r2 - r1 + 1;
            }
        });
        if (frm) frm->lblDOSelCells->setCaption(decimal(total));

        std::vector<com::Variant> firsts, seconds;
        if (total > 0 && cells) {
            excel::RangePtr a, b;
            com::tryStep([&] {
                a = cells->Cells(top, left)->Resize(total, 1);
                b = cells->Cells(top, left + 1)->Resize(total, 1);
            });
            firsts = columnValues(a, a ? total : 0);
            seconds = columnValues(b, b ? total : 0);
        }
        std::unordered_set<std::u16string> inSecond;
        for (const auto& v : seconds)
            if (auto key = duplicatecleaner::entryKey(v)) inSecond.insert(std::move(*key));

        Refusals refusals;
        ProgressText progress(frm ? frm->lblDOHeader1to4 : nullptr);
        int64_t steps = 0;
        for (int64_t i = 1; i <= static_cast<int64_t>(firsts.size()); ++i) {
            auto key = duplicatecleaner::entryKey(firsts[static_cast<std::size_t>(i - 1)]);
            if (key && inSecond.count(*key)) {
                ++refusals.attempted;
                try {
                    cells->Cells(top + i - 1, left)->ClearContents();
                } catch (const com::Error& e) {
                    refusals.note(e);
                }
            }
            ++steps;
            if (st.stopRequested) break;
            progress.show(steps, total);
            forms::DoEvents();
        }

        finishRun(refusals, u"clear", u"All Entries are deleted from 1st Column exist in 2nd");
    }();

    // On every path the cell that was active is the selection again.
    if (!address.empty()) com::tryStep([&] {
        auto ws = std::dynamic_pointer_cast<excel::Worksheet>(app()->ActiveSheet());
        if (ws) ws->Range(address)->Select();
    });
}

}  // namespace DuplicateCleaner_Module
