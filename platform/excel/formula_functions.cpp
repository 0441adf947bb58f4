/*
 * Computes worksheet functions for one element, taking Variants and returning a Variant. Arguments
 * are converted first, and a failed conversion becomes the result, so nothing is thrown for a bad
 * value. SumAccumulator works in two steps: add takes the listed cells in position order, then
 * finish accounts for the cells that were not listed.
 */
#include "platform/excel/formula_functions.h"

#include <cmath>
#include <string>
#include <string_view>

#include "platform/com/error.h"
#include "platform/excel/formula_text.h"

namespace excel::formula {

using com::CVErr;

Variant negate(const Variant& x) {
    double d;
    Variant err;
    if (!toNumber(x, d, err)) return err;
    return number(-d);
}

Variant percent(const Variant& x) {
    double d;
    Variant err;
    if (!toNumber(x, d, err)) return err;
    return number(d / 100);
}

std::optional<TextFunction> textFunctionOf(Function f) {
    if (f == Function::Len) return TextFunction::Len;
    if (f == Function::Trim) return TextFunction::Trim;
    if (f == Function::Clean) return TextFunction::Clean;
    return std::nullopt;
}

Variant applyText(TextFunction which, const Variant& x) {
    // Declared next to the view so that any text textView puts in it lives as long as s is used.
    std::u16string buf;
    std::u16string_view s;
    Variant err;
    if (!textView(x, buf, s, err)) return err;
    // Counts UTF-16 units, so a character outside the basic plane counts as 2.
    if (which == TextFunction::Len) return static_cast<double>(s.size());
    return which == TextFunction::Trim ? trim(s) : clean(s);
}

Variant applySubstitute(const Variant& t, const Variant& f, const Variant& r, const Variant* inst) {
    std::u16string b0, b1, b2;
    std::u16string_view text, from, to;
    Variant err;
    // Arguments are converted left to right, so the leftmost error is the result.
    if (!textView(t, b0, text, err) || !textView(f, b1, from, err) || !textView(r, b2, to, err)) return err;
    int64_t instance = 0;
    if (inst) {
        double d;
        if (!toNumber(*inst, d, err)) return err;
        if (d < 1) return CVErr::Value;
        // Fractions are cut, so 2.7 means instance 2, while 0.9 was already refused above. The cap
        // keeps the cast in range, since converting a double too large for int64_t is undefined.
        instance = d >= 1e15 ? INT64_MAX : static_cast<int64_t>(std::floor(d));
    }
    return substitute(text, from, to, instance);
}

Variant trimmedLengthOf(const Variant& x) {
    std::u16string buf;
    std::u16string_view s;
    Variant err;
    if (!textView(x, buf, s, err)) return err;
    return static_cast<double>(trimmedLength(s));
}

Variant substitutedLengthOf(const Variant& t, const Variant& f, const Variant& r) {
    std::u16string b0, b1, b2;
    std::u16string_view text, from, to;
    Variant err;
    if (!textView(t, b0, text, err) || !textView(f, b1, from, err) || !textView(r, b2, to, err)) return err;
    return static_cast<double>(substitutedLength(text, from, to));
}

Variant countIfIn(const Area& area, const Variant& crit) {
    // Turns the exception into a value, so one overlong criterion spoils only its own element.
    try {
        return countIf(*area.src, area.r1, area.c1, area.r2, area.c2, crit);
    } catch (const com::Error&) {
        return CVErr::Value;  // criteria too long
    }
}

// A call with a wrong count is kept out of the fused pass, which indexes arguments unchecked, and
// goes to Evaluator::call for its #VALUE!.
bool isElementCall(const Expr& e) {
    size_t a = e.args.size();
    switch (e.fn) {
        case Function::Len:
        case Function::Trim:
        case Function::Clean: return a == 1;
        case Function::Substitute: return a == 3 || a == 4;
        case Function::If: return a == 2 || a == 3;
        case Function::IfError:
        case Function::CountIf: return a == 2;
        default: return false;
    }
}

bool SumAccumulator::add(int64_t idx, const Variant& x) {
    if (x.isError()) {
        failed = true;
        err = x;
        errIdx = idx;
        // With cells 0 and 1 listed before an error at index 5, errPos is 2. As 5 > 2, finish can
        // tell that an unlisted cell comes first.
        errPos = listed;
        return false;
    }
    if (x.isNumber()) total += x.asDouble();
    // Texts and logicals add nothing but still count as listed; otherwise finish would add the
    // default for them too.
    ++listed;
    return true;
}

// Call once, after the last add, because it adds the default's share into total.
bool SumAccumulator::finish(const Variant& def, int64_t size, Variant& out) {
    if (failed) {
        // An unlisted cell (holding the default) comes before the error when the error's
        // index exceeds the number of listed cells ahead of it.
        out = (def.isError() && errIdx > errPos) ? def : err;
        return false;
    }
    int64_t unstored = size - listed;
    if (unstored > 0) {
        if (def.isError()) {
            out = def;
            return false;
        }
        // Listed cells 1, 2 and 3 of 10 with default 2 give 6 + 2 * 7 = 20.
        if (def.isNumber()) total += def.asDouble() * static_cast<double>(unstored);
    }
    return true;
}

}  // namespace excel::formula
