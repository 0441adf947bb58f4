#include "dialogs/tool_run.h"

#include <algorithm>
#include <string>
#include <vector>

#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace GlobalVariableAndFunctions {

namespace {

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

excel::Application* application() { return tv::state().xlApp.get(); }

// One area of a walk and the cells of it that hold something, in walking order.
struct AreaCells {
    excel::RangePtr area;
    int64_t r1 = 1, c1 = 1, rows = 0, cols = 0;
    std::vector<StoredCell> stored;
};

// SpecialCells of a kind; nothing when the host finds no such cells (1004). Any other
// failure goes to the caller.
excel::RangePtr special(const excel::RangePtr& area, long type) {
    try {
        return area->SpecialCells(type);
    } catch (const com::Error& e) {
        if (e.number() == com::errAppDefined) return nullptr;
        throw;
    }
}

// The cells of `found` (a SpecialCells result inside a.area), read block by block.
void addBlocks(const excel::RangePtr& found, AreaCells& a, bool formula) {
    auto blocks = com::must(found->Areas());
    const int64_t n = blocks->Count();
    for (int64_t i = 1; i <= n; ++i) {
        auto b = com::must(blocks->Item(i));
        const int64_t r = b->Row() - a.r1 + 1, c = b->Column() - a.c1 + 1;
        const int64_t rows = b->RowsCount(), cols = b->ColumnsCount();
        const com::Variant v = b->Value();
        for (int64_t dr = 0; dr < rows; ++dr)
            for (int64_t dc = 0; dc < cols; ++dc)
                a.stored.push_back({a.area, r + dr, c + dc, v.isArray() ? v.asArray().at(dr, dc) : v, formula});
    }
}

// Fills a.stored. A single cell is read as it is (its SpecialCells would speak of the whole
// sheet). Every cell that holds something is a constant or a formula, so finding fewer than
// CountA counts means the cells could not be read.
void findStoredCells(AreaCells& a) {
    if (a.rows * a.cols == 1) {
        com::Variant v = a.area->Value();
        const bool formula = a.area->HasFormula();
        if (!v.isEmpty() || formula) a.stored.push_back({a.area, 1, 1, std::move(v), formula});
        return;
    }
    auto* app = application();
    if (!app) com::raiseError(com::errObjectRequired);
    const auto counted = static_cast<int64_t>(com::must(app->WorksheetFunction())->CountA(a.area));
    if (counted == 0) return;
    if (auto c = special(a.area, excel::xlCellTypeConstants)) addBlocks(c, a, false);
    if (auto f = special(a.area, excel::xlCellTypeFormulas)) addBlocks(f, a, true);
    if (static_cast<int64_t>(a.stored.size()) < counted)
        com::raiseError(com::errAppDefined, u"the cells that hold something could not be found");
    std::sort(a.stored.begin(), a.stored.end(), [](const StoredCell& x, const StoredCell& y) {
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
}

// Empty positions walked one by one in a run, at most; beyond, a run of them is one step.
constexpr int64_t kEmptyStepBudget = int64_t{1} << 20;

}  // namespace

std::u16string reasonOf(const com::Error& e) {
    return e.description().empty() ? com::defaultDescription(e.number()) : e.description();
}

ToolRun::ToolRun(bool suspend) {
    if (suspend) quiet_.emplace();
}

ToolRun::~ToolRun() noexcept {
    if (keep_ && !keptAddress_.empty()) {
        try {
            com::tryStep([&] {
                if (auto* a = application()) com::must(a->Range(keptAddress_))->Select();
            });
        } catch (...) {
            // Nothing leaves the closing steps.
        }
    }
    quiet_.reset();
}

void ToolRun::keepActiveCell() {
    keep_ = true;
    com::tryStep([&] {
        auto* a = application();
        if (!a) return;
        if (auto cell = a->ActiveCell()) keptAddress_ = cell->Address();  // none on a chart sheet
    });
}

void ToolRun::startStoppable(forms::CommandButton* frmMain::*button) {
    tv::state().stopRequested = false;
    showStop(button);
}

void ToolRun::showStop(forms::CommandButton* frmMain::*button) {
    if (auto frm = frmMain::ifLoaded()) ((*frm).*button)->setVisible(true);
}

bool ToolRun::stopped() const { return tv::state().stopRequested; }

void ToolRun::progressOn(forms::Label* frmMain::*label, std::u16string word) {
    label_ = label;
    word_ = std::move(word);
    lastPercent_ = -1;
}

void ToolRun::progress(int64_t done, int64_t total) {
    if (total <= 0) return;
    long pct = 0;
    if (!com::tryStep([&] { pct = com::roundToLong(static_cast<double>(done) * 100.0 / static_cast<double>(total)); }))
        return;
    if (pct == lastPercent_) return;
    lastPercent_ = pct;
    progressText(word_ + decimal(pct) + u" %");
}

void ToolRun::progressText(const std::u16string& text) {
    if (!label_ || text == lastText_) return;
    lastText_ = text;
    if (auto frm = frmMain::ifLoaded()) ((*frm).*label_)->setCaption(text);
}

void ToolRun::yield() { forms::DoEvents(); }

bool ToolRun::write(const std::function<void()>& step) {
    try {
        step();
    } catch (const com::Error& e) {
        wrote(&e);
        return false;
    }
    wrote();
    return true;
}

void ToolRun::wrote(const com::Error* refusal) {
    ++attempted_;
    if (!refusal) return;
    ++refused_;
    if (refusedReason_.empty()) refusedReason_ = reasonOf(*refusal);
}

void ToolRun::readFailed(const com::Error& e) {
    if (!readError_) readError_ = reasonOf(e);
}

int64_t ToolRun::walkCells(const excel::RangePtr& range, int64_t total,
                           const std::function<void(const StoredCell&)>& visit) {
    std::vector<AreaCells> areas;
    try {
        auto list = com::must(com::must(range)->Areas());
        const int64_t n = list->Count();
        for (int64_t i = 1; i <= n; ++i) {
            AreaCells a;
            a.area = com::must(list->Item(i));
            a.r1 = a.area->Row();
            a.c1 = a.area->Column();
            a.rows = a.area->RowsCount();
            a.cols = a.area->ColumnsCount();
            findStoredCells(a);
            areas.push_back(std::move(a));
        }
    } catch (const com::Error& e) {
        readFailed(e);
        return 0;
    }

    int64_t counter = 0;
    int64_t emptySteps = 0;
    // One step after a position: counted, STOP tested, progress shown, a yield.
    auto after = [&](int64_t positions) {
        counter += positions;
        if (stopped()) return false;
        progress(counter, total);
        yield();
        return true;
    };
    // The empty positions before the next stored cell.
    auto gap = [&](int64_t positions) {
        if (positions <= 0) return true;
        if (emptySteps + positions > kEmptyStepBudget) return after(positions);
        emptySteps += positions;
        for (int64_t i = 0; i < positions; ++i)
            if (!after(1)) return false;
        return true;
    };
    for (const auto& a : areas) {
        int64_t at = 0;  // positions of the area walked so far
        for (const auto& sc : a.stored) {
            const int64_t index = (sc.row - 1) * a.cols + (sc.column - 1);
            if (!gap(index - at)) return counter;
            visit(sc);
            at = index + 1;
            if (!after(1)) return counter;
        }
        if (!gap(a.rows * a.cols - at)) return counter;
    }
    return counter;
}

std::u16string ToolRun::result(const std::u16string& success, int64_t done, int64_t total, const RunWords& w) const {
    if (readError_) {
        return u"Could not read the " + w.unit + u": " + *readError_ +
               (changed() == 0 ? u"; nothing was changed." : u"");
    }
    if (refused_ > 0)
        return u"Could not " + w.verb + u" " + decimal(refused_) + u" of " + decimal(attempted_) + u" " + w.unit + u": " +
               refusedReason_;
    if (stopped() && done < total)
        return u"Stopped after " + decimal(done) + u" of " + decimal(total) + u" " + w.unit + u"; the other " + w.unit +
               u" are " + w.untouched + u".";
    return success;
}

void ToolRun::finish(const std::u16string& message) {
    try {
        frmMain::unload();
    } catch (const std::exception&) {
        // A dialog that cannot be unloaded still lets the result be shown.
    }
    try {
        showAlert(message, false);
    } catch (const com::Error&) {
    }
}

}  // namespace GlobalVariableAndFunctions
