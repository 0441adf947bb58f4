// The four case tools: UPPER CASE, lower case, Proper Case and Sentence case of the selected
// text cells.
#include "dataorganizer/change_case.h"

#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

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

namespace DataOrganizer_Module {

namespace {

// Runs one ICU case mapping into a string, growing the buffer once when the mapping needs
// more room (full mappings may lengthen a text: "ß" upper-cased is "SS"). A mapping ICU
// refuses leaves the text as it was.
template <class Map>
std::u16string mapped(std::u16string_view s, Map map) {
    if (s.empty()) return {};
    std::u16string out(s.size() + 4, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = map(s, out.data(), static_cast<int32_t>(out.size()), err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        n = map(s, out.data(), static_cast<int32_t>(out.size()), err);
    }
    if (U_FAILURE(err)) return std::u16string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::u16string upper(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toUpper(nullptr, 0, src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

std::u16string lower(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toLower(nullptr, 0, src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

// The first character title-cased (when it has a title case; "1st" keeps its "s" small) and
// the rest lower-cased, as one piece so that context rules such as the Greek final sigma see
// the whole word.
std::u16string titled(std::u16string_view s) {
    return mapped(s, [](std::u16string_view src, char16_t* dest, int32_t cap, UErrorCode& err) {
        return icu::CaseMap::toTitle(nullptr, U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
                                     src.data(), static_cast<int32_t>(src.size()), dest, cap, nullptr, err);
    });
}

bool separatesWords(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\0';
}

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
        if (sc.formula || !sc.value.isString()) return;
        const std::u16string text = excel::trim(sc.value.asString());
        if (text.empty()) return;  // empty, or spaces only: left as it is
        std::u16string converted = convert(text);
        if (converted != sc.value.asString())
            run.write([&] { com::must(sc.cell())->Value(com::Variant(std::move(converted))); });
    });
}

// The run's checks; the message that ends it, or nothing to go on.
std::optional<std::u16string> checkRun(GlobalVariableAndFunctions::ToolRun& run, excel::RangePtr& working,
                                       int64_t& total) {
    try {
        auto ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
        if (!ws) return u"Active Sheet is totally Empty!";
        auto wf = com::must(app()->WorksheetFunction());
        if (wf->CountA(ws->Cells()) == 0) return u"Active Sheet is totally Empty!";
        auto selection = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
        if (!selection) return u"Selection is Empty!";
        working = app()->Intersect(selection, com::must(ws->UsedRange()));
        if (!working) return u"Selection is Empty!";
        total = com::must(working->Cells())->Count();
        showSelectedCount(total);
        if (wf->CountA(working) == 0) return u"Selection is Empty!";
    } catch (const com::Error& e) {
        run.readFailed(e);
        return run.result(u"", 0, 0);
    }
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

std::u16string sentenceCaseText(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    bool capitalise = true;
    // A run of letters is cased as one piece: titled when it starts a sentence, else lowered.
    std::size_t runStart = std::u16string_view::npos;
    bool runStartsSentence = false;
    auto flush = [&](std::size_t end) {
        if (runStart == std::u16string_view::npos) return;
        const auto run = s.substr(runStart, end - runStart);
        out += runStartsSentence ? titled(run) : lower(run);
        runStart = std::u16string_view::npos;
    };
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        if (u_isalpha(c)) {
            if (runStart == std::u16string_view::npos) {
                runStart = static_cast<std::size_t>(start);
                runStartsSentence = capitalise;
                capitalise = false;
            }
            continue;
        }
        flush(static_cast<std::size_t>(start));
        out.append(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        if (c == u'.' || c == u'?') capitalise = true;
    }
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
        done = total;  // no such tool: nothing converted, nothing to say
    }
    run.finish(run.result(message, done, total));
}

}  // namespace DataOrganizer_Module
