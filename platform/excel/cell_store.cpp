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
// A column's cells sit in blocks of up to kBlock cells in row order, each cell's row kept
// as its offset from the block's base row (the row of its first cell). The blocks form a
// treap keyed by base row, max-heap on `pri`. The tree functions take and return trees
// whose root's `d` is its absolute base row; every other block's `d` is relative to its
// parent's, so adding to a root's `d` moves its whole subtree.
//
// The cells themselves sit in the store's pool, where they never move; a block holds
// their slots. The blocks of a column are also linked in row order, each holding the distance from the
// base row before, so that walks step through arrays and along `next` instead of climbing
// the tree. Splitting cuts one link, joining makes one; a shift of a whole tree leaves
// every distance inside it as it was.

namespace detail {
struct Block {
    int64_t d;
    int64_t gap;  // base row minus the previous block's (the first block: unused)
    Block* l;
    Block* r;
    Block* prev;
    Block* next;
    uint32_t pri;
    std::vector<uint32_t> offs;   // rows minus the base row, increasing; offs[0] == 0
    std::vector<uint32_t> slots;  // each row's cell in the store's pool
    size_t size() const { return offs.size(); }
    int64_t lastOffset() const { return offs.back(); }
};
}  // namespace detail

using detail::Block;

namespace {

// Big enough that a block's links and tree fields cost little a cell, small enough that
// inserting into the middle of one moves few cells.
constexpr size_t kBlock = 64;

uint32_t nextPriority() {
    thread_local uint64_t seed = 0x9e3779b97f4a7c15ULL;
    uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// A lone block whose d is its base row, for the tree functions to place.
Block* newBlock(int64_t base) { return new Block{base, 0, nullptr, nullptr, nullptr, nullptr, nextPriority(), {}, {}}; }

// Growth in steps that end at kBlock, so that full blocks waste nothing.
void makeRoom(Block* n, size_t more) {
    size_t want = n->size() + more;
    if (want <= n->offs.capacity()) return;
    size_t cap = std::min(kBlock, std::max<size_t>({4, want, 2 * n->offs.capacity()}));
    cap = std::max(cap, want);
    n->offs.reserve(cap);
    n->slots.reserve(cap);
}

Cell& place(detail::Pool& pool, Block* n, size_t at, int64_t offset) {
    makeRoom(n, 1);
    uint32_t slot = pool.add();
    n->offs.insert(n->offs.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint32_t>(offset));
    n->slots.insert(n->slots.begin() + static_cast<std::ptrdiff_t>(at), slot);
    return pool.at(slot);
}

// Moves cells [from, end) of `src` onto the end of `dst`; their offsets grow by `shift` (src's
// base row minus dst's).
void moveCells(Block* src, size_t from, Block* dst, int64_t shift) {
    makeRoom(dst, src->size() - from);
    for (size_t i = from; i < src->size(); ++i) {
        dst->offs.push_back(static_cast<uint32_t>(src->offs[i] + shift));
        dst->slots.push_back(src->slots[i]);
    }
    src->offs.resize(from);
    src->slots.resize(from);
}

size_t lowerIndex(const Block* n, int64_t offset) {
    return static_cast<size_t>(std::lower_bound(n->offs.begin(), n->offs.end(), offset,
                                                [](uint32_t o, int64_t x) { return o < x; }) -
                               n->offs.begin());
}

// Deletes a tree's blocks, and their cells if a pool is given; counts the cells.
void destroy(Block* t, detail::Pool* pool, int64_t& n) {
    while (t) {
        destroy(t->l, pool, n);
        Block* r = t->r;
        n += static_cast<int64_t>(t->size());
        if (pool)
            for (uint32_t slot : t->slots) pool->release(slot);
        delete t;
        t = r;
    }
}

// Copies in row order, so that the copy's walks run through memory in order too; the
// copy's cells are copies in new slots.
Block* cloneTree(const Block* t, Block*& last, detail::Pool& pool) {
    if (!t) return nullptr;
    Block* l = cloneTree(t->l, last, pool);
    Block* n = new Block{t->d, t->gap, l, nullptr, last, nullptr, t->pri, t->offs, t->slots};
    for (uint32_t& slot : n->slots) slot = pool.add(pool.at(slot));
    if (last) last->next = n;
    last = n;
    n->r = cloneTree(t->r, last, pool);
    return n;
}

void absolute(Block* child, int64_t key) {
    if (child) child->d += key;
}
void relative(Block* child, int64_t key) {
    if (child) child->d -= key;
}

// The first (last) block of a tree and its base row.
std::pair<Block*, int64_t> edge(Block* t, bool last) {
    int64_t acc = 0;
    Block* n = nullptr;
    for (; t; t = last ? t->r : t->l) {
        acc += t->d;
        n = t;
    }
    return {n, acc};
}

// The block of greatest base row <= row, and that base; nullptr if every block lies below.
std::pair<Block*, int64_t> blockAtOrBefore(Block* t, int64_t row) {
    Block* best = nullptr;
    int64_t bestBase = 0, acc = 0;
    while (t) {
        int64_t key = acc + t->d;
        acc = key;
        if (key <= row) {
            best = t, bestBase = key;
            t = t->r;
        } else {
            t = t->l;
        }
    }
    return {best, bestBase};
}

// blockAtOrBefore, trying the tree's hint and the block after it first: lookups row after
// row in a column cost O(1) each instead of a descent from the root.
std::pair<Block*, int64_t> blockNear(const detail::Tree& tree, int64_t row) {
    Block* h = tree.hint;
    int64_t base = tree.hintBase;
    for (int step = 0; h && base <= row && step < 2; ++step) {
        Block* next = h->next;
        int64_t nextBase = next ? base + next->gap : 0;
        if (!next || row < nextBase) {
            tree.hint = h, tree.hintBase = base;
            return {h, base};
        }
        h = next, base = nextBase;
    }
    auto found = blockAtOrBefore(tree.root, row);
    tree.hint = found.first, tree.hintBase = found.second;
    return found;
}

Cell* cellAt(const detail::Tree* tree, int64_t row) {
    if (!tree) return nullptr;
    auto [b, base] = blockNear(*tree, row);
    if (!b || row - base > b->lastOffset()) return nullptr;
    size_t i = lowerIndex(b, row - base);
    return b->offs[i] == row - base ? &tree->pool->at(b->slots[i]) : nullptr;
}

// Moves a block's base row, leaving every other block and every cell where they are; the
// block must stay between its neighbours. Its cells' offsets change by the difference.
void rebase(Block* n, int64_t oldBase, int64_t newBase) {
    int64_t delta = oldBase - newBase;
    n->d -= delta;
    absolute(n->l, delta);
    absolute(n->r, delta);
    for (auto& o : n->offs) o = static_cast<uint32_t>(o + delta);
    if (n->next) n->next->gap += delta;
    n->gap -= delta;
}

// Tree only: (base rows < row, base rows >= row).
std::pair<Block*, Block*> splitTree(Block* t, int64_t row) {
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
Block* joinTree(Block* a, Block* b) {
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

// Tree only. n: a lone block whose d is its base row, which t does not hold.
Block* insertTree(Block* t, Block* n) {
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
    Block*& c = n->d < key ? t->l : t->r;
    absolute(c, key);
    c = insertTree(c, n);
    relative(c, key);
    return t;
}

// Tree only: the tree without its first block (which the caller keeps).
Block* dropFirstTree(Block* t) {
    Block** link = nullptr;
    Block* m = t;
    while (m->l) {
        link = &m->l;
        m = m->l;
    }
    absolute(m->r, m->d);  // m's right subtree takes m's place under m's parent
    if (!link) return m->r;
    *link = m->r;
    return t;
}

// Links `n` (at base row `base`) before `after` (at `afterBase`), either may be null.
void linkBefore(Block* n, int64_t base, Block* after, int64_t afterBase) {
    n->next = after;
    if (!after) return;
    after->prev = n;
    after->gap = afterBase - base;
}

// Tree and links: a's rows all lie above b's. Blocks meeting at the seam are joined into
// one when they fit, so that repeated cuts at the same place do not leave the column in
// ever smaller blocks.
Block* join(Block* a, Block* b) {
    if (!a || !b) return a ? a : b;
    auto [last, lastBase] = edge(a, true);
    auto [first, firstBase] = edge(b, false);
    if (last->size() + first->size() <= kBlock) {
        moveCells(first, 0, last, firstBase - lastBase);
        b = dropFirstTree(b);
        Block* after = first->next;
        int64_t afterBase = after ? firstBase + after->gap : 0;
        delete first;
        if (after) after->prev = nullptr;
        linkBefore(last, lastBase, after, afterBase);
        return joinTree(a, b);
    }
    linkBefore(last, lastBase, first, firstBase);
    return joinTree(a, b);
}

// Tree and links: (rows < row, rows >= row). A block holding rows on both sides is cut in two.
std::pair<Block*, Block*> split(Block* t, int64_t row) {
    auto [a, b] = splitTree(t, row);
    auto [first, firstBase] = edge(b, false);
    if (first && first->prev) {
        first->prev->next = nullptr;
        first->prev = nullptr;
    }
    auto [last, lastBase] = edge(a, true);
    if (!last) return {a, b};
    size_t j = lowerIndex(last, row - lastBase);
    if (j == last->size()) return {a, b};
    int64_t base = lastBase + last->offs[j];
    Block* q = newBlock(base);
    moveCells(last, j, q, lastBase - base);
    linkBefore(q, base, first, firstBase);
    return {a, joinTree(q, b)};
}

void unlink(Block* n) {
    if (n->prev) n->prev->next = n->next;
    if (n->next) {
        n->next->prev = n->prev;
        n->next->gap += n->gap;
    }
}

// Tree and links: removes the block of this base row.
Block* eraseBlock(Block* t, int64_t base) {
    if (!t) return nullptr;
    int64_t key = t->d;
    if (key == base) {
        absolute(t->l, key);
        absolute(t->r, key);
        Block* j = joinTree(t->l, t->r);
        unlink(t);
        delete t;
        return j;
    }
    Block*& c = base < key ? t->l : t->r;
    absolute(c, key);
    c = eraseBlock(c, base);
    relative(c, key);
    return t;
}

// Builds a tree from blocks given in row order, as they come: the right spine on a stack,
// O(1) amortised a block.
class TreeBuilder {
public:
    void add(Block* n, int64_t base) {
        // Blocks of lower priority leave the spine: each becomes the right child of the one
        // below it, the last one n's left child. Their parents are final now, so their d can
        // be made relative.
        Block* left = nullptr;
        while (!spine_.empty() && spine_.back().first->pri < n->pri) {
            auto [x, xBase] = spine_.back();
            spine_.pop_back();
            bool more = !spine_.empty() && spine_.back().first->pri < n->pri;
            x->d = xBase - (more ? spine_.back().second : base);
            left = x;
        }
        n->l = left;
        n->r = nullptr;
        if (!spine_.empty()) spine_.back().first->r = n;
        spine_.push_back({n, base});
    }
    Block* finish() {
        if (spine_.empty()) return nullptr;
        for (size_t i = spine_.size(); i-- > 1;) spine_[i].first->d = spine_[i].second - spine_[i - 1].second;
        spine_.front().first->d = spine_.front().second;
        return spine_.front().first;
    }

private:
    std::vector<std::pair<Block*, int64_t>> spine_;  // block, its base row
};

// Removes the cells of one block for which pred holds; returns how many went.
int64_t filterBlock(detail::Pool& pool, Block* n, const std::function<bool(const Cell&)>& pred) {
    size_t k = 0;
    for (size_t i = 0; i < n->size(); ++i) {
        if (pred(pool.at(n->slots[i]))) {
            pool.release(n->slots[i]);
            continue;
        }
        n->slots[k] = n->slots[i];
        n->offs[k] = n->offs[i];
        ++k;
    }
    int64_t removed = static_cast<int64_t>(n->size() - k);
    n->slots.resize(k);
    n->offs.resize(k);
    return removed;
}

// Removes the cells pred holds for from a tree whose links are cut at both ends; returns
// what is left, with neighbouring blocks that fit together joined. Walks the links and
// builds the tree of the blocks kept as it goes: O(cells), in row order.
Block* filter(detail::Pool& pool, Block* t, const std::function<bool(const Cell&)>& pred, int64_t& removed) {
    auto [n, base] = edge(t, false);
    TreeBuilder tree;
    Block* kept = nullptr;
    int64_t keptBase = 0;
    while (n) {
        Block* next = n->next;
        int64_t nextBase = next ? base + next->gap : 0;
        removed += filterBlock(pool, n, pred);
        if (n->size() == 0) {
            delete n;
        } else {
            int64_t first = base + n->offs[0];
            if (kept && kept->size() + n->size() <= kBlock) {
                moveCells(n, 0, kept, base - keptBase);
                delete n;
            } else {
                for (auto& o : n->offs) o = static_cast<uint32_t>(o - (first - base));
                n->prev = kept;
                n->next = nullptr;
                if (kept) {
                    kept->next = n;
                    n->gap = first - keptBase;
                }
                kept = n, keptBase = first;
                tree.add(n, first);
            }
        }
        n = next, base = nextBase;
    }
    return tree.finish();
}

// Walks one column from a starting row, forwards or backwards.
template <bool Back>
struct Cursor {
    const detail::Pool* pool = nullptr;
    Block* n = nullptr;
    size_t i = 0;
    int64_t base = 0;
    int64_t row = 0;
    int64_t col = 0;

    // Forwards: from the first row >= from. Backwards: from the last row <= from.
    void seek(Block* t, int64_t from) {
        auto [b, bBase] = blockAtOrBefore(t, from);
        if (Back) {
            if (!b) return;
            n = b, base = bBase;
            i = lowerIndex(b, from - bBase + 1) - 1;  // offs[0] == 0 <= from - bBase
        } else if (!b) {
            std::tie(n, base) = edge(t, false);
            i = 0;
        } else {
            n = b, base = bBase;
            i = lowerIndex(b, from - bBase);
            if (i == n->size()) {
                n = n->next;
                if (n) base += n->gap;
                i = 0;
            }
        }
        if (n) row = base + n->offs[i];
    }
    bool done() const { return !n; }
    Cell& cell() const { return pool->at(n->slots[i]); }
    void next() {
        if (Back) {
            if (i-- == 0) {
                base -= n->gap;
                n = n->prev;
                if (!n) return;
                i = n->size() - 1;
            }
        } else if (++i == n->size()) {
            n = n->next;
            if (!n) return;
            base += n->gap;
            i = 0;
        }
        row = base + n->offs[i];
    }
};

template <bool Back>
bool inside(const Rect& rc, int64_t row) {
    return Back ? row >= rc.r1 : row <= rc.r2;
}

template <bool Back, class Fn>
void walkOneColumn(Cursor<Back>& k, const Rect& rc, Fn& fn) {
    for (; !k.done() && inside<Back>(rc, k.row); k.next())
        if (!fn(k.row, k.col, k.cell())) return;
}

// Few columns: the next row is found by looking at each, then that row's cells are taken
// in column order.
template <bool Back, class Fn>
void walkFewColumns(std::vector<Cursor<Back>>& cur, const Rect& rc, Fn& fn) {
    for (;;) {
        int64_t row = 0;
        bool any = false;
        for (auto& k : cur) {
            if (k.done()) continue;
            if (!any || (Back ? k.row > row : k.row < row)) row = k.row;
            any = true;
        }
        if (!any || !inside<Back>(rc, row)) return;
        for (auto& k : cur) {
            if (k.done() || k.row != row) continue;
            if (!fn(row, k.col, k.cell())) return;
            k.next();
        }
    }
}

// A k-way merge, row by row and within a row by column; the heap's top is the cursor to
// deliver next.
template <bool Back, class Fn>
void walkMerged(std::vector<Cursor<Back>>& cur, const Rect& rc, Fn& fn) {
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
        if (!fn(k.row, k.col, k.cell())) return;
        k.next();
        if (!k.done() && inside<Back>(rc, k.row)) std::push_heap(heap.begin(), heap.end(), later);
        else heap.pop_back();
    }
}

// Rows r1..r2 go and the rows below move up by lift, when the rows lie inside one block
// after its first cell and before the next block (deleting rows one by one): no block is
// cut or made. Returns the cells removed, or -1 when the rows are not of that kind.
int64_t liftInsideBlock(detail::Tree& tree, int64_t r1, int64_t r2, int64_t lift) {
    auto [b, base] = blockAtOrBefore(tree.root, r1);
    if (!b || base == r1) return -1;
    Block* next = b->next;
    if (next && base + next->gap <= r2) return -1;
    size_t i = lowerIndex(b, r1 - base), j = lowerIndex(b, r2 + 1 - base);
    for (size_t k = i; k < j; ++k) tree.pool->release(b->slots[k]);
    b->offs.erase(b->offs.begin() + static_cast<std::ptrdiff_t>(i), b->offs.begin() + static_cast<std::ptrdiff_t>(j));
    b->slots.erase(b->slots.begin() + static_cast<std::ptrdiff_t>(i), b->slots.begin() + static_cast<std::ptrdiff_t>(j));
    for (size_t k = i; k < b->size(); ++k) b->offs[k] = static_cast<uint32_t>(b->offs[k] - lift);
    if (next) {
        next->gap -= lift;
        auto [upTo, below] = splitTree(tree.root, base + 1);
        below->d -= lift;
        tree.root = joinTree(upTo, below);
    }
    return static_cast<int64_t>(j - i);
}

}  // namespace

// ---- pools --------------------------------------------------------------------

namespace detail {

size_t Pool::chunkSize(size_t chunk) {
    if (chunk == 0) return kFirstChunk;
    return chunk <= 10 ? size_t(kFirstChunk) << (chunk - 1) : kLastChunk;
}

uint32_t Pool::add(Cell cell) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = end_++;
        if (where(slot).first == chunks_.size()) chunks_.push_back(std::make_unique<Cell[]>(chunkSize(chunks_.size())));
    }
    at(slot) = std::move(cell);
    return slot;
}

void Pool::release(uint32_t slot) {
    at(slot) = Cell();
    free_.push_back(slot);
}

Tree::~Tree() {
    int64_t n = 0;
    destroy(root, releaseCells ? pool.get() : nullptr, n);
}

Tree& Column::own(const std::shared_ptr<Pool>& pool) {
    if (!tree_) {
        tree_ = std::make_shared<Tree>(nullptr, pool);
    } else if (tree_.use_count() > 1) {
        Block* last = nullptr;
        auto& p = tree_->pool;
        tree_ = std::make_shared<Tree>(cloneTree(tree_->root, last, *p), p);
    }
    return *tree_;
}

}  // namespace detail

// ---- CellStore --------------------------------------------------------------

CellStore::~CellStore() {
    // Alone with its pool (no copy shares it), the store lets the pool take every cell at
    // once instead of handing each back.
    if (!pool_) return;
    long trees = 0;
    for (auto& [id, col] : columns_) trees += col.tree() ? 1 : 0;
    if (pool_.use_count() != trees + 1) return;
    for (auto& [id, col] : columns_) col.dropWithPool();
}

const Cell* CellStore::find(int64_t r, int64_t c) const {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return nullptr;
    return cellAt(it->second.tree(), r);
}

Cell* CellStore::findToChange(int64_t r, int64_t c) {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return nullptr;
    return cellAt(&it->second.own(pool_), r);
}

Cell& CellStore::ensure(int64_t r, int64_t c) {
    int64_t cid = cols_.idOf(c);
    // filling left to right appends columns: skip the search
    auto& col = !columns_.empty() && columns_.rbegin()->first < cid
                    ? columns_.emplace_hint(columns_.end(), cid, detail::Column())->second
                    : columns_[cid];
    auto& tree = col.own(pool_);
    auto [b, base] = blockNear(tree, r);
    size_t i = b ? lowerIndex(b, r - base) : 0;
    if (b && i < b->size() && b->offs[i] == r - base) return tree.pool->at(b->slots[i]);
    ++count_;
    return insert(tree, b, base, i, r);
}

// A new cell at row r, which lies after the block b (at `base`, nullptr: before every block)
// and before its next one; i is where it goes inside b.
Cell& CellStore::insert(detail::Tree& tree, detail::Block* b, int64_t base, size_t i, int64_t r) {
    Block*& root = tree.root;
    auto& pool = *tree.pool;
    if (b && b->size() < kBlock) return place(pool, b, i, r - base);
    tree.hint = nullptr;  // the blocks change
    Block* after = b ? b->next : edge(root, false).first;
    int64_t afterBase = !after ? 0 : b ? base + after->gap : edge(root, false).second;
    if (b && i < b->size()) {
        // inside a full block: its upper half becomes a block of its own
        size_t half = kBlock / 2;
        int64_t upperBase = base + b->offs[half];
        Block* upper = newBlock(upperBase);
        moveCells(b, half, upper, base - upperBase);
        linkBefore(upper, upperBase, after, afterBase);
        linkBefore(b, base, upper, upperBase);
        root = insertTree(root, upper);
        return r < upperBase ? place(pool, b, i, r - base) : place(pool, upper, i - half, r - upperBase);
    }
    if (after && after->size() < kBlock) {
        // at the front of the next block, which moves its base up to r
        rebase(after, afterBase, r);
        return place(pool, after, 0, 0);
    }
    Block* n = newBlock(r);
    n->prev = b;
    if (b) linkBefore(b, base, n, r);
    linkBefore(n, r, after, afterBase);
    root = insertTree(root, n);
    return place(pool, n, 0, 0);
}

void CellStore::erase(int64_t r, int64_t c) {
    auto it = columns_.find(cols_.idOf(c));
    if (it == columns_.end()) return;
    auto& tree = it->second.reshape(pool_);
    Block*& root = tree.root;
    auto [b, base] = blockAtOrBefore(root, r);
    if (!b || r - base > b->lastOffset()) return;
    size_t i = lowerIndex(b, r - base);
    if (b->offs[i] != r - base) return;
    tree.pool->release(b->slots[i]);
    b->offs.erase(b->offs.begin() + static_cast<std::ptrdiff_t>(i));
    b->slots.erase(b->slots.begin() + static_cast<std::ptrdiff_t>(i));
    --count_;
    if (b->size() == 0) root = eraseBlock(root, base);
    else if (i == 0) rebase(b, base, base + b->offs[0]);
    if (!root) columns_.erase(it);
}

void CellStore::dropIfEmpty(int64_t r, int64_t c) {
    const Cell* cell = find(r, c);
    if (cell && cell->empty()) erase(r, c);
}

template <bool Back, class Fn>
void CellStore::walkRow(const Rect& rc, Fn& fn) const {
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    auto visit = [&](auto it) {
        Cell* cell = cellAt(it->second.tree(), rc.r1);
        return !cell || fn(rc.r1, cols_.logicalOf(it->first), *cell);
    };
    if (Back) {
        for (auto it = hi; it != lo;)
            if (!visit(--it)) return;
    } else {
        for (auto it = lo; it != hi; ++it)
            if (!visit(it)) return;
    }
}

template <bool Back, class Fn>
void CellStore::walk(const Rect& rc, Fn&& fn) const {
    if (rc.r1 == rc.r2) return walkRow<Back>(rc, fn);  // a lookup a column
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    std::vector<Cursor<Back>> cur;
    for (auto it = lo; it != hi; ++it) {
        Cursor<Back> k;
        k.pool = it->second.tree()->pool.get();
        k.seek(it->second.root(), Back ? rc.r2 : rc.r1);
        if (k.done() || !inside<Back>(rc, k.row)) continue;
        k.col = cols_.logicalOf(it->first);
        cur.push_back(k);
    }
    if (Back) std::reverse(cur.begin(), cur.end());
    if (cur.size() == 1) walkOneColumn(cur.front(), rc, fn);
    else if (cur.size() > 1 && cur.size() <= 8) walkFewColumns(cur, rc, fn);
    else if (cur.size() > 8) walkMerged(cur, rc, fn);
}

void CellStore::forEachToChange(const Rect& rc, const std::function<bool(int64_t, int64_t, Cell&)>& fn) {
    auto lo = columns_.lower_bound(cols_.idOf(rc.c1)), hi = columns_.upper_bound(cols_.idOf(rc.c2));
    for (auto it = lo; it != hi; ++it) it->second.own(pool_);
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
        auto& tree = it->second.reshape(pool_);
        Block*& root = tree.root;
        auto [a, rest] = split(root, rc.r1);
        auto [m, b] = split(rest, rc.r2 + 1);
        int64_t n = 0;
        if (!pred) {
            destroy(m, tree.pool.get(), n);
            m = nullptr;
        } else {
            m = filter(*tree.pool, m, pred, n);
        }
        count_ -= n;
        root = join(join(a, m), b);
        it = root ? std::next(it) : columns_.erase(it);
    }
}

Block* CellStore::cut(detail::Column& col, int64_t r1, int64_t r2, int64_t lift) {
    Block*& root = col.reshape(pool_).root;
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
        for (Block* b = edge(it->second.root(), false).first; b; b = b->next) n += static_cast<int64_t>(b->size());
        count_ -= n;  // the blocks and cells go with the column (or stay with a copy sharing it)
    }
    columns_.erase(lo, hi);
    cols_.erase(c1, c2 - c1 + 1);
}

void CellStore::shiftUp(const Rect& band) {
    auto it = columns_.lower_bound(cols_.idOf(band.c1));
    int64_t hiId = cols_.idOf(band.c2);
    while (it != columns_.end() && it->first <= hiId) {
        int64_t n = liftInsideBlock(it->second.reshape(pool_), band.r1, band.r2, band.rows());
        if (n < 0) {
            n = 0;
            Block* m = cut(it->second, band.r1, band.r2, band.rows());
            destroy(m, pool_.get(), n);
        }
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
        if (Block* m = cut(it->second, band.r1, band.r2, 0)) {
            if (c <= band.c2) {
                int64_t n = 0;
                destroy(m, pool_.get(), n);
                count_ -= n;
            } else {
                auto& dst = columns_[cols_.idOf(c - k)];
                auto& to = dst.reshape(pool_);
                Block*& root = to.root;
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
        auto [last, lastBase] = edge(col.root(), true);
        r.r2 = std::max(r.r2, lastBase + last->lastOffset());
    }
    return r;
}

}  // namespace excel::store
