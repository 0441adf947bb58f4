#pragma once
// The frame of every long tool run, shared by all families: one ToolRun per worker run.
//
//     void colorDupCells() {
//         GlobalVariableAndFunctions::ToolRun run;      // the host suspended (scope-bound)
//         run.keepActiveCell();                          // selected again when the run ends
//         run.startStoppable();                          // stop flag down, STOP shown
//         run.progressOn(&frmMain::lblDOHeader1to4, u"Coloring...");
//         for (...) {
//             run.write([&] { cell->Interior()->ColorIndex(colour); });
//             ++done;
//             if (run.stopped()) break;
//             run.progress(done, total);
//             run.yield();
//         }
//         run.finish(run.result(u"Duplicate Rows are colored in Your Selection", done, total));
//     }
//
// The run counts the writes it was asked to make, the ones that took effect and the ones the
// host refused (with the first reason), and whether a read the work depends on failed. Only a
// full run in which every read and every write took effect gets the tool's fixed success
// text; otherwise result() says what happened instead.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "addin/excel_suspend.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/excel/excel.h"

namespace GlobalVariableAndFunctions {

// How the messages of a run name what it works on.
struct RunWords {
    std::u16string unit = u"Cells";           // "... 3 of 8 Cells ..."
    std::u16string verb = u"change";          // "Could not change 2 of 8 Cells: ..."
    std::u16string untouched = u"unchanged";  // "...; the other Cells are unchanged."
};

// The text of a host failure: its description, or the standard one for its number.
std::u16string reasonOf(const com::Error& e);

// A cell of a walk that holds something: a constant or a formula, with its value as read.
struct StoredCell {
    excel::RangePtr area;
    int64_t row = 1, column = 1;  // within the area, from 1
    com::Variant value;
    bool formula = false;
    excel::RangePtr cell() const { return area->Cells(row, column); }
};

class ToolRun {
public:
    // suspend: the host's quiet state from here to the end of the run.
    explicit ToolRun(bool suspend = true);
    // Selects the kept cell again, then resumes the host. Never throws.
    ~ToolRun() noexcept;
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // Remembers the active cell; it is selected again when the run ends, before the resume.
    void keepActiveCell();
    // The kept cell is not selected again (the run ends with the dialog still open).
    void forgetActiveCell() { keep_ = false; }

    // The stop flag cleared and the page's STOP shown (when the dialog is loaded).
    void startStoppable(forms::CommandButton* frmMain::*button = &frmMain::cmdDO1to4Stop);
    // One more STOP button made visible (the nth-character page covers the page's own).
    void showStop(forms::CommandButton* frmMain::*button);
    bool stopped() const;

    // Where progress goes: a label of frmMain and the word before the percentage.
    void progressOn(forms::Label* frmMain::*label, std::u16string word);
    // word + done * 100 / total (halves to even) + " %", written when it changes.
    void progress(int64_t done, int64_t total);
    // A fixed text on the progress label, written when it changes.
    void progressText(const std::u16string& text);
    // Lets pending window messages through (a STOP click, a palette click).
    void yield();

    // One write the run means to make: true when it took effect; a com::Error from the host
    // counts as refused.
    bool write(const std::function<void()>& step);
    // A write made by the caller: counted, and refused with the reason when e is given.
    void wrote(const com::Error* refusal = nullptr);
    // A read the work depends on failed: the run says so instead of claiming success.
    void readFailed(const com::Error& e);
    bool failedRead() const { return readError_.has_value(); }

    int64_t attempted() const { return attempted_; }
    int64_t changed() const { return attempted_ - refused_; }
    int64_t refused() const { return refused_; }

    // Walks the cells of `range` area after area, row by row, left to right, as a per-cell
    // loop does: after each position the count goes up, a STOP ends the walk, the progress
    // (of `total`) is shown and the run yields. Only the cells that hold something are read
    // and handed to `visit`, found through the host's SpecialCells of constants and formulas
    // and read block by block before the walk starts, so the empty positions of a sparse
    // range cost nothing; past a budget, a long run of empty positions counts as one step.
    // When a read fails the walk visits nothing (readFailed). Returns the positions walked.
    int64_t walkCells(const excel::RangePtr& range, int64_t total, const std::function<void(const StoredCell&)>& visit);

    // The message of the run: a failed read, refused writes, a STOP before the end (done of
    // total), or else the tool's success text.
    std::u16string result(const std::u16string& success, int64_t done, int64_t total,
                          const RunWords& words = {}) const;

    // frmMain unloaded, then the message shown without waiting. Never throws.
    void finish(const std::u16string& message);

private:
    std::optional<SuspendGuard> quiet_;
    std::u16string keptAddress_;
    bool keep_ = false;
    forms::Label* frmMain::*label_ = nullptr;
    std::u16string word_;
    std::u16string lastText_;
    long lastPercent_ = -1;
    int64_t attempted_ = 0;
    int64_t refused_ = 0;
    std::u16string refusedReason_;
    std::optional<std::u16string> readError_;
};

}  // namespace GlobalVariableAndFunctions
