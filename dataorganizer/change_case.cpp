// The four case tools: UPPER CASE, lower case, Proper Case and Sentence case of the selected
// text cells.
#include "dataorganizer/change_case.h"

#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <functional>
#include <vector>

#include "addin/excel_suspend.h"
#include "dataorganizer/color_cells.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "platform/com/error.h"
#include "platform/excel/formula.h"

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
int64_t caseCells(int64_t total, const excel::RangePtr& rng, const std::function<std::u16string(std::u16string_view)>& convert) {
    ProgressLine progress(u"Converting...");
    int64_t done = 0;
    std::vector<excel::RangePtr> areas;
    com::tryStep([&] {
        auto list = rng->Areas();
        for (int64_t a = 1; a <= list->Count(); ++a) areas.push_back(list->Item(a));
    });
    for (const auto& area : areas) {
        int64_t rows = 0, cols = 0;
        com::tryStep([&] {
            rows = area->RowsCount();
            cols = area->ColumnsCount();
        });
        for (int64_t r = 1; r <= rows; ++r) {
            for (int64_t c = 1; c <= cols; ++c) {
                com::tryStep([&] {
                    auto cell = area->Cells(r, c);
                    if (cell->HasFormula()) return;
                    const com::Variant value = cell->Value();
                    if (!value.isString()) return;
                    const std::u16string text = excel::formula::trim(value.asString());
                    if (text.empty()) return;  // empty, or spaces only: left as it is
                    std::u16string converted = convert(text);
                    if (converted != value.asString()) cell->Value(com::Variant(std::move(converted)));
                });
                ++done;
                if (stopRequested()) return done;
                progress.show(done, total);
                yieldToUser();
            }
        }
    }
    return done;
}

std::u16string stoppedMessage(int64_t done, int64_t total) {
    return u"Stopped after " + decimal(done) + u" of " + decimal(total) + u" Cells; the other Cells are unchanged.";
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

int64_t convertCaseCells(int64_t total, const excel::RangePtr& rng, short conversion) {
    return caseCells(total, rng, [conversion](std::u16string_view t) { return convertCaseText(t, conversion); });
}

int64_t sentenceCaseCells(int64_t total, const excel::RangePtr& rng) {
    return caseCells(total, rng, [](std::u16string_view t) { return sentenceCaseText(t); });
}

void changeCase(const std::u16string& code) {
    GlobalVariableAndFunctions::SuspendGuard quiet;
    KeepActiveCell keep;
    try {
        excel::WorksheetPtr ws;
        std::shared_ptr<excel::WorksheetFunction> wf;
        if (com::metOnError([&] {
                ws = activeWorksheet();
                wf = app()->WorksheetFunction();
                return wf->CountA(ws->Cells()) == 0;
            })) {
            finishRun(u"Active Sheet is totally Empty!");
            return;
        }
        excel::RangePtr working;
        com::tryStep([&] { working = app()->Intersect(selectionRange(), ws->UsedRange()); });
        int64_t total = 0;
        com::tryStep([&] {
            if (working) total = working->Cells()->Count();
        });
        if (working) showSelectedCount(total);
        if (com::metOnError([&] { return !working || wf->CountA(working) == 0; })) {
            finishRun(u"Selection is Empty!");
            return;
        }
        startStoppableRun();

        int64_t done = 0;
        std::u16string message;
        if (code == u"UC" || code == u"LC" || code == u"PC") {
            const short conversion = code == u"UC" ? kUpperCase : code == u"LC" ? kLowerCase : kProperCase;
            done = convertCaseCells(total, working, conversion);
            message = conversion == kUpperCase   ? u"All Selected Cells are Converted to UPPER CASE!"
                      : conversion == kLowerCase ? u"All Selected Cells are Converted to lower case!"
                                                 : u"All Selected Cells are Converted to Proper Case!";
        } else if (code == u"SC") {
            done = sentenceCaseCells(total, working);
            message = u"All Selected Cells are Converted to Sentence case!";
        } else {
            done = total;  // no such tool: nothing converted, nothing to say
        }
        if (stopRequested() && done < total) message = stoppedMessage(done, total);
        finishRun(message);
    } catch (const com::Error&) {
        // The host refused a step the run needs: what was converted so far stays.
        finishRun(u"The case could not be changed in every Cell; Undo restores the sheet as it was before.");
    }
}

}  // namespace DataOrganizer_Module
