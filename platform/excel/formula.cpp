// Formulas parsed once and evaluated on request: the public entry of the engine.
#include "platform/excel/formula.h"

#include "platform/com/error.h"
#include "platform/excel/formula_eval.h"
#include "platform/excel/formula_syntax.h"
#include "platform/excel/formula_values.h"

namespace excel::formula {

using com::CVErr;

namespace {

// A reference to several cells is first turned into an array and comes back through the Array
// case, so both kinds share one expansion.
Variant toResult(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Scalar: return v.scalar;
        case Value::Kind::Reference: {
            if (v.area.count() == 1) return v.area.src->value(v.area.r1, v.area.c1);
            // Checked before the conversion, because the final VArray holds one Variant for each
            // element, stored or not.
            if (v.area.count() > kDenseLimit) return CVErr::Value;
            return toResult(Value::arrayOf(toOperand(v).array));
        }
        case Value::Kind::Array: {
            const SparseArray& a = *v.array;
            if (a.size() == 1) return a.at(0);
            if (a.size() > kDenseLimit) return CVErr::Value;
            com::VArray out;
            out.rows = a.rows;
            out.cols = a.cols;
            // Every element starts as the array's default, then the stored cells overwrite theirs
            // by linear index: 1000 elements with 3 stored cells take 1000 defaults and 3 writes.
            out.data.assign(static_cast<size_t>(a.size()), a.def);
            for (const auto& c : a.cells) out.data[static_cast<size_t>(c.first)] = c.second;
            return out;
        }
    }
    return CVErr::Value;
}

// One value for a cell: where the reference meets the cell's row or column, or the array's
// top-left element.
Variant toCellResult(const Value& v, int64_t row, int64_t col) {
    switch (v.kind) {
        case Value::Kind::Scalar: return v.scalar;
        case Value::Kind::Reference: {
            const Area& a = v.area;
            if (a.count() == 1) return a.src->value(a.r1, a.c1);
            // A one-column area gives the value on the formula's own row: A1:A10 read for a cell
            // in row 3 gives A3, while row 12 falls through to #VALUE!, as does an area with
            // several rows and columns.
            if (a.cols() == 1 && row >= a.r1 && row <= a.r2) return a.src->value(row, a.c1);
            if (a.rows() == 1 && col >= a.c1 && col <= a.c2) return a.src->value(a.r1, col);
            return CVErr::Value;
        }
        case Value::Kind::Array: return v.array->at(0);
    }
    return CVErr::Value;
}

// Goes depth first, so references come out in argument order, and a range used twice is listed
// twice.
void collectReferences(const Expr& e, std::vector<Reference>& out) {
    if (e.kind == Expr::Kind::Reference) {
        out.push_back(Reference{e.hasSheet, e.sheet, e.r1, e.c1, e.r2, e.c2});
        return;
    }
    for (const auto& a : e.args) collectReferences(*a, out);
}

}  // namespace

struct Program::Impl {
    SyntaxTree tree;  // no root when the formula does not parse
    EvaluationPlan plan;
    std::vector<Reference> refs;

    // finish runs inside the try because it reads cells too: a source that fails while a reference
    // is converted must give #VALUE!, as a failure in eval does.
    template <class Finish>
    Variant run(CellSource& src, Finish&& finish) const {
        if (!tree.root) return CVErr::Value;
        try {
            Evaluator ev(src, tree, plan);
            return finish(ev.eval(*tree.root));
        } catch (const com::Error&) {
            return CVErr::Value;
        } catch (const std::exception&) {
            return CVErr::Value;  // a source that fails to read, or no memory for an array result
        }
    }
};

Program::Program(std::u16string_view formula, int64_t dr, int64_t dc) : impl_(std::make_unique<Impl>()) {
    try {
        SyntaxTree tree = parse(formula, dr, dc);
        impl_->plan = planEvaluation(tree);
        collectReferences(*tree.root, impl_->refs);
        // Stored last, so an exception while planning or collecting leaves the root null, which
        // run answers with #VALUE!.
        impl_->tree = std::move(tree);
    } catch (const SyntaxError&) {
        impl_->refs.clear();
    } catch (const std::exception&) {
        impl_->refs.clear();  // no memory for the tree: the formula gives #VALUE!
    }
}
// Defined here, where Impl is complete, as unique_ptr needs in order to delete it. A moved-from
// Program has a null impl_ and may only be assigned to or destroyed.
Program::~Program() = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

const std::vector<Reference>& Program::references() const { return impl_->refs; }

Variant Program::evaluate(CellSource& src) const {
    return impl_->run(src, [](const Value& v) { return toResult(v); });
}

Variant Program::evaluateInCell(CellSource& src, int64_t row, int64_t col) const {
    return impl_->run(src, [row, col](const Value& v) { return toCellResult(v, row, col); });
}

Variant evaluate(std::u16string_view formula, CellSource& src) { return Program(formula).evaluate(src); }

Variant evaluateAt(std::u16string_view formula, CellSource& src, int64_t anchorRow, int64_t anchorCol,
                   int64_t targetRow, int64_t targetCol) {
    // A rule anchored in row 1 and applied to row 7 is parsed with dr = 6; a target above or to
    // the left gives a negative shift.
    return Program(formula, targetRow - anchorRow, targetCol - anchorCol).evaluate(src);
}

}  // namespace excel::formula
