/*
 * Supplies the building blocks for evaluating a formula: range contents become sparse arrays or
 * single values, values convert to numbers, text or logicals, and an operator combines two of
 * them. readArea() and toOperand() prepare operands; binary() works on one pair of values, calling
 * the conversions for arithmetic and joining, and compareValues() for comparisons. A failed
 * conversion returns false and leaves the error value in err, which binary() hands back as its
 * result, so spreadsheet errors travel as ordinary values.
 */
#include "platform/excel/formula_values.h"

#include <cmath>

#include "platform/excel/formula_text.h"

namespace excel::formula {

using com::CVErr;

ArrayPtr readArea(const Area& a) {
    auto out = std::make_shared<SparseArray>();
    out->rows = a.rows();
    out->cols = a.cols();
    bool sorted = true;
    int64_t last = -1;
    a.src->forEachStored(a.r1, a.c1, a.r2, a.c2, [&](int64_t r, int64_t c, const Variant& v) {
        if (v.isEmpty() || r < a.r1 || r > a.r2 || c < a.c1 || c > a.c2) return;
        // Position inside the area, row by row from 0: with r1 = 2, c1 = 2 and two columns, row 3,
        // column 3 gives 1 * 2 + 1 = 3.
        int64_t idx = (r - a.r1) * out->cols + (c - a.c1);
        // An equal index clears the flag too, so a cell reported twice reaches the removal of
        // duplicates below.
        if (idx <= last) sorted = false;
        last = idx;
        out->cells.emplace_back(idx, v);
    });
    if (!sorted) {
        // SparseArray::at() uses a binary search and unstored() counts entries, so the indexes
        // must be ascending and unique. The stable sort makes the first report of a duplicate the
        // one that stays.
        std::stable_sort(out->cells.begin(), out->cells.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        out->cells.erase(std::unique(out->cells.begin(), out->cells.end(),
                                     [](const auto& x, const auto& y) { return x.first == y.first; }),
                         out->cells.end());
    }
    return out;
}

Operand toOperand(const Value& x) {
    switch (x.kind) {
        case Value::Kind::Scalar: return {nullptr, x.scalar};
        case Value::Kind::Reference:
            // A single cell is read directly and becomes a scalar, which elementwise() can pair
            // with an array of any shape without stretching.
            if (x.area.count() == 1) return {nullptr, x.area.src->value(x.area.r1, x.area.c1)};
            return {readArea(x.area), {}};
        case Value::Kind::Array:
            if (x.array->size() == 1) return {nullptr, x.array->at(0)};
            return {x.array, {}};
    }
    return {};
}

// d is set only on success and err only on failure, so a caller must look at the result before
// using either.
bool toNumber(const Variant& v, double& d, Variant& err) {
    switch (v.type()) {
        case Variant::Type::Empty: d = 0; return true;
        case Variant::Type::Double: d = v.asDouble(); return true;
        case Variant::Type::Boolean: d = v.asBool() ? 1 : 0; return true;
        case Variant::Type::String:
            if (auto n = numberFromText(v.asString())) {
                d = *n;
                return true;
            }
            err = CVErr::Value;
            return false;
        case Variant::Type::Error: err = v; return false;
        default: err = CVErr::Value; return false;
    }
}

bool toText(const Variant& v, std::u16string& s, Variant& err) {
    if (v.isError()) {
        err = v;
        return false;
    }
    if (v.isObject() || v.isArray()) {
        err = CVErr::Value;
        return false;
    }
    s = textOf(v);
    return true;
}

// out points into v when v holds text and into buf otherwise, so both must outlive out and stay
// unchanged while it is in use.
bool textView(const Variant& v, std::u16string& buf, std::u16string_view& out, Variant& err) {
    if (v.isString()) {
        out = v.asString();
        return true;
    }
    if (!toText(v, buf, err)) return false;
    out = buf;
    return true;
}

bool toLogical(const Variant& v, bool& b, Variant& err) {
    switch (v.type()) {
        case Variant::Type::Empty: b = false; return true;
        case Variant::Type::Boolean: b = v.asBool(); return true;
        case Variant::Type::Double: b = v.asDouble() != 0; return true;
        case Variant::Type::String:
            // Only these two words convert: the text "1" gives #VALUE!, although the number 1 is
            // true.
            if (equalNoCase(v.asString(), u"TRUE") || equalNoCase(v.asString(), u"FALSE")) {
                b = equalNoCase(v.asString(), u"TRUE");
                return true;
            }
            err = CVErr::Value;
            return false;
        case Variant::Type::Error: err = v; return false;
        default: err = CVErr::Value; return false;
    }
}

Variant number(double d) {
    if (!std::isfinite(d)) return CVErr::Num;
    return d;
}

// Expects neither errors, objects nor arrays; binary() deals with those before it calls this.
int compareValues(const Variant& a, const Variant& b) {
    auto rank = [](const Variant& v) { return v.isNumber() ? 0 : v.isString() ? 1 : 2; };
    if (a.isEmpty() && b.isEmpty()) return 0;
    if (a.isEmpty() || b.isEmpty()) {
        const Variant& o = a.isEmpty() ? b : a;
        // Empty against 5 has c = -1 and sign = 1, giving -1; 5 against Empty has the same c but
        // sign = -1, giving 1.
        int sign = a.isEmpty() ? 1 : -1;  // c(empty, o) = sign * c(blank, o)
        int c;
        if (o.isNumber()) c = 0.0 < o.asDouble() ? -1 : (0.0 > o.asDouble() ? 1 : 0);
        else if (o.isString()) c = o.asString().empty() ? 0 : -1;
        else c = o.asBool() ? -1 : 0;
        return sign * c;
    }
    int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return a.asDouble() < b.asDouble() ? -1 : (a.asDouble() > b.asDouble() ? 1 : 0);
    if (ra == 1) return compareNoCase(a.asString(), b.asString());
    return static_cast<int>(a.asBool()) - static_cast<int>(b.asBool());
}

Variant binary(BinaryOp op, const Variant& a, const Variant& b) {
    // When both sides hold an error, the left one is the result.
    if (a.isError()) return a;
    if (b.isError()) return b;
    Variant err;
    switch (op) {
        case BinaryOp::Add:
        case BinaryOp::Sub:
        case BinaryOp::Mul:
        case BinaryOp::Div:
        case BinaryOp::Pow: {
            double x, y;
            if (!toNumber(a, x, err) || !toNumber(b, y, err)) return err;
            switch (op) {
                case BinaryOp::Add: return number(x + y);
                case BinaryOp::Sub: return number(x - y);
                case BinaryOp::Mul: return number(x * y);
                case BinaryOp::Div:
                    if (y == 0) return CVErr::Div0;
                    return number(x / y);
                default:
                    // Both cases are caught before std::pow, which gives 1 for 0^0 and infinity
                    // for 0^-1; number() would report the latter as #NUM! and not #DIV/0!.
                    if (x == 0 && y == 0) return CVErr::Num;
                    if (x == 0 && y < 0) return CVErr::Div0;
                    return number(std::pow(x, y));
            }
        }
        case BinaryOp::Cat: {
            std::u16string x, y;
            if (!toText(a, x, err) || !toText(b, y, err)) return err;
            return x + y;
        }
        default: {
            if (a.isObject() || a.isArray() || b.isObject() || b.isArray()) return CVErr::Value;
            int c = compareValues(a, b);
            switch (op) {
                case BinaryOp::Eq: return c == 0;
                case BinaryOp::Ne: return c != 0;
                case BinaryOp::Lt: return c < 0;
                case BinaryOp::Gt: return c > 0;
                case BinaryOp::Le: return c <= 0;
                default: return c >= 0;
            }
        }
    }
}

}  // namespace excel::formula
