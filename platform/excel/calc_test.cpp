// Calculated values: kept, made stale by writes, calculated once each in precedence order,
// cycles found exactly; checked against a naive evaluator that recomputes everything.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/com/text.h"
#include "platform/excel/address.h"
#include "platform/excel/engine.h"
#include "platform/excel/formula.h"

namespace {

using namespace excel;
using com::Variant;

// GoogleTest builds a new fixture for each test, so the engine's evaluation count starts again and
// tests can compare totals. The members depend on one another in the order declared: the workbook
// comes from the engine and the sheet from the workbook.
struct Calculation : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook(u"Book1");
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    // Reading is what triggers calculation. A write just marks dependents as stale, so a test that
    // counts evaluations must read the cells it wants counted.
    Variant get(const std::u16string& a) { return ws->Range(a)->Value(); }
    void formula(const std::u16string& a, const std::u16string& f) { ws->Range(a)->Formula(f); }
    // A running total, never reset. Cells found to be in a cycle are given #REF! without being
    // evaluated and so do not add to it.
    uint64_t evaluations() { return engine->formulaEvaluations(); }
};

std::u16string cell(int64_t r, int64_t c) {
    std::u16string col;
    // Column letters have no zero digit, hence the n - 1 in both places. For column 28, 27 % 26 is
    // 1, giving B, and 27 / 26 leaves 1, giving A in front of it: AB. Column 26 gives Z and then
    // stops at 0.
    for (int64_t n = c; n > 0; n = (n - 1) / 26) col.insert(col.begin(), static_cast<char16_t>(u'A' + (n - 1) % 26));
    return col + com::fromUtf8(std::to_string(r));
}

TEST_F(Calculation, ChainsOfAHundredThousandCellsCalculateInOrderOnce) {
    constexpr int kRows = 100000;
    ws->Range(u"A1")->Value(1);
    for (int r = 2; r <= kRows; ++r) formula(cell(r, 1), u"=" + cell(r - 1, 1) + u"+1");
    // Reading the middle first evaluates A2 to A50000, which is 49,999 cells. The read of the last
    // cell then needs just the other 50,000, so the total is 99,999 and no cell is done twice.
    EXPECT_EQ(get(u"A50000"), Variant(50000.0));
    EXPECT_EQ(get(cell(kRows, 1)), Variant(static_cast<double>(kRows)));
    EXPECT_EQ(evaluations(), static_cast<uint64_t>(kRows - 1));
    EXPECT_EQ(get(cell(kRows, 1)), Variant(static_cast<double>(kRows)));  // a read of a current cell
    EXPECT_EQ(evaluations(), static_cast<uint64_t>(kRows - 1));
    // The whole chain hangs on A1, so one write makes all 99,999 formulas stale and the next read
    // evaluates them a second time. The last cell is 5 + 99,999 = 100,004.
    ws->Range(u"A1")->Value(5);
    EXPECT_EQ(get(cell(kRows, 1)), Variant(static_cast<double>(kRows + 4)));
    EXPECT_EQ(evaluations(), static_cast<uint64_t>(2 * (kRows - 1)));
    // a chain closed into a ring is one cycle, however long
    formula(u"A1", u"=" + cell(kRows, 1));
    // The read starts in the middle of the ring, so the walk has to pass through A1 to come back
    // to its starting cell. The next read of A1 finds the error already stored.
    EXPECT_EQ(get(u"A70000"), Variant(com::CVErr::Ref));
    EXPECT_EQ(get(u"A1"), Variant(com::CVErr::Ref));
}

TEST_F(Calculation, DoublingChainsAndRunningSumsEvaluateEachCellOnce) {
    ws->Range(u"A1")->Value(1);
    ws->Range(u"B1")->Value(1);
    for (int r = 2; r <= 30; ++r) {
        // Each cell doubles the one above, so row r holds 2^(r-1) and A30 is 2^29. Evaluating both
        // operands anew at every level would take about that many steps instead of 29.
        formula(cell(r, 1), u"=" + cell(r - 1, 1) + u"+" + cell(r - 1, 1));
        // Row 2 is 1, and from there each sum is twice the one above: 1, 2, 4 and so on, so B30 is
        // 2^28. The range grows by a row each time, so these cells are recorded as readers of
        // overlapping rectangles, apart from B2, which reads a single cell.
        formula(cell(r, 2), u"=SUM(B$1:" + cell(r - 1, 2) + u")");
    }
    EXPECT_EQ(get(u"A30"), Variant(536870912.0));
    EXPECT_EQ(get(u"B30"), Variant(268435456.0));
    EXPECT_EQ(evaluations(), 58u);
    ws->Range(u"A1")->Value(2);
    EXPECT_EQ(get(u"A30"), Variant(1073741824.0));
    EXPECT_EQ(get(u"B30"), Variant(268435456.0));
    EXPECT_EQ(evaluations(), 58u + 29u);  // column B does not read A1
}

TEST_F(Calculation, RowsOfCountaReadingTheNextRowEvaluateEachCellOnce) {
    constexpr int kCols = 12, kRowsOfFormulas = 19;
    for (int c = 1; c <= kCols; ++c) ws->Range(cell(kRowsOfFormulas + 1, c))->Value(u"x");
    for (int r = 1; r <= kRowsOfFormulas; ++r)
        for (int c = 1; c <= kCols; ++c)
            formula(cell(r, c), u"=COUNTA(" + com::fromUtf8(std::to_string(r + 1) + ":" + std::to_string(r + 1)) + u")");
    // The first read, of A1, pulls in the twelve formulas of each of rows 2 to 19, so it costs 1 +
    // 18 * 12 = 217 evaluations. The other eleven cells of row 1 add one each, which makes 228.
    for (int r = 1; r <= kRowsOfFormulas; ++r)
        for (int c = 1; c <= kCols; ++c) EXPECT_EQ(get(cell(r, c)), Variant(12.0)) << r << "," << c;
    EXPECT_EQ(evaluations(), static_cast<uint64_t>(kCols * kRowsOfFormulas));
}

TEST_F(Calculation, CellsOfOneRowCountingTheirRowAreOneCycle) {
    for (int c = 1; c <= 12; ++c) formula(cell(1, c), u"=COUNTA(1:1)");
    formula(u"A2", u"=COUNTA(1:1)");        // reads the cycle, is not in it
    formula(u"B2", u"=IFERROR(A1,\"none\")");
    // Each of the twelve formulas reads the whole row, itself included, so they form one group and
    // get #REF! together.
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(get(cell(1, c)), Variant(com::CVErr::Ref));
    // COUNTA counts cells that hold errors too, so the twelve #REF! cells still count as twelve.
    EXPECT_EQ(get(u"A2"), Variant(12.0));
    EXPECT_EQ(get(u"B2"), Variant(u"none"));
    // Just A2 and B2 were evaluated; the twelve cells of the cycle got their error without running
    // their formulas.
    EXPECT_EQ(evaluations(), 2u);
    // a cell taken out of the cycle has a value again; the others still read themselves
    ws->Range(u"A1")->Value(7);
    EXPECT_EQ(get(u"B2"), Variant(7.0));
    EXPECT_EQ(get(u"B1"), Variant(com::CVErr::Ref));
    // Still twelve: one number and eleven errors.
    EXPECT_EQ(get(u"A2"), Variant(12.0));
}

TEST_F(Calculation, EveryCellOfACycleHasNoValueThoughOneMasksErrors) {
    // A1 -> B1 -> A1 and B1 -> C1 -> B1: one group of three, whatever order the walk meets them
    formula(u"A1", u"=B1");
    formula(u"B1", u"=A1+C1");
    formula(u"C1", u"=IFERROR(B1,5)");
    formula(u"D1", u"=IFERROR(C1,5)");
    // The walk numbers A1, B1 and C1 as 0, 1 and 2. C1 reaches back to 1 and B1 to 0, so neither
    // closes a group on its own, and all three are finished together when the walk returns to A1.
    // C1 therefore never runs its IFERROR, which would have turned the error into 5.
    EXPECT_EQ(get(u"A1"), Variant(com::CVErr::Ref));
    EXPECT_EQ(get(u"C1"), Variant(com::CVErr::Ref));
    // D1 reads the cycle from outside, so it is evaluated normally and its IFERROR does apply.
    EXPECT_EQ(get(u"D1"), Variant(5.0));
    // Takes C1 out of the group, but A1 and B1 still read each other, so A1 keeps its error.
    formula(u"C1", u"=2");
    EXPECT_EQ(get(u"A1"), Variant(com::CVErr::Ref));
    EXPECT_EQ(get(u"C1"), Variant(2.0));
}

TEST_F(Calculation, ACellHoldsOneValue) {
    ws->Range(u"A1")->Value(u"first");
    ws->Range(u"A2")->Value(u"second");
    ws->Range(u"A3")->Value(u"  third  ");
    ws->Range(u"C1")->Value(10);
    ws->Range(u"D1")->Value(20);
    formula(u"B2", u"=A:A");          // the row it stands in
    formula(u"B3", u"=TRIM(A1:A3)");  // an array result: its first element
    // Intersection would need the formula to stand in column C or D, since the range is one row
    // high. E is outside, which gives #VALUE!, while D7 below picks D1.
    formula(u"E5", u"=C1:D1");        // neither its row nor its column meets the range
    formula(u"D7", u"=C1:D1");
    // Column A holds three texts, so SUM gives 0 and COUNTA gives 3. Standing in column F, the
    // formula does not read itself through A:A.
    formula(u"F1", u"=SUM(A:A)+COUNTA(A:A)");
    EXPECT_EQ(get(u"B2"), Variant(u"second"));
    EXPECT_EQ(get(u"B3"), Variant(u"first"));
    EXPECT_EQ(get(u"E5"), Variant(com::CVErr::Value));
    EXPECT_EQ(get(u"D7"), Variant(20.0));
    EXPECT_EQ(get(u"F1"), Variant(3.0));
    EXPECT_EQ(com::toUtf8(ws->Range(u"B2")->Text()), "second");
    // Evaluate keeps the array
    Variant whole = ws->Evaluate(u"A1:A3");
    ASSERT_TRUE(whole.isArray());
    EXPECT_EQ(whole.asArray().rows, 3);
}

TEST_F(Calculation, OtherSheetsDeletionsAndPastesMakeValuesStale) {
    auto other = engine->addWorksheet(wb, u"Data");
    other->Range(u"A1")->Value(3);
    other->Range(u"A50")->Value(1);
    formula(u"A1", u"=Data!A1*2");
    formula(u"A2", u"=SUM(Data!A1:A5)");
    formula(u"A3", u"=Data!A50");
    EXPECT_EQ(get(u"A1"), Variant(6.0));
    other->Range(u"A3")->Value(4);
    EXPECT_EQ(get(u"A2"), Variant(7.0));
    // The deletion moves the cells but leaves the formulas' text alone: Data!A1 now finds the 4,
    // and Data!A50 is blank because its 1 has gone up to A48.
    other->Range(u"A1:A2")->Delete(xlShiftUp);  // 4 moves up to A1
    EXPECT_EQ(get(u"A1"), Variant(8.0));
    EXPECT_EQ(get(u"A2"), Variant(4.0));
    EXPECT_EQ(get(u"A3"), Variant());
    other->Range(u"A2")->Value(5);
    // The range now holds 4, 5, a blank and the pasted 5, hence 14.
    other->Range(u"A2")->Copy(other->Range(u"A4"));
    EXPECT_EQ(get(u"A2"), Variant(14.0));
    // Data!A9 is blank, so the paste empties A1. The product then treats the blank as 0.
    other->Range(u"A9")->Copy(other->Range(u"A1"));
    EXPECT_EQ(get(u"A1"), Variant(0.0));
    // Replaces the 1 that the deletion moved here. A3 is pointed at this cell so that the large
    // clear below has a reader outside the summed range to reach.
    other->Range(u"A48")->Value(2);
    formula(u"A3", u"=Data!A48");
    EXPECT_EQ(get(u"A3"), Variant(2.0));
    other->Range(u"A1:A100")->ClearContents();
    EXPECT_EQ(get(u"A2"), Variant(0.0));
    EXPECT_EQ(get(u"A3"), Variant());
    other->Range(u"A1")->Value(1);
    // The formulas still name the sheet Data, which no longer exists after the renaming, so their
    // references resolve to no sheet.
    other->Name(u"Gone");
    EXPECT_EQ(get(u"A2"), Variant(com::CVErr::Ref));
}

// ---- a model-based check against a naive evaluator ------------------------------------

// The sheet as the test knows it, and every value computed from nothing each time: a cell in
// a cycle (it reaches itself through what its formula reads) has no value; any other formula
// is evaluated by reading its precedents recursively.
struct Model : formula::CellSource {
    // An empty formula marks a constant; when the formula is set, the constant is not looked at.
    struct Content {
        Variant constant;
        std::u16string formula;
    };
    std::map<std::pair<int64_t, int64_t>, Content> cells;  // (row, col)
    // Valid only until the next change to cells. It is never emptied from inside, so the test
    // clears it after each write, before comparing.
    std::map<std::pair<int64_t, int64_t>, Variant> known;   // values of one pass of checks

    // Uses the same formula::Program as the engine to find references and to evaluate. The
    // comparison is thus a check on staleness, order and cycles, not on the parser or the
    // functions.
    static bool reads(const Content& c, std::pair<int64_t, int64_t> p) {
        formula::Program program(c.formula);
        for (const auto& ref : program.references())
            if (p.first >= ref.r1 && p.first <= ref.r2 && p.second >= ref.c1 && p.second <= ref.c2) return true;
        return false;
    }
    // The formula cells that read pos, directly or not (pos itself not counted unless in a cycle).
    std::set<std::pair<int64_t, int64_t>> readersOf(std::pair<int64_t, int64_t> pos) const {
        std::set<std::pair<int64_t, int64_t>> out;
        // The start is put on the work list but not into the result. It can enter the result only
        // when some formula reached from it reads it, which is exactly what inCycle() asks.
        std::vector<std::pair<int64_t, int64_t>> todo{pos};
        while (!todo.empty()) {
            auto p = todo.back();
            todo.pop_back();
            for (const auto& [q, content] : cells) {
                // Skipping cells already found is what ends the loop when formulas read each other
                // in a circle.
                if (content.formula.empty() || out.count(q)) continue;
                if (reads(content, p)) {
                    out.insert(q);
                    todo.push_back(q);
                }
            }
        }
        return out;
    }
    bool inCycle(std::pair<int64_t, int64_t> pos) const { return readersOf(pos).count(pos) > 0; }

    Variant value(int64_t row, int64_t col) override {
        auto it = cells.find({row, col});
        if (it == cells.end()) return Variant();
        if (it->second.formula.empty()) return it->second.constant;
        if (auto k = known.find(it->first); k != known.end()) return k->second;
        // The cycle test has to come first. Evaluating a formula calls back into value() for what
        // it reads, and in a cycle that would recurse without end.
        Variant v = inCycle(it->first) ? Variant(com::CVErr::Ref)
                                       : formula::Program(it->second.formula).evaluateInCell(*this, row, col);
        known[it->first] = v;
        return v;
    }
    void forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                       const std::function<void(int64_t, int64_t, const Variant&)>& fn) override {
        std::vector<std::pair<int64_t, int64_t>> in;
        for (const auto& [pos, content] : cells)
            if (pos.first >= r1 && pos.first <= r2 && pos.second >= c1 && pos.second <= c2) in.push_back(pos);
        std::sort(in.begin(), in.end());
        for (const auto& [r, c] : in) {
            Variant v = value(r, c);
            // Blank values are not reported, including those of a stored formula that gives an
            // empty result.
            if (!v.isEmpty()) fn(r, c, v);
        }
    }
};

TEST_F(Calculation, WritesRecalculateExactlyTheirDependentsAsANaiveEvaluatorSays) {
    // A fixed seed, so that a failing step can be reached again by running the same build.
    std::mt19937 rng(20261229);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A grid of 16 cells is small enough that random formulas often read each other, so chains and
    // cycles arise without being planned.
    constexpr int kSide = 4;
    auto someCell = [&] { return cell(1 + pick(kSide), 1 + pick(kSide)); };
    auto someRect = [&] {
        int r1 = 1 + pick(kSide), c1 = 1 + pick(kSide);
        // The second corner never lies above or left of the first, or outside the grid. For r1 = 4
        // the call is pick(1), which gives 0, so pick never divides by zero.
        return cell(r1, c1) + u":" + cell(r1 + pick(kSide - r1 + 1), c1 + pick(kSide - c1 + 1));
    };
    auto someFormula = [&]() -> std::u16string {
        switch (pick(7)) {
            case 0: return u"=" + someCell() + u"+" + someCell();
            case 1: return u"=SUM(" + someRect() + u")";
            case 2: return u"=COUNTA(" + someRect() + u")";
            case 3: return u"=IFERROR(" + someCell() + u",0)+1";
            case 4: return u"=IF(" + someCell() + u">3," + someCell() + u"," + someCell() + u")";
            case 5: return u"=LEN(" + someCell() + u")";
            default: return u"=" + com::fromUtf8(std::to_string(pick(9)));
        }
    };
    Model model;
    bool allCurrent = true;
    for (int step = 0; step < 600; ++step) {
        int r = 1 + pick(kSide), c = 1 + pick(kSide);
        std::pair<int64_t, int64_t> pos{r, c};
        int op = pick(10);
        bool singleWrite = op < 8;
        uint64_t before = evaluations();
        if (op < 4) {
            auto f = someFormula();
            formula(cell(r, c), f);
            model.cells[pos] = {Variant(), f};
        } else if (op < 7) {
            Variant v = pick(4) == 0 ? Variant(u"ab") : Variant(static_cast<double>(pick(6)));
            ws->Range(cell(r, c))->Value(v);
            model.cells[pos] = {v, u""};
        } else if (op < 8) {
            ws->Range(cell(r, c))->ClearContents();
            model.cells.erase(pos);
        } else if (op < 9) {
            // 80 cells, above the 64 up to which changedArea spreads from cell to cell. The area
            // covers the whole grid, so the model is simply emptied.
            ws->Range(u"A1:D20")->ClearContents();  // more cells than are spread from one by one
            model.cells.clear();
        } else {
            int r2 = 1 + pick(kSide), c2 = 1 + pick(kSide);
            ws->Range(cell(r, c))->Copy(ws->Range(cell(r2, c2)));
            // The model takes over the formula text unchanged, so a copied formula is expected to
            // go on reading the same cells. Copying a blank cell blanks the target, which the
            // model shows by having no entry.
            auto it = model.cells.find(pos);
            if (it == model.cells.end()) model.cells.erase({r2, c2});
            else model.cells[{r2, c2}] = it->second;
        }
        // Even steps read all sixteen cells. Odd steps read about a third, so the next write meets
        // a mixture of current and stale cells.
        bool readAll = step % 2 == 0;
        model.known.clear();
        for (int rr = 1; rr <= kSide; ++rr)
            for (int cc = 1; cc <= kSide; ++cc) {
                if (!readAll && pick(3) != 0) continue;
                EXPECT_EQ(get(cell(rr, cc)), model.value(rr, cc)) << "step " << step << " " << com::toUtf8(cell(rr, cc));
            }
        if (readAll && allCurrent && singleWrite) {
            // what the write made stale, evaluated once each: the cell itself and every reader
            auto stale = model.readersOf(pos);
            if (model.cells.count(pos) && !model.cells[pos].formula.empty()) stale.insert(pos);
            uint64_t expected = 0;
            for (const auto& p : stale)
                if (!model.inCycle(p)) ++expected;
            EXPECT_EQ(evaluations() - before, expected) << "step " << step;
        }
        allCurrent = readAll;
    }
}

}  // namespace

namespace {

// A copied sheet shares its cells with the original until either changes; each keeps its own
// cells and its own calculated values.
TEST_F(Calculation, ACopiedSheetKeepsItsOwnCellsAndValues) {
    for (int r = 1; r <= 50; ++r) ws->Range(cell(r, 1))->Value(r);
    formula(u"B1", u"=SUM(A:A)");
    formula(u"B2", u"=A1*2");
    // Read before the sheet is copied, so B1 already has a stored value at that point, while B2
    // has not been calculated yet.
    EXPECT_EQ(get(u"B1"), Variant(1275.0));
    ws->Copy(nullptr);
    auto copy = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(2));
    // Adds 100 to the original's sum and the next line takes away 50, so 1275 becomes 1325. The
    // copy must go on showing 1275.
    ws->Range(u"A1")->Value(101);
    ws->Range(u"A50")->ClearContents();
    EXPECT_EQ(get(u"B1"), Variant(1325.0));
    EXPECT_EQ(copy->Range(u"B1")->Value(), Variant(1275.0));
    EXPECT_EQ(copy->Range(u"B2")->Value(), Variant(2.0));
    EXPECT_EQ(get(u"B2"), Variant(202.0));
    // Now the copy changes: 1275 - 2 + 1000 = 2273, and the original's sum stays as it was.
    copy->Range(u"A2")->Value(1000);
    EXPECT_EQ(copy->Range(u"B1")->Value(), Variant(2273.0));
    EXPECT_EQ(get(u"B1"), Variant(1325.0));
    // The cell cleared in the original keeps its 50 in the copy.
    EXPECT_EQ(copy->Range(u"A50")->Value(), Variant(50.0));
    EXPECT_TRUE(get(u"A50").isEmpty());
}

}  // namespace
