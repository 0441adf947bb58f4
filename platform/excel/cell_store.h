#pragma once
// Sparse cell storage of one worksheet. Rows and columns are reached through an
// Axis that maps logical positions to stable ids, so that deleting rows or
// columns costs O(log n) per line plus the cells removed, never a rekeying of
// everything below.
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
    // The id `k` lines before the alive `id` (without a search from the top).
    int64_t stepBack(int64_t id, int64_t k) const {
        if (identity_) return id - k;
        while (k > 0)
            if (alive_[static_cast<size_t>(--id)]) --k;
        return id;
    }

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

struct CellExtra {
    std::u16string formula;  // "=..." when the cell holds a formula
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

class CellStore {
public:
    CellStore() : rows_(kRows), cols_(kCols) {}

    const Cell* find(int64_t r, int64_t c) const;
    Cell* find(int64_t r, int64_t c);
    Cell& ensure(int64_t r, int64_t c);
    void erase(int64_t r, int64_t c);
    void dropIfEmpty(int64_t r, int64_t c);

    // Every stored cell inside the rectangle, row by row. fn may change the cell
    // but must not add or remove cells; return false to stop.
    void forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn);
    void forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const;
    // Backwards: last row first, each row right to left.
    void forEachReverse(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const;
    // Removes every cell of the rectangle for which pred holds (or all).
    void eraseIf(const Rect& rc, const std::function<bool(const Cell&)>& pred);

    void deleteRows(int64_t r1, int64_t r2);
    void deleteCols(int64_t c1, int64_t c2);
    void shiftUp(const Rect& band);    // band's cells go, cells below in its columns move up
    void shiftLeft(const Rect& band);  // band's cells go, cells right of it in its rows move left

    std::optional<Rect> bounds() const;  // bounding box of stored cells
    int64_t size() const { return count_; }

private:
    using Row = std::vector<std::pair<int64_t, Cell>>;  // by column id
    void removed(int64_t colId) {
        --count_;
        if (--colCount_[colId] == 0) colCount_.erase(colId);
    }
    void added(int64_t colId) {
        ++count_;
        ++colCount_[colId];
    }
    int64_t cellsInColIds(int64_t id1, int64_t id2) const;
    Axis rows_, cols_;
    std::map<int64_t, Row> map_;
    std::unordered_map<int64_t, int64_t> colCount_;
    int64_t count_ = 0;
};

}  // namespace excel::store
