#pragma once
// Sparse cell storage of one worksheet: one ordered tree of cells per column that
// holds any. Columns are reached through an Axis that maps logical positions to
// stable ids, so that deleting columns never rekeys the columns right of them;
// rows are shifted inside each column's tree (see detail::Column).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/variant.h"

namespace excel::store {

constexpr int64_t kRows = 1048576;
constexpr int64_t kCols = 16384;

struct Rect {
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    int64_t rows() const { return r2 - r1 + 1; }
    int64_t cols() const { return c2 - c1 + 1; }
    int64_t count() const { return rows() * cols(); }
    bool contains(int64_t r, int64_t c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    bool operator==(const Rect&) const = default;
};
std::optional<Rect> intersect(const Rect& a, const Rect& b);
// a minus b: up to four rectangles.
std::vector<Rect> subtract(const Rect& a, const Rect& b);

// Logical positions 1..size mapped to increasing ids. Starts as the identity;
// the first deletion builds a Fenwick tree over alive ids. Deleted lines are
// replaced by fresh ids at the end, so the axis always has `size` lines and
// ids stay in logical order.
class Axis {
public:
    explicit Axis(int64_t size) : size_(size) {}
    int64_t idOf(int64_t logical) const;  // 1 <= logical <= size
    int64_t logicalOf(int64_t id) const;  // id must be alive
    void erase(int64_t first, int64_t count);

private:
    void ensureCapacity(int64_t ids);
    void add(int64_t id, int delta);
    int64_t size_;
    bool identity_ = true;
    int64_t nextId_ = 0;  // ids 1..nextId_-1 exist
    int64_t cap_ = 0;
    int64_t topBit_ = 0;
    std::vector<uint8_t> alive_;
    std::vector<int32_t> fen_;
};

// A formula cell's calculated value. A copied cell calculates anew where it lands.
struct CalcState {
    com::Variant value;
    uint64_t epoch = 0;  // the calculation epoch the value belongs to; 0: stale
    uint64_t stamp = 0;  // which calculation made it, to tell current dependency records from old ones
    CalcState() = default;
    CalcState(const CalcState&) {}
    CalcState& operator=(const CalcState&) {
        *this = CalcState();
        return *this;
    }
    CalcState(CalcState&&) noexcept = default;
    CalcState& operator=(CalcState&&) noexcept = default;
};

struct CellExtra {
    std::u16string formula;  // "=..." when the cell holds a formula
    mutable CalcState calc;  // formula cells: kept by reads of the value
    long colorIndex = -4142;  // xlColorIndexNone
    std::optional<std::u16string> comment;
    std::u16string numberFormat;  // "" = General
    bool empty() const { return formula.empty() && colorIndex == -4142 && !comment && numberFormat.empty(); }
};

struct Cell {
    com::Variant value;  // the constant (formula cells: unused)
    std::unique_ptr<CellExtra> extra;

    Cell() = default;
    Cell(const Cell& o) : value(o.value), extra(o.extra ? std::make_unique<CellExtra>(*o.extra) : nullptr) {}
    Cell(Cell&&) noexcept = default;
    Cell& operator=(const Cell& o) {
        if (this != &o) {
            value = o.value;
            extra = o.extra ? std::make_unique<CellExtra>(*o.extra) : nullptr;
        }
        return *this;
    }
    Cell& operator=(Cell&&) noexcept = default;

    bool hasFormula() const { return extra && !extra->formula.empty(); }
    bool hasContent() const { return !value.isEmpty() || hasFormula(); }
    bool empty() const { return value.isEmpty() && (!extra || extra->empty()); }
    CellExtra& ext() {
        if (!extra) extra = std::make_unique<CellExtra>();
        return *extra;
    }
    long colorIndex() const { return extra ? extra->colorIndex : -4142; }
    const std::u16string* comment() const { return extra && extra->comment ? &*extra->comment : nullptr; }
    std::u16string numberFormat() const { return extra ? extra->numberFormat : std::u16string(); }
};

namespace detail {
struct Node;
struct Tree {
    Node* root = nullptr;
    Tree() = default;
    explicit Tree(Node* r) : root(r) {}
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree();
};
// The stored cells of one column, as a treap ordered by row. Each node keeps its row
// relative to its parent's, so moving every cell below a point up or down is a change
// to one node on a split-off subtree: deleting cells costs O(log n), never a walk over
// the rows below. The nodes are also linked in row order, each with its distance to
// the one before, for walks that run through memory in order.
// Copies of a column (a copied sheet) share its tree until one of them changes it.
class Column {
public:
    Node* root() const { return tree_ ? tree_->root : nullptr; }
    // The tree to change: this column's own, cloned first while another copy shares it.
    Node*& own();

private:
    std::shared_ptr<Tree> tree_;
};
}  // namespace detail

class CellStore {
public:
    CellStore() : cols_(kCols) {}

    const Cell* find(int64_t r, int64_t c) const;
    // The cell to change (its column no longer shared with a copy), or nullptr.
    Cell* findToChange(int64_t r, int64_t c);
    // The returned cell stays where it is until it is erased or moved by a deletion.
    Cell& ensure(int64_t r, int64_t c);
    void erase(int64_t r, int64_t c);
    void dropIfEmpty(int64_t r, int64_t c);

    // Every stored cell inside the rectangle, row by row. fn may change the cell
    // but must not add or remove cells; return false to stop. Costs O(log n) for
    // each column holding cells in the rectangle's columns, then O(1) a cell (a
    // merge across columns: O(log columns) a cell once they are many).
    void forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const;
    void forEachToChange(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn);
    // Backwards: last row first, each row right to left.
    void forEachReverse(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const;
    // Removes every cell of the rectangle for which pred holds (or all).
    void eraseIf(const Rect& rc, const std::function<bool(const Cell&)>& pred);

    // deleteRows and shiftUp cost O(log n) for each column holding cells among the
    // band's columns, shiftLeft for each from the band's first on, deleteCols
    // O(log n) a line; all of them plus the cells removed. None walks the rows
    // below the band or the cells of other columns.
    void deleteRows(int64_t r1, int64_t r2);
    void deleteCols(int64_t c1, int64_t c2);
    void shiftUp(const Rect& band);    // band's cells go, cells below in its columns move up
    void shiftLeft(const Rect& band);  // band's cells go, cells right of it in its rows move left

    std::optional<Rect> bounds() const;  // bounding box of stored cells
    int64_t size() const { return count_; }

private:
    using Columns = std::map<int64_t, detail::Column>;  // by column id
    template <bool Back, class Fn>
    void walk(const Rect& rc, Fn&& fn) const;
    // Cuts rows r1..r2 out of the column, moving the rows below up by `lift`;
    // returns the cut cells as a tree of absolute rows.
    static detail::Node* cut(detail::Column& col, int64_t r1, int64_t r2, int64_t lift);
    uint32_t priority();
    Axis cols_;
    Columns columns_;
    int64_t count_ = 0;
    uint64_t seed_ = 0x9e3779b97f4a7c15ULL;
};

}  // namespace excel::store
