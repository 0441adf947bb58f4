// The four case tools: UPPER CASE, lower case, Proper Case and Sentence case of the selected
// text cells.
#include "dataorganizer/change_case.h"

#include <functional>
#include <optional>
#include <vector>

#include "addin/excel_suspend.h"
#include "dataorganizer/color_cells.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/excel/host_rules.h"
#include "platform/win/text_case.h"

namespace DataOrganizer_Module {

namespace {

using win::textcase::lower;
using win::textcase::titled;
using win::textcase::upper;

// The set is fixed and does not follow the Unicode class of blanks: a no-break space, for
// instance, is not in it and stays inside its word.
bool separatesWords(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\0';
}

// Separators are copied one by one, so their number and kind survive: "a  b" gives "A  B" here. It
// is the trim in caseCells that reduces double spaces.
std::u16string properCase(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (separatesWords(s[i])) {
            out.push_back(s[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && !separatesWords(s[end])) ++end;
        // The word is passed on whole, not letter by letter, so that mappings which depend on
        // neighbouring letters, such as a final Greek sigma, can see them.
        out += titled(s.substr(i, end - i));
        i = end;
    }
    return out;
}

// The per-cell walk of both workers. Only text constants are cased: numbers, dates, truth
// values, error values and formulas keep what they hold. A cell is written only when its
// trimmed, cased text differs from what it holds. Returns the cells walked.
int64_t caseCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& rng,
                  const std::function<std::u16string(std::u16string_view)>& convert) {
    run.progressOn(&frmMain::lblDOHeader1to4, u"Converting...");
    return run.walkCells(rng, total, [&](const GlobalVariableAndFunctions::StoredCell& sc) {
        // The formula test is needed beside the type test: a formula can yield a string, and
        // writing that back would replace the formula with a constant.
        if (sc.formula || !sc.value.isString()) return;
        // The trim also reduces inner runs of spaces to one, so "  a  b  " is cased as "a b".
        const std::u16string text = excel::trim(sc.value.asString());
        if (text.empty()) return;  // empty, or spaces only: left as it is
        std::u16string converted = convert(text);
        // The comparison is with the stored text, not the trimmed one: "AB " under upper case
        // gives "AB", which differs and is written, while "AB" is left untouched.
        if (converted != sc.value.asString())
            run.write([&] { com::must(sc.cell())->Value(com::Variant(std::move(converted))); });
    });
}

// The run's checks; the message that ends it, or nothing to go on.
std::optional<std::u16string> checkRun(GlobalVariableAndFunctions::ToolRun& run, excel::RangePtr& working,
                                       int64_t& total) {
    try {
        auto ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
        // A null here means that the active sheet is not a worksheet, for example a chart sheet;
        // it gets the same message as an empty one.
        if (!ws) return u"Active Sheet is totally Empty!";
        auto wf = com::must(app()->WorksheetFunction());
        if (wf->CountA(ws->Cells()) == 0) return u"Active Sheet is totally Empty!";
        auto selection = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        if (!selection) return u"Selection is Empty!";
        // Cutting to the used range keeps a whole-column selection from walking a million rows.
        // The result is null when the two do not meet.
        working = app()->Intersect(selection, com::must(ws->UsedRange()));
        if (!working) return u"Selection is Empty!";
        total = com::must(working->Cells())->Count();
        showSelectedCount(total);
        if (wf->CountA(working) == 0) return u"Selection is Empty!";
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.result(u"", 0, 0);
    }
    // Only on this path are working and total both set and the range known to hold something;
    // after a message the caller must not use them.
    return std::nullopt;
}

}  // namespace

std::u16string convertCaseText(std::u16string_view text, short conversion) {
    switch (conversion) {
        case kUpperCase: return upper(text);
        case kLowerCase: return lower(text);
        case kProperCase: return properCase(text);
        default: return std::u16string(text);
    }
}

// One pass gathers letters into runs and copies everything else unchanged. The pending capital
// waits through digits and blanks until a letter takes it, so "1st place" becomes "1St place". In
// "o'neil" the "o" uses it up, so "neil" is lowered.
std::u16string sentenceCaseText(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    bool capitalise = true;
    // A run of letters is cased as one piece: titled when it starts a sentence, else lowered.
    std::size_t runStart = std::u16string_view::npos;
    bool runStartsSentence = false;
    // Writes the pending run up to end and clears it; without a pending run it does nothing, so it
    // can be called at every non-letter.
    auto flush = [&](std::size_t end) {
        if (runStart == std::u16string_view::npos) return;
        const auto run = s.substr(runStart, end - runStart);
        out += runStartsSentence ? titled(run) : lower(run);
        runStart = std::u16string_view::npos;
    };
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t start = i;
        char32_t c = s[i++];
        // A surrogate pair is joined into one code point before the letter test: D801 DC28 gives
        // 0x10000 + 0x400 + 0x28 = 0x10428. The bound check comes first because a high half may be
        // the last unit.
        if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
        if (win::textcase::isLetter(c)) {
            if (runStart == std::u16string_view::npos) {
                runStart = start;
                // The flag is copied when the run starts, because capitalise is cleared at once
                // and the run is only cased later, in flush.
                runStartsSentence = capitalise;
                capitalise = false;
            }
            continue;
        }
        // The pending run must be written before this character, or the output would be out of
        // order.
        flush(start);
        out.append(s.substr(start, i - start));
        // The mark need not be followed by a space: "it costs 3.5 kg" gives "It costs 3.5 Kg". An
        // exclamation mark starts nothing.
        if (c == u'.' || c == u'?') capitalise = true;
    }
    // A text that ends in a letter still has its last run pending here.
    flush(s.size());
    return out;
}

int64_t convertCaseCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& rng,
                         short conversion) {
    return caseCells(run, total, rng, [conversion](std::u16string_view t) { return convertCaseText(t, conversion); });
}

int64_t sentenceCaseCells(GlobalVariableAndFunctions::ToolRun& run, int64_t total, const excel::RangePtr& rng) {
    return caseCells(run, total, rng, [](std::u16string_view t) { return sentenceCaseText(t); });
}

void changeCase(const std::u16string& code) {
    GlobalVariableAndFunctions::ToolRun run;
    run.keepActiveCell();
    excel::RangePtr working;
    int64_t total = 0;
    // The checks come before startStoppable, so a refused run goes straight to finish with its
    // message.
    if (auto stop = checkRun(run, working, total)) {
        run.finish(*stop);
        return;
    }
    run.startStoppable();
    int64_t done = 0;
    std::u16string message;
    if (code == u"UC" || code == u"LC" || code == u"PC") {
        const short conversion = code == u"UC" ? kUpperCase : code == u"LC" ? kLowerCase : kProperCase;
        done = convertCaseCells(run, total, working, conversion);
        message = conversion == kUpperCase   ? u"All Selected Cells are Converted to UPPER CASE!"
                  : conversion == kLowerCase ? u"All Selected Cells are Converted to lower case!"
                                             : u"All Selected Cells are Converted to Proper Case!";
    } else if (code == u"SC") {
        done = sentenceCaseCells(run, total, working);
        message = u"All Selected Cells are Converted to Sentence case!";
    } else {
        // Setting done to total keeps this from looking like a walk that ended early.
        done = total;  // no such tool: nothing converted, nothing to say
    }
    // The message is only a proposal: after a STOP or a refused write the result tells how many
    // cells were left unchanged or failed.
    run.finish(run.result(message, done, total));
}

}  // namespace DataOrganizer_Module
