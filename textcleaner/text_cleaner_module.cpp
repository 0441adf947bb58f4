// Text cleaner: the entry that lays out frmMain for the fourteen tools, the run frame that
// YES starts, and the per-cell workers.
#include "textcleaner/text_cleaner_module.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "addin/connect.h"
#include "addin/excel_suspend.h"
#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace TextCleaner_Module {

// Removes or replaces characters in the selected cells, in two phases joined by frmMain.
// callTextCleaner finds the action in one of two tables, lays out the page, stores the tool's key
// in the shared state and shows the form. runFrame then takes a short code, checks sheet,
// selection and inputs, hands the cells to a worker and reports the result. The workers pass a
// text function to walk, which visits the cells, shows progress and obeys stopRequested. The form
// must stay loaded until the result message is built, because inputs and message texts are read
// from its boxes.
const char16_t* const kBadStartPosition =
    u"Start Position must be a whole number of 1 or more. No cell was changed.";
// The promise that no cell was changed holds because runFrame makes this check before it calls a
// worker.
const char16_t* const kBadNumberOfChars =
    u"Number of Characters must be a whole number of 1 or more. No cell was changed.";

namespace {

constexpr char16_t kCRLF[] = u"\r\n";

// ------------------------------------------------------------------ entry tables

struct ConfirmationTool {
    const char16_t* action;
    const char16_t* key;
    // A std::u16string, unlike its neighbours, because some examples are joined with kCRLF when
    // the table is built.
    std::u16string example;
    const char16_t* help;
    const char16_t* question;
};

const ConfirmationTool* findConfirmationTool(const std::u16string& action) {
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid.
    static const ConfirmationTool tools[] = {
        {u"removeNumbers", u"TC1to8_RNUM", std::u16string(u"Example : ") + kCRLF + u"'ZUBver5@39' >>>> 'ZUBver@'",
         u"Press Yes Button to Remove Numeric from Selected Cells",
         u"Do you want to Remove Numbers from Selected Cells ?"},
        {u"removeAlphabets", u"TC1to8_RALP", std::u16string(u"Example : ") + kCRLF + u"'ZUBver5@39' >>>> '5@39'",
         u"Press Yes Button to Remove Alphabet from Selected Cells",
         u"Do you want to Remove Alphabet from Selected Cells ?"},
        {u"removeUD", u"TC1to8_RUSD", u"Enter Characters Below to Remove from Selected Cells:",
         u"Press Yes Button to Remove User Defined Chars from Selected Cells",
         u"Do you want to Remove User Defined Characters ?"},
        {u"removeAllCaps", u"TC1to8_RCAP",
         std::u16string(u"Example : 'ZUBver5@39' >>> 'ver5@39'") + kCRLF + u"Enter Characters Below :",
         u"Press Yes Button to Remove All Caps Characters from Selected Cells",
         u"Do you want to Remove All Caps Characters ?"},
        {u"removeLowerCase", u"TC1to8_RLOC", u"Example : 'ZUBver5@39' >>> 'ZUB5@39'",
         u"Press Yes Button to Remove Lower Case Characters", u"Do you want to Remove Lower Case Characters ?"},
        {u"removeAllSpaces", u"TC1to8_RALS", u"Example : '(  ZUB ver  5  @ 39   )' >>> '(ZUBver5@39)'",
         u"Press Yes Button to Remove All Spaces from Selected Cells",
         u"Do you want to Remove All Spaces from Selected Cells ?"},
        {u"removeLTSpaces", u"TC1to8_RLTS",
         u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver  5  @  39)'",
         u"Press Yes Button to Remove Leading Trailing Spaces", u"Do you want to Remove Leading and Trailing Spaces ?"},
        {u"removeExtraSpaces", u"TC1to8_RAES", u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver 5 @ 39)'",
         u"Press Yes Button to Remove All Extra Spaces", u"Do you want to Remove All Extra Spaces ?"},
    };
    for (const auto& t : tools)
        if (action == t.action) return &t;
    // Null tells callTextCleaner to try the nth-character table next.
    return nullptr;
}

// One page of the nth-character family. Its tools share a layout and differ in prompt, direction
// and enabled boxes, so each row carries a small function that sets its controls.
struct NthCharacterTool {
    const char16_t* action;
    const char16_t* key;
    const char16_t* prompt;
    std::function<void(frmMain&)> writes;  // in the order the page is set up
};

const NthCharacterTool* findNthCharacterTool(const std::u16string& action) {
    static const NthCharacterTool tools[] = {
        {u"remAllCharsBeforeXChars", u"TC9to14_RALC", u"Do you want to Remove/Replace all text before nth Character(s)",
         [](frmMain& f) {
             f.optLeading->setValue(true);
             // Only the tick is written here; whether txtNoOfChars can be used is left to frmMain.
             // The tests expect it to be disabled on this page.
             f.chkAllChars->setValue(true);
         }},
        {u"remAllCharsAfterXChars", u"TC9to14_RATC", u"Do you want to Remove/Replace all text after nth Character(s)",
         [](frmMain& f) {
             f.optTrailing->setValue(true);
             f.chkAllChars->setValue(true);
         }},
        {u"remXCharsBeforeXChars", u"TC9to14_RXLC",
         u"Do you want to Remove/Replace X nos. of Character(s) before nth Character(s)",
         [](frmMain& f) {
             f.optLeading->setValue(true);
             // Without the tick the tool works on a limited number of characters, and the tests
             // expect txtNoOfChars to be enabled.
             f.chkAllChars->setValue(false);
         }},
        {u"remXCharsAfterXChars", u"TC9to14_RXTC",
         u"Do you want to Remove/Replace X nos. of Character(s) after nth Character(s)",
         [](frmMain& f) {
             f.optTrailing->setValue(true);
             f.chkAllChars->setValue(false);
         }},
        {u"remBeforeXChars", u"TC9to14_RLXC", u"Do you want to Remove/Replace X nos. of Leading Character(s)",
         [](frmMain& f) {
             f.optLeading->setValue(true);
             // Leading and trailing cuts count from an end of the text and search for nothing. The
             // search text and start position are therefore disabled and the count enabled, while
             // chkAllChars keeps its tick but is locked.
             f.chkAllChars->setEnabled(false);
             f.txtNoOfChars->setEnabled(true);
             f.txtStartPos->setEnabled(false);
             f.Label53->setEnabled(true);
             f.txtNthChars->setEnabled(false);
         }},
        {u"remAfterXChars", u"TC9to14_RTXC", u"Do you want to Remove/Replace X nos. of Trailing Character(s)",
         [](frmMain& f) {
             f.optTrailing->setValue(true);
             f.txtNthChars->setEnabled(false);
             f.chkAllChars->setEnabled(false);
             f.txtNoOfChars->setEnabled(true);
             f.txtStartPos->setEnabled(false);
             f.Label53->setEnabled(true);
         }},
    };
    for (const auto& t : tools)
        if (action == t.action) return &t;
    return nullptr;
}

// Raises when there is no application; callers that can go on without it wrap the call in tryStep.
std::shared_ptr<excel::Application> app() { return xlAppOrRaise(); }

// The selection as a range of cells; 438 when it is something else (a shape, a chart).
excel::RangePtr selectionRange() {
    auto r = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
    if (!r) com::raiseError(com::errNotSupported);
    return r;
}

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

// ------------------------------------------------------------------ the per-cell walk

// What one worker does to a cell's text: the new text, or nothing to leave the cell as it is.
using CellOp = std::function<std::optional<std::u16string>(const std::u16string& text)>;

// Where a walk shows its progress.
struct Progress {
    // A pointer to a member, so the two constants below can exist without a form; walk applies it
    // to the form that is loaded at the time.
    forms::Label* frmMain::*label;
    const char16_t* word;
};
// The progress text overwrites the question in the page's heading, so no separate label is needed
// during a run.
constexpr Progress kRemoving{&frmMain::lblDOHeader1to4, u"Removing..."};
constexpr Progress kProcessing{&frmMain::lblTextCleanerHD, u"Processing..."};

// Percentage of the cells done, halves to the even neighbour.
long percentDone(int64_t done, int64_t total) {
    // Guards the division: total stays 0 when counting the cells failed.
    if (total <= 0) return 0;
    // For 1 of 8 cells, 12.5 becomes 12; for 3 of 8, 37.5 becomes 38.
    return com::roundToLong(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

// One cell: read its value as text, apply op, write the result only when it differs.
// Empty cells, error values and cells that cannot be read or written are left as they are.
void cleanCell(const excel::RangePtr& cell, const CellOp& op) {
    if (!cell) return;
    // The whole read, change and write is one step, so a failure in any part, op included, ends
    // this cell and the walk goes on to the next.
    com::tryStep([&] {
        const com::Variant v = cell->Value();
        if (v.isEmpty() || v.isError()) return;
        // A formula that yields an empty text is not an empty cell, so it needs its own test to
        // keep the formula.
        if (v.isString() && v.asString().empty()) return;
        const std::u16string text = v.toText();
        std::optional<std::u16string> result = op(text);
        // An unchanged text keeps the cell's formula, number or date as it was.
        if (!result || *result == text) return;
        // The result is written as text. A cell with the number 125 stays a number when letters
        // are removed, since "125" is unchanged, but a cut of one leading character writes the
        // text "25".
        cell->Value(com::Variant(std::move(*result)));
    });
}

// Walks the cells area after area, row by row, left to right; after each cell counts it,
// leaves when STOP was pressed, shows the percentage and yields. Returns the cells visited.
int64_t walk(int64_t total, const excel::RangePtr& cells, const Progress& progress, const CellOp& op) {
    auto& st = tv::state();
    auto frm = frmMain::ifLoaded();
    // Without a loaded form the label is null and the cells are still worked through, just without
    // progress.
    forms::Label* label = frm ? (*frm).*(progress.label) : nullptr;
    int64_t counter = 0;
    if (!cells) return 0;
    // The areas are collected before any cell is written; if that fails part way, the areas
    // gathered so far are still walked.
    std::vector<excel::RangePtr> areas;
    com::tryStep([&] {
        auto a = com::must(cells->Areas());
        const int64_t n = a->Count();
        for (int64_t i = 1; i <= n; ++i) areas.push_back(com::must(a->Item(i)));
    });
    for (const auto& area : areas) {
        int64_t rows = 0, cols = 0;
        // An area whose size can't be read is skipped, and its cells are not counted as done.
        if (!com::tryStep([&] {
                rows = area->RowsCount();
                cols = area->ColumnsCount();
            }))
            continue;
        for (int64_t r = 1; r <= rows; ++r) {
            for (int64_t c = 1; c <= cols; ++c) {
                excel::RangePtr cell;
                if (com::tryStep([&] { cell = area->Cells(r, c); })) cleanCell(cell, op);
                // Counts visits, not changes: cells that were empty, unreadable or left alone are
                // included, which lets the count reach total.
                ++counter;
                // Checked after the cell is done. A STOP that arrives while walk yields after cell
                // 5 is therefore seen once cell 6 has been cleaned, and 6 is returned.
                if (st.stopRequested) return counter;
                // With 3 of 12 cells done the label reads "Removing...25 %". A failed caption
                // update must not end the run, hence the step of its own.
                if (label) com::tryStep([&] {
                    label->setCaption(progress.word + decimal(percentDone(counter, total)) + u" %");
                });
                // Lets the form repaint and take the click on STOP; without it stopRequested could
                // not change during the loop.
                forms::DoEvents();
            }
        }
    }
    return counter;
}

// ------------------------------------------------------------------ the nth-character inputs

// A whole number typed in a box, halves to even; nothing when the text is no number.
std::optional<long> wholeNumber(const std::u16string& text) {
    auto d = com::parseNumber(text);
    if (!d) return std::nullopt;
    // A number too large for a long makes the rounding raise; it is treated like text that is no
    // number.
    try {
        return com::roundToLong(*d);
    } catch (const com::Error&) {
        return std::nullopt;
    }
}

// The defaults are what a worker uses when no form is loaded: empty texts, start 1 and a count of
// 1.
struct CutInputs {
    std::u16string search;
    std::u16string repl;
    long start = 1;
    long x = 1;
};

// Read once per worker run. start and X have been checked by cutAroundNthChars; read directly
// (a test or another caller), a bad value finds nothing.
CutInputs readCutInputs() {
    CutInputs in;
    auto frm = frmMain::ifLoaded();
    if (!frm) return in;
    in.search = frm->txtNthChars->Text();
    // With chkReplaceChars off the replacement is empty, so replacing and removing are the same
    // operation for the cutting code.
    in.repl = frm->chkReplaceChars->Value() ? frm->txtReplaceChars->Text() : std::u16string();
    // The fallbacks are values the later code recognises: findFrom finds nothing for a start of 0,
    // and cutWorker changes nothing for a negative count.
    in.start = wholeNumber(frm->txtStartPos->Text()).value_or(0);
    in.x = wholeNumber(frm->txtNoOfChars->Text()).value_or(-1);
    return in;
}

// The match of search in s at or after the 1-based start: its 0-based index.
std::optional<std::size_t> findFrom(const std::u16string& s, const std::u16string& search, long start) {
    if (start < 1) return std::nullopt;
    // In "a:b:c" a search for ":" from start 3 begins at index 2 and finds index 3, passing over
    // the earlier colon. An empty search matches at the start position itself.
    const std::size_t from = static_cast<std::size_t>(start) - 1;
    if (from >= s.size()) return std::nullopt;  // also for an empty search one past the end
    const std::size_t pos = s.find(search, from);
    if (pos == std::u16string::npos) return std::nullopt;
    return pos;
}

// s with [a, b) replaced by repl; an empty piece leaves s as it was.
std::u16string splice(const std::u16string& s, std::size_t a, std::size_t b, const std::u16string& repl) {
    // Nothing is inserted for an empty piece: with ":30" and a cut of all text before ":", the
    // replacement is not put in front.
    if (a >= b) return s;
    return s.substr(0, a) + repl + s.substr(b);
}

enum class Cut { AllBefore, AllAfter, XBefore, XAfter, Leading, Trailing };

// Reads the page once, builds the text function for one kind of cut and walks the cells with it.
// The function holds a reference to the inputs, which is valid because walk finishes before this
// method returns.
int64_t cutWorker(int64_t total, const excel::RangePtr& cells, Cut how) {
    const CutInputs in = readCutInputs();
    const bool usesX = how != Cut::AllBefore && how != Cut::AllAfter;
    // A negative count would turn into a huge unsigned one below. The cells are still walked, so
    // the returned count and the progress stay the same as in a normal run.
    if (usesX && in.x < 0) return walk(total, cells, kProcessing, [](const std::u16string&) { return std::nullopt; });
    const std::size_t x = usesX ? static_cast<std::size_t>(in.x) : 0;
    const std::size_t len = in.search.size();
    CellOp op = [&in, how, x, len](const std::u16string& s) -> std::optional<std::u16string> {
        // The count is limited to the length, so 10 leading characters of a 4-character text take
        // the whole text.
        if (how == Cut::Leading) return splice(s, 0, std::min(x, s.size()), in.repl);
        // Limiting the count before subtracting keeps the unsigned difference from wrapping below
        // zero.
        if (how == Cut::Trailing) return splice(s, s.size() - std::min(x, s.size()), s.size(), in.repl);
        auto pos = findFrom(s, in.search, in.start);
        if (!pos) return std::nullopt;
        // The first index behind the match, so the searched text itself stays in the cell.
        const std::size_t after = std::min(*pos + len, s.size());
        // Take "ab:cdef", search ":", a count of 2 and no replacement: the match is at 2 and after
        // is 3. AllBefore gives ":cdef", AllAfter "ab:", XBefore ":cdef" and XAfter "ab:ef".
        switch (how) {
            case Cut::AllBefore: return splice(s, 0, *pos, in.repl);
            case Cut::AllAfter: return splice(s, after, s.size(), in.repl);
            case Cut::XBefore:
                // With fewer than x characters before the match the cell is left alone, not cut
                // short: a count of 3 changes nothing in "ab:cdef". XAfter differs and takes what
                // there is. The test also keeps the subtraction below from wrapping.
                if (*pos < x) return std::nullopt;
                return splice(s, *pos - x, *pos, in.repl);
            case Cut::XAfter: return splice(s, after, std::min(after + x, s.size()), in.repl);
            default: return std::nullopt;
        }
    };
    return walk(total, cells, kProcessing, op);
}

// ------------------------------------------------------------------ the run frame

enum class Family { Clean, Cut };

// Pairs a code with its closing message. The code is the part of the action key behind the
// underscore, as RNUM in TC1to8_RNUM.
struct CleanTool {
    const char16_t* code;
    const char16_t* message;
};
const CleanTool kCleanTools[] = {
    {u"RNUM", u"All Numbers Removed from Selected Cells!"},
    {u"RALP", u"All Alphabet Removed from Selected Cells!"},
    {u"RCAP", u"All UPPER CASE Characters Removed from Selected Cells!"},
    {u"RLOC", u"All lower case Characters Removed from Selected Cells!"},
    {u"RALS", u"All Spaces Removed from Selected Cells!"},
    {u"RLTS", u"All Leading and Trailing Spaces Removed from Selected Cells!"},
    {u"RAES", u"All Extra Spaces Removed from Selected Cells!"},
    {u"RUSD", u"All User Defined Characters Removed from Selected Cells!"},
};

// These sets hold plain digits and unaccented Latin letters; a letter such as é is in none of them
// and stays in the cell.
constexpr const char16_t* kDigits = u"1234567890";
constexpr const char16_t* kCapitals = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char16_t* kLowerCase = u"abcdefghijklmnopqrstuvwxyz";

// Has to agree with the code tests in refusedCutInput, cutMessage and runFrame; a code that is
// missing here makes runFrame return at once.
const char16_t* const kCutCodes[] = {u"RALC", u"RATC", u"RXLC", u"RXTC", u"RLXC", u"RTXC"};

// Keeps long search and replacement texts from filling the message box; shorter texts pass
// unchanged.
std::u16string first25(const std::u16string& s) { return s.substr(0, std::min<std::size_t>(25, s.size())); }

// The result of a cutting run, from the page as it is after the walk.
std::u16string cutMessage(const std::u16string& code, const frmMain& f) {
    const bool replaced = f.chkReplaceChars->Value();
    const std::u16string s25 = first25(f.txtNthChars->Text());
    const std::u16string r25 = first25(f.txtReplaceChars->Text());
    const std::u16string& xt = f.txtNoOfChars->Text();
    // The tail starts with the quote that closes the search text: ":" replaced by "Mobile" gives
    // "All text before ':' has been replaced with 'Mobile'".
    const std::u16string tail = replaced ? u"' has been replaced with '" + r25 + u"'" : u"' has been removed from Cells";
    if (code == u"RALC") return u"All text before '" + s25 + tail;
    if (code == u"RATC") return u"All text after '" + s25 + tail;
    if (code == u"RXLC") return xt + u" characters before '" + s25 + tail;
    if (code == u"RXTC") return xt + u" characters after '" + s25 + tail;
    // Leading and trailing cuts have no search text, so their messages do without the shared tail.
    if (code == u"RLXC") return xt + (replaced ? u" Leading Characters has been replaced" : u" Leading Characters has been removed");
    if (code == u"RTXC")
        return xt + (replaced ? u" Trailing Characters has been replaced" : u" Trailing Characters has been removed");
    return {};
}

// The checks on start and X that the cutting tool needs; the message when one is refused.
std::optional<std::u16string> refusedCutInput(const std::u16string& code, const frmMain& f) {
    const bool search = code == u"RALC" || code == u"RATC" || code == u"RXLC" || code == u"RXTC";
    const bool usesX = code == u"RXLC" || code == u"RXTC" || code == u"RLXC" || code == u"RTXC";
    // The start position is checked first, so when both inputs are bad its message is the one
    // shown. Leading and trailing cuts skip this check, as they don't use the box.
    if (search) {
        auto start = wholeNumber(f.txtStartPos->Text());
        if (!start || *start < 1) return std::u16string(kBadStartPosition);
    }
    if (usesX) {
        auto x = wholeNumber(f.txtNoOfChars->Text());
        // A typed 0.5 rounds to 0 and is refused, while 1.5 rounds to 2 and is accepted.
        if (!x || *x < 1) return std::u16string(kBadNumberOfChars);
    }
    return std::nullopt;
}

void showModeless(const std::u16string& message) {
    com::tryStep([&] { showAlert(message, false); });
}

// Runs one tool from the checks to the closing message. An unknown code returns before the form,
// the shared state or the host is touched.
void runFrame(Family family, const std::u16string& code) {
    const bool clean = family == Family::Clean;
    const CleanTool* cleanTool = nullptr;
    if (clean) {
        for (const auto& t : kCleanTools)
            if (code == t.code) cleanTool = &t;
    } else if (std::none_of(std::begin(kCutCodes), std::end(kCutCodes), [&](const char16_t* c) { return code == c; })) {
        return;
    }
    if (clean && !cleanTool) return;

    auto& st = tv::state();
    auto frm = frmMain::ifLoaded();
    std::optional<std::u16string> refused;  // shown after the host is back, the dialog kept open
    {
        GlobalVariableAndFunctions::SuspendGuard quiet;
        std::u16string address;
        // Remembered before the work starts and used at the end to select the same cell again. If
        // it can't be read, the text stays empty and that step is left out.
        com::tryStep([&] { address = com::must(app()->ActiveCell())->Address(); });

        // The work sits in a lambda called on the spot, so that its early returns still lead to
        // the reselection below.
        [&] {
            excel::WorksheetPtr ws;
            std::shared_ptr<excel::WorksheetFunction> wf;
            const bool sheetHasValues = !com::metOnError([&] {
                ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
                if (!ws) com::raiseError(com::errTypeMismatch);
                wf = com::must(app()->WorksheetFunction());
                return wf->CountA(ws->Cells()) == 0;
            });
            if (!sheetHasValues) {
                frmMain::unload();
                showModeless(u"Active Sheet is totally Empty!");
                return;
            }
            excel::RangePtr working;
            // Limits the work to used cells: with column A selected and A1:C10 in use, 10 cells
            // are walked instead of the full column. If there is no overlap or the selection is no
            // range, working stays null.
            com::tryStep([&] { working = app()->Intersect(selectionRange(), com::must(ws->UsedRange())); });
            int64_t total = 0;
            com::tryStep([&] {
                if (working) total = com::must(working->Cells())->Count();
            });
            if (frm) {
                // Replaces the count on the page with the number of cells that will really be
                // walked.
                forms::Label* count = clean ? frm->lblDOSelCells : frm->lblTCSel;
                com::tryStep([&] {
                    if (working) count->setCaption(decimal(total));
                });
            }
            const bool selectionHasValues = !com::metOnError([&] {
                // A missing overlap is raised as an error, so that CountA is never called with a
                // null range.
                if (!working) com::raiseError(com::errObjectRequired);
                return wf->CountA(working) == 0;
            });
            if (!selectionHasValues) {
                frmMain::unload();
                showModeless(u"Selection is Empty!");
                return;
            }
            if (!clean && frm) {
                refused = refusedCutInput(code, *frm);
                // Leaves before STOP is shown or a cell is written, and without unloading, so the
                // typed values are still there for the next try.
                if (refused) return;
            }

            // Cleared before the walk; a STOP left over from an earlier run would end this one
            // after its first cell.
            st.stopRequested = false;
            std::u16string userChars;
            if (frm) {
                frm->cmdDO1to4Stop->setVisible(true);
                // The nth-character page covers the confirmation page's STOP: show its own.
                if (!clean) frm->CommandButton9->setVisible(true);
                // Read before the walk, because the page can still take input while walk yields;
                // the set of characters stays the same for all cells.
                if (clean) userChars = frm->txtUserDefinedChars->Text();
            }

            excel::RangePtr cells;
            com::tryStep([&] { cells = working->Cells(); });
            int64_t done = 0;
            if (clean) {
                if (code == u"RNUM") done = remCharsOfSet(total, cells, kDigits);
                // Both cases together; the comparison in stripChars is exact, so each case has to
                // be in the set.
                if (code == u"RALP") done = remCharsOfSet(total, cells, std::u16string(kCapitals) + kLowerCase);
                if (code == u"RCAP") done = remCharsOfSet(total, cells, kCapitals);
                if (code == u"RLOC") done = remCharsOfSet(total, cells, kLowerCase);
                if (code == u"RALS") done = remAllSpaces(total, cells);
                if (code == u"RLTS") done = remLTSpaces(total, cells);
                if (code == u"RAES") done = remExtraSpaces(total, cells);
                if (code == u"RUSD") {
                    // A ticked CheckBox5 makes the tool clean non-printable characters and ignore
                    // the typed ones. Without a form userChars is empty and no cell changes.
                    if (frm && frm->CheckBox5->Value())
                        done = remNonPrintableChars(total, cells);
                    else
                        done = remCharsOfSet(total, cells, userChars);
                }
            } else {
                if (code == u"RALC") done = remAllCharsBeforeNth(total, cells);
                if (code == u"RATC") done = remAllCharsAfterNth(total, cells);
                if (code == u"RXLC") done = remXCharsBeforeNth(total, cells);
                if (code == u"RXTC") done = remXCharsAfterNth(total, cells);
                if (code == u"RLXC") done = remLeadingXChars(total, cells);
                if (code == u"RTXC") done = remTrailingXChars(total, cells);
            }

            std::u16string message;
            // A STOP that comes after the last cell leaves done equal to total, and the normal
            // message is shown since nothing was left out.
            if (st.stopRequested && done < total)
                message = stoppedMessage(done, total);
            else if (clean)
                message = cleanTool->message;
            else if (frm)
                message = cutMessage(code, *frm);
            // Comes after cutMessage, which still needs the boxes, and before the alert, so the
            // page is gone when the result appears.
            frmMain::unload();
            showModeless(message);
        }();

        // Whatever the path, the formerly active cell is the selection again; but a refused
        // input leaves the dialog open for another try on the same selection.
        if (!address.empty() && !refused) com::tryStep([&] {
            // If the active sheet is not a worksheet, such as a chart sheet, the cast gives null
            // and nothing is selected.
            auto ws = std::dynamic_pointer_cast<excel::Worksheet>(app()->ActiveSheet());
            if (ws) ws->Range(address)->Select();
        });
    }
    if (refused) com::tryStep([&] { showAlert(*refused, true); });
}

}  // namespace

// With 6 of 12 cells visited: "Stopped after 6 of 12 Cells; the other Cells are unchanged."
// Visited cells that needed no change count as done.
std::u16string stoppedMessage(int64_t done, int64_t total) {
    return u"Stopped after " + decimal(done) + u" of " + decimal(total) + u" Cells; the other Cells are unchanged.";
}

// ------------------------------------------------------------------ entry

void callTextCleaner(const std::u16string& action) {
    const ConfirmationTool* confirm = findConfirmationTool(action);
    const NthCharacterTool* nth = confirm ? nullptr : findNthCharacterTool(action);
    // An unknown action leaves before the form is loaded and keeps the stored key as it was.
    if (!confirm && !nth) return;

    // Created before the form is fetched, so it spans the whole set-up; its show call comes last,
    // when the page is complete.
    frmMain::EntryGuard entry;
    auto frm = frmMain::get();
    auto& st = tv::state();
    if (confirm) {
        // The confirmation pages need less room, so the frame, the buttons and the form are made
        // smaller. The nth-character pages set no sizes and open as designed.
        frm->frmDataOrganizer->setHeight(124.5);
        frm->cmdNo->setTop(167.5);
        frm->cmdYes->setTop(167.5);
        frm->setHeight(3840);
        frm->lblCaseEx->setVisible(true);
        // The text box and its check box belong to this one tool; the tests expect them to stay
        // out of sight on the other confirmation pages.
        if (action == u"removeUD") {
            frm->txtUserDefinedChars->setVisible(true);
            frm->CheckBox5->setVisible(true);
        }
        frm->lblCaseEx->setCaption(confirm->example);
        frm->lblDO1to4Help->setCaption(confirm->help);
        frm->frmDOOptions->setVisible(false);
        frm->chkChartObject->setVisible(false);
        frm->chkRemoveAS->setVisible(false);
        frm->chkCleanWhiteSpaces->setVisible(false);
        // Not a range of cells selected: the failure goes to the dispatcher, no dialog shown.
        frm->lblDOSelCells->setCaption(decimal(com::must(selectionRange()->Cells())->Count()));
        frm->lblDOHeader1to4->setCaption(confirm->question);
        // Stored after the selection has been counted; when that raises, the earlier key is still
        // in place.
        st.textCleanerAction = confirm->key;
    } else {
        // This branch doesn't look at the selection. The page opens whatever is selected, its
        // count stays at the design's "0", and runFrame does the checking later.
        nth->writes(*frm);
        frm->lblTextCleanerHD->setCaption(nth->prompt);
        frm->frmTextCleaner->setVisible(true);
        st.textCleanerAction = nth->key;
    }
    frm->frmDataOrganizer->setVisible(true);
    frm->lblMainHeader->setCaption(u"Tallyvane - Tallyvane");
    frm->frmDO1to4->setVisible(true);
    entry.show();
}

// ------------------------------------------------------------------ run frames

void cleanSelectedCells(const std::u16string& code) { runFrame(Family::Clean, code); }

void cutAroundNthChars(const std::u16string& code) { runFrame(Family::Cut, code); }

// ------------------------------------------------------------------ workers

std::u16string stripChars(const std::u16string& text, const std::u16string& chars) {
    // Keeps the order of what remains and joins it without gaps: "ZUBver5@39" without digits
    // becomes "ZUBver@". An empty set returns the text unchanged.
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (chars.find(c) == std::u16string::npos) out.push_back(c);
    return out;
}

// Takes out the ordinary space character; tabs, line breaks and non-breaking spaces stay.
int64_t remAllSpaces(int64_t total, const excel::RangePtr& cells) {
    return walk(total, cells, kRemoving, [](const std::u16string& s) { return stripChars(s, u" "); });
}

// Cuts from the first to the last character that is no space: in "  ab  c " these are at 2 and 6,
// which gives "ab  c" with its inner spaces kept.
int64_t remLTSpaces(int64_t total, const excel::RangePtr& cells) {
    return walk(total, cells, kRemoving, [](const std::u16string& s) {
        const std::size_t a = s.find_first_not_of(u' ');
        // A text of nothing but spaces becomes empty; without this return the length below would
        // be computed from positions that don't exist.
        if (a == std::u16string::npos) return std::u16string();
        const std::size_t b = s.find_last_not_of(u' ');
        return s.substr(a, b - a + 1);
    });
}

// Uses Excel's own TRIM, which drops the outer spaces and shortens inner runs to one: "  a   b "
// becomes "a b". The function object is fetched once for the walk, not per cell.
int64_t remExtraSpaces(int64_t total, const excel::RangePtr& cells) {
    std::shared_ptr<excel::WorksheetFunction> wf;
    com::tryStep([&] { wf = app()->WorksheetFunction(); });
    return walk(total, cells, kRemoving, [wf](const std::u16string& s) -> std::optional<std::u16string> {
        if (!wf) return std::nullopt;
        return wf->Trim(com::Variant(s));  // a failure leaves the cell as it is
    });
}

// Uses Excel's CLEAN, which removes the control characters 0 to 31. Line breaks inside a cell are
// among them, so two lines are joined without a space.
int64_t remNonPrintableChars(int64_t total, const excel::RangePtr& cells) {
    std::shared_ptr<excel::WorksheetFunction> wf;
    com::tryStep([&] { wf = app()->WorksheetFunction(); });
    return walk(total, cells, kRemoving, [wf](const std::u16string& s) -> std::optional<std::u16string> {
        if (!wf) return std::nullopt;
        return wf->Clean(com::Variant(s));
    });
}

// The set is captured by reference. That also works for a temporary built in the call, as it lives
// until the walk has returned.
int64_t remCharsOfSet(int64_t total, const excel::RangePtr& cells, const std::u16string& chars) {
    return walk(total, cells, kRemoving, [&chars](const std::u16string& s) { return stripChars(s, chars); });
}

// These wrappers fix the kind of cut. The "nth" in their names is the text typed in txtNthChars,
// searched from the start position, not a character number.
int64_t remAllCharsBeforeNth(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::AllBefore); }
int64_t remAllCharsAfterNth(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::AllAfter); }
int64_t remXCharsBeforeNth(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::XBefore); }
int64_t remXCharsAfterNth(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::XAfter); }
int64_t remLeadingXChars(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::Leading); }
int64_t remTrailingXChars(int64_t total, const excel::RangePtr& cells) { return cutWorker(total, cells, Cut::Trailing); }

}  // namespace TextCleaner_Module
