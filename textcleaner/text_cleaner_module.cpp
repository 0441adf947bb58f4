// Text cleaner: the run frame that YES starts, and the per-cell workers (the entry and its
// pages are in text_cleaner_entry.cpp).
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

// Raises when there is no application; callers that can go on without it wrap the call in tryStep.
std::shared_ptr<excel::Application> app() { return xlAppOrRaise(); }

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

// ------------------------------------------------------------------ whole characters

// Cell text is UTF-16: a character outside the basic plane is a pair of units, and no tool
// may split one. Positions and counts below are in whole characters (code points).
bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The unit index n whole characters after i (at most the end).
std::size_t forward(const std::u16string& s, std::size_t i, std::size_t n) {
    while (n > 0 && i < s.size()) {
        const bool pair = isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1]);
        i += pair ? 2 : 1;
        --n;
    }
    return i;
}

// The unit index n whole characters before i (at least 0).
std::size_t backward(const std::u16string& s, std::size_t i, std::size_t n) {
    while (n > 0 && i > 0) {
        const bool pair = i >= 2 && isLowSurrogate(s[i - 1]) && isHighSurrogate(s[i - 2]);
        i -= pair ? 2 : 1;
        --n;
    }
    return i;
}

std::size_t characterCount(const std::u16string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i = forward(s, i, 1)) ++n;
    return n;
}

// The whole character starting at unit i.
std::u16string_view characterAt(const std::u16string& s, std::size_t i) {
    return std::u16string_view(s).substr(i, forward(s, i, 1) - i);
}

// ------------------------------------------------------------------ the per-cell walk

using GlobalVariableAndFunctions::StoredCell;
using GlobalVariableAndFunctions::ToolRun;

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

// Walks the cells (the run frame's order, progress and STOP) and applies op to each cell that
// holds a text, number, date or truth value. A cell is written only when its text changes, and
// then as a text constant, so an untouched formula or number stays what it was. Error values,
// empty cells and empty texts are left alone. Returns the cells visited.
int64_t walk(ToolRun& run, int64_t total, const excel::RangePtr& cells, const Progress& progress, const CellOp& op) {
    if (!cells) return 0;
    run.progressOn(progress.label, progress.word);
    return run.walkCells(cells, total, [&](const StoredCell& sc) {
        const com::Variant& v = sc.value;
        if (v.isEmpty() || v.isError()) return;
        if (v.isString() && v.asString().empty()) return;
        const std::u16string text = v.toText();
        std::optional<std::u16string> result;
        try {
            result = op(text);
        } catch (const com::Error& e) {
            run.wrote(&e);  // a worksheet function the host refused: the cell stays as it was
            return;
        }
        if (!result || *result == text) return;
        run.write([&] { com::must(sc.cell())->Value(com::Variant(std::move(*result))); });
    });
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

// The match of search in s at or after the start-th whole character: its unit index. A
// match that would begin inside a character is passed over.
std::optional<std::size_t> findFrom(const std::u16string& s, const std::u16string& search, long start) {
    if (start < 1) return std::nullopt;
    std::size_t from = forward(s, 0, static_cast<std::size_t>(start) - 1);
    if (from >= s.size()) return std::nullopt;  // also for an empty search one past the end
    for (;;) {
        const std::size_t pos = s.find(search, from);
        if (pos == std::u16string::npos) return std::nullopt;
        if (!(pos > 0 && isLowSurrogate(s[pos]) && isHighSurrogate(s[pos - 1]))) return pos;
        from = pos + 1;
    }
}

// s with [a, b) replaced by repl; an empty piece leaves s as it was.
std::u16string splice(const std::u16string& s, std::size_t a, std::size_t b, const std::u16string& repl) {
    // Nothing is inserted for an empty piece: with ":30" and a cut of all text before ":", the
    // replacement is not put in front.
    if (a >= b) return s;
    return s.substr(0, a) + repl + s.substr(b);
}

enum class Cut { AllBefore, AllAfter, XBefore, XAfter, Leading, Trailing };

// The new text of one cell under a cutting tool, or nothing to leave it (x counts whole
// characters).
std::optional<std::u16string> cutText(const std::u16string& s, const CutInputs& in, Cut how, std::size_t x) {
    if (how == Cut::Leading) return splice(s, 0, forward(s, 0, x), in.repl);
    if (how == Cut::Trailing) return splice(s, backward(s, s.size(), x), s.size(), in.repl);
    auto pos = findFrom(s, in.search, in.start);
    if (!pos) return std::nullopt;
    const std::size_t after = std::min(*pos + in.search.size(), s.size());
    switch (how) {
        case Cut::AllBefore: return splice(s, 0, *pos, in.repl);
        case Cut::AllAfter: return splice(s, after, s.size(), in.repl);
        case Cut::XBefore:
            if (characterCount(s.substr(0, *pos)) < x) return std::nullopt;
            return splice(s, backward(s, *pos, x), *pos, in.repl);
        case Cut::XAfter: return splice(s, after, forward(s, after, x), in.repl);
        default: return std::nullopt;
    }
}

int64_t cutWorker(ToolRun& run, int64_t total, const excel::RangePtr& cells, Cut how) {
    const CutInputs in = readCutInputs();
    const bool usesX = how != Cut::AllBefore && how != Cut::AllAfter;
    if (usesX && in.x < 0) return walk(run, total, cells, kProcessing, [](const std::u16string&) { return std::nullopt; });
    const std::size_t x = usesX ? static_cast<std::size_t>(in.x) : 0;
    return walk(run, total, cells, kProcessing, [&in, how, x](const std::u16string& s) { return cutText(s, in, how, x); });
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

// The first 25 whole characters.
std::u16string first25(const std::u16string& s) { return s.substr(0, forward(s, 0, 25)); }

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

// What the checks found: the sheet, the working range and its cell count.
struct Working {
    excel::WorksheetPtr ws;
    excel::RangePtr range;
    int64_t total = 0;
};

// The run's checks, in order. Returns the message that ends the run, or nothing to go on.
// A sheet or selection that is no range of cells is "empty"; a read the host refuses is
// said as such, never taken for an empty sheet.
std::optional<std::u16string> checkRun(ToolRun& run, bool clean, const std::shared_ptr<frmMain>& frm, Working& w) {
    try {
        w.ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
        if (!w.ws) return u"Active Sheet is totally Empty!";
        auto wf = com::must(app()->WorksheetFunction());
        if (wf->CountA(w.ws->Cells()) == 0) return u"Active Sheet is totally Empty!";
        auto selection = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        if (!selection) return u"Selection is Empty!";
        w.range = app()->Intersect(selection, com::must(w.ws->UsedRange()));
        if (!w.range) return u"Selection is Empty!";
        w.total = com::must(w.range->Cells())->Count();
        if (frm) (clean ? frm->lblDOSelCells : frm->lblTCSel)->setCaption(decimal(w.total));
        if (wf->CountA(w.range) == 0) return u"Selection is Empty!";
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.result(u"", 0, 0);
    }
    return std::nullopt;
}

// Runs the worker of a code over the working range; returns the cells visited.
int64_t runWorker(ToolRun& run, const std::u16string& code, const Working& w, const std::u16string& userChars,
                  bool nonPrintable) {
    const int64_t total = w.total;
    const excel::RangePtr& cells = w.range;
    if (code == u"RNUM") return remCharsOfSet(run, total, cells, kDigits);
    if (code == u"RALP") return remCharsOfSet(run, total, cells, std::u16string(kCapitals) + kLowerCase);
    if (code == u"RCAP") return remCharsOfSet(run, total, cells, kCapitals);
    if (code == u"RLOC") return remCharsOfSet(run, total, cells, kLowerCase);
    if (code == u"RALS") return remAllSpaces(run, total, cells);
    if (code == u"RLTS") return remLTSpaces(run, total, cells);
    if (code == u"RAES") return remExtraSpaces(run, total, cells);
    if (code == u"RUSD")
        return nonPrintable ? remNonPrintableChars(run, total, cells) : remCharsOfSet(run, total, cells, userChars);
    if (code == u"RALC") return remAllCharsBeforeNth(run, total, cells);
    if (code == u"RATC") return remAllCharsAfterNth(run, total, cells);
    if (code == u"RXLC") return remXCharsBeforeNth(run, total, cells);
    if (code == u"RXTC") return remXCharsAfterNth(run, total, cells);
    if (code == u"RLXC") return remLeadingXChars(run, total, cells);
    if (code == u"RTXC") return remTrailingXChars(run, total, cells);
    return 0;
}

const CleanTool* findCleanTool(const std::u16string& code) {
    for (const auto& t : kCleanTools)
        if (code == t.code) return &t;
    return nullptr;
}

bool isCutCode(const std::u16string& code) {
    return std::any_of(std::begin(kCutCodes), std::end(kCutCodes), [&](const char16_t* c) { return code == c; });
}

void runFrame(Family family, const std::u16string& code) {
    const bool clean = family == Family::Clean;
    const CleanTool* cleanTool = clean ? findCleanTool(code) : nullptr;
    if (clean ? !cleanTool : !isCutCode(code)) return;

    auto frm = frmMain::ifLoaded();
    std::optional<std::u16string> refused;  // shown after the host is back, the dialog kept open
    {
        ToolRun run;
        run.keepActiveCell();
        Working w;
        if (auto stop = checkRun(run, clean, frm, w)) {
            run.finish(*stop);
            return;
        }
        if (!clean && frm) {
            refused = refusedCutInput(code, *frm);
            // A refused input leaves the dialog open for another try on the same selection.
            if (refused) run.forgetActiveCell();
        }
        if (!refused) {
            run.startStoppable();
            // The nth-character page covers the confirmation page's STOP: show its own.
            if (!clean) run.showStop(&frmMain::CommandButton9);
            const std::u16string userChars = clean && frm ? frm->txtUserDefinedChars->Text() : std::u16string();
            const bool nonPrintable = code == u"RUSD" && frm && frm->CheckBox5->Value();
            const int64_t done = runWorker(run, code, w, userChars, nonPrintable);
            std::u16string success;
            if (clean)
                success = cleanTool->message;
            else if (auto f = frmMain::ifLoaded())
                success = cutMessage(code, *f);
            run.finish(run.result(success, done, w.total));
        }
    }
    if (refused) com::tryStep([&] { showAlert(*refused, true); });
}

}  // namespace

// ------------------------------------------------------------------ entry

// ------------------------------------------------------------------ run frames

void cleanSelectedCells(const std::u16string& code) { runFrame(Family::Clean, code); }

void cutAroundNthChars(const std::u16string& code) { runFrame(Family::Cut, code); }

// ------------------------------------------------------------------ workers

std::u16string stripChars(const std::u16string& text, const std::u16string& chars) {
    // The set's whole characters: one emoji in it never takes another that shares a unit.
    std::vector<std::u16string_view> set;
    for (std::size_t i = 0; i < chars.size(); i = forward(chars, i, 1)) set.push_back(characterAt(chars, i));
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); i = forward(text, i, 1)) {
        const std::u16string_view c = characterAt(text, i);
        if (std::find(set.begin(), set.end(), c) == set.end()) out.append(c);
    }
    return out;
}

int64_t remAllSpaces(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return walk(run, total, cells, kRemoving, [](const std::u16string& s) { return stripChars(s, u" "); });
}

int64_t remLTSpaces(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return walk(run, total, cells, kRemoving, [](const std::u16string& s) {
        const std::size_t a = s.find_first_not_of(u' ');
        if (a == std::u16string::npos) return std::u16string();
        const std::size_t b = s.find_last_not_of(u' ');
        return s.substr(a, b - a + 1);
    });
}

// A worksheet function over each cell's text; a failing call leaves that cell as it is.
int64_t byWorksheetFunction(ToolRun& run, int64_t total, const excel::RangePtr& cells,
                            std::u16string (excel::WorksheetFunction::*fn)(const com::Variant&)) {
    std::shared_ptr<excel::WorksheetFunction> wf;
    try {
        wf = com::must(app()->WorksheetFunction());
    } catch (const com::Error& e) {
        run.readFailed(e);
        return 0;
    }
    return walk(run, total, cells, kRemoving,
                [&wf, fn](const std::u16string& s) -> std::optional<std::u16string> { return ((*wf).*fn)(com::Variant(s)); });
}

int64_t remExtraSpaces(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return byWorksheetFunction(run, total, cells, &excel::WorksheetFunction::Trim);
}

int64_t remNonPrintableChars(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return byWorksheetFunction(run, total, cells, &excel::WorksheetFunction::Clean);
}

int64_t remCharsOfSet(ToolRun& run, int64_t total, const excel::RangePtr& cells, const std::u16string& chars) {
    return walk(run, total, cells, kRemoving, [&chars](const std::u16string& s) { return stripChars(s, chars); });
}

int64_t remAllCharsBeforeNth(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::AllBefore);
}
int64_t remAllCharsAfterNth(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::AllAfter);
}
int64_t remXCharsBeforeNth(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::XBefore);
}
int64_t remXCharsAfterNth(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::XAfter);
}
int64_t remLeadingXChars(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::Leading);
}
int64_t remTrailingXChars(ToolRun& run, int64_t total, const excel::RangePtr& cells) {
    return cutWorker(run, total, cells, Cut::Trailing);
}

}  // namespace TextCleaner_Module
