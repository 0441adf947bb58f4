#pragma once
// Values during evaluation (one value, a reference to a rectangle, or an array derived from a
// range) and the scalar rules of arithmetic, text, logic and comparison.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/variant.h"
#include "platform/excel/formula.h"
#include "platform/excel/formula_syntax.h"

namespace excel::formula {

// Beyond this many cells an array is not spelled out cell by cell (results, mismatched shapes).
constexpr int64_t kDenseLimit = int64_t{1} << 20;

// An array derived from a range: a default for every cell not listed, and the listed cells.
struct SparseArray {
    int64_t rows = 1, cols = 1;
    Variant def;
    std::vector<std::pair<int64_t, Variant>> cells;  // index row * cols + col (0-based), ascending

    int64_t size() const { return rows * cols; }
    int64_t unstored() const { return size() - static_cast<int64_t>(cells.size()); }
    const Variant& at(int64_t idx) const {
        auto it = std::lower_bound(cells.begin(), cells.end(), idx,
                                   [](const std::pair<int64_t, Variant>& p, int64_t i) { return p.first < i; });
        return (it != cells.end() && it->first == idx) ? it->second : def;
    }
};
using ArrayPtr = std::shared_ptr<const SparseArray>;

// A rectangle of a sheet, as a reference evaluates to.
struct Area {
    CellSource* src = nullptr;
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    int64_t rows() const { return r2 - r1 + 1; }
    int64_t cols() const { return c2 - c1 + 1; }
    int64_t count() const { return rows() * cols(); }
};

// What an expression evaluates to.
struct Value {
    enum class Kind { Scalar, Reference, Array };
    Kind kind = Kind::Scalar;
    Variant scalar;
    Area area;
    ArrayPtr array;

    static Value of(Variant x) {
        Value r;
        r.scalar = std::move(x);
        return r;
    }
    static Value referenceTo(const Area& a) {
        Value r;
        r.kind = Kind::Reference;
        r.area = a;
        return r;
    }
    static Value arrayOf(ArrayPtr a) {
        Value r;
        r.kind = Kind::Array;
        r.array = std::move(a);
        return r;
    }
};

// The stored values of a rectangle, in order.
ArrayPtr readArea(const Area& a);

// An operand of an elementwise operation: one value, or an array of more than one element.
struct Operand {
    ArrayPtr array;
    Variant scalar;
};
Operand toOperand(const Value& x);

using ElementPtrs = std::vector<const Variant*>;

namespace elementwise_detail {

// Operands of one shape: merged over their listed cells only, and fn of the defaults stands
// for every cell none of them lists.
template <class F>
Value mergeSameShape(const std::vector<Operand>& args, const SparseArray& shape, F& fn) {
    ElementPtrs ptrs(args.size());
    auto out = std::make_shared<SparseArray>();
    out->rows = shape.rows;
    out->cols = shape.cols;
    std::vector<size_t> pos(args.size(), 0);
    auto nextIndex = [&] {
        int64_t idx = INT64_MAX;
        for (size_t i = 0; i < args.size(); ++i)
            if (args[i].array && pos[i] < args[i].array->cells.size())
                idx = std::min(idx, args[i].array->cells[pos[i]].first);
        return idx;
    };
    for (int64_t idx = nextIndex(); idx != INT64_MAX; idx = nextIndex()) {
        for (size_t i = 0; i < args.size(); ++i) {
            const auto& a = args[i];
            if (!a.array) ptrs[i] = &a.scalar;
            else if (pos[i] < a.array->cells.size() && a.array->cells[pos[i]].first == idx)
                ptrs[i] = &a.array->cells[pos[i]++].second;
            else ptrs[i] = &a.array->def;
        }
        out->cells.emplace_back(idx, fn(ptrs));
    }
    if (out->unstored() > 0) {
        for (size_t i = 0; i < args.size(); ++i) ptrs[i] = args[i].array ? &args[i].array->def : &args[i].scalar;
        out->def = fn(ptrs);
    }
    return Value::arrayOf(out);
}

// Shapes differ: a single row or column stretches, positions outside an operand give #N/A.
template <class F>
Value stretchShapes(const std::vector<Operand>& args, F& fn) {
    int64_t rows = 1, cols = 1;
    for (const auto& a : args)
        if (a.array) rows = std::max(rows, a.array->rows), cols = std::max(cols, a.array->cols);
    if (rows * cols > kDenseLimit) return Value::of(com::CVErr::Value);
    static const Variant na(com::CVErr::NA);
    ElementPtrs ptrs(args.size());
    auto out = std::make_shared<SparseArray>();
    out->rows = rows;
    out->cols = cols;
    out->cells.reserve(static_cast<size_t>(rows * cols));
    auto elementOf = [&](const Operand& a, int64_t r, int64_t c) -> const Variant* {
        if (!a.array) return &a.scalar;
        int64_t rr = a.array->rows == 1 ? 0 : r, cc = a.array->cols == 1 ? 0 : c;
        return (rr < a.array->rows && cc < a.array->cols) ? &a.array->at(rr * a.array->cols + cc) : &na;
    };
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            for (size_t i = 0; i < args.size(); ++i) ptrs[i] = elementOf(args[i], r, c);
            out->cells.emplace_back(r * cols + c, fn(ptrs));
        }
    return Value::arrayOf(out);
}

}  // namespace elementwise_detail

// Applies fn to every element position of the operands.
template <class F>
Value elementwise(const std::vector<Operand>& args, F&& fn) {
    const SparseArray* shape = nullptr;
    bool same = true;
    for (const auto& a : args) {
        if (!a.array) continue;
        if (!shape) shape = a.array.get();
        else if (a.array->rows != shape->rows || a.array->cols != shape->cols) same = false;
    }
    if (!shape) {
        ElementPtrs ptrs(args.size());
        for (size_t i = 0; i < args.size(); ++i) ptrs[i] = &args[i].scalar;
        return Value::of(fn(ptrs));
    }
    if (same) return elementwise_detail::mergeSameShape(args, *shape, fn);
    return elementwise_detail::stretchShapes(args, fn);
}

// Scalar rules. Each conversion gives false and the error value when it fails.

// Number for arithmetic: Empty 0, TRUE 1, numeric text; otherwise #VALUE!.
bool toNumber(const Variant& v, double& d, Variant& err);
bool toText(const Variant& v, std::u16string& s, Variant& err);
// The same as toText, without copying a text the value already holds.
bool textView(const Variant& v, std::u16string& buf, std::u16string_view& out, Variant& err);
bool toLogical(const Variant& v, bool& b, Variant& err);
// A finite number, or #NUM!.
Variant number(double d);
// The host's ordering: numbers < text < logicals, text without case; Empty takes the other
// side's type (0, "" or FALSE).
int compareValues(const Variant& a, const Variant& b);
Variant binary(BinaryOp op, const Variant& a, const Variant& b);

}  // namespace excel::formula
