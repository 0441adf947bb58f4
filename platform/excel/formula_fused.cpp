// The one pass over stored cells: a subtree that works element by element over ranges of one
// shape reads each range once, and is computed once per stored cell plus once for all the
// empty cells, its references bound to the cells in place (nothing copied).
#include <cmath>

#include "platform/excel/formula_eval.h"
#include "platform/excel/formula_functions.h"

namespace excel::formula {

using com::CVErr;

namespace {

// What an empty cell holds, bound where a range stores nothing.
const Variant kEmpty;

// Folds a kid's shape into its parent's: ranges of one shape stay one shape, others differ.
void mergeShape(ElementShape& parent, const ElementShape& kid) {
    if (!kid.elementOnly) parent.elementOnly = false;
    if (kid.rows == 0) return;
    if (kid.rows < 0 || (parent.rows > 0 && (parent.rows != kid.rows || parent.cols != kid.cols))) {
        parent.rows = -1;
        return;
    }
    if (parent.rows == 0) parent.rows = kid.rows, parent.cols = kid.cols;
}

void planShape(const Expr& e, std::vector<ElementShape>& out) {
    for (const auto& a : e.args) planShape(*a, out);
    ElementShape& s = out[static_cast<size_t>(e.id)];
    auto of = [&](const Expr& k) -> const ElementShape& { return out[static_cast<size_t>(k.id)]; };
    s.elementOnly = true;
    switch (e.kind) {
        case Expr::Kind::Literal:
        case Expr::Kind::Missing: break;
        case Expr::Kind::Reference:
            if (!e.isCell()) s.rows = e.r2 - e.r1 + 1, s.cols = e.c2 - e.c1 + 1;
            break;
        case Expr::Kind::Negate:
        case Expr::Kind::Percent:
        case Expr::Kind::Binary:
            for (const auto& a : e.args) mergeShape(s, of(*a));
            break;
        case Expr::Kind::Call:
            if (!isElementCall(e)) {
                s.elementOnly = false;
            } else if (e.fn == Function::CountIf) {
                if (e.args[0]->kind != Expr::Kind::Reference) s.elementOnly = false;
                mergeShape(s, of(*e.args[1]));  // the counted range is whole, not per element
            } else {
                for (const auto& a : e.args) mergeShape(s, of(*a));
            }
            break;
    }
    if (s.rows < 0) s.elementOnly = false;
    s.fused = s.elementOnly && s.rows > 0 && e.kind != Expr::Kind::Reference;
}

// The references a fused subtree binds per element; COUNTIF's range is read whole instead.
void collectReferences(const Expr& e, std::vector<const Expr*>& out) {
    if (e.kind == Expr::Kind::Reference) {
        out.push_back(&e);
        return;
    }
    if (e.isCall(Function::CountIf)) {
        collectReferences(*e.args[1], out);
        return;
    }
    for (const auto& a : e.args) collectReferences(*a, out);
}

bool sameRange(const Expr& a, const Expr& b) { return a.r1 == b.r1 && a.c1 == b.c1 && a.r2 == b.r2 && a.c2 == b.c2; }

// Collects a fused subtree's elements as the listed cells of an array.
struct ArraySink {
    SparseArray& out;
    bool operator()(int64_t idx, const Variant& v) {
        out.cells.emplace_back(idx, v);
        return true;
    }
    bool operator()(int64_t idx, double d) {
        out.cells.emplace_back(idx, d);
        return true;
    }
};

struct SumSink {
    SumAccumulator& acc;
    bool operator()(int64_t idx, const Variant& v) { return acc.add(idx, v); }
    bool operator()(int64_t, double d) { return acc.addNumber(d); }
};

// A pass starts from a fused subtree whose parent is not fused (a fused parent computes its
// kids element by element itself).
void planSteps(const Expr& e, EvaluationPlan& out) {
    if (out.shapes[static_cast<size_t>(e.id)].fused) {
        out.numberSteps[static_cast<size_t>(e.id)] = compileNumberSteps(e);
        return;
    }
    for (const auto& a : e.args) planSteps(*a, out);
}

}  // namespace

EvaluationPlan planEvaluation(const SyntaxTree& tree) {
    EvaluationPlan out;
    out.shapes.resize(static_cast<size_t>(tree.size));
    out.numberSteps.resize(static_cast<size_t>(tree.size));
    if (tree.root) {
        planShape(*tree.root, out.shapes);
        planSteps(*tree.root, out);
    }
    return out;
}

Value Evaluator::fusedArray(const Expr& root) {
    auto out = std::make_shared<SparseArray>();
    out->rows = shape(root).rows;
    out->cols = shape(root).cols;
    ArraySink sink{*out};
    out->def = fused(root, sink);
    return Value::arrayOf(out);
}

bool Evaluator::fusedSum(const Expr& root, double& total, Variant& err) {
    SumAccumulator acc;
    SumSink sink{acc};
    Variant def = fused(root, sink);
    if (!acc.finish(def, shape(root).rows * shape(root).cols, err)) return false;
    total += acc.total;
    return true;
}

// The subtree's references: each single cell read once as a constant, each range a source
// (ranges named twice share one).
void Evaluator::bindReferences(const Expr& root, std::vector<Source>& sources, std::vector<Binding>& binds) {
    std::vector<const Expr*> refs;
    collectReferences(root, refs);
    constants_.assign(refs.size(), Variant());
    for (size_t i = 0; i < refs.size(); ++i) {
        const Expr& r = *refs[i];
        CellSource* s = resolve(r);
        int source = -1;
        if (!s) {
            constants_[i] = CVErr::Ref;
        } else if (r.isCell()) {
            constants_[i] = s->value(r.r1, r.c1);
        } else {
            for (size_t j = 0; j < sources.size(); ++j)
                if (sources[j].src == s && sameRange(*sources[j].range, r)) source = static_cast<int>(j);
            if (source < 0) {
                sources.push_back({s, &r, nullptr});
                source = static_cast<int>(sources.size() - 1);
            }
        }
        binds.push_back({r.id, source});
        if (source < 0) bound_[static_cast<size_t>(r.id)] = &constants_[i];
    }
}

template <class Sink>
Variant Evaluator::fused(const Expr& root, Sink& sink) {
    // A fused subtree can sit inside COUNTIF's criteria of another: the outer pass's bindings
    // are put back afterwards.
    auto savedBound = bound_;
    auto savedConstants = std::move(constants_);
    const NumberSteps* savedSteps = numberSteps_;
    std::vector<Source> sources;
    std::vector<Binding> binds;
    bindReferences(root, sources, binds);
    numberSteps_ = &plan_.numberSteps[static_cast<size_t>(root.id)];
    if (stack_.size() < numberSteps_->depth) stack_.resize(numberSteps_->depth);

    int64_t listed = 0;
    if (sources.size() == 1) {
        listed = streamOne(root, sources[0], binds, sink);
    } else {
        for (auto& source : sources)
            source.cells = readArea(Area{source.src, source.range->r1, source.range->c1, source.range->r2,
                                         source.range->c2});
        listed = mergeMany(root, sources, binds, sink);
    }
    Variant def;
    if (listed < shape(root).rows * shape(root).cols) {
        for (const auto& b : binds)
            if (b.source >= 0) bound_[static_cast<size_t>(b.id)] = &kEmpty;
        countedCell_ = nullptr;
        def = element(root).get();
    }
    bound_ = std::move(savedBound);
    constants_ = std::move(savedConstants);
    numberSteps_ = savedSteps;
    return def;
}

// One range: its stored cells are bound in place as the source delivers them, nothing copied.
template <class Sink>
int64_t Evaluator::streamOne(const Expr& root, const Source& source, const std::vector<Binding>& binds,
                             Sink& sink) {
    const Expr& range = *source.range;
    int64_t listed = 0;
    bool go = true;
    const int64_t cols = range.c2 - range.c1 + 1;
    source.src->forEachStored(range.r1, range.c1, range.r2, range.c2, [&](int64_t r, int64_t c, const Variant& v) {
        if (!go || v.isEmpty() || r < range.r1 || r > range.r2 || c < range.c1 || c > range.c2) return;
        for (const auto& b : binds)
            if (b.source == 0) bound_[static_cast<size_t>(b.id)] = &v;
        ++listed;
        go = deliver(root, (r - range.r1) * cols + (c - range.c1), sink);
    });
    return listed;
}

// Ranges of one shape at different places: their stored cells merged by position.
template <class Sink>
int64_t Evaluator::mergeMany(const Expr& root, const std::vector<Source>& sources, const std::vector<Binding>& binds,
                             Sink& sink) {
    std::vector<size_t> pos(sources.size(), 0);
    std::vector<const Variant*> cur(sources.size());
    int64_t listed = 0;
    bool go = true;
    while (go) {
        int64_t idx = INT64_MAX;
        for (size_t j = 0; j < sources.size(); ++j)
            if (pos[j] < sources[j].cells->cells.size()) idx = std::min(idx, sources[j].cells->cells[pos[j]].first);
        if (idx == INT64_MAX) break;
        for (size_t j = 0; j < sources.size(); ++j) {
            const auto& cells = sources[j].cells->cells;
            cur[j] = (pos[j] < cells.size() && cells[pos[j]].first == idx) ? &cells[pos[j]++].second : &kEmpty;
        }
        for (const auto& b : binds)
            if (b.source >= 0) bound_[static_cast<size_t>(b.id)] = cur[static_cast<size_t>(b.source)];
        ++listed;
        go = deliver(root, idx, sink);
    }
    return listed;
}

template <class Sink>
bool Evaluator::deliver(const Expr& root, int64_t idx, Sink& sink) {
    countedCell_ = nullptr;  // a new element: the cells bound are others
    double d;
    if (runNumberSteps(d) || numberOf(root, d)) return sink(idx, d);
    return sink(idx, generalElement(root).get());
}

const Variant* Evaluator::borrowed(const Expr& e) const {
    switch (e.kind) {
        case Expr::Kind::Literal: return &e.literal;
        case Expr::Kind::Missing: return &kEmpty;
        case Expr::Kind::Reference: return bound_[static_cast<size_t>(e.id)];
        default: return nullptr;
    }
}

SpaceCount Evaluator::spacesOf(const Variant* cell) {
    if (cell != countedCell_) {
        counted_ = countSpaces(cell->asString());
        countedCell_ = cell;
    }
    return counted_;
}

// The length of a text-valued element subtree, without building the text; false when its
// value is not a text (the general rules then decide).
bool Evaluator::lengthOf(const Expr& e, double& out) {
    if (e.isCall(Function::Trim) && e.args.size() == 1) return lengthOfTrim(*e.args[0], out);
    if (e.isCall(Function::Substitute) && e.args.size() == 3) return lengthOfSubstitute(e, out);
    if (const Variant* v = borrowed(e)) {
        if (!v->isString()) return false;
        out = static_cast<double>(v->asString().size());
        return true;
    }
    Element x = element(e);
    if (!x.get().isString()) return false;
    out = static_cast<double>(x.get().asString().size());
    return true;
}

bool Evaluator::lengthOfTrim(const Expr& text, double& out) {
    if (const Variant* v = borrowed(text)) {
        if (!v->isString()) return false;
        out = static_cast<double>(trimmedLength(v->asString().size(), spacesOf(v)));
        return true;
    }
    Element x = element(text);
    if (!x.get().isString()) return false;
    out = static_cast<double>(trimmedLength(x.get().asString()));
    return true;
}

// SUBSTITUTE of every instance; a space taken out of a cell's text reuses the count TRIM made.
bool Evaluator::lengthOfSubstitute(const Expr& e, double& out) {
    const Variant* a = borrowed(*e.args[0]);
    const Variant* b = borrowed(*e.args[1]);
    const Variant* c = borrowed(*e.args[2]);
    if (a && b && c) return substitutedLength(*a, *b, *c, a, out);
    Element ea = element(*e.args[0]), eb = element(*e.args[1]), ec = element(*e.args[2]);
    return substitutedLength(ea.get(), eb.get(), ec.get(), ea.borrowed, out);
}

// counted: the text's value where it is a cell's or a literal (its spaces may be counted already).
bool Evaluator::substitutedLength(const Variant& a, const Variant& b, const Variant& c, const Variant* counted,
                                  double& out) {
    if (!a.isString() || !b.isString() || !c.isString()) return false;
    const std::u16string& text = a.asString();
    const std::u16string& from = b.asString();
    const std::u16string& to = c.asString();
    if (counted && from.size() == 1 && from[0] == u' ') {
        size_t spaces = spacesOf(counted).spaces;
        out = static_cast<double>(text.size() - spaces + spaces * to.size());
        return true;
    }
    out = static_cast<double>(formula::substitutedLength(text, from, to));
    return true;
}

// Arithmetic, comparisons, LEN and IF over plain numbers, without a Variant a step; false
// (nothing decided) where a text, logical, error or edge case needs the general rules.
bool Evaluator::numberOf(const Expr& e, double& out) {
    switch (e.kind) {
        case Expr::Kind::Literal:
            if (!e.literal.isNumber()) return false;
            out = e.literal.asDouble();
            return true;
        case Expr::Kind::Binary: {
            if (e.op != BinaryOp::Add && e.op != BinaryOp::Sub && e.op != BinaryOp::Mul) return false;
            double a, b;
            if (!numberOf(*e.args[0], a) || !numberOf(*e.args[1], b)) return false;
            out = e.op == BinaryOp::Add ? a + b : e.op == BinaryOp::Sub ? a - b : a * b;
            return std::isfinite(out);
        }
        case Expr::Kind::Call:
            if (e.fn == Function::Len && e.args.size() == 1) return lengthOf(*e.args[0], out);
            if (e.fn == Function::If && e.args.size() == 3) {
                bool c;
                if (!conditionOf(*e.args[0], c)) return false;
                const Expr& chosen = *e.args[c ? 1 : 2];
                return chosen.kind != Expr::Kind::Missing && numberOf(chosen, out);
            }
            return false;
        default: return false;
    }
}

bool Evaluator::conditionOf(const Expr& e, bool& out) {
    if (e.kind != Expr::Kind::Binary) return false;
    switch (e.op) {
        case BinaryOp::Eq:
        case BinaryOp::Ne:
        case BinaryOp::Lt:
        case BinaryOp::Gt:
        case BinaryOp::Le:
        case BinaryOp::Ge: break;
        default: return false;
    }
    double a, b;
    if (!numberOf(*e.args[0], a) || !numberOf(*e.args[1], b)) return false;
    switch (e.op) {
        case BinaryOp::Eq: out = a == b; break;
        case BinaryOp::Ne: out = a != b; break;
        case BinaryOp::Lt: out = a < b; break;
        case BinaryOp::Gt: out = a > b; break;
        case BinaryOp::Le: out = a <= b; break;
        default: out = a >= b; break;
    }
    return true;
}

// One element of a fused subtree, with its references bound.
Evaluator::Element Evaluator::element(const Expr& e) {
    if (e.kind == Expr::Kind::Binary || e.kind == Expr::Kind::Call) {
        double d;
        if (numberOf(e, d)) return Element::make(d);
    }
    return generalElement(e);
}

// The same by the general rules only.
Evaluator::Element Evaluator::generalElement(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Literal: return Element::of(e.literal);
        case Expr::Kind::Missing: return Element::of(kEmpty);
        case Expr::Kind::Reference: return Element::of(*bound_[static_cast<size_t>(e.id)]);
        case Expr::Kind::Negate: return Element::make(negate(element(*e.args[0]).get()));
        case Expr::Kind::Percent: return Element::make(percent(element(*e.args[0]).get()));
        case Expr::Kind::Binary: {
            Element a = element(*e.args[0]);
            Element b = element(*e.args[1]);
            return Element::make(binary(e.op, a.get(), b.get()));
        }
        case Expr::Kind::Call: break;
    }
    return callElement(e);
}

Evaluator::Element Evaluator::callElement(const Expr& e) {
    const auto f = e.fn;
    if (f == Function::Len) {
        // The length of a TRIM or SUBSTITUTE result, counted without building the text.
        const Expr& k = *e.args[0];
        if (k.isCall(Function::Trim) && k.args.size() == 1) return Element::make(trimmedLengthOf(element(*k.args[0]).get()));
        if (k.isCall(Function::Substitute) && k.args.size() == 3) {
            Element a = element(*k.args[0]), b = element(*k.args[1]), c = element(*k.args[2]);
            return Element::make(substitutedLengthOf(a.get(), b.get(), c.get()));
        }
    }
    if (auto t = textFunctionOf(f)) return Element::make(applyText(*t, element(*e.args[0]).get()));
    if (f == Function::Substitute) {
        Element a = element(*e.args[0]), b = element(*e.args[1]), c = element(*e.args[2]);
        if (e.args.size() > 3) {
            Element d = element(*e.args[3]);
            return Element::make(applySubstitute(a.get(), b.get(), c.get(), &d.get()));
        }
        return Element::make(applySubstitute(a.get(), b.get(), c.get(), nullptr));
    }
    if (f == Function::If) {
        Element c = element(*e.args[0]);
        bool b;
        Variant err;
        if (!toLogical(c.get(), b, err)) return Element::make(err);
        const Expr* chosen = b ? e.args[1].get() : (e.args.size() > 2 ? e.args[2].get() : nullptr);
        if (!chosen) return Element::make(false);
        if (chosen->kind == Expr::Kind::Missing) return Element::make(0.0);
        return element(*chosen);
    }
    if (f == Function::IfError) {
        Element v = element(*e.args[0]);
        if (!v.get().isError()) return v;
        return element(*e.args[1]);
    }
    // COUNTIF: the range whole, the criteria per element.
    const Expr& r = *e.args[0];
    CellSource* s = resolve(r);
    if (!s) return Element::make(CVErr::Ref);
    Element crit = element(*e.args[1]);
    return Element::make(countIfIn(Area{s, r.r1, r.c1, r.r2, r.c2}, crit.get()));
}

}  // namespace excel::formula
