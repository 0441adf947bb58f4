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

// ---- column trees -----------------------------------------------------------
//
// A treap per column, max-heap on `pri`. The functions below take and return trees
// whose root's `d` is its absolute row; every other node's `d` is relative to its
// parent, so adding to a root's `d` moves its whole subtree.

namespace detail {
struct Node {
    int64_t d;
    Node* l;
    Node* r;
    uint32_t pri;
    Cell cell;
};
}  // namespace detail

using detail::Node;

namespace {

void destroy(Node* t, int64_t& n) {
    while (t) {
        destroy(t->l, n);
        Node* r = t->r;
        delete t;
        ++n;
        t = r;
    }
}

Node* clone(const Node* t) {
    if (!t) return nullptr;
    return new Node{t->d, clone(t->l), clone(t->r), t->pri, t->cell};
}

void absolute(Node* child, int64_t key) {
    if (child) child->d += key;
}
void relative(Node* child, int64_t key) {
    if (child) child->d -= key;
}

// (rows < row, rows >= row)
std::pair<Node*, Node*> split(Node* t, int64_t row) {
    if (!t) return {nullptr, nullptr};
    int64_t key = t->d;
    if (key < row) {
        absolute(t->r, key);
        auto [a, b] = split(t->r, row);
        relative(a, key);
        t->r = a;
        return {t, b};
    }
    absolute(t->l, key);
    auto [a, b] = split(t->l, row);
    relative(b, key);
    t->l = b;
    return {a, t};
}

// Every row of a lies above every row of b.
Node* join(Node* a, Node* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->pri > b->pri) {
        absolute(a->r, a->d);
        a->r = join(a->r, b);
        relative(a->r, a->d);
        return a;
    }
    absolute(b->l, b->d);
    b->l = join(a, b->l);
    relative(b->l, b->d);
    return b;
}

// n: a single node whose d is its row, which t does not hold.
Node* insert(Node* t, Node* n) {
    if (!t) return n;
    if (n->pri > t->pri) {
        auto [a, b] = split(t, n->d);
        relative(a, n->d);
        relative(b, n->d);
        n->l = a;
        n->r = b;
        return n;
    }
    int64_t key = t->d;
    Node*& c = n->d < key ? t->l : t->r;
    absolute(c, key);
    c = insert(c, n);
    relative(c, key);
    return t;
}

Node* eraseAt(Node* t, int64_t row, bool& found) {
    if (!t) return nullptr;
    int64_t key = t->d;
    if (key == row) {
        absolute(t->l, key);
        absolute(t->r, key);
        Node* j = join(t->l, t->r);
        delete t;
        found = true;
        return j;
    }
    Node*& c = row < key ? t->l : t->r;
    absolute(c, key);
    c = eraseAt(c, row, found);
    relative(c, key);
    return t;
}

Node* findNode(Node* t, int64_t row) {
    int64_t acc = 0;
    while (t) {
        int64_t key = acc + t->d;
        if (key == row) return t;
        acc = key;
        t = row < key ? t->l : t->r;
    }
    return nullptr;
}

// The first (last) row of a tree.
int64_t edgeRow(const Node* t, bool last) {
    int64_t acc = 0;
    for (; t; t = last ? t->r : t->l) acc += t->d;
    return acc;
}

// Nodes in row order, each with its d set to its row and no children, into a tree.
Node* build(const std::vector<Node*>& nodes) {
    std::vector<Node*> spine;
    for (Node* n : nodes) {
        Node* last = nullptr;
        while (!spine.empty() && spine.back()->pri < n->pri) {
            last = spine.back();
            spine.pop_back();
        }
        n->l = last;
        if (!spine.empty()) spine.back()->r = n;
        spine.push_back(n);
    }
    if (spine.empty()) return nullptr;
    Node* root = spine.front();
    // every d is a row yet: make the children's relative, top down
    std::vector<std::pair<Node*, int64_t>> todo{{root, root->d}};
    while (!todo.empty()) {
        auto [n, key] = todo.back();
        todo.pop_back();
        for (Node* c : {n->l, n->r}) {
            if (!c) continue;
            todo.push_back({c, c->d});
            c->d -= key;
        }
    }
    return root;
}

// In-order walk over one column from a starting row, forwards or backwards.
template <bool Back>
struct Cursor {
    std::vector<std::pair<Node*, int64_t>> stack;  // node, its row
    int64_t col = 0;

    // Forwards: from the first row >= from. Backwards: from the last row <= from.
    void seek(Node* t, int64_t from) {
        int64_t acc = 0;
        while (t) {
            int64_t key = acc + t->d;
            acc = key;
            if (Back ? key <= from : key >= from) {
                stack.push_back({t, key});
                t = Back ? t->r : t->l;
            } else {
                t = Back ? t->l : t->r;
            }
        }
    }
    bool done() const { return stack.empty(); }
    int64_t row() const { return stack.back().second; }
    Cell& cell() const { return stack.back().first->cell; }
    void next() {
        auto [n, acc] = stack.back();
        stack.pop_back();
        for (Node* t = Back ? n->l : n->r; t; t = Back ? t->r : t->l) {
            acc += t->d;
            stack.push_back({t, acc});
        }
    }
};

}  // namespace

detail::Column::Column(const Column& o) : root(clone(o.root)) {}

detail::Column::~Column() {
    int64_t n = 0;
    destroy(root, n);
}

// ---- CellStore --------------------------------------------------------------

uint32_t CellStore::priority() {
    uint64_t z = (seed_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

const Cell* CellStore::find(int64_t r, int64_t c) const {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return nullptr;
    Node* n = findNode(it->second.root, r);
    return n ? &n->cell : nullptr;
}

Cell* CellStore::find(int64_t r, int64_t c) {
    return const_cast<Cell*>(static_cast<const CellStore*>(this)->find(r, c));
}

Cell& CellStore::ensure(int64_t r, int64_t c) {
    int64_t cid = cols_.idOf(c);
    // filling left to right appends columns: skip the search
    auto& col = !columns_.empty() && columns_.rbegin()->first < cid
                    ? columns_.emplace_hint(columns_.end(), cid, detail::Column())->second
                    : columns_[cid];
    if (Node* n = findNode(col.root, r)) return n->cell;
    Node* n = new Node{r, nullptr, nullptr, priority(), Cell()};
    col.root = insert(col.root, n);
    ++count_;
    return n->cell;
}

void CellStore::erase(int64_t r, int64_t c) {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return;
    bool found = false;
    it->second.root = eraseAt(it->second.root, r, found);
    if (found) --count_;
    if (!it->second.root) columns_.erase(it);
}

void CellStore::dropIfEmpty(int64_t r, int64_t c) {
    const Cell* cell = find(r, c);
    if (cell && cell->empty()) erase(r, c);
}

template <bool Back, class Fn>
void CellStore::walk(const Rect& rc, Fn&& fn) const {
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    auto inside = [&](int64_t row) { return Back ? row >= rc.r1 : row <= rc.r2; };
    std::vector<Cursor<Back>> cur;
    for (auto it = lo; it != hi; ++it) {
        Cursor<Back> k;
        k.seek(it->second.root, Back ? rc.r2 : rc.r1);
        if (k.done() || !inside(k.row())) continue;
        k.col = cols_.logicalOf(it->first);
        cur.push_back(std::move(k));
    }
    if (cur.size() == 1) {
        for (auto& k = cur.front(); !k.done() && inside(k.row()); k.next())
            if (!fn(k.row(), k.col, k.cell())) return;
        return;
    }
    if (Back) std::reverse(cur.begin(), cur.end());
    // k-way merge, row by row and within a row by column; the heap's top is the
    // cursor to deliver next
    auto later = [&](size_t a, size_t b) {
        int64_t ra = cur[a].row(), rb = cur[b].row();
        if (ra != rb) return Back ? ra < rb : ra > rb;
        return a > b;
    };
    std::vector<size_t> heap;
    for (size_t i = 0; i < cur.size(); ++i) heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        auto& k = cur[heap.back()];
        if (!fn(k.row(), k.col, k.cell())) return;
        k.next();
        if (!k.done() && inside(k.row())) std::push_heap(heap.begin(), heap.end(), later);
        else heap.pop_back();
    }
}

void CellStore::forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn) {
    walk<false>(rc, fn);
}

void CellStore::forEach(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const {
    walk<false>(rc, fn);
}

void CellStore::forEachReverse(const Rect& rc, const std::function<bool(int64_t, int64_t, const Cell&)>& fn) const {
    walk<true>(rc, fn);
}

void CellStore::eraseIf(const Rect& rc, const std::function<bool(const Cell&)>& pred) {
    auto it = columns_.lower_bound(cols_.idOf(rc.c1));
    int64_t hiId = cols_.idOf(rc.c2);
    while (it != columns_.end() && it->first <= hiId) {
        auto& col = it->second;
        auto [a, rest] = split(col.root, rc.r1);
        auto [m, b] = split(rest, rc.r2 + 1);
        if (!pred) {
            int64_t n = 0;
            destroy(m, n);
            count_ -= n;
            m = nullptr;
        } else if (m) {
            // keep the cells that stay, in row order, and rebuild their tree
            std::vector<Node*> keep;
            std::vector<std::pair<Node*, int64_t>> stack;
            auto descend = [&](Node* t, int64_t acc) {
                for (; t; t = t->l) {
                    acc += t->d;
                    stack.push_back({t, acc});
                }
            };
            descend(m, 0);
            while (!stack.empty()) {
                auto [n, key] = stack.back();
                stack.pop_back();
                Node* right = n->r;
                if (pred(n->cell)) {
                    delete n;
                    --count_;
                } else {
                    n->d = key;
                    n->l = n->r = nullptr;
                    keep.push_back(n);
                }
                descend(right, key);
            }
            m = build(keep);
        }
        col.root = join(join(a, m), b);
        it = col.root ? std::next(it) : columns_.erase(it);
    }
}

Node* CellStore::cut(detail::Column& col, int64_t r1, int64_t r2, int64_t lift) {
    auto [a, rest] = split(col.root, r1);
    auto [m, b] = split(rest, r2 + 1);
    if (b) b->d -= lift;
    col.root = join(a, b);
    return m;
}

void CellStore::deleteRows(int64_t r1, int64_t r2) { shiftUp(Rect{r1, 1, r2, kCols}); }

void CellStore::deleteCols(int64_t c1, int64_t c2) {
    auto lo = columns_.lower_bound(cols_.idOf(c1)), hi = columns_.upper_bound(cols_.idOf(c2));
    for (auto it = lo; it != hi; ++it) {
        int64_t n = 0;
        destroy(std::exchange(it->second.root, nullptr), n);
        count_ -= n;
    }
    columns_.erase(lo, hi);
    cols_.erase(c1, c2 - c1 + 1);
}

void CellStore::shiftUp(const Rect& band) {
    auto it = columns_.lower_bound(cols_.idOf(band.c1));
    int64_t hiId = cols_.idOf(band.c2);
    while (it != columns_.end() && it->first <= hiId) {
        int64_t n = 0;
        destroy(cut(it->second, band.r1, band.r2, band.rows()), n);
        count_ -= n;
        it = it->second.root ? std::next(it) : columns_.erase(it);
    }
}

void CellStore::shiftLeft(const Rect& band) {
    if (band.r1 == 1 && band.r2 == kRows) return deleteCols(band.c1, band.c2);
    int64_t k = band.cols();
    // Left to right: a column's cut-out rows go to the column k to the left, whose
    // own rows there were cut out already (or that held none).
    for (auto it = columns_.lower_bound(cols_.idOf(band.c1)); it != columns_.end();) {
        int64_t c = cols_.logicalOf(it->first);
        if (Node* m = cut(it->second, band.r1, band.r2, 0)) {
            if (c <= band.c2) {
                int64_t n = 0;
                destroy(m, n);
                count_ -= n;
            } else {
                auto& dst = columns_[cols_.idOf(c - k)];
                auto [a, b] = split(dst.root, band.r1);
                dst.root = join(join(a, m), b);
            }
        }
        it = it->second.root ? std::next(it) : columns_.erase(it);
    }
}

std::optional<Rect> CellStore::bounds() const {
    if (count_ == 0) return std::nullopt;
    Rect r{kRows, cols_.logicalOf(columns_.begin()->first), 1, cols_.logicalOf(columns_.rbegin()->first)};
    for (const auto& [id, col] : columns_) {
        r.r1 = std::min(r.r1, edgeRow(col.root, false));
        r.r2 = std::max(r.r2, edgeRow(col.root, true));
    }
    return r;
}

}  // namespace excel::store
