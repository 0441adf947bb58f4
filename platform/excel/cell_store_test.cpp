#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/excel/cell_store.h"

namespace {

using excel::store::Cell;
using excel::store::CellStore;
using excel::store::kCols;
using excel::store::kRows;
using excel::store::Rect;

// The same operations on a plain map of positions, moving every cell by hand.
struct Model {
    std::map<std::pair<int64_t, int64_t>, double> cells;
    void shift(const Rect& band, bool up) {
        std::map<std::pair<int64_t, int64_t>, double> next;
        int64_t k = up ? band.rows() : band.cols();
        for (auto& [pos, v] : cells) {
            auto [r, c] = pos;
            if (band.contains(r, c)) continue;
            if (up && c >= band.c1 && c <= band.c2 && r > band.r2) r -= k;
            if (!up && r >= band.r1 && r <= band.r2 && c > band.c2) c -= k;
            next[{r, c}] = v;
        }
        cells = std::move(next);
    }
};

using Triple = std::tuple<int64_t, int64_t, double>;

std::vector<Triple> stored(const CellStore& s, const Rect& rc, bool reverse = false, size_t stopAfter = SIZE_MAX) {
    std::vector<Triple> got;
    auto take = [&](int64_t r, int64_t c, const Cell& cell) {
        got.emplace_back(r, c, cell.value.asDouble());
        return got.size() < stopAfter;
    };
    if (reverse) s.forEachReverse(rc, take);
    else s.forEach(rc, take);
    return got;
}

// What a row-by-row walk over the rectangle must deliver.
std::vector<Triple> modelled(const Model& m, const Rect& rc, bool reverse = false, size_t stopAfter = SIZE_MAX) {
    std::vector<Triple> want;
    for (auto& [pos, v] : m.cells)
        if (rc.contains(pos.first, pos.second)) want.emplace_back(pos.first, pos.second, v);
    if (reverse) std::reverse(want.begin(), want.end());
    if (want.size() > stopAfter) want.resize(stopAfter);
    return want;
}

void expectSame(const CellStore& s, const Model& m, int step) {
    ASSERT_EQ(s.size(), static_cast<int64_t>(m.cells.size())) << "step " << step;
    ASSERT_EQ(stored(s, Rect{1, 1, kRows, kCols}), modelled(m, Rect{1, 1, kRows, kCols})) << "step " << step;
    auto b = s.bounds();
    ASSERT_EQ(b.has_value(), !m.cells.empty()) << "step " << step;
    if (!b) return;
    Rect want{kRows, kCols, 1, 1};
    for (auto& [pos, v] : m.cells) {
        want.r1 = std::min(want.r1, pos.first), want.r2 = std::max(want.r2, pos.first);
        want.c1 = std::min(want.c1, pos.second), want.c2 = std::max(want.c2, pos.second);
    }
    ASSERT_EQ(*b, want) << "step " << step;
}

// The area cells are written to; with farEdge a fifth of them go to the sheet's last
// rows and columns, where cells are cut off at the edge.
struct Config {
    int64_t rows, cols;
    bool farEdge;
    unsigned seed;
};

class ExcelCellStoreModel : public testing::TestWithParam<Config> {};

TEST_P(ExcelCellStoreModel, RandomEditsMatchAPlainModel) {
    const Config cfg = GetParam();
    std::mt19937 rng(cfg.seed);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    auto row = [&] { return cfg.farEdge && pick(0, 4) == 0 ? kRows - pick(0, cfg.rows) : pick(1, cfg.rows); };
    auto col = [&] { return cfg.farEdge && pick(0, 4) == 0 ? kCols - pick(0, cfg.cols) : pick(1, cfg.cols); };
    auto anyRect = [&] {
        int64_t r1 = row(), c1 = col();
        return Rect{r1, c1, std::min(kRows, r1 + pick(0, cfg.rows / 2)), std::min(kCols, c1 + pick(0, cfg.cols / 2))};
    };
    CellStore s;
    Model m;
    std::optional<CellStore> copy;  // must not change with s
    Model copied;
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(pick(0, 13));
        double v = static_cast<double>(step);
        if (op <= 4) {
            int64_t r = row(), c = col();
            s.ensure(r, c).value = v;
            m.cells[{r, c}] = v;
        } else if (op == 5) {
            // the cell ensure gave stays in place while others are added
            int64_t r = row(), c = col(), r2 = row(), c2 = col();
            Cell& cell = s.ensure(r, c);
            s.ensure(r2, c2).value = v + 0.5;
            m.cells[{r2, c2}] = v + 0.5;
            cell.value = v;
            m.cells[{r, c}] = v;
        } else if (op == 12) {
            // erase the odd values of a rectangle, or all of it
            Rect rc = anyRect();
            bool all = pick(0, 3) == 0;
            if (all) s.eraseIf(rc, nullptr);
            else s.eraseIf(rc, [](const Cell& c) { return static_cast<int64_t>(c.value.asDouble()) % 2 != 0; });
            for (auto it = m.cells.begin(); it != m.cells.end();) {
                bool gone = rc.contains(it->first.first, it->first.second) &&
                            (all || static_cast<int64_t>(it->second) % 2 != 0);
                it = gone ? m.cells.erase(it) : std::next(it);
            }
        } else if (op == 13) {
            if (!copy || pick(0, 3) == 0) {
                copy = s;
                copied = m;
            }
            if (pick(0, 2) == 0) {
                // the copy changes too, and s must not see it
                int64_t r = row(), c = col();
                copy->ensure(r, c).value = -v;
                copied.cells[{r, c}] = -v;
            }
            expectSame(*copy, copied, step);
            if (HasFatalFailure()) return;
        } else {
            int64_t r1 = row(), c1 = col();
            Rect band{r1, c1, std::min(kRows, r1 + pick(0, 3)), std::min(kCols, c1 + pick(0, 2))};
            // tall and wide bands too
            if (pick(0, 5) == 0) band.r2 = std::min(kRows, band.r1 + pick(0, cfg.rows));
            if (pick(0, 5) == 0) band.c2 = std::min(kCols, band.c1 + pick(0, cfg.cols));
            switch (op) {
                case 6: band.c1 = 1, band.c2 = kCols, s.deleteRows(band.r1, band.r2); m.shift(band, true); break;
                case 7: band.r1 = 1, band.r2 = kRows, s.deleteCols(band.c1, band.c2); m.shift(band, false); break;
                case 8: s.shiftUp(band); m.shift(band, true); break;
                case 9: s.shiftLeft(band); m.shift(band, false); break;
                case 10: {
                    s.erase(band.r1, band.c1);
                    m.cells.erase({band.r1, band.c1});
                    // changes in place, by position and over a rectangle
                    int64_t r = row(), c = col();
                    if (Cell* cell = s.findToChange(r, c)) cell->value = v, m.cells[{r, c}] = v;
                    else EXPECT_EQ(m.cells.count({r, c}), 0u) << "step " << step;
                    Rect rc = anyRect();
                    s.forEachToChange(rc, [](int64_t, int64_t, Cell& cell) {
                        cell.value = cell.value.asDouble() + 0.25;
                        return true;
                    });
                    for (auto& [pos, x] : m.cells)
                        if (rc.contains(pos.first, pos.second)) x += 0.25;
                    break;
                }
                default: {
                    // reading part of the sheet, both ways, and stopping early
                    Rect rc = anyRect();
                    size_t stop = static_cast<size_t>(pick(1, 6));
                    ASSERT_EQ(stored(s, rc), modelled(m, rc)) << "step " << step;
                    ASSERT_EQ(stored(s, rc, true), modelled(m, rc, true)) << "step " << step;
                    ASSERT_EQ(stored(s, rc, false, stop), modelled(m, rc, false, stop)) << "step " << step;
                    ASSERT_EQ(stored(s, rc, true, stop), modelled(m, rc, true, stop)) << "step " << step;
                    int64_t r = row(), c = col();
                    auto it = m.cells.find({r, c});
                    const Cell* cell = static_cast<const CellStore&>(s).find(r, c);
                    ASSERT_EQ(cell != nullptr, it != m.cells.end()) << "step " << step;
                    if (cell) {
                        ASSERT_EQ(cell->value.asDouble(), it->second) << "step " << step;
                    }
                }
            }
        }
        expectSame(s, m, step);
        if (HasFatalFailure()) return;
    }
    // the last line of each axis is still reachable after thousands of deletions
    s.ensure(kRows, kCols).value = 1.0;
    EXPECT_NE(s.find(kRows, kCols), nullptr);
    auto b = s.bounds();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->r2, kRows);
    EXPECT_EQ(b->c2, kCols);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExcelCellStoreModel,
                         testing::Values(Config{40, 12, false, 12345}, Config{8, 4, false, 7},
                                         Config{300, 6, false, 99}, Config{30, 30, true, 2024}),
                         [](const testing::TestParamInfo<Config>& p) {
                             return std::to_string(p.param.rows) + "x" + std::to_string(p.param.cols) +
                                    (p.param.farEdge ? "AndFarEdge" : "");
                         });

// Far more cells than the model test holds: every cell below a deleted one moves up,
// none is lost, and the column beside keeps its place.
TEST(ExcelCellStore, ShiftUpInATallColumnBesideAnother) {
    CellStore s;
    constexpr int64_t n = 20000;
    for (int64_t r = 1; r <= n; ++r) {
        s.ensure(r, 1).value = static_cast<double>(r);
        s.ensure(r, 3).value = static_cast<double>(-r);
    }
    for (int64_t r = n; r >= 1; r -= 10) s.shiftUp(Rect{r, 1, r, 1});
    ASSERT_EQ(s.size(), 2 * n - n / 10);
    int64_t expectRow = 1;
    s.forEach(Rect{1, 1, kRows, 1}, [&](int64_t r, int64_t, const Cell& cell) {
        EXPECT_EQ(r, expectRow);
        // rows 10, 20, ... went: row r now holds what was at r + (r - 1) / 9
        EXPECT_EQ(cell.value.asDouble(), static_cast<double>(r + (r - 1) / 9));
        ++expectRow;
        return !HasFailure();
    });
    EXPECT_EQ(expectRow - 1, n - n / 10);
    ASSERT_NE(s.find(n, 3), nullptr);
    EXPECT_EQ(s.find(n, 3)->value.asDouble(), static_cast<double>(-n));
    EXPECT_EQ(s.find(n - n / 10 + 1, 1), nullptr);
}

}  // namespace
