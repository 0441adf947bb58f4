#pragma once
// The worksheet functions one element at a time, shared by the array path and the one pass
// over stored cells, and the running sum SUM keeps over an array.
#include <cstdint>
#include <optional>

#include "platform/excel/formula_syntax.h"
#include "platform/excel/formula_values.h"

namespace excel::formula {

Variant negate(const Variant& x);
Variant percent(const Variant& x);

enum class TextFunction { Len, Trim, Clean };
std::optional<TextFunction> textFunctionOf(Function f);
Variant applyText(TextFunction which, const Variant& x);
// SUBSTITUTE; inst is the optional instance argument.
Variant applySubstitute(const Variant& t, const Variant& f, const Variant& r, const Variant* inst);
// LEN(TRIM(x)) and LEN(SUBSTITUTE(t, f, r)), counted without building the text.
Variant trimmedLengthOf(const Variant& x);
Variant substitutedLengthOf(const Variant& t, const Variant& f, const Variant& r);
// COUNTIF of one criteria value over a rectangle; criteria too long give #VALUE!.
Variant countIfIn(const Area& area, const Variant& crit);

// Functions that work cell by cell over an array argument, called with a count they accept.
bool isElementCall(const Expr& e);

// Adds the numbers of an array in order; the first error (by position) ends the sum.
struct SumAccumulator {
    double total = 0;
    bool failed = false;
    Variant err;
    int64_t errIdx = 0, errPos = 0, listed = 0;

    bool add(int64_t idx, const Variant& x);
    bool addNumber(double d) {
        total += d;
        ++listed;
        return true;
    }
    // The default stands for the cells not listed; false (out the error) when the sum is one.
    bool finish(const Variant& def, int64_t size, Variant& out);
};

}  // namespace excel::formula
