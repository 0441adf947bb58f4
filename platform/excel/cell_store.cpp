#include "platform/excel/cell_store.h"

#include <algorithm>

namespace excel::store {

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.r1, b.r1), std::max(a.c1, b.c1), std::min(a.r2, b.r2), std::min(a.c2, b.c2)};
    if (r.r1 > r.r2 || r.c1 > r.c2) return std::nullopt;
    return r;
}

std::vector<Rect> subtract(const Rect& a, const Rect& b) {
    auto in = intersect(a, b);
    if (!in) return {a};
    std::vector<Rect> out;
    if (a.r1 < in->r1) out.push_back({a.r1, a.c1, in->r1 - 1, a.c2});
    if (in->r2 < a.r2) out.push_back({in->r2 + 1, a.c1, a.r2, a.c2});
    if (a.c1 < in->c1) out.push_back({in->r1, a.c1, in->r2, in->c1 - 1});
    if (in->c2 < a.c2) out.push_back({in->r1, in->c2 + 1, in->r2, a.c2});
    return out;
}

// ---- Axis -------------------------------------------------------------------

void Axis::ensureCapacity(int64_t ids) {
    if (ids <= cap_) return;
    int64_t cap = cap_ ? cap_ : 1;
    while (cap < ids) cap *= 2;
    alive_.resize(static_cast<size_t>(cap + 1), 0);
    fen_.assign(static_cast<size_t>(cap + 1), 0);
    for (int64_t i = 1; i <= cap; ++i) {
        fen_[i] += alive_[i];
        int64_t j = i + (i & -i);
        if (j <= cap) fen_[j] += fen_[i];
    }
    cap_ = cap;
    topBit_ = cap;
}

void Axis::add(int64_t id, int delta) {
    for (int64_t i = id; i <= cap_; i += i & -i) fen_[i] += delta;
}

int64_t Axis::idOf(int64_t logical) const {
    if (identity_) return logical;
    int64_t pos = 0, k = logical;
    for (int64_t step = topBit_; step; step >>= 1) {
        if (pos + step <= cap_ && fen_[pos + step] < k) {
            pos += step;
            k -= fen_[pos];
        }
    }
    return pos + 1;
}

int64_t Axis::logicalOf(int64_t id) const {
    if (identity_) return id;
    int64_t s = 0;
    for (int64_t i = id; i > 0; i -= i & -i) s += fen_[i];
    return s;
}

void Axis::erase(int64_t first, int64_t count) {
    if (count <= 0) return;
    if (identity_) {
        identity_ = false;
        alive_.assign(static_cast<size_t>(size_ + 1), 1);
        alive_[0] = 0;
        cap_ = 0;
        ensureCapacity(size_ + count);
        nextId_ = size_ + 1;
    }
    for (int64_t i = 0; i < count; ++i) {
        int64_t id = idOf(first);
        alive_[id] = 0;
        add(id, -1);
    }
    ensureCapacity(nextId_ + count - 1);
    for (int64_t i = 0; i < count; ++i) {
        alive_[nextId_] = 1;
        add(nextId_, 1);
        ++nextId_;
    }
}

// ---- CellStore --------------------------------------------------------------

namespace {
template <class RowT>
auto colLower(RowT& row, int64_t colId) {
    return std::lower_bound(row.begin(), row.end(), colId,
                            [](const auto& p, int64_t id) { return p.first < id; });
}
}  // namespace

const Cell* CellStore::find(int64_t r, int64_t c) const {
    auto it = map_.find(rows_.idOf(r));
    if (it == map_.end()) return nullptr;
    int64_t cid = cols_.idOf(c);
    auto jt = colLower(it->second, cid);
    if (jt == it->second.end() || jt->first != cid) return nullptr;
    return &jt->second;
}

Cell* CellStore::find(int64_t r, int64_t c) {
    return const_cast<Cell*>(static_cast<const CellStore*>(this)->find(r, c));
}

Cell& CellStore::ensure(int64_t r, int64_t c) {
    int64_t rid = rows_.idOf(r);
    // filling top to bottom appends rows: skip the search
    Row& row = !map_.empty() && map_.rbegin()->first < rid ? map_.emplace_hint(map_.end(), rid, Row{})->second
                                                              : map_[rid];
    int64_t cid = cols_.idOf(c);
    auto jt = colLower(row, cid);
    if (jt != row.end() && jt->first == cid) return jt->second;
    added(cid);
    return row.insert(jt, {cid, Cell()})->second;
}

void CellStore::erase(int64_t r, int64_t c) {
    auto it = map_.find(rows_.idOf(r));
    if (it == map_.end()) return;
    int64_t cid = cols_.idOf(c);
    auto jt = colLower(it->second, cid);
    if (jt == it->second.end() || jt->first != cid) return;
    it->second.erase(jt);
    removed(cid);
    if (it->second.empty()) map_.erase(it);
}

void CellStore::dropIfEmpty(int64_t r, int64_t c) {
    const Cell* cell = find(r, c);
    if (cell && cell->empty()) erase(r, c);
}

void CellStore::forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn) {
    int64_t idEnd = rows_.idOf(rc.r2), ic1 = cols_.idOf(rc.c1), ic2 = cols_.idOf(rc.c2);
    for (auto it = map_.lower_bound(rows_.idOf(rc.r1)); it != map_.end() && it->first <= idEnd; ++it) {
        int64_t r = rows_.logicalOf(it->first);
        for (auto jt = colLower(it->second, ic1); jt != it->second.end() && jt->first <= ic2; ++jt) {
            if (!fn(r, cols_.logicalOf(jt->first), jt->second)) return;
        }
    }
}

void CellStore::forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const {
    const_cast<CellStore*>(this)->forEach(rc, [&](int64_t r, int64_t c, Cell& cell) { return fn(r, c, cell); });
}

void CellStore::forEachReverse(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const {
    int64_t idBegin = rows_.idOf(rc.r1), ic1 = cols_.idOf(rc.c1), ic2 = cols_.idOf(rc.c2);
    auto it = map_.upper_bound(rows_.idOf(rc.r2));
    while (it != map_.begin()) {
        --it;
        if (it->first < idBegin) break;
        int64_t r = rows_.logicalOf(it->first);
        const Row& row = it->second;
        auto stop = colLower(row, ic1);
        auto jt = std::upper_bound(row.begin(), row.end(), ic2,
                                   [](int64_t id, const auto& p) { return id < p.first; });
        while (jt != stop) {
            --jt;
            if (!fn(r, cols_.logicalOf(jt->first), jt->second)) return;
        }
    }
}

void CellStore::eraseIf(const Rect& rc, const std::function<bool(const Cell&)>& pred) {
    int64_t idEnd = rows_.idOf(rc.r2), ic1 = cols_.idOf(rc.c1), ic2 = cols_.idOf(rc.c2);
    for (auto it = map_.lower_bound(rows_.idOf(rc.r1)); it != map_.end() && it->first <= idEnd;) {
        Row& row = it->second;
        auto jt = colLower(row, ic1);
        while (jt != row.end() && jt->first <= ic2) {
            if (!pred || pred(jt->second)) {
                removed(jt->first);
                jt = row.erase(jt);
            } else {
                ++jt;
            }
        }
        it = row.empty() ? map_.erase(it) : std::next(it);
    }
}

int64_t CellStore::cellsInColIds(int64_t id1, int64_t id2) const {
    int64_t n = 0;
    for (const auto& [id, k] : colCount_)
        if (id >= id1 && id <= id2) n += k;
    return n;
}

void CellStore::deleteRows(int64_t r1, int64_t r2) {
    int64_t a = rows_.idOf(r1), b = rows_.idOf(r2);
    for (auto it = map_.lower_bound(a); it != map_.end() && it->first <= b;) {
        for (const auto& p : it->second) removed(p.first);
        it = map_.erase(it);
    }
    rows_.erase(r1, r2 - r1 + 1);
}

void CellStore::deleteCols(int64_t c1, int64_t c2) {
    int64_t a = cols_.idOf(c1), b = cols_.idOf(c2);
    if (cellsInColIds(a, b) > 0) {
        for (auto it = map_.begin(); it != map_.end();) {
            Row& row = it->second;
            auto lo = colLower(row, a);
            auto hi = lo;
            while (hi != row.end() && hi->first <= b) {
                removed(hi->first);
                ++hi;
            }
            row.erase(lo, hi);
            it = row.empty() ? map_.erase(it) : std::next(it);
        }
    }
    cols_.erase(c1, c2 - c1 + 1);
}

void CellStore::shiftUp(const Rect& band) {
    if (band.c1 == 1 && band.c2 == kCols) return deleteRows(band.r1, band.r2);
    int64_t ic1 = cols_.idOf(band.c1), ic2 = cols_.idOf(band.c2);
    // Nothing stored outside the band's columns: moving the band's cells up is
    // the same as deleting the rows, which is O(log n).
    if (cellsInColIds(ic1, ic2) == count_) return deleteRows(band.r1, band.r2);
    int64_t k = band.rows();
    int64_t idR2 = rows_.idOf(band.r2);
    struct Moved {
        int64_t rowId;  // where it goes
        int64_t colId;
        Cell cell;
    };
    std::vector<Moved> moved;
    for (auto it = map_.lower_bound(rows_.idOf(band.r1)); it != map_.end();) {
        Row& row = it->second;
        auto lo = colLower(row, ic1);
        auto hi = lo;
        bool below = it->first > idR2;
        int64_t dest = below && lo != row.end() && lo->first <= ic2 ? rows_.stepBack(it->first, k) : 0;
        while (hi != row.end() && hi->first <= ic2) {
            if (below) moved.push_back({dest, hi->first, std::move(hi->second)});
            removed(hi->first);
            ++hi;
        }
        row.erase(lo, hi);
        it = row.empty() ? map_.erase(it) : std::next(it);
    }
    // destinations rise with the sources: walk the rows once instead of searching each
    auto hint = map_.lower_bound(rows_.idOf(band.r1));
    for (auto& m : moved) {
        int64_t id = m.rowId;
        while (hint != map_.end() && hint->first < id) ++hint;
        if (hint == map_.end() || hint->first != id) hint = map_.emplace_hint(hint, id, Row{});
        Row& row = hint->second;
        auto jt = colLower(row, m.colId);
        row.insert(jt, {m.colId, std::move(m.cell)});
        added(m.colId);
    }
}

void CellStore::shiftLeft(const Rect& band) {
    if (band.r1 == 1 && band.r2 == kRows) return deleteCols(band.c1, band.c2);
    if (count_ == 0) return;
    auto bb = bounds();
    if (bb->r1 >= band.r1 && bb->r2 <= band.r2) return deleteCols(band.c1, band.c2);
    int64_t k = band.cols();
    int64_t ic1 = cols_.idOf(band.c1);
    int64_t idEnd = rows_.idOf(band.r2);
    for (auto it = map_.lower_bound(rows_.idOf(band.r1)); it != map_.end() && it->first <= idEnd;) {
        Row& row = it->second;
        auto lo = colLower(row, ic1);
        Row tail;
        for (auto jt = lo; jt != row.end(); ++jt) {
            int64_t c = cols_.logicalOf(jt->first);
            removed(jt->first);
            if (c <= band.c2) continue;
            int64_t nid = cols_.idOf(c - k);
            added(nid);
            tail.push_back({nid, std::move(jt->second)});
        }
        row.erase(lo, row.end());
        for (auto& p : tail) row.push_back(std::move(p));
        it = row.empty() ? map_.erase(it) : std::next(it);
    }
}

std::optional<Rect> CellStore::bounds() const {
    if (count_ == 0) return std::nullopt;
    Rect r;
    r.r1 = rows_.logicalOf(map_.begin()->first);
    r.r2 = rows_.logicalOf(map_.rbegin()->first);
    r.c1 = kCols;
    r.c2 = 1;
    for (const auto& [id, k] : colCount_) {
        int64_t c = cols_.logicalOf(id);
        r.c1 = std::min(r.c1, c);
        r.c2 = std::max(r.c2, c);
    }
    return r;
}

}  // namespace excel::store
