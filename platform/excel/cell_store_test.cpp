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
    // Keys of a map cannot be changed in place, so the survivors are collected in a new map. Cells
    // inside the band are dropped; cells below it (up) or to its right move by the band's height
    // or width, and only if they lie within its columns or rows. With up and a band of rows 3 to
    // 4, row 5 becomes row 3.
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

// Returning false from the callback ends the walk, but the cell that reaches the limit has already
// been taken. stopAfter must therefore be at least 1 for the result to match modelled.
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
    // The order matters: reversing before cutting keeps the last cells of the rectangle, which is
    // what a backward walk meets first.
    if (reverse) std::reverse(want.begin(), want.end());
    if (want.size() > stopAfter) want.resize(stopAfter);
    return want;
}

// A failed ASSERT leaves only this function, so callers have to look at HasFatalFailure and return
// themselves.
void expectSame(const CellStore& s, const Model& m, int step) {
    ASSERT_EQ(s.size(), static_cast<int64_t>(m.cells.size())) << "step " << step;
    ASSERT_EQ(stored(s, Rect{1, 1, kRows, kCols}), modelled(m, Rect{1, 1, kRows, kCols})) << "step " << step;
    auto b = s.bounds();
    ASSERT_EQ(b.has_value(), !m.cells.empty()) << "step " << step;
    if (!b) return;
    // Starts inside out, with the largest values as minimum and the smallest as maximum, so the
    // first cell sets all four sides.
    Rect want{kRows, kCols, 1, 1};
    for (auto& [pos, v] : m.cells) {
        want.r1 = std::min(want.r1, pos.first), want.r2 = std::max(want.r2, pos.first);
        want.c1 = std::min(want.c1, pos.second), want.c2 = std::max(want.c2, pos.second);
    }
    ASSERT_EQ(*b, want) << "step " << step;
}

// The model's side of eraseIf: the odd values of a rectangle, or all of it.
void eraseOddOrAll(Model& m, const Rect& rc, bool all) {
    for (auto it = m.cells.begin(); it != m.cells.end();) {
        bool gone = rc.contains(it->first.first, it->first.second) && (all || static_cast<int64_t>(it->second) % 2 != 0);
        it = gone ? m.cells.erase(it) : std::next(it);
    }
}

// Reading part of the sheet, both ways and stopping early, and one cell by position.
void expectSameReads(const CellStore& s, const Model& m, const Rect& rc, size_t stop, int64_t r, int64_t c, int step) {
    ASSERT_EQ(stored(s, rc), modelled(m, rc)) << "step " << step;
    ASSERT_EQ(stored(s, rc, true), modelled(m, rc, true)) << "step " << step;
    ASSERT_EQ(stored(s, rc, false, stop), modelled(m, rc, false, stop)) << "step " << step;
    ASSERT_EQ(stored(s, rc, true, stop), modelled(m, rc, true, stop)) << "step " << step;
    auto it = m.cells.find({r, c});
    const Cell* cell = s.find(r, c);
    ASSERT_EQ(cell != nullptr, it != m.cells.end()) << "step " << step;
    if (cell) {
        ASSERT_EQ(cell->value.asDouble(), it->second) << "step " << step;
    }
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
            eraseOddOrAll(m, rc, all);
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
                    Rect rc = anyRect();
                    size_t stop = static_cast<size_t>(pick(1, 6));
                    int64_t r = row(), c = col();
                    expectSameReads(s, m, rc, stop, r, c, step);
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
                                         Config{300, 6, false, 99}, Config{30, 30, true, 2024},
                                         // columns of hundreds of cells: many blocks each, split and joined
                                         Config{2000, 2, false, 4242}, Config{700, 3, true, 31337}),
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
    // Goes from the bottom up, so that the rows still to be deleted keep their numbers. The 2000
    // deletions leave 38000 of the 40000 cells.
    for (int64_t r = n; r >= 1; r -= 10) s.shiftUp(Rect{r, 1, r, 1});
    ASSERT_EQ(s.size(), 2 * n - n / 10);
    int64_t expectRow = 1;
    s.forEach(Rect{1, 1, kRows, 1}, [&](int64_t r, int64_t, const Cell& cell) {
        // For example, row 9 still holds 9, while row 10 holds 10 + 9 / 9 = 11.
        EXPECT_EQ(r, expectRow);
        // rows 10, 20, ... went: row r now holds what was at r + (r - 1) / 9
        EXPECT_EQ(cell.value.asDouble(), static_cast<double>(r + (r - 1) / 9));
        ++expectRow;
        // Ends the walk at the first mismatch, as one lost cell would otherwise report thousands
        // of rows.
        return !HasFailure();
    });
    EXPECT_EQ(expectRow - 1, n - n / 10);
    ASSERT_NE(s.find(n, 3), nullptr);
    EXPECT_EQ(s.find(n, 3)->value.asDouble(), static_cast<double>(-n));
    // Column 1 now ends at row 18000, so row 18001 must be empty.
    EXPECT_EQ(s.find(n - n / 10 + 1, 1), nullptr);
}

// Rows to fill one column with, in the order written.
std::vector<int64_t> ascendingRows(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = 1; i <= n; ++i) v.push_back(i);
    return v;
}
std::vector<int64_t> descendingRows(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = n; i >= 1; --i) v.push_back(3 * i);
    return v;
}
// every other row first, then the rows between: each fills the middle of full blocks
std::vector<int64_t> interleavedRows(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = 1; i <= n; i += 2) v.push_back(i);
    for (int64_t i = 2; i <= n; i += 2) v.push_back(i);
    return v;
}
std::vector<int64_t> shuffledRows(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = 1; i <= n; ++i) v.push_back(i * 7);
    std::shuffle(v.begin(), v.end(), std::mt19937(5));
    return v;
}
// the sheet's last rows, so that the last block ends on the last row
std::vector<int64_t> lastRows(int64_t n) {
    std::vector<int64_t> v;
    for (int64_t i = 0; i < n; ++i) v.push_back(kRows - 2 * i);
    return v;
}

std::vector<int64_t> rowsWalked(const CellStore& s, const Rect& rc, bool reverse) {
    std::vector<int64_t> rows;
    auto take = [&](int64_t r, int64_t, const Cell&) {
        rows.push_back(r);
        return true;
    };
    if (reverse) s.forEachReverse(rc, take);
    else s.forEach(rc, take);
    return rows;
}

// Column 2 holds exactly the cells handed out, each with its row as value, at the address
// it was handed out at.
void expectColumnAsHandedOut(const CellStore& s, const std::map<int64_t, const Cell*>& handedOut) {
    std::vector<int64_t> want;
    for (auto& [r, cell] : handedOut) {
        want.push_back(r);
        EXPECT_EQ(s.find(r, 2), cell) << "row " << r << " moved";
        EXPECT_EQ(cell->value.asDouble(), static_cast<double>(r));
        EXPECT_EQ(s.find(r + 1, 2) != nullptr, handedOut.count(r + 1) == 1);
    }
    EXPECT_EQ(rowsWalked(s, Rect{1, 1, kRows, 3}, false), want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(rowsWalked(s, Rect{1, 2, kRows, 2}, true), want);
    auto b = s.bounds();
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, (Rect{handedOut.begin()->first, 2, handedOut.rbegin()->first, 2}));
    // a walk starting on a stored cell inside the column
    auto mid = std::next(handedOut.begin(), static_cast<std::ptrdiff_t>(handedOut.size() / 2));
    EXPECT_EQ(rowsWalked(s, Rect{mid->first, 2, kRows, 2}, false).size(),
              static_cast<size_t>(std::distance(mid, handedOut.end())));
}

// Cells are kept in blocks of consecutive stored rows: whatever order they are written in,
// and across the blocks' edges, each reads back in place, walks run in row order both
// ways, and a cell handed out keeps its address while the rest are added.
TEST(ExcelCellStore, FillOrdersAcrossBlockEdges) {
    struct Case {
        const char* name;
        int64_t n;
        std::vector<int64_t> (*rows)(int64_t n);
    };
    const Case cases[] = {{"ascending 63", 63, ascendingRows},       {"ascending 64", 64, ascendingRows},
                          {"ascending 65", 65, ascendingRows},       {"ascending 129", 129, ascendingRows},
                          {"descending 130", 130, descendingRows},   {"interleaved 64", 64, interleavedRows},
                          {"interleaved 257", 257, interleavedRows}, {"shuffled 1000", 1000, shuffledRows},
                          {"last rows 200", 200, lastRows}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CellStore s;
        std::map<int64_t, const Cell*> handedOut;
        for (int64_t r : tc.rows(tc.n)) {
            Cell& cell = s.ensure(r, 2);
            cell.value = static_cast<double>(r);
            handedOut[r] = &cell;
        }
        ASSERT_EQ(s.size(), tc.n);
        expectColumnAsHandedOut(s, handedOut);
    }
}

// Erasing a block's first cell, whole blocks, and every other cell; then writing again
// where cells went: a new cell starts empty, whatever the one before it in that place held.
TEST(ExcelCellStore, ErasedCellsLeaveNothingBehind) {
    CellStore s;
    for (int64_t r = 1; r <= 300; ++r) {
        Cell& cell = s.ensure(r, 1);
        cell.value = std::u16string(static_cast<size_t>(r % 40), u'x');  // inline and heap texts
        if (r % 3 == 0) cell.ext().comment = u"note";
    }
    for (int64_t r = 1; r <= 300; r += 64) s.erase(r, 1);      // first cells of blocks
    s.eraseIf(Rect{100, 1, 200, 1}, nullptr);                     // whole blocks
    s.eraseIf(Rect{1, 1, kRows, 1}, [](const Cell& c) {          // every other cell
        return c.value.asString().size() % 2 == 1;
    });
    std::map<int64_t, size_t> want;
    for (int64_t r = 1; r <= 300; ++r) {
        bool gone = (r - 1) % 64 == 0 || (r >= 100 && r <= 200) || (r % 40) % 2 == 1;
        if (!gone) want[r] = static_cast<size_t>(r % 40);
    }
    ASSERT_EQ(s.size(), static_cast<int64_t>(want.size()));
    std::map<int64_t, size_t> got;
    s.forEach(Rect{1, 1, kRows, 1}, [&](int64_t r, int64_t, const Cell& cell) {
        got[r] = cell.value.asString().size();
        return true;
    });
    EXPECT_EQ(got, want);
    for (int64_t r = 1; r <= 300; ++r) {
        if (want.count(r)) continue;
        const Cell& fresh = s.ensure(r, 1);
        EXPECT_TRUE(fresh.empty()) << "row " << r;
        EXPECT_EQ(fresh.comment(), nullptr) << "row " << r;
    }
    EXPECT_EQ(s.size(), 300);
}

// A text grows past what the cell holds inline and shrinks back, in place and beside
// cells that keep theirs; a copy of the store keeps what it had.
TEST(ExcelCellStore, TextsSwitchBetweenInlineAndHeap) {
    CellStore s;
    for (int64_t r = 1; r <= 70; ++r) s.ensure(r, 1).value = std::u16string(u"t") + std::u16string(static_cast<size_t>(r % 9), u'a');
    CellStore before = s;
    for (size_t len : {0u, 1u, 6u, 7u, 8u, 15u, 16u, 100u, 7u, 3u}) {
        std::u16string text(len, u'\u00e9');
        s.ensure(64, 1).value = text;
        s.ensure(65, 1).value = text;
        EXPECT_EQ(s.find(64, 1)->value.asString(), text);
        EXPECT_EQ(s.find(65, 1)->value.asString(), text);
        EXPECT_EQ(s.find(63, 1)->value.asString(), u"t" + std::u16string(63 % 9, u'a'));
        EXPECT_EQ(s.find(66, 1)->value.asString(), u"t" + std::u16string(66 % 9, u'a'));
    }
    for (int64_t r = 1; r <= 70; ++r)
        EXPECT_EQ(before.find(r, 1)->value.asString(), u"t" + std::u16string(static_cast<size_t>(r % 9), u'a'));
}

// Copies share blocks until one side writes; a write into a shared block (a value changed
// in place, a cell added in its middle, a cell erased) is the writer's alone, and a cell
// the other side holds stays where it is.
TEST(ExcelCellStore, CopyOnWriteAfterAWriteIntoASharedBlock) {
    struct Case {
        const char* name;
        void (*write)(CellStore&);
    };
    const Case cases[] = {
        {"value changed", [](CellStore& s) { s.findToChange(75, 1)->value = -1.0; }},
        {"cell added inside a full block", [](CellStore& s) { s.ensure(72, 1).value = -1.0; }},
        {"first cell of a block erased", [](CellStore& s) { s.erase(129, 1); }},
        {"walk that changes", [](CellStore& s) {
             s.forEachToChange(Rect{60, 1, 80, 1}, [](int64_t, int64_t, Cell& c) {
                 c.value = -c.value.asDouble();
                 return true;
             });
         }},
        {"rows shifted", [](CellStore& s) { s.shiftUp(Rect{10, 1, 12, 1}); }},
        {"cells moved left", [](CellStore& s) { s.shiftLeft(Rect{50, 1, 90, 1}); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        for (bool writeOriginal : {false, true}) {
            CellStore s;
            for (int64_t r = 1; r <= 400; r += 2) {
                s.ensure(r, 1).value = static_cast<double>(r);
                s.ensure(r, 2).value = static_cast<double>(r + 1000);
            }
            CellStore copy = s;
            CellStore& writer = writeOriginal ? s : copy;
            const CellStore& reader = writeOriginal ? copy : s;
            const Cell* held = reader.find(69, 1);
            Model unchanged;
            for (int64_t r = 1; r <= 400; r += 2) {
                unchanged.cells[{r, 1}] = static_cast<double>(r);
                unchanged.cells[{r, 2}] = static_cast<double>(r + 1000);
            }
            tc.write(writer);
            expectSame(reader, unchanged, 0);
            EXPECT_EQ(reader.find(69, 1), held);
            EXPECT_NE(stored(writer, Rect{1, 1, kRows, kCols}), modelled(unchanged, Rect{1, 1, kRows, kCols}));
        }
    }
}

// Copies share cells until they change them, and each outlives the other: the original
// going first (after either side changed some columns) leaves the copy whole.
TEST(ExcelCellStore, ACopyOutlivesItsOriginal) {
    for (int changed = 0; changed < 3; ++changed) {
        SCOPED_TRACE(changed);
        std::optional<CellStore> s(std::in_place);
        Model m;
        for (int64_t r = 1; r <= 300; ++r)
            for (int64_t c = 1; c <= 3; ++c) {
                s->ensure(r, c).value = static_cast<double>(r * 10 + c);
                m.cells[{r, c}] = static_cast<double>(r * 10 + c);
            }
        CellStore copy = *s;
        if (changed == 1) s->ensure(5, 2).value = -1.0;  // the original takes its own column 2
        if (changed == 2) {
            copy.ensure(5, 2).value = -1.0;  // the copy takes its own column 2
            m.cells[{5, 2}] = -1.0;
        }
        s.reset();
        expectSame(copy, m, changed);
        copy.ensure(301, 1).value = 1.0;
        copy.erase(1, 3);
        EXPECT_EQ(copy.find(301, 1)->value.asDouble(), 1.0);
        EXPECT_EQ(copy.size(), 900);
    }
}

// The sheet's last row is a row like the others: found, walked both ways, moved up by a
// deletion above it and gone with a deletion of itself.
TEST(ExcelCellStore, TheLastRowOfTheSheet) {
    CellStore s;
    for (int64_t r : {int64_t(1), kRows - 64, kRows - 1, kRows}) s.ensure(r, 5).value = static_cast<double>(r);
    EXPECT_EQ(s.find(kRows, 5)->value.asDouble(), static_cast<double>(kRows));
    EXPECT_EQ(stored(s, Rect{kRows, 1, kRows, kCols}), (std::vector<Triple>{{kRows, 5, double(kRows)}}));
    EXPECT_EQ(stored(s, Rect{kRows - 1, 5, kRows, 5}, true),
              (std::vector<Triple>{{kRows, 5, double(kRows)}, {kRows - 1, 5, double(kRows - 1)}}));
    s.deleteRows(2, 2);
    EXPECT_EQ(s.find(kRows, 5), nullptr);
    EXPECT_EQ(s.find(kRows - 1, 5)->value.asDouble(), static_cast<double>(kRows));
    EXPECT_EQ(s.bounds()->r2, kRows - 1);
    s.ensure(kRows, 5).value = 0.5;
    s.shiftUp(Rect{kRows, 5, kRows, 5});
    EXPECT_EQ(s.find(kRows, 5), nullptr);
    EXPECT_EQ(s.size(), 4);
    s.deleteRows(kRows - 2, kRows);
    EXPECT_EQ(s.bounds()->r2, kRows - 65);
    EXPECT_EQ(s.size(), 2);
}

}  // namespace
