#include "platform/excel/calc.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/excel/engine_impl.h"

namespace excel::impl {

using com::Variant;

// One formula on the calculation stack: a cell, or (key.ws null) a formula that is no cell's
// whose precedents are being brought up to date.
struct Calc::Frame {
    CellKey key{nullptr, 0, 0};
    WorksheetImpl* home = nullptr;
    std::shared_ptr<const formula::Program> program;
    const std::vector<formula::Reference>* refs = nullptr;
    std::vector<WorksheetImpl*> sheets;  // per reference; null: no such sheet
    size_t next = 0;                      // the reference being searched for stale cells
    int64_t resumeRow = 0, resumeCol = 0;  // and the cell the search goes on from (0: its start)
    size_t low = 0;                        // the earliest node on the walk this one reaches
    bool grouped = false;                  // waiting for its group to be complete
    size_t groupAt = 0;                    // and where it stands among those waiting
    bool selfRead = false;

    void resolve() {
        sheets.clear();
        auto book = home->sd.book.lock();
        for (const auto& ref : *refs) {
            WorksheetImpl* s = home;
            if (ref.hasSheet) {
                auto found = book ? book->worksheet(ref.sheet) : nullptr;
                s = found.get();
            }
            sheets.push_back(s);
        }
    }
};

namespace {

uintptr_t order(const WorksheetImpl* ws) { return reinterpret_cast<uintptr_t>(ws); }

// Keys sorted by sheet, column, row.
bool byColumn(const CellKey& a, const CellKey& b) {
    if (a.ws != b.ws) return order(a.ws) < order(b.ws);
    if (a.c != b.c) return a.c < b.c;
    return a.r < b.r;
}

// Whether any of the sorted keys lies inside the rectangle of that sheet.
bool anyInside(const std::vector<CellKey>& keys, WorksheetImpl* ws, const store::Rect& a) {
    auto it = std::lower_bound(keys.begin(), keys.end(), CellKey{ws, a.r1, a.c1}, byColumn);
    while (it != keys.end() && it->ws == ws && it->c <= a.c2) {
        if (it->r >= a.r1 && it->r <= a.r2) return true;
        int64_t col = it->r < a.r1 ? it->c : it->c + 1;
        it = std::lower_bound(it, keys.end(), CellKey{ws, a.r1, col}, byColumn);
    }
    return false;
}

}  // namespace

void Calc::invalidateAll() {
    ++epoch_;
    if (!cellReaders_.empty()) cellReaders_ = {};
    rangeReaders_.clear();
}

bool Calc::makeStale(const Dependent& d) {
    const store::Cell* cell = d.key.ws->cells.find(d.key.r, d.key.c);
    if (!cell || !cell->hasFormula() || cell->extra->calc.stamp != d.stamp || !current(*cell)) return false;
    d.key.ws->cells.findToChange(d.key.r, d.key.c)->extra->calc.epoch = 0;
    return true;
}

void Calc::changed(WorksheetImpl& ws, int64_t r, int64_t c) {
    if (cellReaders_.empty() && rangeReaders_.empty()) return;
    std::vector<CellKey> level{CellKey{&ws, r, c}};
    while (!level.empty()) {
        std::vector<CellKey> next;
        for (const auto& k : level) {
            auto it = cellReaders_.find(k);
            if (it == cellReaders_.end()) continue;
            auto readers = std::move(it->second);
            cellReaders_.erase(it);
            for (const auto& d : readers)
                if (makeStale(d)) next.push_back(d.key);
        }
        if (!rangeReaders_.empty()) {
            std::sort(level.begin(), level.end(), byColumn);
            // Readers made stale leave the list (they record again when calculated), and so do old ones.
            std::erase_if(rangeReaders_, [&](const RangeDependent& rd) {
                if (!anyInside(level, rd.ws, rd.area)) {
                    const store::Cell* cell = rd.dep.key.ws->cells.find(rd.dep.key.r, rd.dep.key.c);
                    return !cell || !cell->hasFormula() || cell->extra->calc.stamp != rd.dep.stamp || !current(*cell);
                }
                if (makeStale(rd.dep)) next.push_back(rd.dep.key);
                return true;
            });
        }
        level = std::move(next);
    }
}

void Calc::changedArea(WorksheetImpl& ws, const store::Rect& area) {
    if (cellReaders_.empty() && rangeReaders_.empty()) return;
    if (area.count() <= 64) {
        for (int64_t r = area.r1; r <= area.r2; ++r)
            for (int64_t c = area.c1; c <= area.c2; ++c) changed(ws, r, c);
        return;
    }
    // Too many cells to spread from one by one: every reader of the area becomes stale, then
    // theirs cell by cell.
    std::vector<Dependent> hit;
    std::erase_if(cellReaders_, [&](const auto& entry) {
        if (entry.first.ws != &ws || !area.contains(entry.first.r, entry.first.c)) return false;
        hit.insert(hit.end(), entry.second.begin(), entry.second.end());
        return true;
    });
    std::erase_if(rangeReaders_, [&](const RangeDependent& rd) {
        if (rd.ws != &ws || !store::intersect(rd.area, area)) return false;
        hit.push_back(rd.dep);
        return true;
    });
    std::vector<CellKey> spread;
    for (const auto& d : hit)
        if (makeStale(d)) spread.push_back(d.key);
    for (const auto& k : spread) changed(*k.ws, k.r, k.c);
}

void Calc::finish(Frame& f, const Variant& v) {
    // A sheet's copy shares its cells until either changes: the value is this sheet's own.
    store::Cell* cell = f.key.ws->cells.findToChange(f.key.r, f.key.c);
    auto& state = cell->extra->calc;
    state.value = v;
    state.epoch = epoch_;
    state.stamp = ++stamp_;
    Dependent self{f.key, state.stamp};
    for (size_t i = 0; i < f.refs->size(); ++i) {
        WorksheetImpl* s = f.sheets[i];
        if (!s) continue;
        const auto& ref = (*f.refs)[i];
        if (ref.r1 == ref.r2 && ref.c1 == ref.c2) cellReaders_[CellKey{s, ref.r1, ref.c1}].push_back(self);
        else rangeReaders_.push_back(RangeDependent{s, store::Rect{ref.r1, ref.c1, ref.r2, ref.c2}, self});
    }
}

void Calc::calculate(WorksheetImpl& ws, int64_t r, int64_t c) {
    const store::Cell* cell = ws.cells.find(r, c);
    if (!stale(cell)) return;
    std::vector<Frame> nodes(1);
    nodes[0].key = CellKey{&ws, r, c};
    run(nodes, cell);
}

void Calc::prepare(WorksheetImpl& ws, const std::vector<formula::Reference>& refs) {
    if (refs.empty()) return;
    std::vector<Frame> nodes(1);
    nodes[0].home = &ws;
    nodes[0].refs = &refs;
    nodes[0].resolve();
    run(nodes, nullptr);
}

std::optional<CellKey> Calc::nextStale(Frame& f) const {
    for (; f.next < f.refs->size(); ++f.next, f.resumeRow = 0, f.resumeCol = 0) {
        WorksheetImpl* s = f.sheets[f.next];
        if (!s) continue;
        const auto& ref = (*f.refs)[f.next];
        if (ref.r1 == ref.r2 && ref.c1 == ref.c2) {
            if (f.resumeRow == 0 && stale(s->cells.find(ref.r1, ref.c1))) return CellKey{s, ref.r1, ref.c1};
            continue;
        }
        if (!s->mayHoldFormulas) continue;
        std::optional<CellKey> found;
        store::Rect from{std::max(ref.r1, f.resumeRow), ref.c1, ref.r2, ref.c2};
        s->cells.forEach(from, [&](int64_t r, int64_t c, const store::Cell& cell) {
            if ((r == f.resumeRow && c < f.resumeCol) || !stale(&cell)) return true;
            found = CellKey{s, r, c};
            return false;
        });
        if (found) {
            f.resumeRow = found->r;
            f.resumeCol = found->c;
            return found;
        }
    }
    return std::nullopt;
}

// A depth-first walk over stale precedents with an explicit stack, which finds the strongly
// connected groups as it goes (Tarjan): a cell is evaluated once all it reads is current, and
// every cell of a group that reads itself gets #REF! instead.
void Calc::run(std::vector<Frame>& nodes, const store::Cell* rootCell) {
    std::unordered_map<CellKey, size_t, CellKeyHash> seen;  // cell -> its node
    std::vector<size_t> path{0}, group;
    auto load = [&](size_t id, const store::Cell& cell) {
        Frame& f = nodes[id];
        f.home = f.key.ws;
        f.program = std::make_shared<const formula::Program>(cell.extra->formula);
        f.refs = &f.program->references();
        f.resolve();
        f.low = id;
        f.grouped = true;
        f.groupAt = group.size();
        seen[f.key] = id;
        group.push_back(id);
    };
    if (rootCell) load(0, *rootCell);
    while (!path.empty()) {
        size_t id = path.back();
        if (auto dep = nextStale(nodes[id])) {
            if (auto it = seen.find(*dep); it != seen.end()) {
                // On the walk still: a cycle. Either way, look on past it.
                Frame& f = nodes[id];
                if (nodes[it->second].grouped) f.low = std::min(f.low, it->second);
                if (it->second == id) f.selfRead = true;
                if (f.resumeRow != 0) ++f.resumeCol;
                else ++f.next;
                continue;
            }
            size_t child = nodes.size();
            nodes.emplace_back();
            nodes[child].key = *dep;
            load(child, *dep->ws->cells.find(dep->r, dep->c));
            path.push_back(child);
            continue;
        }
        path.pop_back();
        Frame& f = nodes[id];
        if (!f.key.ws) continue;  // the formula that is no cell's: its precedents are current
        if (!path.empty() && nodes[path.back()].key.ws)
            nodes[path.back()].low = std::min(nodes[path.back()].low, f.low);
        if (f.low != id) continue;  // part of a group found further down the walk
        size_t first = f.groupAt;
        bool cycle = group.size() - first > 1 || f.selfRead;
        for (size_t j = first; j < group.size(); ++j) {
            Frame& g = nodes[group[j]];
            g.grouped = false;
            if (cycle) {
                finish(g, com::CVErr::Ref);
                continue;
            }
            SheetSource src(*g.key.ws);
            Variant v = g.program->evaluateInCell(src, g.key.r, g.key.c);
            ++evaluations_;
            finish(g, v);
        }
        group.resize(first);
    }
}

}  // namespace excel::impl
