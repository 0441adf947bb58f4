#pragma once
// Calculated values of formula cells. Each formula cell keeps its value; a write makes stale
// the cells that read what it changed, and theirs; a read of a stale cell calculates its
// stale precedents first, in order, with an explicit stack instead of recursion, so a chain
// of any length costs one evaluation a cell. Only a true cycle gives an error value.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"
#include "platform/excel/cell_store.h"
#include "platform/excel/formula.h"

namespace excel::impl {

class WorksheetImpl;

struct CellKey {
    WorksheetImpl* ws;
    int64_t r, c;
    bool operator==(const CellKey&) const = default;
};
struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        auto h = std::hash<const void*>()(k.ws);
        h ^= std::hash<int64_t>()(k.r * 16411 + k.c) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

class Calc {
public:
    // Every kept value becomes stale: deletions that move cells, sheets added, renamed or
    // removed, books closed, large clears and pastes.
    void invalidateAll();
    // The content of a cell changed: the cells that read it become stale, and theirs.
    void changed(WorksheetImpl& ws, int64_t r, int64_t c);
    // The contents of a rectangle changed.
    void changedArea(WorksheetImpl& ws, const store::Rect& area);

    bool current(const store::Cell& cell) const { return cell.extra->calc.epoch == epoch_; }
    // Brings the formula cell at (r, c) up to date (its stale precedents first).
    void calculate(WorksheetImpl& ws, int64_t r, int64_t c);
    // Brings every stale formula cell that these references read up to date.
    void prepare(WorksheetImpl& ws, const std::vector<formula::Reference>& refs);

    // Formula cells evaluated so far (for tests and benchmarks).
    uint64_t evaluations() const { return evaluations_; }

private:
    struct Frame;
    struct Dependent {
        CellKey key;
        uint64_t stamp;
    };
    struct RangeDependent {
        WorksheetImpl* ws;
        store::Rect area;
        Dependent dep;
    };

    void run(std::vector<Frame>& nodes, const store::Cell* rootCell);
    std::optional<CellKey> nextStale(Frame& f) const;
    void finish(Frame& f, const com::Variant& v);
    bool makeStale(const Dependent& d);
    bool stale(const store::Cell* cell) const { return cell && cell->hasFormula() && !current(*cell); }

    uint64_t epoch_ = 1;
    uint64_t stamp_ = 0;
    uint64_t evaluations_ = 0;
    // Who reads what: single cells by position, rectangles in a list.
    std::unordered_map<CellKey, std::vector<Dependent>, CellKeyHash> cellReaders_;
    std::vector<RangeDependent> rangeReaders_;
};

}  // namespace excel::impl
