#pragma once
// Sparse cell storage of one worksheet: per column that holds any, its cells in blocks of
// consecutive stored rows, the blocks in an ordered tree. Columns are reached through an Axis that maps logical positions to
// stable ids, so that deleting columns never rekeys the columns right of them;
// rows are shifted inside each column's tree (see detail::Column).
//
// A cell takes its slot in a block and nothing more: a number or a short text (the
// string's own inline buffer) lives in the slot; formulas, formats and comments hang off
// it only where a cell has them.
#include <bit>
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
struct Block;
// The cells of a store and of its copies, in slots that never move: a cell keeps its
// address while others come and go around it, and blocks move between columns without
// their cells. Slots are numbered from 0; freed ones are reused.
class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    Cell& at(uint32_t slot) const {
        auto [chunk, i] = where(slot);
        return chunks_[chunk][i];
    }
    uint32_t add(Cell cell = Cell());
    void release(uint32_t slot);  // the cell is emptied, its slot free

private:
    // Chunks grow from 8 cells to 4096, so that a sheet of a few cells stays small: chunk
    // k (1 to 10) holds slots 8 * 2^(k-1) to 8 * 2^k - 1, later ones 4096 each.
    static constexpr uint32_t kFirstChunk = 8, kLastChunk = 4096, kGrowing = 2 * kLastChunk;
    static std::pair<size_t, size_t> where(uint32_t slot) {
        if (slot < kFirstChunk) return {0, slot};
        if (slot < kGrowing) {
            auto k = static_cast<size_t>(std::bit_width(slot / kFirstChunk));
            return {k, slot - (size_t(kFirstChunk) << (k - 1))};
        }
        return {11 + (slot - kGrowing) / kLastChunk, (slot - kGrowing) % kLastChunk};
    }
    static size_t chunkSize(size_t chunk);
    std::vector<std::unique_ptr<Cell[]>> chunks_;
    std::vector<uint32_t> free_;
    uint32_t end_ = 0;  // slots from here on were never handed out
};
struct Tree {
    Block* root = nullptr;
    std::shared_ptr<Pool> pool;
    // The block the last lookup found and its base row, so that lookups row after row
    // start there instead of at the root; cleared whenever blocks change.
    mutable Block* hint = nullptr;
    mutable int64_t hintBase = 0;
    bool releaseCells = true;  // false: the pool goes with this tree, its cells with it
    Tree(Block* r, std::shared_ptr<Pool> p) : root(r), pool(std::move(p)) {}
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree();
};
// The stored cells of one column: blocks of up to 64 cells in row order, each row kept
// relative to its block's first, the blocks a treap ordered by row; the cells themselves
// sit in the store's pool. Each block keeps its row relative to its parent's, so moving
// every cell below a point up or down is a change to one block on a split-off subtree:
// deleting cells costs O(log n), never a walk over the rows below. The blocks are also
// linked in row order, each with its distance to the one before, for walks that run
// through memory in order.
// Copies of a column (a copied sheet) share its tree until one of them changes it.
class Column {
public:
    Block* root() const { return tree_ ? tree_->root : nullptr; }
    const Tree* tree() const { return tree_.get(); }
    // The tree to change: this column's own, cloned first while another copy shares it (a
    // new column's cells go into `pool`).
    Tree& own(const std::shared_ptr<Pool>& pool);
    // The same, for a change to its blocks (not only to cells in place).
    Tree& reshape(const std::shared_ptr<Pool>& pool) {
        Tree& t = own(pool);
        t.hint = nullptr;
        return t;
    }
    // Whether no copy shares the tree; then lets it go without handing its cells back.
    bool alone() const { return !tree_ || tree_.use_count() == 1; }
    void dropWithPool() {
        if (tree_) tree_->releaseCells = false;
    }

private:
    std::shared_ptr<Tree> tree_;
};
}  // namespace detail

class CellStore {
public:
    CellStore() : cols_(kCols), pool_(std::make_shared<detail::Pool>()) {}
    // A copy shares the columns until either changes (and no store is ever left without
    // its pool, so there is no move).
    CellStore(const CellStore&) = default;
    CellStore& operator=(const CellStore&) = default;
    ~CellStore();

    const Cell* find(int64_t r, int64_t c) const;
    // The cell to change (its column no longer shared with a copy), or nullptr.
    Cell* findToChange(int64_t r, int64_t c);
    // A cell handed out (by ensure, find or findToChange) stays where it is while others are
    // added, until it is erased or moved by a deletion, or until its column, shared with a
    // sheet copy, is copied on its first change (then look it up again).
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
    template <bool Back, class Fn>
    void walkRow(const Rect& rc, Fn& fn) const;
    Cell& insert(detail::Tree& tree, detail::Block* b, int64_t base, size_t i, int64_t r);
    // Cuts rows r1..r2 out of the column, moving the rows below up by `lift`;
    // returns the cut cells as a tree of absolute rows.
    detail::Block* cut(detail::Column& col, int64_t r1, int64_t r2, int64_t lift);
    Axis cols_;
    Columns columns_;
    int64_t count_ = 0;
    std::shared_ptr<detail::Pool> pool_;  // shared with copies: their columns share cells
};

}  // namespace excel::store
