/*
 * Reads formula text into a tree by recursive descent, with one method for each level of
 * precedence, from comparisons (loosest) through &, + and -, * and /, and ^ down to signs, percent
 * and primaries. The methods share one cursor, and a SyntaxError from any of them abandons the
 * whole parse. Relative references are moved while they are read, so the tree holds final
 * positions. Unknown names do not fail the parse; they become #NAME? literals or calls to an
 * unknown function. Ids are given out last, over the finished tree.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/com/error.h"
#include "platform/excel/formula_syntax.h"
#include "platform/excel/formula_text.h"
#include "platform/excel/host_rules.h"

namespace excel::formula {

using com::CVErr;

namespace {

using ExprPtr = std::unique_ptr<Expr>;

ExprPtr makeExpr(Expr::Kind k) {
    auto n = std::make_unique<Expr>();
    n->kind = k;
    return n;
}

// The kid must be complete, as its height is read only here. Operator chains grow to the left, so
// each further operator adds a level: 1+1 has height 2, a chain of 511 plus signs reaches 512 and
// passes, and one more throws.
void adopt(Expr& parent, ExprPtr kid) {
    parent.height = std::max(parent.height, kid->height + 1);
    parent.args.push_back(std::move(kid));
    if (parent.height > kMaxHeight) throw SyntaxError{};
}

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isNameChar(char16_t c) { return isLetter(c) || isDigit(c) || c == u'_' || c == u'.' || c == u'\\'; }

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Brings a moved 1-based position back into 1..max. With max 10, 11 gives 1 and 0 gives 10. The
// remainder of a negative number is negative in C++, hence the added max: -12 gives -13 % 10 = -3,
// then 7, then 8.
int64_t wrap(int64_t v, int64_t max) {
    v = (v - 1) % max;
    if (v < 0) v += max;
    return v + 1;
}

class Parser {
public:
    Parser(std::u16string_view s, int64_t dr, int64_t dc) : s_(s), dr_(dr), dc_(dc) {}

    ExprPtr parseFormula() {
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

    // Past the end this gives a null character, which matches nothing the parser looks for, so
    // callers need no bounds check.
    char16_t peek(size_t k = 0) const { return p_ + k < s_.size() ? s_[p_ + k] : u'\0'; }
    void skipWs() {
        while (p_ < s_.size() && (s_[p_] == u' ' || s_[p_] == u'\t' || s_[p_] == u'\r' || s_[p_] == u'\n')) ++p_;
    }
    // Skipped blanks stay skipped even when the token is not found.
    bool eat(std::u16string_view t) {
        skipWs();
        if (s_.substr(p_, t.size()) == t) {
            p_ += t.size();
            return true;
        }
        return false;
    }

    // Counts live parseUnary calls, which the height check in adopt cannot do: parentheses add no
    // expression, and heights are known only once the recursion returns. 255 nested parentheses
    // around a number use 256 levels and pass; one more throws. Long chains such as 1+1+1 loop
    // instead, and are bounded by height.
    struct Depth {
        Parser& p;
        explicit Depth(Parser& q) : p(q) {
            if (++p.depth_ > 256) throw SyntaxError{};
        }
        ~Depth() { --p.depth_; }
    };

    static ExprPtr bin(BinaryOp op, ExprPtr a, ExprPtr b) {
        auto n = makeExpr(Expr::Kind::Binary);
        n->op = op;
        adopt(*n, std::move(a));
        adopt(*n, std::move(b));
        return n;
    }

    ExprPtr parseExpr() {
        auto left = parseConcat();
        for (;;) {
            BinaryOp op;
            // The two-character operators go first; otherwise "<" would match in A1<=2 and leave
            // "=" where an operand must start.
            if (eat(u"<=")) op = BinaryOp::Le;
            else if (eat(u">=")) op = BinaryOp::Ge;
            else if (eat(u"<>")) op = BinaryOp::Ne;
            else if (eat(u"=")) op = BinaryOp::Eq;
            else if (eat(u"<")) op = BinaryOp::Lt;
            else if (eat(u">")) op = BinaryOp::Gt;
            else return left;
            left = bin(op, std::move(left), parseConcat());
        }
    }
    ExprPtr parseConcat() {
        auto left = parseAdditive();
        while (eat(u"&")) left = bin(BinaryOp::Cat, std::move(left), parseAdditive());
        return left;
    }
    ExprPtr parseAdditive() {
        auto left = parseTerm();
        for (;;) {
            if (eat(u"+")) left = bin(BinaryOp::Add, std::move(left), parseTerm());
            else if (eat(u"-")) left = bin(BinaryOp::Sub, std::move(left), parseTerm());
            else return left;
        }
    }
    ExprPtr parseTerm() {
        auto left = parsePower();
        for (;;) {
            if (eat(u"*")) left = bin(BinaryOp::Mul, std::move(left), parsePower());
            else if (eat(u"/")) left = bin(BinaryOp::Div, std::move(left), parsePower());
            else return left;
        }
    }
    // Groups from the left: 2^3^2 is (2^3)^2 = 64.
    ExprPtr parsePower() {
        auto left = parseUnary();
        while (eat(u"^")) left = bin(BinaryOp::Pow, std::move(left), parseUnary());
        return left;
    }
    // Negation binds tighter than ^ in the host: -2^2 is 4.
    ExprPtr parseUnary() {
        Depth d(*this);  // bounds nesting of parentheses, calls and signs alike
        if (eat(u"-")) {
            auto n = makeExpr(Expr::Kind::Negate);
            adopt(*n, parseUnary());
            return n;
        }
        if (eat(u"+")) return parseUnary();
        auto n = parsePrimary();
        // Percent binds tighter than a sign and may repeat: -50% negates 50%, and 50%% divides
        // twice.
        while (eat(u"%")) {
            auto pc = makeExpr(Expr::Kind::Percent);
            adopt(*pc, std::move(n));
            n = std::move(pc);
        }
        return n;
    }

    ExprPtr parsePrimary() {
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
                // The parenthesis must touch the word. Testing this before references keeps a name
                // such as LOG10( from being taken for a cell.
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
                // Digits may start whole rows, as in 3:3. For 3 or 3.5 no colon follows the
                // digits, so the number is read instead.
                if (auto r = tryRefPart()) return finishRef(*r, false, {});
                p_ = save;
                return parseNumber();
            }
            // What looks like a cell but lies off the sheet, such as A0 or XFE1, fails here and is
            // read below as an unknown name, giving #NAME? and not a syntax error.
            if (auto r = tryRefPart()) return finishRef(*r, false, {});
            p_ = save;
            if (c == u'$') throw SyntaxError{};
            size_t e = p_;
            while (e < s_.size() && isNameChar(s_[e])) ++e;
            std::u16string_view word = s_.substr(p_, e - p_);
            p_ = e;
            auto n = makeExpr(Expr::Kind::Literal);
            if (equalNoCase(word, u"TRUE")) n->literal = true;
            else if (equalNoCase(word, u"FALSE")) n->literal = false;
            else n->literal = CVErr::Name;  // a name this engine does not define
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
                // Two quotes in a row add one and reading goes on, so "a""b" gives a"b.
                if (peek() != quote) break;
                ++p_;
            }
            out += c;
        }
        return out;
    }

    ExprPtr parseString() {
        ++p_;
        std::u16string out = readQuoted(u'"');
        auto n = makeExpr(Expr::Kind::Literal);
        n->literal = std::move(out);
        return n;
    }

    ExprPtr parseErrorLiteral() {
        for (CVErr e : {CVErr::Null, CVErr::Div0, CVErr::Value, CVErr::Ref, CVErr::Name, CVErr::Num, CVErr::NA}) {
            std::u16string t = com::errorText(e);
            if (s_.size() - p_ >= t.size() && equalNoCase(s_.substr(p_, t.size()), t)) {
                p_ += t.size();
                auto n = makeExpr(Expr::Kind::Literal);
                n->literal = e;
                return n;
            }
        }
        throw SyntaxError{};
    }

    ExprPtr parseNumber() {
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
            // An exponent without digits is given back, so 1E+ stops at the E and is refused by
            // the letter check below.
            if (!isDigit(peek())) p_ = save;
            while (isDigit(peek())) ++p_;
        }
        if (isLetter(peek()) || peek() == u'_') throw SyntaxError{};
        auto d = numberFromText(s_.substr(b, p_ - b));
        if (!d) throw SyntaxError{};
        auto n = makeExpr(Expr::Kind::Literal);
        // An infinite value becomes #NUM!, so no infinity enters the tree as a number; the number
        // steps push constants without checking them.
        n->literal = std::isfinite(*d) ? Variant(*d) : Variant(CVErr::Num);
        return n;
    }

    std::u16string parseQuotedSheet() {
        ++p_;
        std::u16string name = readQuoted(u'\'');
        if (peek() != u'!' || name.empty()) throw SyntaxError{};
        ++p_;
        return name;
    }

    ExprPtr parseCall(std::u16string_view word) {
        auto n = makeExpr(Expr::Kind::Call);
        for (char16_t ch : word) n->name += upper(ch);
        static const std::pair<const char16_t*, Function> known[] = {
            {u"SUM", Function::Sum},         {u"COUNTA", Function::CountA}, {u"IF", Function::If},
            {u"IFERROR", Function::IfError}, {u"COUNTIF", Function::CountIf}, {u"LEN", Function::Len},
            {u"TRIM", Function::Trim},       {u"CLEAN", Function::Clean},   {u"SUBSTITUTE", Function::Substitute},
        };
        // An unlisted name leaves fn as Unknown, and argument counts are not checked here, so
        // FOO(1) and LEN(1,2) both parse.
        for (const auto& [name, id] : known)
            if (n->name == name) n->fn = id;
        skipWs();
        // Empty parentheses mean no arguments, while in the loop below SUM(,) gets two Missing
        // ones.
        if (peek() == u')') {
            ++p_;
            return n;
        }
        for (;;) {
            skipWs();
            if (peek() == u',' || peek() == u')') adopt(*n, makeExpr(Expr::Kind::Missing));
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
        // Column letters count in base 26 with A as 1, so AB is 1 * 26 + 2 = 28. Reading stops
        // after four letters, enough to tell that a word is too long.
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
        // A reference must be the whole word: A1_x is a name, and a following "(" or "!" makes the
        // word a function or a sheet.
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
                // No row followed the letters, so step back to just after them and try whole
                // columns, as in A:C.
                p_ = mid;
                if (peek() == u':') {
                    ++p_;
                    if (letters(a2, v2) && endsHere()) {
                        // Wrapping can reverse the ends: moved one column left, A:B becomes the
                        // last column and column 1, and after sorting the range covers every
                        // column.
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
        // Failed attempts arrive here with the cursor moved. parsePrimary reads the same text
        // again as a number or name, so it must be put back.
        p_ = save;
        return std::nullopt;
    }

    ExprPtr parseRefExpr(bool hasSheet, const std::u16string& sheet) {
        auto r = tryRefPart();
        if (!r) throw SyntaxError{};
        return finishRef(*r, hasSheet, sheet);
    }

    // A reference and what ":" joins to it, as one rectangle.
    ExprPtr finishRef(RefPart r, bool hasSheet, const std::u16string& sheet) {
        // Each further part widens the rectangle to enclose both: A1:B2:C5 becomes rows 1 to 5,
        // columns 1 to 3. Blanks are not skipped, so "A1 :B2" is refused.
        while (peek() == u':') {
            ++p_;
            if (peek() == u'\'') {
                // A rectangle lies on one sheet, so a later part may name a sheet only if the
                // first did, and the same one, ignoring case: sheet2!A1:Sheet2!A2 passes,
                // A1:Sheet2!A2 does not.
                if (!hasSheet || !equalNoCase(parseQuotedSheet(), sheet)) throw SyntaxError{};
            } else if (isLetter(peek())) {
                size_t e = p_;
                while (e < s_.size() && isNameChar(s_[e])) ++e;
                if (e < s_.size() && s_[e] == u'!') {
                    if (!hasSheet || !equalNoCase(s_.substr(p_, e - p_), sheet)) throw SyntaxError{};
                    p_ = e + 1;
                }
            }
            auto q = tryRefPart();
            if (!q) throw SyntaxError{};
            r = RefPart{std::min({r.r1, r.r2, q->r1, q->r2}), std::min({r.c1, r.c2, q->c1, q->c2}),
                        std::max({r.r1, r.r2, q->r1, q->r2}), std::max({r.c1, r.c2, q->c1, q->c2})};
        }
        auto n = makeExpr(Expr::Kind::Reference);
        n->hasSheet = hasSheet;
        n->sheet = sheet;
        n->r1 = std::min(r.r1, r.r2);
        n->r2 = std::max(r.r1, r.r2);
        n->c1 = std::min(r.c1, r.c2);
        n->c2 = std::max(r.c1, r.c2);
        return n;
    }
};

// Numbers the expressions in prefix order; the tree's height bounds the recursion.
int numberExprs(Expr& e, int next) {
    // A parent takes its id before its arguments, and the next free id is returned. In 1+2*3 the
    // plus gets 0, 1 gets 1, the product 2, and its operands 3 and 4; the result 5 is also the
    // tree's size.
    e.id = next++;
    for (auto& a : e.args) next = numberExprs(*a, next);
    return next;
}

}  // namespace

SyntaxTree parse(std::u16string_view formula, int64_t dr, int64_t dc) {
    SyntaxTree t;
    t.root = Parser(formula, dr, dc).parseFormula();
    t.size = numberExprs(*t.root, 0);
    return t;
}

}  // namespace excel::formula
