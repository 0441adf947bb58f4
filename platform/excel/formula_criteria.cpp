/*
 * Counts cells in a rectangle, either those that meet a COUNTIF criterion or those that are not
 * empty. A criterion is parsed once into an operator, a kind of operand and, for text with
 * wildcards, a token pattern; each stored cell is then tested against that form. Cells the source
 * does not report are never visited: the criterion's answer for an empty cell is worked out at
 * construction and applied to all of them by arithmetic. Both counts first clip the rectangle to
 * the sheet.
 */
#include "platform/excel/formula_criteria.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/com/case_rules.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/formula.h"
#include "platform/excel/formula_text.h"

namespace excel::formula {

using com::CVErr;

namespace {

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
            // A tilde escapes only when one of the three special characters follows; otherwise it
            // is an ordinary literal. "a~*b*" compiles to the literals a, * and b, then Many.
            if (c == u'~' && i + 1 < s.size() && (s[i + 1] == u'*' || s[i + 1] == u'?' || s[i + 1] == u'~')) {
                g.toks.push_back({Lit, com::criteriaFold(s[++i])});
            } else if (c == u'*') {
                // A run of stars matches the same as one star, so it is kept as a single token.
                if (g.toks.empty() || g.toks.back().kind != Many) g.toks.push_back({Many, 0});
            } else if (c == u'?') {
                g.toks.push_back({One, 0});
            } else {
                g.toks.push_back({Lit, com::criteriaFold(c)});
            }
        }
        return g;
    }

    // Must cover the whole text, not a part of it. Literals were folded in compile, so only the
    // text's side is folded here.
    bool match(std::u16string_view s) const {
        size_t pi = 0, si = 0, starP = SIZE_MAX, starS = 0;
        while (si < s.size()) {
            if (pi < toks.size() && (toks[pi].kind == One || (toks[pi].kind == Lit && toks[pi].c == com::criteriaFold(s[si])))) {
                ++pi;
                ++si;
            } else if (pi < toks.size() && toks[pi].kind == Many) {
                starP = pi++;
                starS = si;
            } else if (starP != SIZE_MAX) {
                // On a mismatch the latest star takes one more character and matching resumes
                // after it. For "*ab" on "aab", the first try fails at index 1, the star then
                // takes the first a, and "ab" matches the rest. Earlier stars need no retry, so
                // two saved positions are enough.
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
                // A criterion of "" also accepts a cell holding an empty text, while "=" accepts
                // empty cells only.
                return !explicitEq && cell.isString() && cell.asString().empty();
            case Number:
                if (cell.isNumber()) return cell.asDouble() == num;
                if (cell.isString()) {
                    // Equality also accepts text that reads as a number: criterion 5 matches the
                    // text "5". The ordering operators in matches do not, so ">4" skips that same
                    // cell.
                    auto d = numberFromText(cell.asString());
                    return d && *d == num;
                }
                return false;
            case Bool:
                if (cell.isBool()) return cell.asBool() == b;
                return cell.isString() && equalNoCase(cell.asString(), b ? u"TRUE" : u"FALSE");
            case Error:
                return cell.isError() && cell.asError() == err;
            case Text:
                if (!cell.isString()) return false;
                return wildcard ? glob.match(cell.asString()) : equalNoCase(cell.asString(), text);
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
        // The exact complement of equality, so cells of another type count as well: "<>5" matches
        // the text "abc".
        if (op == Ne) return !equalMatch(cell);
        switch (kind) {
            case Number:
                if (!cell.isNumber()) return false;
                return ordered(op, cell.asDouble() < num ? -1 : (cell.asDouble() > num ? 1 : 0));
            case Bool:
                if (!cell.isBool()) return false;
                // FALSE is 0 and TRUE is 1, so FALSE against TRUE gives -1, which satisfies < and
                // <=.
                return ordered(op, static_cast<int>(cell.asBool()) - static_cast<int>(b));
            case Blank:
            case Text:
                if (!cell.isString()) return false;
                // Wildcards play no part in ordering: ">a*" compares cells with the literal text
                // "a*".
                return ordered(op, compareNoCase(cell.asString(), text));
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
            // The defaults stay in force here: operator Eq and number 0.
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
            // The length is taken before the operator is removed, so "=" followed by 255
            // characters is already too long and raises 1004.
            if (s.size() > 255) com::raiseError(com::errAppDefined, u"Unable to get the CountIf property");
            // Two-character operators must be tried first; otherwise "<=5" would be read as "<"
            // with the operand "=5".
            if (s.substr(0, 2) == u"<=") impl->op = Impl::Le, s.remove_prefix(2);
            else if (s.substr(0, 2) == u">=") impl->op = Impl::Ge, s.remove_prefix(2);
            else if (s.substr(0, 2) == u"<>") impl->op = Impl::Ne, s.remove_prefix(2);
            else if (s.substr(0, 1) == u"<") impl->op = Impl::Lt, s.remove_prefix(1);
            else if (s.substr(0, 1) == u">") impl->op = Impl::Gt, s.remove_prefix(1);
            else if (s.substr(0, 1) == u"=") impl->op = Impl::Eq, impl->explicitEq = true, s.remove_prefix(1);
            CVErr e;
            // The operand is classified after the operator is gone, and text is the last resort:
            // ">=10" becomes Ge with the number 10, not a text comparison.
            if (s.empty()) {
                impl->kind = Impl::Blank;
            } else if (auto d = numberFromText(s)) {
                impl->kind = Impl::Number;
                impl->num = *d;
            } else if (equalNoCase(s, u"TRUE") || equalNoCase(s, u"FALSE")) {
                impl->kind = Impl::Bool;
                impl->b = equalNoCase(s, u"TRUE");
            } else if (com::errorFromText(s, e)) {
                impl->kind = Impl::Error;
                impl->err = e;
            } else {
                impl->kind = Impl::Text;
            }
            impl->text = std::u16string(s);
            // A tilde alone also selects the pattern, because only compile removes escapes: "a~*"
            // has to match the text "a*", which a plain comparison with "a~*" would miss.
            impl->wildcard = impl->kind == Impl::Text && s.find_first_of(u"*?~") != std::u16string_view::npos;
            if (impl->wildcard) impl->glob = Glob::compile(s);
            break;
        }
        default:
            com::raiseError(com::errAppDefined, u"Unable to get the CountIf property");
    }
    // Computed while the local pointer still owns the Impl; the move on the next line leaves it
    // null.
    matchesEmpty_ = impl->matches(Variant());
    impl_ = std::move(impl);
}

bool Criteria::matches(const Variant& cell) const { return impl_->matches(cell); }

namespace {

// Brings a rectangle into the sheet and into order; false when nothing of it is left.
bool normalise(int64_t& r1, int64_t& c1, int64_t& r2, int64_t& c2) {
    // Swapping comes before clipping, so rows 5 to 0 become 0 to 5 and then 1 to 5. A rectangle
    // wholly outside the sheet ends up reversed, as row 0 alone becomes 1 to 0, and the final test
    // rejects it. The arguments are changed in place, and callers go on with the clipped values.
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
    // Relies on the source reporting a cell at most once and leaving out only empty ones. For
    // "<>5" over A1:A10 with three stored numbers, one of them 5, hits is 2 and the 10 - 3 = 7
    // unreported cells bring it to 9.
    if (crit.matchesEmpty()) hits += (r2 - r1 + 1) * (c2 - c1 + 1) - visited;
    return static_cast<double>(hits);
}

}  // namespace

double countIf(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2, const Variant& criteria) {
    // The criterion is built before the rectangle is looked at, so an unusable one raises even
    // when no cell is left to count.
    return countIfCriteria(src, r1, c1, r2, c2, Criteria(criteria));
}

double countA(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2) {
    if (!normalise(r1, c1, r2, c2)) return 0;
    int64_t n = 0;
    src.forEachStored(r1, c1, r2, c2, [&](int64_t, int64_t, const Variant& v) {
        // Only Empty is left out; an error value or an empty text that the source reports is
        // counted.
        if (!v.isEmpty()) ++n;
    });
    return static_cast<double>(n);
}

}  // namespace excel::formula
