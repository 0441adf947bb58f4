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
// A treap per column, max-heap on `pri`. The tree functions take and return trees
// whose root's `d` is its absolute row; every other node's `d` is relative to its
// parent, so adding to a root's `d` moves its whole subtree.
//
// The nodes of a column are also linked in row order, each holding its distance to
// the row before, so that walking cells follows `next` (mostly in allocation order)
// instead of climbing the tree. Splitting cuts one link, joining makes one; a shift
// of a whole tree leaves every distance inside it as it was.

namespace detail {
struct Node {
    int64_t d;
    int64_t gap;  // row minus the previous node's row (the first node: unused)
    Node* l;
    Node* r;
    Node* prev;
    Node* next;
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

// Copies in row order, so that the copy's walks run through memory in order too.
Node* cloneTree(const Node* t, Node*& last) {
    if (!t) return nullptr;
    Node* l = cloneTree(t->l, last);
    Node* n = new Node{t->d, t->gap, l, nullptr, last, nullptr, t->pri, t->cell};
    if (last) last->next = n;
    last = n;
    n->r = cloneTree(t->r, last);
    return n;
}

void absolute(Node* child, int64_t key) {
    if (child) child->d += key;
}
void relative(Node* child, int64_t key) {
    if (child) child->d -= key;
}

// The first (last) node of a tree and its row.
std::pair<Node*, int64_t> edge(Node* t, bool last) {
    int64_t acc = 0;
    Node* n = nullptr;
    for (; t; t = last ? t->r : t->l) {
        acc += t->d;
        n = t;
    }
    return {n, acc};
}

// Tree only: (rows < row, rows >= row).
std::pair<Node*, Node*> splitTree(Node* t, int64_t row) {
    if (!t) return {nullptr, nullptr};
    int64_t key = t->d;
    if (key < row) {
        absolute(t->r, key);
        auto [a, b] = splitTree(t->r, row);
        relative(a, key);
        t->r = a;
        return {t, b};
    }
    absolute(t->l, key);
    auto [a, b] = splitTree(t->l, row);
    relative(b, key);
    t->l = b;
    return {a, t};
}

// Tree only; every row of a lies above every row of b.
Node* joinTree(Node* a, Node* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->pri > b->pri) {
        absolute(a->r, a->d);
        a->r = joinTree(a->r, b);
        relative(a->r, a->d);
        return a;
    }
    absolute(b->l, b->d);
    b->l = joinTree(a, b->l);
    relative(b->l, b->d);
    return b;
}

std::pair<Node*, Node*> split(Node* t, int64_t row) {
    auto [a, b] = splitTree(t, row);
    if (Node* first = edge(b, false).first; first && first->prev) {
        first->prev->next = nullptr;
        first->prev = nullptr;
    }
    return {a, b};
}

Node* join(Node* a, Node* b) {
    if (!a || !b) return a ? a : b;
    auto [last, lastRow] = edge(a, true);
    auto [first, firstRow] = edge(b, false);
    last->next = first;
    first->prev = last;
    first->gap = firstRow - lastRow;
    return joinTree(a, b);
}

// Tree only. n: a single node whose d is its row, which t does not hold.
Node* insertTree(Node* t, Node* n) {
    if (!t) return n;
    if (n->pri > t->pri) {
        auto [a, b] = splitTree(t, n->d);
        relative(a, n->d);
        relative(b, n->d);
        n->l = a;
        n->r = b;
        return n;
    }
    int64_t key = t->d;
    Node*& c = n->d < key ? t->l : t->r;
    absolute(c, key);
    c = insertTree(c, n);
    relative(c, key);
    return t;
}

void unlink(Node* n) {
    if (n->prev) n->prev->next = n->next;
    if (n->next) {
        n->next->prev = n->prev;
        n->next->gap += n->gap;
    }
}

// Tree and links.
Node* eraseAt(Node* t, int64_t row, bool& found) {
    if (!t) return nullptr;
    int64_t key = t->d;
    if (key == row) {
        absolute(t->l, key);
        absolute(t->r, key);
        Node* j = joinTree(t->l, t->r);
        unlink(t);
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

// The node at row, or the nodes either side of it with their rows.
struct Spot {
    Node* at = nullptr;
    Node* before = nullptr;
    Node* after = nullptr;
    int64_t beforeRow = 0, afterRow = 0;
};
Spot locate(Node* t, int64_t row) {
    Spot s;
    int64_t acc = 0;
    while (t) {
        int64_t key = acc + t->d;
        acc = key;
        if (key == row) {
            s.at = t;
            return s;
        }
        if (key < row) {
            s.before = t, s.beforeRow = key;
            t = t->r;
        } else {
            s.after = t, s.afterRow = key;
            t = t->l;
        }
    }
    return s;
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

// Removes the nodes whose cell pred holds from a tree whose links are cut at both
// ends; returns what is left. Walks the links and builds the tree of the nodes kept
// as it goes (the right spine on a stack): O(nodes), in row order.
Node* filter(Node* t, const std::function<bool(const Cell&)>& pred, int64_t& removed) {
    auto [n, row] = edge(t, false);
    std::vector<std::pair<Node*, int64_t>> spine;  // node, its row
    Node* kept = nullptr;
    int64_t keptRow = 0;
    while (n) {
        Node* next = n->next;
        int64_t nextRow = next ? row + next->gap : 0;
        if (pred(n->cell)) {
            delete n;
            ++removed;
        } else {
            n->prev = kept;
            n->next = nullptr;
            if (kept) {
                kept->next = n;
                n->gap = row - keptRow;
            }
            kept = n, keptRow = row;
            // Nodes of lower priority leave the spine: each becomes the right child
            // of the one below it, the last one n's left child. Their parents are
            // final now, so their d can be made relative.
            Node* left = nullptr;
            while (!spine.empty() && spine.back().first->pri < n->pri) {
                auto [x, xRow] = spine.back();
                spine.pop_back();
                bool more = !spine.empty() && spine.back().first->pri < n->pri;
                x->d = xRow - (more ? spine.back().second : row);
                left = x;
            }
            n->l = left;
            n->r = nullptr;
            if (!spine.empty()) spine.back().first->r = n;
            spine.push_back({n, row});
        }
        n = next, row = nextRow;
    }
    if (spine.empty()) return nullptr;
    for (size_t i = spine.size(); i-- > 1;) spine[i].first->d = spine[i].second - spine[i - 1].second;
    spine.front().first->d = spine.front().second;
    return spine.front().first;
}

// Walks one column from a starting row, forwards or backwards.
template <bool Back>
struct Cursor {
    Node* n = nullptr;
    int64_t row = 0;
    int64_t col = 0;

    // Forwards: from the first row >= from. Backwards: from the last row <= from.
    void seek(Node* t, int64_t from) {
        int64_t acc = 0;
        while (t) {
            int64_t key = acc + t->d;
            acc = key;
            if (Back ? key <= from : key >= from) {
                n = t, row = key;
                t = Back ? t->r : t->l;
            } else {
                t = Back ? t->l : t->r;
            }
        }
    }
    bool done() const { return !n; }
    void next() {
        if (Back) {
            row -= n->gap;
            n = n->prev;
        } else {
            n = n->next;
            if (n) row += n->gap;
        }
    }
};

}  // namespace

detail::Tree::~Tree() {
    int64_t n = 0;
    destroy(root, n);
}

Node*& detail::Column::own() {
    if (!tree_) {
        tree_ = std::make_shared<Tree>();
    } else if (tree_.use_count() > 1) {
        Node* last = nullptr;
        tree_ = std::make_shared<Tree>(cloneTree(tree_->root, last));
    }
    return tree_->root;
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
    Node* n = findNode(it->second.root(), r);
    return n ? &n->cell : nullptr;
}

Cell* CellStore::findToChange(int64_t r, int64_t c) {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return nullptr;
    Node* n = findNode(it->second.own(), r);
    return n ? &n->cell : nullptr;
}

Cell& CellStore::ensure(int64_t r, int64_t c) {
    int64_t cid = cols_.idOf(c);
    // filling left to right appends columns: skip the search
    auto& col = !columns_.empty() && columns_.rbegin()->first < cid
                    ? columns_.emplace_hint(columns_.end(), cid, detail::Column())->second
                    : columns_[cid];
    Node*& root = col.own();
    Spot s = locate(root, r);
    if (s.at) return s.at->cell;
    Node* n = new Node{r, 0, nullptr, nullptr, s.before, s.after, priority(), Cell()};
    if (s.before) {
        s.before->next = n;
        n->gap = r - s.beforeRow;
    }
    if (s.after) {
        s.after->prev = n;
        s.after->gap = s.afterRow - r;
    }
    root = insertTree(root, n);
    ++count_;
    return n->cell;
}

void CellStore::erase(int64_t r, int64_t c) {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return;
    bool found = false;
    Node*& root = it->second.own();
    root = eraseAt(root, r, found);
    if (found) --count_;
    if (!root) columns_.erase(it);
}

void CellStore::dropIfEmpty(int64_t r, int64_t c) {
    const Cell* cell = find(r, c);
    if (cell && cell->empty()) erase(r, c);
}

template <bool Back, class Fn>
void CellStore::walk(const Rect& rc, Fn&& fn) const {
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    if (lo == hi) return;
    if (rc.r1 == rc.r2) {
        // one row: a lookup per column
        auto visit = [&](auto it) {
            Node* n = findNode(it->second.root(), rc.r1);
            return !n || fn(rc.r1, cols_.logicalOf(it->first), n->cell);
        };
        if (Back) {
            for (auto it = hi; it != lo;)
                if (!visit(--it)) return;
        } else {
            for (auto it = lo; it != hi; ++it)
                if (!visit(it)) return;
        }
        return;
    }
    auto inside = [&](int64_t row) { return Back ? row >= rc.r1 : row <= rc.r2; };
    std::vector<Cursor<Back>> cur;
    for (auto it = lo; it != hi; ++it) {
        Cursor<Back> k;
        k.seek(it->second.root(), Back ? rc.r2 : rc.r1);
        if (k.done() || !inside(k.row)) continue;
        k.col = cols_.logicalOf(it->first);
        cur.push_back(k);
    }
    if (cur.empty()) return;
    if (Back) std::reverse(cur.begin(), cur.end());
    if (cur.size() == 1) {
        for (auto& k = cur.front(); !k.done() && inside(k.row); k.next())
            if (!fn(k.row, k.col, k.n->cell)) return;
        return;
    }
    if (cur.size() <= 8) {
        // few columns: find the next row by looking at each, then take that row's
        // cells in column order
        for (;;) {
            int64_t row = 0;
            bool any = false;
            for (auto& k : cur) {
                if (k.done()) continue;
                if (!any || (Back ? k.row > row : k.row < row)) row = k.row;
                any = true;
            }
            if (!any || !inside(row)) return;
            for (auto& k : cur) {
                if (k.done() || k.row != row) continue;
                if (!fn(row, k.col, k.n->cell)) return;
                k.next();
            }
        }
    }
    // k-way merge, row by row and within a row by column; the heap's top is the
    // cursor to deliver next
    auto later = [&](size_t a, size_t b) {
        int64_t ra = cur[a].row, rb = cur[b].row;
        if (ra != rb) return Back ? ra < rb : ra > rb;
        return a > b;
    };
    std::vector<size_t> heap;
    for (size_t i = 0; i < cur.size(); ++i) heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        auto& k = cur[heap.back()];
        if (!fn(k.row, k.col, k.n->cell)) return;
        k.next();
        if (!k.done() && inside(k.row)) std::push_heap(heap.begin(), heap.end(), later);
        else heap.pop_back();
    }
}

void CellStore::forEachToChange(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn) {
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    for (auto it = lo; it != hi; ++it) it->second.own();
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
        Node*& root = it->second.own();
        auto [a, rest] = split(root, rc.r1);
        auto [m, b] = split(rest, rc.r2 + 1);
        int64_t n = 0;
        if (!pred) {
            destroy(m, n);
            m = nullptr;
        } else {
            m = filter(m, pred, n);
        }
        count_ -= n;
        root = join(join(a, m), b);
        it = root ? std::next(it) : columns_.erase(it);
    }
}

Node* CellStore::cut(detail::Column& col, int64_t r1, int64_t r2, int64_t lift) {
    Node*& root = col.own();
    auto [a, rest] = split(root, r1);
    auto [m, b] = split(rest, r2 + 1);
    if (b) b->d -= lift;
    root = join(a, b);
    return m;
}

void CellStore::deleteRows(int64_t r1, int64_t r2) { shiftUp(Rect{r1, 1, r2, kCols}); }

void CellStore::deleteCols(int64_t c1, int64_t c2) {
    auto lo = columns_.lower_bound(cols_.idOf(c1)), hi = columns_.upper_bound(cols_.idOf(c2));
    for (auto it = lo; it != hi; ++it) {
        int64_t n = 0;
        destroy(std::exchange(it->second.own(), nullptr), n);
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
        it = it->second.root() ? std::next(it) : columns_.erase(it);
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
                Node*& root = dst.own();
                auto [a, b] = split(root, band.r1);
                root = join(join(a, m), b);
            }
        }
        it = it->second.root() ? std::next(it) : columns_.erase(it);
    }
}

std::optional<Rect> CellStore::bounds() const {
    if (count_ == 0) return std::nullopt;
    Rect r{kRows, cols_.logicalOf(columns_.begin()->first), 1, cols_.logicalOf(columns_.rbegin()->first)};
    for (const auto& [id, col] : columns_) {
        r.r1 = std::min(r.r1, edge(col.root(), false).second);
        r.r2 = std::max(r.r2, edge(col.root(), true).second);
    }
    return r;
}

}  // namespace excel::store
