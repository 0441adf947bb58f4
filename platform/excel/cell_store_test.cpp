#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/excel/cell_store.h"

namespace {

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

void expectSame(CellStore& s, const Model& m, int step) {
    ASSERT_EQ(s.size(), static_cast<int64_t>(m.cells.size())) << "step " << step;
    std::vector<std::tuple<int64_t, int64_t, double>> got;
    s.forEach(Rect{1, 1, kRows, kCols}, [&](int64_t r, int64_t c, excel::store::Cell& cell) {
        got.emplace_back(r, c, cell.value.asDouble());
        return true;
    });
    std::vector<std::tuple<int64_t, int64_t, double>> want;
    for (auto& [pos, v] : m.cells) want.emplace_back(pos.first, pos.second, v);
    ASSERT_EQ(got, want) << "step " << step;
}

TEST(ExcelCellStore, RandomDeletionsMatchAPlainModel) {
    std::mt19937 rng(12345);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    CellStore s;
    Model m;
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(pick(0, 9));
        if (op <= 4) {
            int64_t r = pick(1, 40), c = pick(1, 12);
            double v = static_cast<double>(step);
            s.ensure(r, c).value = v;
            m.cells[{r, c}] = v;
        } else {
            int64_t r1 = pick(1, 40), c1 = pick(1, 12);
            Rect band{r1, c1, r1 + pick(0, 3), c1 + pick(0, 2)};
            switch (op) {
                case 5: band.c1 = 1, band.c2 = kCols, s.deleteRows(band.r1, band.r2); m.shift(band, true); break;
                case 6: band.r1 = 1, band.r2 = kRows, s.deleteCols(band.c1, band.c2); m.shift(band, false); break;
                case 7: s.shiftUp(band); m.shift(band, true); break;
                case 8: s.shiftLeft(band); m.shift(band, false); break;
                default: {
                    s.erase(band.r1, band.c1);
                    m.cells.erase({band.r1, band.c1});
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

}  // namespace
