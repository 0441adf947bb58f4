/*
 * Walks a syntax tree and computes a Value that is a scalar, a reference or an array. References
 * come back as bare areas, so summing and counting can go through a sheet's cells directly, while
 * operators and text functions turn their arguments into operands and work element by element.
 * Subtrees the plan marks as fused leave this path at the top of eval, or in sum, for the one
 * pass. Errors travel as ordinary values.
 */
#include "platform/excel/formula_eval.h"

#include "platform/excel/formula_functions.h"

namespace excel::formula {

using com::CVErr;

// The source and the plan are held by reference and must outlive the evaluator. The plan must be
// made from the same tree, because expression ids index both its shapes and bound_.
Evaluator::Evaluator(CellSource& src, const SyntaxTree& tree, const EvaluationPlan& plan)
    : src_(src), plan_(plan), bound_(static_cast<size_t>(tree.size), nullptr) {}

Value Evaluator::eval(const Expr& e) {
    // Tested before the kind, so a fused operator or call never builds arrays for its arguments. A
    // bare reference is never marked fused and reaches its case below.
    if (shape(e).fused) return fusedArray(e);
    switch (e.kind) {
        case Expr::Kind::Literal: return Value::of(e.literal);
        case Expr::Kind::Missing: return Value::of(Variant());
        case Expr::Kind::Reference: {
            CellSource* s = resolve(e);
            if (!s) return Value::of(CVErr::Ref);
            // Only the coordinates are passed on; no cell is read here.
            return Value::referenceTo(Area{s, e.r1, e.c1, e.r2, e.c2});
        }
        case Expr::Kind::Negate:
            return elementwise({toOperand(eval(*e.args[0]))}, [](const ElementPtrs& v) { return negate(*v[0]); });
        case Expr::Kind::Percent:
            return elementwise({toOperand(eval(*e.args[0]))}, [](const ElementPtrs& v) { return percent(*v[0]); });
        case Expr::Kind::Binary: {
            BinaryOp op = e.op;
            std::vector<Operand> args{toOperand(eval(*e.args[0])), toOperand(eval(*e.args[1]))};
            return elementwise(args, [op](const ElementPtrs& v) { return binary(op, *v[0], *v[1]); });
        }
        case Expr::Kind::Call: return call(e);
    }
    return Value::of(CVErr::Value);
}

// Evaluates every argument, left to right. Functions that may leave an argument unevaluated, such
// as IF and IFERROR, therefore don't use it.
std::vector<Operand> Evaluator::operands(const Expr& e) {
    std::vector<Operand> out;
    out.reserve(e.args.size());
    for (const auto& a : e.args) out.push_back(toOperand(eval(*a)));
    return out;
}

Value Evaluator::call(const Expr& e) {
    const auto f = e.fn;
    size_t argc = e.args.size();
    auto arity = [&](size_t lo, size_t hi) { return argc >= lo && argc <= hi; };
    // Throughout this dispatch a wrong argument count gives #VALUE! before any argument is
    // evaluated, so the handlers can index e.args without checking.
    if (f == Function::Sum) return arity(1, 255) ? sum(e) : Value::of(CVErr::Value);
    if (f == Function::CountA) return arity(1, 255) ? counta(e) : Value::of(CVErr::Value);
    if (f == Function::If) return arity(2, 3) ? iff(e) : Value::of(CVErr::Value);
    if (f == Function::IfError) return arity(2, 2) ? iferror(e) : Value::of(CVErr::Value);
    if (f == Function::CountIf) return arity(2, 2) ? countif(e) : Value::of(CVErr::Value);
    if (auto t = textFunctionOf(f)) {
        if (!arity(1, 1)) return Value::of(CVErr::Value);
        TextFunction which = *t;
        return elementwise(operands(e), [which](const ElementPtrs& v) { return applyText(which, *v[0]); });
    }
    if (f == Function::Substitute) {
        if (!arity(3, 4)) return Value::of(CVErr::Value);
        return elementwise(operands(e), [](const ElementPtrs& v) {
            return applySubstitute(*v[0], *v[1], *v[2], v.size() > 3 ? v[3] : nullptr);
        });
    }
    return Value::of(CVErr::Name);
}

namespace {

// Adds the numbers of a rectangle's stored cells; false (err set) at the first error.
bool sumArea(const Area& a, double& total, Variant& err) {
    bool failed = false;
    a.src->forEachStored(a.r1, a.c1, a.r2, a.c2, [&](int64_t, int64_t, const Variant& x) {
        // The callback has no way to end the walk, so after an error it ignores the remaining
        // cells. This keeps err at the first error delivered.
        if (failed) return;
        if (x.isError()) err = x, failed = true;
        else if (x.isNumber()) total += x.asDouble();
    });
    return !failed;
}

bool sumArray(const SparseArray& a, double& total, Variant& err) {
    SumAccumulator acc;
    for (const auto& c : a.cells)
        if (!acc.add(c.first, c.second)) break;
    if (!acc.finish(a.def, a.size(), err)) return false;
    total += acc.total;
    return true;
}

}  // namespace

// References and arrays add their numbers only; a value given directly must be a number.
Value Evaluator::sum(const Expr& e) {
    double total = 0;
    Variant err;
    for (const auto& a : e.args) {
        // A fused argument streams its elements into the total, with no array built in between.
        if (shape(*a).fused) {
            if (!fusedSum(*a, total, err)) return Value::of(err);
            continue;
        }
        Value v = eval(*a);
        if (v.kind == Value::Kind::Reference) {
            if (!sumArea(v.area, total, err)) return Value::of(err);
        } else if (v.kind == Value::Kind::Array) {
            if (!sumArray(*v.array, total, err)) return Value::of(err);
        } else if (a->kind != Expr::Kind::Missing) {
            // An omitted argument, as in SUM(1,,2), never gets here and adds nothing. Any other
            // scalar that toNumber rejects makes the whole sum that error.
            double d;
            if (!toNumber(v.scalar, d, err)) return Value::of(err);
            total += d;
        }
    }
    return Value::of(number(total));
}

// Errors are counted, not passed on: a scalar argument adds one whatever it holds, even when
// omitted.
Value Evaluator::counta(const Expr& e) {
    double total = 0;
    for (const auto& a : e.args) {
        Value v = eval(*a);
        if (v.kind == Value::Kind::Reference) {
            total += countA(*v.area.src, v.area.r1, v.area.c1, v.area.r2, v.area.c2);
        } else if (v.kind == Value::Kind::Array) {
            const SparseArray& arr = *v.array;
            for (const auto& c : arr.cells)
                if (!c.second.isEmpty()) ++total;
            // The default stands for every unstored cell. With 10 cells, 3 of them listed and one
            // of those empty, a non-empty default gives 2 + 7 = 9.
            if (!arr.def.isEmpty()) total += static_cast<double>(arr.unstored());
        } else {
            total += 1;
        }
    }
    return Value::of(total);
}

namespace {

// An absent branch gives FALSE, while one left blank, as in IF(x,,1), gives 0. v is not read in
// either case.
Variant ifBranch(const Expr* branch, const Variant* v) {
    if (!branch) return false;
    if (branch->kind == Expr::Kind::Missing) return 0.0;
    return *v;
}

}  // namespace

Value Evaluator::iff(const Expr& e) {
    Operand condition = toOperand(eval(*e.args[0]));
    const Expr* thenE = e.args[1].get();
    const Expr* elseE = e.args.size() > 2 ? e.args[2].get() : nullptr;
    // With a single condition only the chosen branch is evaluated, and its Value is returned
    // unchanged, so a range stays a reference for an enclosing SUM or COUNTIF.
    if (!condition.array) {
        bool b;
        Variant err;
        if (!toLogical(condition.scalar, b, err)) return Value::of(err);
        const Expr* chosen = b ? thenE : elseE;
        if (!chosen) return Value::of(false);
        if (chosen->kind == Expr::Kind::Missing) return Value::of(0.0);
        return eval(*chosen);
    }
    // An array condition may need both branches, so both are evaluated up front. The scalar false
    // fills the third place when there is no else branch, which keeps v[2] valid in the lambda.
    std::vector<Operand> a{std::move(condition), toOperand(eval(*thenE)),
                           elseE ? toOperand(eval(*elseE)) : Operand{nullptr, false}};
    return elementwise(a, [thenE, elseE](const ElementPtrs& v) -> Variant {
        bool b;
        Variant err;
        if (!toLogical(*v[0], b, err)) return err;
        return b ? ifBranch(thenE, v[1]) : ifBranch(elseE, v[2]);
    });
}

Value Evaluator::iferror(const Expr& e) {
    Value first = eval(*e.args[0]);
    Operand a = toOperand(first);
    // Returns the original Value and not the operand made from it, so a reference stays one. The
    // fallback is evaluated only past this point, which for an array means even when no element is
    // an error.
    if (!a.array && !a.scalar.isError()) return first;
    std::vector<Operand> args{std::move(a), toOperand(eval(*e.args[1]))};
    return elementwise(args, [](const ElementPtrs& v) { return v[0]->isError() ? *v[1] : *v[0]; });
}

Value Evaluator::countif(const Expr& e) {
    Value r = eval(*e.args[0]);
    // Only a reference can be counted. A scalar error, such as #REF! from an unknown sheet, passes
    // through; anything else, arrays included, gives #VALUE!.
    if (r.kind != Value::Kind::Reference)
        return Value::of(r.kind == Value::Kind::Scalar && r.scalar.isError() ? r.scalar : Variant(CVErr::Value));
    Area area = r.area;
    // The area stays whole while the criteria vary, so an array of criteria gives one count for
    // each.
    return elementwise({toOperand(eval(*e.args[1]))},
                       [&area](const ElementPtrs& v) { return countIfIn(area, *v[0]); });
}

}  // namespace excel::formula
