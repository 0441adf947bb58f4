#include "platform/excel/formula.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace excel::formula {

using com::CVErr;

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers

// Case folding for the comparisons COUNTIF and the comparison operators make: ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic, which covers what users type in practice.
char16_t foldChar(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return u'i';
        if (c == 0x178) return 0xFF;
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && c % 2 == 0) return static_cast<char16_t>(c + 1);
        if (oddUpper && c % 2 == 1) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

int compareFold(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = foldChar(a[i]), y = foldChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalFold(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && compareFold(a, b) == 0;
}

std::optional<double> numberFromText(std::u16string_view s) {
    try {
        return com::parseNumber(s);
    } catch (const com::Error&) {
        return std::nullopt;  // too large to be a number
    }
}

// The text a value shows to LEN, TRIM, SUBSTITUTE and &: General numbers, TRUE/FALSE.
// Errors are handled by the callers before this is reached.
std::u16string textOf(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Boolean: return v.asBool() ? u"TRUE" : u"FALSE";
        case Variant::Type::Double: return com::formatGeneral(v.asDouble());
        case Variant::Type::String: return v.asString();
        default: return u"";
    }
}

// Wildcard pattern of COUNTIF: * any run, ? one code unit, ~ escapes * ? ~.
struct Glob {
    enum Kind { Lit, One, Many };
    struct Tok {
        Kind kind;
        char16_t c;
    };
    std::vector<Tok> toks;

    static Glob compile(std::u16string_view s) {
        Glob g;
        for (size_t i = 0; i < s.size(); ++i) {
            char16_t c = s[i];
            if (c == u'~' && i + 1 < s.size() && (s[i + 1] == u'*' || s[i + 1] == u'?' || s[i + 1] == u'~')) {
                g.toks.push_back({Lit, foldChar(s[++i])});
            } else if (c == u'*') {
                if (g.toks.empty() || g.toks.back().kind != Many) g.toks.push_back({Many, 0});
            } else if (c == u'?') {
                g.toks.push_back({One, 0});
            } else {
                g.toks.push_back({Lit, foldChar(c)});
            }
        }
        return g;
    }

    bool match(std::u16string_view s) const {
        size_t pi = 0, si = 0, starP = SIZE_MAX, starS = 0;
        while (si < s.size()) {
            if (pi < toks.size() && (toks[pi].kind == One || (toks[pi].kind == Lit && toks[pi].c == foldChar(s[si])))) {
                ++pi;
                ++si;
            } else if (pi < toks.size() && toks[pi].kind == Many) {
                starP = pi++;
                starS = si;
            } else if (starP != SIZE_MAX) {
                pi = starP + 1;
                si = ++starS;
            } else {
                return false;
            }
        }
        while (pi < toks.size() && toks[pi].kind == Many) ++pi;
        return pi == toks.size();
    }
};

}  // namespace

bool equalNoCase(std::u16string_view a, std::u16string_view b) { return equalFold(a, b); }

// ---------------------------------------------------------------------------------------------
// CLEAN (TRIM is a host rule of host_rules.h)

std::u16string clean(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s)
        if (c >= 32) out += c;
    return out;
}

// ---------------------------------------------------------------------------------------------
// COUNTIF criteria

struct Criteria::Impl {
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    enum Kind { Blank, Number, Bool, Error, Text };
    Op op = Eq;
    Kind kind = Number;
    bool explicitEq = false;  // "=" written: blank then means empty cells only
    double num = 0;
    bool b = false;
    CVErr err = CVErr::NA;
    std::u16string text;
    bool wildcard = false;
    Glob glob;

    bool equalMatch(const Variant& cell) const {
        switch (kind) {
            case Blank:
                if (cell.isEmpty()) return true;
                return !explicitEq && cell.isString() && cell.asString().empty();
            case Number:
                if (cell.isNumber()) return cell.asDouble() == num;
                if (cell.isString()) {
                    auto d = numberFromText(cell.asString());
                    return d && *d == num;
                }
                return false;
            case Bool:
                if (cell.isBool()) return cell.asBool() == b;
                return cell.isString() && equalFold(cell.asString(), b ? u"TRUE" : u"FALSE");
            case Error:
                return cell.isError() && cell.asError() == err;
            case Text:
                if (!cell.isString()) return false;
                return wildcard ? glob.match(cell.asString()) : equalFold(cell.asString(), text);
        }
        return false;
    }

    static bool ordered(Op op, int cmp) {
        switch (op) {
            case Lt: return cmp < 0;
            case Gt: return cmp > 0;
            case Le: return cmp <= 0;
            case Ge: return cmp >= 0;
            default: return false;
        }
    }

    bool matches(const Variant& cell) const {
        if (op == Eq) return equalMatch(cell);
        if (op == Ne) return !equalMatch(cell);
        switch (kind) {
            case Number:
                if (!cell.isNumber()) return false;
                return ordered(op, cell.asDouble() < num ? -1 : (cell.asDouble() > num ? 1 : 0));
            case Bool:
                if (!cell.isBool()) return false;
                return ordered(op, static_cast<int>(cell.asBool()) - static_cast<int>(b));
            case Blank:
            case Text:
                if (!cell.isString()) return false;
                return ordered(op, compareFold(cell.asString(), text));
            case Error:
                return false;
        }
        return false;
    }
};

Criteria::Criteria(const Variant& criteria) {
    auto impl = std::make_shared<Impl>();
    switch (criteria.type()) {
        case Variant::Type::Empty:
            // A reference to an empty cell as criteria stands for 0.
            impl->kind = Impl::Number;
            break;
        case Variant::Type::Double:
            impl->kind = Impl::Number;
            impl->num = criteria.asDouble();
            break;
        case Variant::Type::Boolean:
            impl->kind = Impl::Bool;
            impl->b = criteria.asBool();
            break;
        case Variant::Type::Error:
            impl->kind = Impl::Error;
            impl->err = criteria.asError();
            break;
        case Variant::Type::String: {
            std::u16string_view s = criteria.asString();
            if (s.size() > 255) com::raiseError(com::errAppDefined, u"Unable to get the CountIf property");
            if (s.substr(0, 2) == u"<=") impl->op = Impl::Le, s.remove_prefix(2);
            else if (s.substr(0, 2) == u">=") impl->op = Impl::Ge, s.remove_prefix(2);
            else if (s.substr(0, 2) == u"<>") impl->op = Impl::Ne, s.remove_prefix(2);
            else if (s.substr(0, 1) == u"<") impl->op = Impl::Lt, s.remove_prefix(1);
            else if (s.substr(0, 1) == u">") impl->op = Impl::Gt, s.remove_prefix(1);
            else if (s.substr(0, 1) == u"=") impl->op = Impl::Eq, impl->explicitEq = true, s.remove_prefix(1);
            CVErr e;
            if (s.empty()) {
                impl->kind = Impl::Blank;
            } else if (auto d = numberFromText(s)) {
                impl->kind = Impl::Number;
                impl->num = *d;
            } else if (equalFold(s, u"TRUE") || equalFold(s, u"FALSE")) {
                impl->kind = Impl::Bool;
                impl->b = equalFold(s, u"TRUE");
            } else if (com::errorFromText(s, e)) {
                impl->kind = Impl::Error;
                impl->err = e;
            } else {
                impl->kind = Impl::Text;
            }
            impl->text = std::u16string(s);
            impl->wildcard = impl->kind == Impl::Text && s.find_first_of(u"*?~") != std::u16string_view::npos;
            if (impl->wildcard) impl->glob = Glob::compile(s);
            break;
        }
        default:
            com::raiseError(com::errAppDefined, u"Unable to get the CountIf property");
    }
    matchesEmpty_ = impl->matches(Variant());
    impl_ = std::move(impl);
}

bool Criteria::matches(const Variant& cell) const { return impl_->matches(cell); }

namespace {

struct Rect {
    int64_t r1, c1, r2, c2;
};

// Brings a rectangle into the sheet and into order; false when nothing of it is left.
bool normalise(int64_t& r1, int64_t& c1, int64_t& r2, int64_t& c2) {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max<int64_t>(r1, 1);
    c1 = std::max<int64_t>(c1, 1);
    r2 = std::min(r2, kMaxRows);
    c2 = std::min(c2, kMaxCols);
    return r1 <= r2 && c1 <= c2;
}

double countIfCriteria(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2, const Criteria& crit) {
    if (!normalise(r1, c1, r2, c2)) return 0;
    int64_t visited = 0, hits = 0;
    src.forEachStored(r1, c1, r2, c2, [&](int64_t, int64_t, const Variant& v) {
        ++visited;
        if (crit.matches(v)) ++hits;
    });
    if (crit.matchesEmpty()) hits += (r2 - r1 + 1) * (c2 - c1 + 1) - visited;
    return static_cast<double>(hits);
}

}  // namespace

double countIf(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2, const Variant& criteria) {
    return countIfCriteria(src, r1, c1, r2, c2, Criteria(criteria));
}

double countA(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2) {
    if (!normalise(r1, c1, r2, c2)) return 0;
    int64_t n = 0;
    src.forEachStored(r1, c1, r2, c2, [&](int64_t, int64_t, const Variant& v) {
        if (!v.isEmpty()) ++n;
    });
    return static_cast<double>(n);
}

// ---------------------------------------------------------------------------------------------
// Values during evaluation

namespace {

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
using ArrPtr = std::shared_ptr<const SparseArray>;

struct Area {
    CellSource* src = nullptr;
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    int64_t rows() const { return r2 - r1 + 1; }
    int64_t cols() const { return c2 - c1 + 1; }
    int64_t count() const { return rows() * cols(); }
};

struct Val {
    enum class Kind { Scalar, Ref, Array };
    Kind kind = Kind::Scalar;
    Variant v;
    Area ref;
    ArrPtr arr;

    static Val scalar(Variant x) {
        Val r;
        r.v = std::move(x);
        return r;
    }
    static Val reference(const Area& a) {
        Val r;
        r.kind = Kind::Ref;
        r.ref = a;
        return r;
    }
    static Val array(ArrPtr a) {
        Val r;
        r.kind = Kind::Array;
        r.arr = std::move(a);
        return r;
    }
};

ArrPtr readArea(const Area& a) {
    auto out = std::make_shared<SparseArray>();
    out->rows = a.rows();
    out->cols = a.cols();
    bool sorted = true;
    int64_t last = -1;
    a.src->forEachStored(a.r1, a.c1, a.r2, a.c2, [&](int64_t r, int64_t c, const Variant& v) {
        if (v.isEmpty() || r < a.r1 || r > a.r2 || c < a.c1 || c > a.c2) return;
        int64_t idx = (r - a.r1) * out->cols + (c - a.c1);
        if (idx <= last) sorted = false;
        last = idx;
        out->cells.emplace_back(idx, v);
    });
    if (!sorted) {
        std::stable_sort(out->cells.begin(), out->cells.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        out->cells.erase(std::unique(out->cells.begin(), out->cells.end(),
                                     [](const auto& x, const auto& y) { return x.first == y.first; }),
                         out->cells.end());
    }
    return out;
}

// An operand of an elementwise operation: one value, or an array of more than one element.
struct Arg {
    ArrPtr arr;
    Variant v;
};

Arg toArg(const Val& x) {
    switch (x.kind) {
        case Val::Kind::Scalar: return {nullptr, x.v};
        case Val::Kind::Ref:
            if (x.ref.count() == 1) return {nullptr, x.ref.src->value(x.ref.r1, x.ref.c1)};
            return {readArea(x.ref), {}};
        case Val::Kind::Array:
            if (x.arr->size() == 1) return {nullptr, x.arr->at(0)};
            return {x.arr, {}};
    }
    return {};
}

using Ptrs = std::vector<const Variant*>;

// Applies fn to every element position of the operands. Operands of one shape are merged over
// their listed cells only, and fn of the defaults stands for every cell none of them lists.
template <class F>
Val elementwise(const std::vector<Arg>& args, F&& fn) {
    const SparseArray* shape = nullptr;
    bool same = true;
    for (const auto& a : args) {
        if (!a.arr) continue;
        if (!shape) shape = a.arr.get();
        else if (a.arr->rows != shape->rows || a.arr->cols != shape->cols) same = false;
    }
    Ptrs ptrs(args.size());
    if (!shape) {
        for (size_t i = 0; i < args.size(); ++i) ptrs[i] = &args[i].v;
        return Val::scalar(fn(ptrs));
    }
    auto out = std::make_shared<SparseArray>();
    if (same) {
        out->rows = shape->rows;
        out->cols = shape->cols;
        std::vector<size_t> pos(args.size(), 0);
        for (;;) {
            int64_t idx = INT64_MAX;
            for (size_t i = 0; i < args.size(); ++i)
                if (args[i].arr && pos[i] < args[i].arr->cells.size())
                    idx = std::min(idx, args[i].arr->cells[pos[i]].first);
            if (idx == INT64_MAX) break;
            for (size_t i = 0; i < args.size(); ++i) {
                const auto& a = args[i];
                if (!a.arr) ptrs[i] = &a.v;
                else if (pos[i] < a.arr->cells.size() && a.arr->cells[pos[i]].first == idx)
                    ptrs[i] = &a.arr->cells[pos[i]++].second;
                else ptrs[i] = &a.arr->def;
            }
            out->cells.emplace_back(idx, fn(ptrs));
        }
        if (out->unstored() > 0) {
            for (size_t i = 0; i < args.size(); ++i) ptrs[i] = args[i].arr ? &args[i].arr->def : &args[i].v;
            out->def = fn(ptrs);
        }
        return Val::array(out);
    }
    // Shapes differ: a single row or column stretches, positions outside an operand give #N/A.
    int64_t rows = 1, cols = 1;
    for (const auto& a : args)
        if (a.arr) rows = std::max(rows, a.arr->rows), cols = std::max(cols, a.arr->cols);
    if (rows * cols > kDenseLimit) return Val::scalar(CVErr::Value);
    static const Variant na(CVErr::NA);
    out->rows = rows;
    out->cols = cols;
    out->cells.reserve(static_cast<size_t>(rows * cols));
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c) {
            for (size_t i = 0; i < args.size(); ++i) {
                const auto& a = args[i];
                if (!a.arr) {
                    ptrs[i] = &a.v;
                    continue;
                }
                int64_t rr = a.arr->rows == 1 ? 0 : r, cc = a.arr->cols == 1 ? 0 : c;
                ptrs[i] = (rr < a.arr->rows && cc < a.arr->cols) ? &a.arr->at(rr * a.arr->cols + cc) : &na;
            }
            out->cells.emplace_back(r * cols + c, fn(ptrs));
        }
    return Val::array(out);
}

// ---------------------------------------------------------------------------------------------
// Scalar rules

// Number for arithmetic: Empty 0, TRUE 1, numeric text; otherwise #VALUE!.
bool toNum(const Variant& v, double& d, Variant& err) {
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

// The same as toText, without copying a text the value already holds.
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
            if (equalFold(v.asString(), u"TRUE") || equalFold(v.asString(), u"FALSE")) {
                b = equalFold(v.asString(), u"TRUE");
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

// The host's ordering: numbers < text < logicals, text without case; Empty takes the other
// side's type (0, "" or FALSE).
int compareValues(const Variant& a, const Variant& b) {
    auto rank = [](const Variant& v) { return v.isNumber() ? 0 : v.isString() ? 1 : 2; };
    if (a.isEmpty() && b.isEmpty()) return 0;
    if (a.isEmpty() || b.isEmpty()) {
        const Variant& o = a.isEmpty() ? b : a;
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
    if (ra == 1) return compareFold(a.asString(), b.asString());
    return static_cast<int>(a.asBool()) - static_cast<int>(b.asBool());
}

enum class Op { Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge };

Variant binary(Op op, const Variant& a, const Variant& b) {
    if (a.isError()) return a;
    if (b.isError()) return b;
    Variant err;
    switch (op) {
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow: {
            double x, y;
            if (!toNum(a, x, err) || !toNum(b, y, err)) return err;
            switch (op) {
                case Op::Add: return number(x + y);
                case Op::Sub: return number(x - y);
                case Op::Mul: return number(x * y);
                case Op::Div:
                    if (y == 0) return CVErr::Div0;
                    return number(x / y);
                default:
                    if (x == 0 && y == 0) return CVErr::Num;
                    if (x == 0 && y < 0) return CVErr::Div0;
                    return number(std::pow(x, y));
            }
        }
        case Op::Cat: {
            std::u16string x, y;
            if (!toText(a, x, err) || !toText(b, y, err)) return err;
            return x + y;
        }
        default: {
            if (a.isObject() || a.isArray() || b.isObject() || b.isArray()) return CVErr::Value;
            int c = compareValues(a, b);
            switch (op) {
                case Op::Eq: return c == 0;
                case Op::Ne: return c != 0;
                case Op::Lt: return c < 0;
                case Op::Gt: return c > 0;
                case Op::Le: return c <= 0;
                default: return c >= 0;
            }
        }
    }
}

std::u16string substitute(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                          int64_t instance) {
    if (from.empty()) return std::u16string(text);
    std::u16string out;
    size_t pos = 0;
    int64_t seen = 0;
    for (;;) {
        size_t hit = text.find(from, pos);
        if (hit == std::u16string_view::npos) break;
        ++seen;
        out.append(text.substr(pos, hit - pos));
        if (instance == 0 || seen == instance) out += to;
        else out += from;
        pos = hit + from.size();
        if (instance != 0 && seen == instance) break;
    }
    out.append(text.substr(pos));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Syntax tree and parser

struct SyntaxError {};

struct Node {
    enum class K { Lit, Missing, Ref, Neg, Pct, Bin, Call };
    K k = K::Lit;
    Variant lit;
    bool hasSheet = false;
    std::u16string sheet;
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    Op op = Op::Add;
    std::u16string name;  // function name, upper case
    enum class F { Unknown, Sum, CountA, If, IfError, CountIf, Len, Trim, Clean, Substitute };
    F fn = F::Unknown;
    std::vector<std::unique_ptr<Node>> kids;
    // Set by annotate(): whether this subtree is computed per element, and its array shape.
    bool elemOnly = false;
    bool fuse = false;
    int64_t arows = 0, acols = 0;
    mutable int slot = -1;  // a reference's binding during a fused pass
    int height = 1;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(Node::K k) {
    auto n = std::make_unique<Node>();
    n->k = k;
    return n;
}

// Evaluation recurses over the tree: a formula deeper than this is refused, not risked.
constexpr int kMaxHeight = 512;

void adopt(Node& parent, NodePtr kid) {
    parent.height = std::max(parent.height, kid->height + 1);
    parent.kids.push_back(std::move(kid));
    if (parent.height > kMaxHeight) throw SyntaxError{};
}

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isNameChar(char16_t c) { return isLetter(c) || isDigit(c) || c == u'_' || c == u'.' || c == u'\\'; }

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

int64_t wrap(int64_t v, int64_t max) {
    v = (v - 1) % max;
    if (v < 0) v += max;
    return v + 1;
}

class Parser {
public:
    Parser(std::u16string_view s, int64_t dr, int64_t dc) : s_(s), dr_(dr), dc_(dc) {}

    NodePtr parseFormula() {
        skipWs();
        if (p_ < s_.size() && s_[p_] == u'=') ++p_;
        auto n = parseExpr();
        skipWs();
        if (p_ != s_.size()) throw SyntaxError{};
        return n;
    }

private:
    struct RefPart {
        int64_t r1, c1, r2, c2;
    };

    std::u16string_view s_;
    size_t p_ = 0;
    int64_t dr_, dc_;
    int depth_ = 0;

    char16_t peek(size_t k = 0) const { return p_ + k < s_.size() ? s_[p_ + k] : u'\0'; }
    void skipWs() {
        while (p_ < s_.size() && (s_[p_] == u' ' || s_[p_] == u'\t' || s_[p_] == u'\r' || s_[p_] == u'\n')) ++p_;
    }
    bool eat(std::u16string_view t) {
        skipWs();
        if (s_.substr(p_, t.size()) == t) {
            p_ += t.size();
            return true;
        }
        return false;
    }

    struct Depth {
        Parser& p;
        explicit Depth(Parser& q) : p(q) {
            if (++p.depth_ > 256) throw SyntaxError{};
        }
        ~Depth() { --p.depth_; }
    };

    static NodePtr bin(Op op, NodePtr a, NodePtr b) {
        auto n = makeNode(Node::K::Bin);
        n->op = op;
        adopt(*n, std::move(a));
        adopt(*n, std::move(b));
        return n;
    }

    NodePtr parseExpr() {
        auto left = parseConcat();
        for (;;) {
            Op op;
            if (eat(u"<=")) op = Op::Le;
            else if (eat(u">=")) op = Op::Ge;
            else if (eat(u"<>")) op = Op::Ne;
            else if (eat(u"=")) op = Op::Eq;
            else if (eat(u"<")) op = Op::Lt;
            else if (eat(u">")) op = Op::Gt;
            else return left;
            left = bin(op, std::move(left), parseConcat());
        }
    }
    NodePtr parseConcat() {
        auto left = parseAdditive();
        while (eat(u"&")) left = bin(Op::Cat, std::move(left), parseAdditive());
        return left;
    }
    NodePtr parseAdditive() {
        auto left = parseTerm();
        for (;;) {
            if (eat(u"+")) left = bin(Op::Add, std::move(left), parseTerm());
            else if (eat(u"-")) left = bin(Op::Sub, std::move(left), parseTerm());
            else return left;
        }
    }
    NodePtr parseTerm() {
        auto left = parsePower();
        for (;;) {
            if (eat(u"*")) left = bin(Op::Mul, std::move(left), parsePower());
            else if (eat(u"/")) left = bin(Op::Div, std::move(left), parsePower());
            else return left;
        }
    }
    NodePtr parsePower() {
        auto left = parseUnary();
        while (eat(u"^")) left = bin(Op::Pow, std::move(left), parseUnary());
        return left;
    }
    // Negation binds tighter than ^ in the host: -2^2 is 4.
    NodePtr parseUnary() {
        Depth d(*this);  // bounds nesting of parentheses, calls and signs alike
        if (eat(u"-")) {
            auto n = makeNode(Node::K::Neg);
            adopt(*n, parseUnary());
            return n;
        }
        if (eat(u"+")) return parseUnary();
        auto n = parsePrimary();
        while (eat(u"%")) {
            auto pc = makeNode(Node::K::Pct);
            adopt(*pc, std::move(n));
            n = std::move(pc);
        }
        return n;
    }

    NodePtr parsePrimary() {
        skipWs();
        char16_t c = peek();
        if (c == u'(') {
            ++p_;
            auto n = parseExpr();
            if (!eat(u")")) throw SyntaxError{};
            return n;
        }
        if (c == u'"') return parseString();
        if (c == u'#') return parseErrorLiteral();
        if (c == u'\'') {
            std::u16string sheet = parseQuotedSheet();
            return parseRefExpr(true, sheet);
        }
        if (isDigit(c) || c == u'.' || c == u'$' || isLetter(c) || c == u'_' || c == u'\\') {
            size_t save = p_;
            // A word followed by "(" is a function, by "!" a sheet name.
            if (isLetter(c) || c == u'_' || c == u'\\') {
                size_t e = p_;
                while (e < s_.size() && isNameChar(s_[e])) ++e;
                std::u16string_view word = s_.substr(p_, e - p_);
                if (e < s_.size() && s_[e] == u'(') {
                    p_ = e + 1;
                    return parseCall(word);
                }
                if (e < s_.size() && s_[e] == u'!') {
                    p_ = e + 1;
                    return parseRefExpr(true, std::u16string(word));
                }
            }
            if (isDigit(c) || c == u'.') {
                if (auto r = tryRefPart()) return finishRef(*r, false, {});
                p_ = save;
                return parseNumber();
            }
            if (auto r = tryRefPart()) return finishRef(*r, false, {});
            p_ = save;
            if (c == u'$') throw SyntaxError{};
            size_t e = p_;
            while (e < s_.size() && isNameChar(s_[e])) ++e;
            std::u16string_view word = s_.substr(p_, e - p_);
            p_ = e;
            auto n = makeNode(Node::K::Lit);
            if (equalFold(word, u"TRUE")) n->lit = true;
            else if (equalFold(word, u"FALSE")) n->lit = false;
            else n->lit = CVErr::Name;  // a name this engine does not define
            return n;
        }
        throw SyntaxError{};
    }

    // The text up to the closing quote (the opening one just read); a doubled quote stands for one.
    std::u16string readQuoted(char16_t quote) {
        std::u16string out;
        for (;;) {
            if (p_ >= s_.size()) throw SyntaxError{};
            char16_t c = s_[p_++];
            if (c == quote) {
                if (peek() != quote) break;
                ++p_;
            }
            out += c;
        }
        return out;
    }

    NodePtr parseString() {
        ++p_;
        std::u16string out = readQuoted(u'"');
        auto n = makeNode(Node::K::Lit);
        n->lit = std::move(out);
        return n;
    }

    NodePtr parseErrorLiteral() {
        for (CVErr e : {CVErr::Null, CVErr::Div0, CVErr::Value, CVErr::Ref, CVErr::Name, CVErr::Num, CVErr::NA}) {
            std::u16string t = com::errorText(e);
            if (s_.size() - p_ >= t.size() && equalFold(s_.substr(p_, t.size()), t)) {
                p_ += t.size();
                auto n = makeNode(Node::K::Lit);
                n->lit = e;
                return n;
            }
        }
        throw SyntaxError{};
    }

    NodePtr parseNumber() {
        size_t b = p_;
        while (isDigit(peek())) ++p_;
        if (peek() == u'.') {
            ++p_;
            while (isDigit(peek())) ++p_;
        }
        if (p_ == b || (p_ == b + 1 && s_[b] == u'.')) throw SyntaxError{};
        if (peek() == u'e' || peek() == u'E') {
            size_t save = p_;
            ++p_;
            if (peek() == u'+' || peek() == u'-') ++p_;
            if (!isDigit(peek())) p_ = save;
            while (isDigit(peek())) ++p_;
        }
        if (isLetter(peek()) || peek() == u'_') throw SyntaxError{};
        auto d = numberFromText(s_.substr(b, p_ - b));
        if (!d) throw SyntaxError{};
        auto n = makeNode(Node::K::Lit);
        n->lit = number(*d);
        return n;
    }

    std::u16string parseQuotedSheet() {
        ++p_;
        std::u16string name = readQuoted(u'\'');
        if (peek() != u'!' || name.empty()) throw SyntaxError{};
        ++p_;
        return name;
    }

    NodePtr parseCall(std::u16string_view word) {
        auto n = makeNode(Node::K::Call);
        for (char16_t ch : word) n->name += upper(ch);
        static const std::pair<const char16_t*, Node::F> known[] = {
            {u"SUM", Node::F::Sum},         {u"COUNTA", Node::F::CountA}, {u"IF", Node::F::If},
            {u"IFERROR", Node::F::IfError}, {u"COUNTIF", Node::F::CountIf}, {u"LEN", Node::F::Len},
            {u"TRIM", Node::F::Trim},       {u"CLEAN", Node::F::Clean},   {u"SUBSTITUTE", Node::F::Substitute},
        };
        for (const auto& [name, id] : known)
            if (n->name == name) n->fn = id;
        skipWs();
        if (peek() == u')') {
            ++p_;
            return n;
        }
        for (;;) {
            skipWs();
            if (peek() == u',' || peek() == u')') adopt(*n, makeNode(Node::K::Missing));
            else adopt(*n, parseExpr());
            if (eat(u",")) continue;
            if (eat(u")")) return n;
            throw SyntaxError{};
        }
    }

    // Reads [$]col[$]row, [$]col:[$]col or [$]row:[$]row at the current position, moving the
    // relative parts; nullopt (position unchanged) when none is there.
    std::optional<RefPart> tryRefPart() {
        size_t save = p_;
        auto letters = [&](bool& abs, int64_t& col) {
            abs = peek() == u'$';
            if (abs) ++p_;
            size_t b = p_;
            col = 0;
            while (isLetter(peek()) && p_ - b < 4) col = col * 26 + (upper(s_[p_++]) - u'A' + 1);
            return p_ > b && p_ - b <= 3 && !isLetter(peek()) && col <= kMaxCols;
        };
        auto digits = [&](bool& abs, int64_t& row) {
            abs = peek() == u'$';
            if (abs) ++p_;
            size_t b = p_;
            row = 0;
            while (isDigit(peek()) && p_ - b < 8) row = row * 10 + (s_[p_++] - u'0');
            return p_ > b && !isDigit(peek()) && row >= 1 && row <= kMaxRows;
        };
        auto endsHere = [&] { return !isNameChar(peek()) && peek() != u'(' && peek() != u'!'; };
        auto moveRow = [&](bool abs, int64_t r) { return abs ? r : wrap(r + dr_, kMaxRows); };
        auto moveCol = [&](bool abs, int64_t c) { return abs ? c : wrap(c + dc_, kMaxCols); };

        bool a1, a2;
        int64_t v1, v2;
        if (peek() == u'$' ? isLetter(peek(1)) : isLetter(peek())) {
            if (letters(a1, v1)) {
                size_t mid = p_;
                bool ra;
                int64_t row;
                if (digits(ra, row) && endsHere())
                    return RefPart{moveRow(ra, row), moveCol(a1, v1), moveRow(ra, row), moveCol(a1, v1)};
                p_ = mid;
                if (peek() == u':') {
                    ++p_;
                    if (letters(a2, v2) && endsHere()) {
                        int64_t x = moveCol(a1, v1), y = moveCol(a2, v2);
                        return RefPart{1, std::min(x, y), kMaxRows, std::max(x, y)};
                    }
                }
            }
        } else if (digits(a1, v1) && peek() == u':') {
            ++p_;
            if (digits(a2, v2) && endsHere()) {
                int64_t x = moveRow(a1, v1), y = moveRow(a2, v2);
                return RefPart{std::min(x, y), 1, std::max(x, y), kMaxCols};
            }
        }
        p_ = save;
        return std::nullopt;
    }

    NodePtr parseRefExpr(bool hasSheet, const std::u16string& sheet) {
        auto r = tryRefPart();
        if (!r) throw SyntaxError{};
        return finishRef(*r, hasSheet, sheet);
    }

    // A reference and what ":" joins to it, as one rectangle.
    NodePtr finishRef(RefPart r, bool hasSheet, const std::u16string& sheet) {
        while (peek() == u':') {
            ++p_;
            if (peek() == u'\'') {
                if (!hasSheet || !equalFold(parseQuotedSheet(), sheet)) throw SyntaxError{};
            } else if (isLetter(peek())) {
                size_t e = p_;
                while (e < s_.size() && isNameChar(s_[e])) ++e;
                if (e < s_.size() && s_[e] == u'!') {
                    if (!hasSheet || !equalFold(s_.substr(p_, e - p_), sheet)) throw SyntaxError{};
                    p_ = e + 1;
                }
            }
            auto q = tryRefPart();
            if (!q) throw SyntaxError{};
            r = RefPart{std::min({r.r1, r.r2, q->r1, q->r2}), std::min({r.c1, r.c2, q->c1, q->c2}),
                        std::max({r.r1, r.r2, q->r1, q->r2}), std::max({r.c1, r.c2, q->c1, q->c2})};
        }
        auto n = makeNode(Node::K::Ref);
        n->hasSheet = hasSheet;
        n->sheet = sheet;
        n->r1 = std::min(r.r1, r.r2);
        n->r2 = std::max(r.r1, r.r2);
        n->c1 = std::min(r.c1, r.c2);
        n->c2 = std::max(r.c1, r.c2);
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// Element functions, shared by the array path and the fused path

Variant negate(const Variant& x) {
    double d;
    Variant err;
    if (!toNum(x, d, err)) return err;
    return number(-d);
}

Variant percent(const Variant& x) {
    double d;
    Variant err;
    if (!toNum(x, d, err)) return err;
    return number(d / 100);
}

enum class TextFn { Len, Trim, Clean };

Variant textFn(TextFn which, const Variant& x) {
    std::u16string buf;
    std::u16string_view s;
    Variant err;
    if (!textView(x, buf, s, err)) return err;
    if (which == TextFn::Len) return static_cast<double>(s.size());
    return which == TextFn::Trim ? trim(s) : clean(s);
}

Variant substituteFn(const Variant& t, const Variant& f, const Variant& r, const Variant* inst) {
    std::u16string b0, b1, b2;
    std::u16string_view text, from, to;
    Variant err;
    if (!textView(t, b0, text, err) || !textView(f, b1, from, err) || !textView(r, b2, to, err)) return err;
    int64_t instance = 0;
    if (inst) {
        double d;
        if (!toNum(*inst, d, err)) return err;
        if (d < 1) return CVErr::Value;
        instance = d >= 1e15 ? INT64_MAX : static_cast<int64_t>(std::floor(d));
    }
    return substitute(text, from, to, instance);
}

// LEN(TRIM(x)): the words' lengths and one space between each two.
Variant trimmedLength(const Variant& x) {
    std::u16string buf;
    std::u16string_view s;
    Variant err;
    if (!textView(x, buf, s, err)) return err;
    size_t letters = 0, words = 0;
    bool inWord = false;
    for (char16_t c : s) {
        if (c == u' ') {
            inWord = false;
            continue;
        }
        ++letters;
        if (!inWord) ++words, inWord = true;
    }
    return static_cast<double>(letters + (words > 0 ? words - 1 : 0));
}

// LEN(SUBSTITUTE(text, from, to)) of every instance: each match found left to right changes
// the length by the difference of the two.
Variant substitutedLength(const Variant& t, const Variant& f, const Variant& r) {
    std::u16string b0, b1, b2;
    std::u16string_view text, from, to;
    Variant err;
    if (!textView(t, b0, text, err) || !textView(f, b1, from, err) || !textView(r, b2, to, err)) return err;
    if (from.empty()) return static_cast<double>(text.size());
    size_t matches = 0;
    if (from.size() == 1) {
        matches = static_cast<size_t>(std::count(text.begin(), text.end(), from[0]));
    } else {
        for (size_t pos = text.find(from); pos != std::u16string_view::npos; pos = text.find(from, pos + from.size()))
            ++matches;
    }
    return static_cast<double>(text.size() - matches * from.size() + matches * to.size());
}

Variant countIfFn(const Area& area, const Variant& crit) {
    try {
        return countIf(*area.src, area.r1, area.c1, area.r2, area.c2, crit);
    } catch (const com::Error&) {
        return CVErr::Value;  // criteria too long
    }
}

std::optional<TextFn> textFnOf(Node::F f) {
    if (f == Node::F::Len) return TextFn::Len;
    if (f == Node::F::Trim) return TextFn::Trim;
    if (f == Node::F::Clean) return TextFn::Clean;
    return std::nullopt;
}

// Functions that work cell by cell over an array argument, with their argument counts.
bool elementCall(const Node& n) {
    size_t a = n.kids.size();
    switch (n.fn) {
        case Node::F::Len:
        case Node::F::Trim:
        case Node::F::Clean: return a == 1;
        case Node::F::Substitute: return a == 3 || a == 4;
        case Node::F::If: return a == 2 || a == 3;
        case Node::F::IfError:
        case Node::F::CountIf: return a == 2;
        default: return false;
    }
}

// Marks the subtrees that can be computed per element: only element operations, and ranges
// of one shape. Such a subtree reads each range once and is evaluated once per stored cell
// plus once for all empty cells.
void annotate(Node& n) {
    for (auto& k : n.kids) annotate(*k);
    auto merge = [&](const Node& k) {
        if (!k.elemOnly) n.elemOnly = false;
        if (k.arows == 0) return;
        if (k.arows < 0 || (n.arows > 0 && (n.arows != k.arows || n.acols != k.acols))) {
            n.arows = -1;
            return;
        }
        if (n.arows == 0) n.arows = k.arows, n.acols = k.acols;
    };
    n.elemOnly = true;
    n.arows = n.acols = 0;
    switch (n.k) {
        case Node::K::Lit:
        case Node::K::Missing: break;
        case Node::K::Ref:
            if (n.r1 != n.r2 || n.c1 != n.c2) n.arows = n.r2 - n.r1 + 1, n.acols = n.c2 - n.c1 + 1;
            break;
        case Node::K::Neg:
        case Node::K::Pct:
        case Node::K::Bin:
            for (auto& k : n.kids) merge(*k);
            break;
        case Node::K::Call:
            if (!elementCall(n)) {
                n.elemOnly = false;
                break;
            }
            if (n.fn == Node::F::CountIf) {
                if (n.kids[0]->k != Node::K::Ref) n.elemOnly = false;
                merge(*n.kids[1]);  // the counted range is whole, not per element
            } else {
                for (auto& k : n.kids) merge(*k);
            }
            break;
    }
    if (n.arows < 0) n.elemOnly = false;
    n.fuse = n.elemOnly && n.arows > 0 && n.k != Node::K::Ref;
}

// A value that is either borrowed from a cell or literal, or computed.
struct SV {
    const Variant* p = nullptr;
    Variant own;
    const Variant& get() const { return p ? *p : own; }
    static SV ref(const Variant& v) {
        SV s;
        s.p = &v;
        return s;
    }
    static SV make(Variant v) { return SV{nullptr, std::move(v)}; }
};

class Evaluator {
public:
    explicit Evaluator(CellSource& src) : src_(src) {}

    Val eval(const Node& n) {
        if (n.fuse) {
            auto out = std::make_shared<SparseArray>();
            out->rows = n.arows;
            out->cols = n.acols;
            out->def = fused(n, [&](int64_t idx, const Variant& v) {
                out->cells.emplace_back(idx, v);
                return true;
            });
            return Val::array(out);
        }
        switch (n.k) {
            case Node::K::Lit: return Val::scalar(n.lit);
            case Node::K::Missing: return Val::scalar(Variant());
            case Node::K::Ref: {
                CellSource* s = resolve(n);
                if (!s) return Val::scalar(CVErr::Ref);
                return Val::reference(Area{s, n.r1, n.c1, n.r2, n.c2});
            }
            case Node::K::Neg:
                return elementwise({toArg(eval(*n.kids[0]))}, [](const Ptrs& v) { return negate(*v[0]); });
            case Node::K::Pct:
                return elementwise({toArg(eval(*n.kids[0]))}, [](const Ptrs& v) { return percent(*v[0]); });
            case Node::K::Bin: {
                Op op = n.op;
                std::vector<Arg> args{toArg(eval(*n.kids[0])), toArg(eval(*n.kids[1]))};
                return elementwise(args, [op](const Ptrs& v) { return binary(op, *v[0], *v[1]); });
            }
            case Node::K::Call: return call(n);
        }
        return Val::scalar(CVErr::Value);
    }

private:
    CellSource& src_;

    // The fused pass: its ranges, read once each, and the values bound to its reference nodes.
    std::vector<const Variant*> binds_;
    std::vector<Variant> constants_;

    CellSource* resolve(const Node& n) { return n.hasSheet ? src_.sheet(n.sheet) : &src_; }

    // Evaluates a fused subtree for every stored index (sink(idx, value), which may return false
    // to stop) and returns its value for the cells none of its ranges store.
    struct Source {
        CellSource* src;
        const Node* node;
        ArrPtr arr;
    };

    // One range: its stored cells are bound in place as the source delivers them, nothing copied.
    template <class Sink>
    int64_t streamOne(const Node& root, CellSource* src, const Node& range, const std::vector<int>& slotSource,
                      Sink& sink) {
        int64_t listed = 0;
        bool go = true;
        const int64_t cols = range.c2 - range.c1 + 1;
        src->forEachStored(range.r1, range.c1, range.r2, range.c2, [&](int64_t r, int64_t c, const Variant& v) {
            if (!go || v.isEmpty() || r < range.r1 || r > range.r2 || c < range.c1 || c > range.c2) return;
            for (size_t i = 0; i < slotSource.size(); ++i)
                if (slotSource[i] == 0) binds_[i] = &v;
            ++listed;
            go = sink((r - range.r1) * cols + (c - range.c1), elem(root).get());
        });
        return listed;
    }

    // Ranges of one shape at different places: their stored cells merged by position.
    template <class Sink>
    int64_t mergeMany(const Node& root, const std::vector<Source>& sources, const std::vector<int>& slotSource,
                      Sink& sink) {
        static const Variant empty;
        std::vector<size_t> pos(sources.size(), 0);
        std::vector<const Variant*> cur(sources.size());
        int64_t listed = 0;
        bool go = true;
        while (go) {
            int64_t idx = INT64_MAX;
            for (size_t j = 0; j < sources.size(); ++j)
                if (pos[j] < sources[j].arr->cells.size()) idx = std::min(idx, sources[j].arr->cells[pos[j]].first);
            if (idx == INT64_MAX) break;
            for (size_t j = 0; j < sources.size(); ++j) {
                const auto& cells = sources[j].arr->cells;
                cur[j] = (pos[j] < cells.size() && cells[pos[j]].first == idx) ? &cells[pos[j]++].second : &empty;
            }
            for (size_t i = 0; i < slotSource.size(); ++i)
                if (slotSource[i] >= 0) binds_[i] = cur[static_cast<size_t>(slotSource[i])];
            ++listed;
            go = sink(idx, elem(root).get());
        }
        return listed;
    }

    template <class Sink>
    Variant fused(const Node& root, Sink&& sink) {
        std::vector<Source> sources;
        std::vector<int> slotSource;  // per slot: index into sources, or -1 for a constant
        std::vector<const Node*> refs;
        collectRefs(root, refs);
        std::vector<Variant> constants(refs.size());
        for (size_t i = 0; i < refs.size(); ++i) {
            const Node& r = *refs[i];
            r.slot = static_cast<int>(i);
            CellSource* s = resolve(r);
            int src = -1;
            if (!s) {
                constants[i] = CVErr::Ref;
            } else if (r.r1 == r.r2 && r.c1 == r.c2) {
                constants[i] = s->value(r.r1, r.c1);
            } else {
                for (size_t j = 0; j < sources.size(); ++j) {
                    const Node& o = *sources[j].node;
                    if (sources[j].src == s && o.r1 == r.r1 && o.c1 == r.c1 && o.r2 == r.r2 && o.c2 == r.c2)
                        src = static_cast<int>(j);
                }
                if (src < 0) {
                    sources.push_back({s, &r, nullptr});
                    src = static_cast<int>(sources.size() - 1);
                }
            }
            slotSource.push_back(src);
        }
        // Save the outer pass's bindings: a fused subtree can sit inside COUNTIF's criteria of another.
        auto savedBinds = std::move(binds_);
        auto savedConstants = std::move(constants_);
        constants_ = std::move(constants);
        binds_.assign(refs.size(), nullptr);
        for (size_t i = 0; i < refs.size(); ++i)
            if (slotSource[i] < 0) binds_[i] = &constants_[i];

        static const Variant empty;
        int64_t listed = 0;
        if (sources.size() == 1) {
            listed = streamOne(root, sources[0].src, *sources[0].node, slotSource, sink);
        } else {
            for (auto& source : sources) source.arr = readArea(Area{source.src, source.node->r1, source.node->c1,
                                                                    source.node->r2, source.node->c2});
            listed = mergeMany(root, sources, slotSource, sink);
        }
        Variant def;
        if (listed < root.arows * root.acols) {
            for (size_t i = 0; i < refs.size(); ++i)
                if (slotSource[i] >= 0) binds_[i] = &empty;
            def = elem(root).get();
        }
        binds_ = std::move(savedBinds);
        constants_ = std::move(savedConstants);
        return def;
    }

    static void collectRefs(const Node& n, std::vector<const Node*>& out) {
        if (n.k == Node::K::Ref) {
            out.push_back(&n);
            return;
        }
        if (n.k == Node::K::Call && n.fn == Node::F::CountIf) {
            collectRefs(*n.kids[1], out);
            return;
        }
        for (const auto& k : n.kids) collectRefs(*k, out);
    }

    // One element of a fused subtree, with its references bound.
    // The length of a text-valued element subtree, without building the text; false when
    // its value is not a text (the general path then decides).
    bool lengthOf(const Node& n, double& out) {
        if (n.k == Node::K::Call && n.fn == Node::F::Trim && n.kids.size() == 1) {
            SV x = elem(*n.kids[0]);
            if (!x.get().isString()) return false;
            out = trimmedLength(x.get()).asDouble();
            return true;
        }
        if (n.k == Node::K::Call && n.fn == Node::F::Substitute && n.kids.size() == 3) {
            SV a = elem(*n.kids[0]), b = elem(*n.kids[1]), c = elem(*n.kids[2]);
            if (!a.get().isString() || !b.get().isString() || !c.get().isString()) return false;
            out = substitutedLength(a.get(), b.get(), c.get()).asDouble();
            return true;
        }
        SV x = elem(n);
        if (!x.get().isString()) return false;
        out = static_cast<double>(x.get().asString().size());
        return true;
    }

    // Arithmetic, comparisons, LEN and IF over plain numbers, without a Variant a step; false
    // (nothing decided) where a text, logical, error or edge case needs the general rules.
    bool numberOf(const Node& n, double& out) {
        switch (n.k) {
            case Node::K::Lit:
                if (!n.lit.isNumber()) return false;
                out = n.lit.asDouble();
                return true;
            case Node::K::Bin: {
                if (n.op != Op::Add && n.op != Op::Sub && n.op != Op::Mul) return false;
                double a, b;
                if (!numberOf(*n.kids[0], a) || !numberOf(*n.kids[1], b)) return false;
                out = n.op == Op::Add ? a + b : n.op == Op::Sub ? a - b : a * b;
                return std::isfinite(out);
            }
            case Node::K::Call:
                if (n.fn == Node::F::Len && n.kids.size() == 1) return lengthOf(*n.kids[0], out);
                if (n.fn == Node::F::If && n.kids.size() == 3) {
                    bool c;
                    return conditionOf(*n.kids[0], c) && n.kids[c ? 1 : 2]->k != Node::K::Missing &&
                           numberOf(*n.kids[c ? 1 : 2], out);
                }
                return false;
            default: return false;
        }
    }

    bool conditionOf(const Node& n, bool& out) {
        if (n.k != Node::K::Bin) return false;
        double a, b;
        switch (n.op) {
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Gt:
            case Op::Le:
            case Op::Ge: break;
            default: return false;
        }
        if (!numberOf(*n.kids[0], a) || !numberOf(*n.kids[1], b)) return false;
        switch (n.op) {
            case Op::Eq: out = a == b; break;
            case Op::Ne: out = a != b; break;
            case Op::Lt: out = a < b; break;
            case Op::Gt: out = a > b; break;
            case Op::Le: out = a <= b; break;
            default: out = a >= b; break;
        }
        return true;
    }

    SV elem(const Node& n) {
        static const Variant empty;
        if (n.k == Node::K::Bin || n.k == Node::K::Call) {
            double d;
            if (numberOf(n, d)) return SV::make(d);
        }
        switch (n.k) {
            case Node::K::Lit: return SV::ref(n.lit);
            case Node::K::Missing: return SV::ref(empty);
            case Node::K::Ref: return SV::ref(*binds_[static_cast<size_t>(n.slot)]);
            case Node::K::Neg: return SV::make(negate(elem(*n.kids[0]).get()));
            case Node::K::Pct: return SV::make(percent(elem(*n.kids[0]).get()));
            case Node::K::Bin: {
                SV a = elem(*n.kids[0]);
                SV b = elem(*n.kids[1]);
                return SV::make(binary(n.op, a.get(), b.get()));
            }
            case Node::K::Call: break;
        }
        const auto f = n.fn;
        if (f == Node::F::Len) {
            // The length of a TRIM or SUBSTITUTE result, counted without building the text.
            const Node& k = *n.kids[0];
            if (k.k == Node::K::Call && k.fn == Node::F::Trim && k.kids.size() == 1)
                return SV::make(trimmedLength(elem(*k.kids[0]).get()));
            if (k.k == Node::K::Call && k.fn == Node::F::Substitute && k.kids.size() == 3) {
                SV a = elem(*k.kids[0]), b = elem(*k.kids[1]), c = elem(*k.kids[2]);
                return SV::make(substitutedLength(a.get(), b.get(), c.get()));
            }
        }
        if (auto t = textFnOf(f)) return SV::make(textFn(*t, elem(*n.kids[0]).get()));
        if (f == Node::F::Substitute) {
            SV a = elem(*n.kids[0]), b = elem(*n.kids[1]), c = elem(*n.kids[2]);
            if (n.kids.size() > 3) {
                SV d = elem(*n.kids[3]);
                return SV::make(substituteFn(a.get(), b.get(), c.get(), &d.get()));
            }
            return SV::make(substituteFn(a.get(), b.get(), c.get(), nullptr));
        }
        if (f == Node::F::If) {
            SV c = elem(*n.kids[0]);
            bool b;
            Variant err;
            if (!toLogical(c.get(), b, err)) return SV::make(err);
            const Node* chosen = b ? n.kids[1].get() : (n.kids.size() > 2 ? n.kids[2].get() : nullptr);
            if (!chosen) return SV::make(false);
            if (chosen->k == Node::K::Missing) return SV::make(0.0);
            return elem(*chosen);
        }
        if (f == Node::F::IfError) {
            SV v = elem(*n.kids[0]);
            if (!v.get().isError()) return v;
            return elem(*n.kids[1]);
        }
        // COUNTIF: the range whole, the criteria per element.
        const Node& r = *n.kids[0];
        CellSource* s = resolve(r);
        if (!s) return SV::make(CVErr::Ref);
        SV crit = elem(*n.kids[1]);
        return SV::make(countIfFn(Area{s, r.r1, r.c1, r.r2, r.c2}, crit.get()));
    }

    std::vector<Arg> args(const Node& n) {
        std::vector<Arg> out;
        out.reserve(n.kids.size());
        for (const auto& k : n.kids) out.push_back(toArg(eval(*k)));
        return out;
    }

    Val call(const Node& n) {
        const auto f = n.fn;
        size_t argc = n.kids.size();
        auto arity = [&](size_t lo, size_t hi) { return argc >= lo && argc <= hi; };
        if (f == Node::F::Sum) return arity(1, 255) ? sum(n) : Val::scalar(CVErr::Value);
        if (f == Node::F::CountA) return arity(1, 255) ? counta(n) : Val::scalar(CVErr::Value);
        if (f == Node::F::If) return arity(2, 3) ? iff(n) : Val::scalar(CVErr::Value);
        if (f == Node::F::IfError) return arity(2, 2) ? iferror(n) : Val::scalar(CVErr::Value);
        if (f == Node::F::CountIf) return arity(2, 2) ? countif(n) : Val::scalar(CVErr::Value);
        if (auto t = textFnOf(f)) {
            if (!arity(1, 1)) return Val::scalar(CVErr::Value);
            TextFn which = *t;
            return elementwise(args(n), [which](const Ptrs& v) { return textFn(which, *v[0]); });
        }
        if (f == Node::F::Substitute) {
            if (!arity(3, 4)) return Val::scalar(CVErr::Value);
            return elementwise(args(n), [](const Ptrs& v) {
                return substituteFn(*v[0], *v[1], *v[2], v.size() > 3 ? v[3] : nullptr);
            });
        }
        return Val::scalar(CVErr::Name);
    }

    // Adds the numbers of an array in order; the first error (by position) ends the sum.
    struct SumAcc {
        double total = 0;
        bool failed = false;
        Variant err;
        int64_t errIdx = 0, errPos = 0, listed = 0;

        bool add(int64_t idx, const Variant& x) {
            if (x.isError()) {
                failed = true;
                err = x;
                errIdx = idx;
                errPos = listed;
                return false;
            }
            if (x.isNumber()) total += x.asDouble();
            ++listed;
            return true;
        }
        // The default stands for the cells not listed; false when the sum is an error.
        bool finish(const Variant& def, int64_t size, Variant& out) {
            if (failed) {
                // An unlisted cell (holding the default) comes before the error when the
                // error's index exceeds the number of listed cells ahead of it.
                out = (def.isError() && errIdx > errPos) ? def : err;
                return false;
            }
            int64_t unstored = size - listed;
            if (unstored > 0) {
                if (def.isError()) {
                    out = def;
                    return false;
                }
                if (def.isNumber()) total += def.asDouble() * static_cast<double>(unstored);
            }
            return true;
        }
    };

    // References and arrays add their numbers only; a value given directly must be a number.
    Val sum(const Node& n) {
        double total = 0;
        for (const auto& k : n.kids) {
            if (k->fuse) {
                SumAcc acc;
                Variant def = fused(*k, [&](int64_t idx, const Variant& x) { return acc.add(idx, x); });
                Variant err;
                if (!acc.finish(def, k->arows * k->acols, err)) return Val::scalar(err);
                total += acc.total;
                continue;
            }
            Val v = eval(*k);
            if (v.kind == Val::Kind::Ref) {
                Variant err;
                bool failed = false;
                v.ref.src->forEachStored(v.ref.r1, v.ref.c1, v.ref.r2, v.ref.c2,
                                         [&](int64_t, int64_t, const Variant& x) {
                                             if (failed) return;
                                             if (x.isError()) err = x, failed = true;
                                             else if (x.isNumber()) total += x.asDouble();
                                         });
                if (failed) return Val::scalar(err);
            } else if (v.kind == Val::Kind::Array) {
                const SparseArray& a = *v.arr;
                SumAcc acc;
                for (const auto& c : a.cells)
                    if (!acc.add(c.first, c.second)) break;
                Variant err;
                if (!acc.finish(a.def, a.size(), err)) return Val::scalar(err);
                total += acc.total;
            } else {
                if (k->k == Node::K::Missing) continue;
                double d;
                Variant err;
                if (!toNum(v.v, d, err)) return Val::scalar(err);
                total += d;
            }
        }
        return Val::scalar(number(total));
    }

    Val counta(const Node& n) {
        double total = 0;
        for (const auto& k : n.kids) {
            Val v = eval(*k);
            if (v.kind == Val::Kind::Ref) {
                total += countA(*v.ref.src, v.ref.r1, v.ref.c1, v.ref.r2, v.ref.c2);
            } else if (v.kind == Val::Kind::Array) {
                const SparseArray& a = *v.arr;
                for (const auto& c : a.cells)
                    if (!c.second.isEmpty()) ++total;
                if (!a.def.isEmpty()) total += static_cast<double>(a.unstored());
            } else {
                total += 1;
            }
        }
        return Val::scalar(total);
    }

    static Variant ifBranch(const Node* branch, const Variant* v) {
        if (!branch) return false;
        if (branch->k == Node::K::Missing) return 0.0;
        return *v;
    }

    Val iff(const Node& n) {
        Val c = eval(*n.kids[0]);
        Arg ca = toArg(c);
        const Node* thenN = n.kids[1].get();
        const Node* elseN = n.kids.size() > 2 ? n.kids[2].get() : nullptr;
        if (!ca.arr) {
            bool b;
            Variant err;
            if (!toLogical(ca.v, b, err)) return Val::scalar(err);
            const Node* chosen = b ? thenN : elseN;
            if (!chosen) return Val::scalar(false);
            if (chosen->k == Node::K::Missing) return Val::scalar(0.0);
            return eval(*chosen);
        }
        std::vector<Arg> a{std::move(ca), toArg(eval(*thenN)), elseN ? toArg(eval(*elseN)) : Arg{nullptr, false}};
        return elementwise(a, [thenN, elseN](const Ptrs& v) -> Variant {
            bool b;
            Variant err;
            if (!toLogical(*v[0], b, err)) return err;
            return b ? ifBranch(thenN, v[1]) : ifBranch(elseN, v[2]);
        });
    }

    Val iferror(const Node& n) {
        Val first = eval(*n.kids[0]);
        Arg a = toArg(first);
        if (!a.arr && !a.v.isError()) return first;
        std::vector<Arg> args{std::move(a), toArg(eval(*n.kids[1]))};
        return elementwise(args, [](const Ptrs& v) { return v[0]->isError() ? *v[1] : *v[0]; });
    }

    Val countif(const Node& n) {
        Val r = eval(*n.kids[0]);
        if (r.kind != Val::Kind::Ref)
            return Val::scalar(r.kind == Val::Kind::Scalar && r.v.isError() ? r.v : Variant(CVErr::Value));
        Area area = r.ref;
        return elementwise({toArg(eval(*n.kids[1]))}, [&area](const Ptrs& v) { return countIfFn(area, *v[0]); });
    }
};

Variant toResult(const Val& v) {
    switch (v.kind) {
        case Val::Kind::Scalar: return v.v;
        case Val::Kind::Ref: {
            if (v.ref.count() == 1) return v.ref.src->value(v.ref.r1, v.ref.c1);
            if (v.ref.count() > kDenseLimit) return CVErr::Value;
            Arg a = toArg(v);
            return toResult(Val::array(a.arr));
        }
        case Val::Kind::Array: {
            const SparseArray& a = *v.arr;
            if (a.size() == 1) return a.at(0);
            if (a.size() > kDenseLimit) return CVErr::Value;
            com::VArray out;
            out.rows = a.rows;
            out.cols = a.cols;
            out.data.assign(static_cast<size_t>(a.size()), a.def);
            for (const auto& c : a.cells) out.data[static_cast<size_t>(c.first)] = c.second;
            return out;
        }
    }
    return CVErr::Value;
}

// One value for a cell: where the reference meets the cell's row or column, or the array's
// top-left element.
Variant toCellResult(const Val& v, int64_t row, int64_t col) {
    switch (v.kind) {
        case Val::Kind::Scalar: return v.v;
        case Val::Kind::Ref: {
            const Area& a = v.ref;
            if (a.count() == 1) return a.src->value(a.r1, a.c1);
            if (a.cols() == 1 && row >= a.r1 && row <= a.r2) return a.src->value(row, a.c1);
            if (a.rows() == 1 && col >= a.c1 && col <= a.c2) return a.src->value(a.r1, col);
            return CVErr::Value;
        }
        case Val::Kind::Array: return v.arr->at(0);
    }
    return CVErr::Value;
}

void collectReferences(const Node& n, std::vector<Reference>& out) {
    if (n.k == Node::K::Ref) {
        out.push_back(Reference{n.hasSheet, n.sheet, n.r1, n.c1, n.r2, n.c2});
        return;
    }
    for (const auto& k : n.kids) collectReferences(*k, out);
}

}  // namespace

struct Program::Impl {
    NodePtr root;  // null when the formula does not parse
    std::vector<Reference> refs;

    template <class Finish>
    Variant run(CellSource& src, Finish&& finish) const {
        if (!root) return CVErr::Value;
        try {
            Evaluator ev(src);
            return finish(ev.eval(*root));
        } catch (const com::Error&) {
            return CVErr::Value;
        } catch (const std::exception&) {
            return CVErr::Value;  // a source that fails to read, or no memory for an array result
        }
    }
};

Program::Program(std::u16string_view formula, int64_t dr, int64_t dc) : impl_(std::make_unique<Impl>()) {
    try {
        Parser parser(formula, dr, dc);
        NodePtr n = parser.parseFormula();
        annotate(*n);
        collectReferences(*n, impl_->refs);
        impl_->root = std::move(n);
    } catch (const SyntaxError&) {
        impl_->refs.clear();
    } catch (const std::exception&) {
        impl_->refs.clear();  // no memory for the tree: the formula gives #VALUE!
    }
}
Program::~Program() = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

const std::vector<Reference>& Program::references() const { return impl_->refs; }

Variant Program::evaluate(CellSource& src) const {
    return impl_->run(src, [](const Val& v) { return toResult(v); });
}

Variant Program::evaluateInCell(CellSource& src, int64_t row, int64_t col) const {
    return impl_->run(src, [row, col](const Val& v) { return toCellResult(v, row, col); });
}

Variant evaluate(std::u16string_view formula, CellSource& src) { return Program(formula).evaluate(src); }

Variant evaluateAt(std::u16string_view formula, CellSource& src, int64_t anchorRow, int64_t anchorCol,
                   int64_t targetRow, int64_t targetCol) {
    return Program(formula, targetRow - anchorRow, targetCol - anchorCol).evaluate(src);
}

}  // namespace excel::formula
