// Number steps: the plain-number rules of the one pass (lengths of cells' texts, arithmetic,
// comparisons, IF) compiled once a pass, run once an element.
#include <cmath>

#include "platform/excel/formula_eval.h"
#include "platform/excel/formula_text.h"

namespace excel::formula {

namespace {

// Turns a tree into postfix steps for a small stack machine: operands are emitted first, then the
// step that consumes them. It is all or nothing: one expression outside the supported kinds makes
// number return false up the whole recursion, and compile gives back an empty list, which
// runNumberSteps takes as having no plan.
class StepCompiler {
public:
    NumberSteps compile(const Expr& root) {
        if (!number(root)) return {};
        return {std::move(steps_), depth_};
    }

private:
    std::vector<NumberStep> steps_;
    size_t height_ = 0, depth_ = 0;

    // A step takes pops values and leaves one. The peak height is kept because the run writes to
    // its stack without a bounds check. For LEN(A1)-1 the height goes 1, 2, then 2 - 2 + 1 = 1, so
    // the depth is 2.
    void push(NumberStep s, size_t pops) {
        steps_.push_back(s);
        height_ = height_ - pops + 1;
        depth_ = std::max(depth_, height_);
    }

    static bool isComparison(BinaryOp op) {
        return op == BinaryOp::Eq || op == BinaryOp::Ne || op == BinaryOp::Lt || op == BinaryOp::Gt ||
               op == BinaryOp::Le || op == BinaryOp::Ge;
    }
    static bool isTextLiteral(const Expr& e) { return e.kind == Expr::Kind::Literal && e.literal.isString(); }

    bool number(const Expr& e) {
        switch (e.kind) {
            case Expr::Kind::Literal:
                if (!e.literal.isNumber()) return false;
                push({NumberStep::Op::Constant, BinaryOp::Add, -1, e.literal.asDouble()}, 0);
                return true;
            case Expr::Kind::Binary:
                // Comparisons are compiled only as the condition of an IF, in choice; one standing
                // elsewhere, as in LEN(A1)=2, refuses the whole tree.
                if (e.op != BinaryOp::Add && e.op != BinaryOp::Sub && e.op != BinaryOp::Mul) return false;
                if (!number(*e.args[0]) || !number(*e.args[1])) return false;
                push({NumberStep::Op::Arithmetic, e.op}, 2);
                return true;
            case Expr::Kind::Call:
                if (e.fn == Function::Len && e.args.size() == 1) return length(*e.args[0]);
                if (e.fn == Function::If && e.args.size() == 3) return choice(e);
                return false;
            default: return false;
        }
    }

    // IF(comparison, a, b) with neither branch left out.
    bool choice(const Expr& e) {
        const Expr& c = *e.args[0];
        if (c.kind != Expr::Kind::Binary || !isComparison(c.op)) return false;
        if (!number(*c.args[0]) || !number(*c.args[1])) return false;
        push({NumberStep::Op::Compare, c.op}, 2);
        // Both branches are computed for each element, with no jump over the one not chosen. In
        // IF(LEN(A1)<=1,1E308*10,2) the overflow therefore stops the run even for a long text.
        if (!number(*e.args[1]) || !number(*e.args[2])) return false;
        push({NumberStep::Op::Choose}, 3);
        return true;
    }

    // LEN of a reference, of TRIM of one, or of SUBSTITUTE of one by literal texts.
    bool length(const Expr& e) {
        NumberStep s;
        if (e.kind == Expr::Kind::Reference) {
            s.op = NumberStep::Op::Length;
            s.ref = e.id;
        } else if (e.isCall(Function::Trim) && e.args.size() == 1 && e.args[0]->kind == Expr::Kind::Reference) {
            s.op = NumberStep::Op::TrimmedLength;
            s.ref = e.args[0]->id;
        } else if (e.isCall(Function::Substitute) && e.args.size() == 3 && e.args[0]->kind == Expr::Kind::Reference &&
                   isTextLiteral(*e.args[1]) && isTextLiteral(*e.args[2])) {
            s.op = NumberStep::Op::SubstitutedLength;
            s.ref = e.args[0]->id;
            // These point into the tree's own literals, so the tree must outlive the steps and its
            // literals must stay as they are.
            s.from = &e.args[1]->literal.asString();
            s.to = &e.args[2]->literal.asString();
        } else {
            return false;
        }
        push(s, 0);
        return true;
    }
};

bool compare(BinaryOp op, double a, double b) {
    switch (op) {
        case BinaryOp::Eq: return a == b;
        case BinaryOp::Ne: return a != b;
        case BinaryOp::Lt: return a < b;
        case BinaryOp::Gt: return a > b;
        case BinaryOp::Le: return a <= b;
        // Stands for Ge alone, since choice lets only the six comparisons through.
        default: return a >= b;
    }
}

double arithmetic(BinaryOp op, double a, double b) {
    return op == BinaryOp::Add ? a + b : op == BinaryOp::Sub ? a - b : a * b;
}

}  // namespace

NumberSteps compileNumberSteps(const Expr& root) { return StepCompiler().compile(root); }

// false where a step cannot decide: a cell that holds no text, or a result beyond a double.
bool Evaluator::runNumberSteps(double& out) {
    if (!numberSteps_ || numberSteps_->steps.empty()) return false;
    double* stack = stack_.data();
    size_t top = 0;
    for (const NumberStep& s : numberSteps_->steps) {
        switch (s.op) {
            case NumberStep::Op::Constant: stack[top++] = s.constant; break;
            case NumberStep::Op::Length:
            case NumberStep::Op::TrimmedLength:
            case NumberStep::Op::SubstitutedLength: {
                const Variant* v = bound_[static_cast<size_t>(s.ref)];
                // Empty text is still text, with length 0; a number, logical, error or empty cell
                // ends the run with out untouched.
                if (!v->isString()) return false;
                size_t size = v->asString().size();
                if (s.op == NumberStep::Op::TrimmedLength) {
                    size = trimmedLength(size, spacesOf(v));
                } else if (s.op == NumberStep::Op::SubstitutedLength) {
                    // Replacing single spaces needs only their count: for a five-character text
                    // with 2 spaces, an empty replacement gives 5 - 2 + 0 = 3 and a two-character
                    // one 5 - 2 + 4 = 7.
                    if (s.from->size() == 1 && (*s.from)[0] == u' ') {
                        size_t spaces = spacesOf(v).spaces;
                        size = size - spaces + spaces * s.to->size();
                    } else {
                        size = formula::substitutedLength(v->asString(), *s.from, *s.to);
                    }
                }
                stack[top++] = static_cast<double>(size);
                break;
            }
            case NumberStep::Op::Arithmetic:
                --top;
                stack[top - 1] = arithmetic(s.binary, stack[top - 1], stack[top]);
                // Infinity or NaN must not reach a later Compare or Choose, which could turn it
                // into an ordinary-looking number.
                if (!std::isfinite(stack[top - 1])) return false;
                break;
            case NumberStep::Op::Compare:
                --top;
                stack[top - 1] = compare(s.binary, stack[top - 1], stack[top]) ? 1 : 0;
                break;
            case NumberStep::Op::Choose:
                // From below, the stack holds the condition, a and b. After the drop the condition
                // is at top - 1, where the chosen value overwrites it, while a and b can still be
                // read at top and top + 1.
                top -= 2;
                stack[top - 1] = stack[top - 1] != 0 ? stack[top] : stack[top + 1];
                break;
        }
    }
    out = stack[0];
    return true;
}

}  // namespace excel::formula
