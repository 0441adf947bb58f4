/*
 * Counts the words of a text or range, and divides a range's characters into lines, for callers
 * that pass variants. The overloads taking com::Args pick arguments by position and forward to the
 * typed ones. Ranges are measured by measureRange, while texts go through valueText,
 * collapseSpaces and wordsOf. LineCount adds the character totals held in tv::state(), so its
 * result depends on what is stored there when it is called.
 */
#include "counttools/public_count_methods.h"

#include <cmath>
#include <optional>
#include <string>

#include "addin/command_dispatch.h"
#include "addin/connect.h"
#include "addin/state.h"
#include "counttools/count_formulas.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_alert.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/excel.h"

namespace CountTool_PublicMethods {

namespace {

constexpr long errArgumentNotOptional = 449;

// Returns a reference into args, not a copy, so that WordCount can write the reduced text back
// into the caller's argument.
com::Variant& argument(com::Args& args, std::size_t i) {
    if (i >= args.size()) com::raiseError(errArgumentNotOptional, u"Argument not optional");
    return args[i];
}

// A parameter declared as a Range: anything else is a type mismatch.
excel::RangePtr rangeParameter(const com::Variant& v) {
    auto r = v.as<excel::Range>();
    if (!r) com::raiseError(com::errTypeMismatch);
    return r;
}

// A 16-bit Integer parameter: halves to even, out of range is an overflow.
long integerParameter(const com::Variant& v) {
    const long n = com::roundToLong(v.toNumber());
    // Checked after rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and overflows.
    if (n < -32768 || n > 32767) com::raiseError(com::errOverflow);
    return n;
}

// With a zero divisor, 0 / 0 raises an overflow and any other sum a division by zero, as in the
// host's own division.
double divide(double sum, long by) {
    if (by == 0) com::raiseError(sum == 0 ? com::errOverflow : com::errDivByZero);
    return sum / static_cast<double>(by);
}

}  // namespace

// Without a workbook there is no active sheet, and callCountTool would raise an error on that, so
// the message is shown here instead.
void callWordCount() {
    auto app = xlAppOrRaise();
    if (app->Workbooks()->Count() != 0) {
        CountTool_Module::callCountTool(u"countActiveSheet");
    } else {
        showAlert(tv::noWorkbookMessage(), true);
    }
}

std::u16string collapseSpaces(std::u16string& s) {
    const auto first = s.find_first_not_of(u' ');
    if (first == std::u16string::npos) {
        s.clear();
        return s;
    }
    const auto last = s.find_last_not_of(u' ');
    std::u16string out;
    out.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        // Keeps the first space of a run and drops the rest: "  a   b " becomes "a b". Tabs and
        // line breaks stay.
        if (s[i] == u' ' && !out.empty() && out.back() == u' ') continue;
        out.push_back(s[i]);
    }
    s = std::move(out);
    return s;
}

// A range gives its count as text, a plain value gives a Double and is itself replaced by its
// reduced text.
com::Variant WordCount(com::Variant& text) {
    if (text.isObject()) {
        auto r = text.as<excel::Range>();
        if (!r) com::raiseError(com::errNotSupported);
        // Counted where the range lies, whichever sheet is active.
        if (auto words = CountTool_Module::measureRange(r, CountTool_Module::Measure::Words))
            return com::Variant(com::formatGeneral(*words));
        return com::Variant(CountTool_Module::valueText(com::Variant(com::CVErr::Value)));
    }
    std::u16string s = CountTool_Module::valueText(text);
    collapseSpaces(s);
    text = com::Variant(s);
    return com::Variant(static_cast<double>(CountTool_Module::wordsOf(s)));
}

com::Variant LineCount(const com::Variant& text, const com::Variant& charactersWithSpace,
                       const com::Variant& charsToDividePerLine) {
    auto r = rangeParameter(text);
    const bool withSpace = charactersWithSpace.toBool();
    const long perLine = integerParameter(charsToDividePerLine);
    const auto& st = tv::state();
    using CountTool_Module::Measure;
    auto chars = CountTool_Module::measureRange(r, withSpace ? Measure::CharsWithSpace : Measure::CharsNoSpace);
    // No number to add to: the host's addition of an error value is a type mismatch.
    if (!chars) com::raiseError(com::errTypeMismatch);
    if (withSpace) return com::Variant(divide(*chars + st.charWithSpaceTotal, perLine));
    // This sum is rounded to a whole number before the division; the one with spaces is not. The
    // quotient keeps its fraction either way: 150 characters at 80 per line give 1.875.
    const long whole = com::roundToLong(*chars + st.charNoSpaceTotal);
    return com::Variant(divide(static_cast<double>(whole), perLine));
}

com::Variant WordCount(com::Args& args) { return WordCount(argument(args, 0)); }

com::Variant LineCount(com::Args& args) {
    return LineCount(argument(args, 0), argument(args, 1), argument(args, 2));
}

}  // namespace CountTool_PublicMethods
