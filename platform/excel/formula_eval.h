#pragma once
// The evaluator: a syntax tree and a cell source in, a Value out. Subtrees that work element by
// element over ranges of one shape are computed in one pass over the ranges' stored cells
// (formula_fused.cpp, by number steps where they decide: formula_numbers.cpp); everything else
// through arrays (formula_eval.cpp).
#include <cstdint>
#include <vector>

#include "platform/excel/formula.h"
#include "platform/excel/formula_syntax.h"
#include "platform/excel/formula_text.h"
#include "platform/excel/formula_values.h"

namespace excel::formula {

// What the evaluator works out once about an expression, kept by its id.
struct ElementShape {
    bool elementOnly = false;  // computed per element: element operations only, ranges of one shape
    bool fused = false;        // computed in one pass over its ranges' stored cells
    int64_t rows = 0, cols = 0;  // the ranges' shape; 0 without a range, -1 for shapes that differ
};

// A fused subtree that only the plain-number rules decide, as postfix steps over a stack of
// numbers, so that an element is computed without walking the tree. IF computes both branches:
// a step that cannot decide (a cell that holds no text) leaves the element to the tree.
struct NumberStep {
    enum class Op : uint8_t { Constant, Length, TrimmedLength, SubstitutedLength, Arithmetic, Compare, Choose };
    Op op = Op::Constant;
    BinaryOp binary = BinaryOp::Add;  // Arithmetic, Compare
    int ref = -1;                     // the lengths: the reference's id
    double constant = 0;
    const std::u16string* from = nullptr;  // SubstitutedLength: the literal texts
    const std::u16string* to = nullptr;
};
struct NumberSteps {
    std::vector<NumberStep> steps;  // empty: the subtree needs other rules
    size_t depth = 0;               // of the stack
};
NumberSteps compileNumberSteps(const Expr& root);

// What the evaluator works out once about a tree, kept by expression id.
struct EvaluationPlan {
    std::vector<ElementShape> shapes;
    std::vector<NumberSteps> numberSteps;  // of each subtree a pass starts from; empty elsewhere
};
EvaluationPlan planEvaluation(const SyntaxTree& tree);

class Evaluator {
public:
    Evaluator(CellSource& src, const SyntaxTree& tree, const EvaluationPlan& plan);
    Value eval(const Expr& e);

private:
    // A value of one element of a fused subtree: borrowed from a cell or literal, or computed.
    struct Element {
        const Variant* borrowed = nullptr;
        Variant own;
        const Variant& get() const { return borrowed ? *borrowed : own; }
        static Element of(const Variant& v) {
            Element s;
            s.borrowed = &v;
            return s;
        }
        static Element make(Variant v) { return Element{nullptr, std::move(v)}; }
    };
    // A range a fused pass reads, once however many references name it.
    struct Source {
        CellSource* src;
        const Expr* range;
        ArrayPtr cells;
    };
    // A reference of a fused subtree: which source feeds it, or -1 for a value bound once.
    struct Binding {
        int id;
        int source;
    };

    CellSource* resolve(const Expr& e) { return e.hasSheet ? src_.sheet(e.sheet) : &src_; }
    const ElementShape& shape(const Expr& e) const { return plan_.shapes[static_cast<size_t>(e.id)]; }

    // The array path.
    std::vector<Operand> operands(const Expr& e);
    Value call(const Expr& e);
    Value sum(const Expr& e);
    Value counta(const Expr& e);
    Value iff(const Expr& e);
    Value iferror(const Expr& e);
    Value countif(const Expr& e);

    // The one pass.
    Value fusedArray(const Expr& root);
    // Adds a fused subtree's elements into total; false (err set) when the sum is an error.
    bool fusedSum(const Expr& root, double& total, Variant& err);
    // Calls sink(index, value) for every stored index until it returns false, and returns the
    // value for the cells none of the subtree's ranges store.
    template <class Sink>
    Variant fused(const Expr& root, Sink& sink);
    template <class Sink>
    int64_t streamOne(const Expr& root, const Source& source, const std::vector<Binding>& binds, Sink& sink);
    template <class Sink>
    int64_t mergeMany(const Expr& root, const std::vector<Source>& sources, const std::vector<Binding>& binds,
                      Sink& sink);
    void bindReferences(const Expr& root, std::vector<Source>& sources, std::vector<Binding>& binds);
    // One element of the subtree, its references bound: a number where the plain-number rules
    // decide it, else a value.
    template <class Sink>
    bool deliver(const Expr& root, int64_t idx, Sink& sink);
    bool runNumberSteps(double& out);
    Element element(const Expr& e);
    Element generalElement(const Expr& e);
    Element callElement(const Expr& e);
    // The cell or literal value an expression stands for as it is, without computing anything.
    const Variant* borrowed(const Expr& e) const;
    // The spaces of a text bound from a cell, counted once an element however often asked.
    SpaceCount spacesOf(const Variant* cell);
    bool lengthOf(const Expr& e, double& out);
    bool lengthOfTrim(const Expr& text, double& out);
    bool lengthOfSubstitute(const Expr& e, double& out);
    bool substitutedLength(const Variant& a, const Variant& b, const Variant& c, const Variant* counted, double& out);
    bool numberOf(const Expr& e, double& out);
    bool conditionOf(const Expr& e, bool& out);

    CellSource& src_;
    const EvaluationPlan& plan_;
    // During a fused pass: the value each reference (by id) stands for, and values bound once.
    std::vector<const Variant*> bound_;
    std::vector<Variant> constants_;
    // The counts of the cell spacesOf saw last in this element (nullptr: none yet).
    const Variant* countedCell_ = nullptr;
    SpaceCount counted_;
    // The fused subtree's number steps, and their stack.
    const NumberSteps* numberSteps_ = nullptr;
    std::vector<double> stack_;
};

}  // namespace excel::formula
