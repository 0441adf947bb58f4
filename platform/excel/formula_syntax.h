#pragma once
// The syntax tree of a formula and its parser. The tree holds what was written only; what the
// evaluator works out about it (shapes, bindings) it keeps by each expression's id.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace excel::formula {

using com::Variant;

enum class BinaryOp { Add, Sub, Mul, Div, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge };

// The functions the engine knows; any other name gives #NAME?.
enum class Function { Unknown, Sum, CountA, If, IfError, CountIf, Len, Trim, Clean, Substitute };

struct Expr {
    enum class Kind { Literal, Missing, Reference, Negate, Percent, Binary, Call };
    Kind kind = Kind::Literal;
    int id = 0;      // 0 .. SyntaxTree::size - 1, in prefix order
    int height = 1;  // of the subtree, bounded while parsing
    Variant literal;
    // Reference: the rectangle, in order, and the sheet when one is named.
    bool hasSheet = false;
    std::u16string sheet;
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    BinaryOp op = BinaryOp::Add;
    // Call: the name in upper case, the function it names, the arguments (Missing where empty).
    std::u16string name;
    Function fn = Function::Unknown;
    std::vector<std::unique_ptr<Expr>> args;

    bool isCall(Function f) const { return kind == Kind::Call && fn == f; }
    bool isCell() const { return r1 == r2 && c1 == c2; }
};

struct SyntaxTree {
    std::unique_ptr<Expr> root;
    int size = 0;  // expressions in the tree
};

struct SyntaxError {};

// Evaluation recurses over the tree: a formula deeper than this is refused, not risked.
constexpr int kMaxHeight = 512;

// Parses "=A1+1" or "A1+1"; relative references move by (dr, dc), wrapping around the sheet.
// Throws SyntaxError for what the engine does not read.
SyntaxTree parse(std::u16string_view formula, int64_t dr = 0, int64_t dc = 0);

}  // namespace excel::formula
