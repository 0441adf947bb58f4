/*
 * These tests drive a spreadsheet engine through its object model: they write cells, call range,
 * sheet and application methods, and compare the resulting addresses, values and error numbers. A
 * fixture gives each test its own engine with one open workbook, so no cell state passes from one
 * test to the next. Inside a test the steps build on each other, and later expectations depend on
 * earlier writes and deletes. Expected failures go through errorOf, which yields the raised
 * number, or 0 when the call succeeds. Many tests are tables of cases run by one loop, with the
 * input streamed as a label so that a failure names its row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/com/error.h"
#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using com::errorOf;

using namespace excel;
using com::Variant;

// Members are initialised in declaration order and each one uses an earlier one: app and wb need
// engine, and ws needs wb. The cast is needed because a sheet collection can also hold chart
// sheets; for one of those it would give null.
struct ExcelEngine : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    std::shared_ptr<Application> app = engine->application();
    WorkbookPtr wb = engine->newWorkbook(u"Book1");
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    void set(const char16_t* addr, const Variant& v) { ws->Range(addr)->Value(v); }
    Variant get(const char16_t* addr) { return ws->Range(addr)->Value(); }
    std::u16string addr(const RangePtr& r) { return r->Address(); }
};

// Comparing UTF-8 strings lets a failed expectation print readable text instead of 16-bit code
// units.
std::string u8(const std::u16string& s) { return com::toUtf8(s); }

// ---- addresses ----------------------------------------------------------------

TEST_F(ExcelEngine, AddressForms) {
    // Each row gives an input reference, its normalised absolute form and its cell count. Corners
    // may come in any order: C3:A1 becomes $A$1:$C$3 with 3 x 3 = 9 cells. Whole columns and rows
    // keep their short form, so B:D stays $B:$D and counts 3 x 1048576 cells.
    struct Case {
        const char16_t* in;
        const char16_t* out;
        int64_t count;
    } cases[] = {
        {u"B2", u"$B$2", 1},
        {u"a1:c9", u"$A$1:$C$9", 27},
        {u"C3:A1", u"$A$1:$C$3", 9},
        {u"B:B", u"$B:$B", 1048576},
        {u"B:D", u"$B:$D", 3 * 1048576LL},
        {u"3:3", u"$3:$3", 16384},
        {u"$1:$3", u"$1:$3", 3 * 16384LL},
        {u"A1:A3,C1:C3", u"$A$1:$A$3,$C$1:$C$3", 6},
        {u"XFD1048576", u"$XFD$1048576", 1},
    };
    for (auto& c : cases) {
        auto r = ws->Range(c.in);
        EXPECT_EQ(u8(r->Address()), u8(c.out)) << u8(c.in);
        EXPECT_EQ(r->Count(), c.count) << u8(c.in);
    }
    EXPECT_EQ(u8(ws->Cells()->Address()), "$1:$1048576");
    // The sheet has 2^20 rows and 2^14 columns, so the count is 2^34 = 17179869184. That does not
    // fit in 32 bits, which is why counts are int64_t.
    EXPECT_EQ(ws->Cells()->Count(), int64_t(1) << 34);
    EXPECT_EQ(u8(ws->Range(u"B2")->Address(true)), "[Book1]Sheet1!$B$2");
    // The limits are tested one step outside: row 0, column XFE just after XFD, and row 1048577
    // just after the last one. The final entry names a sheet that the workbook does not have. All
    // of them raise 1004, the same number as a malformed reference.
    for (auto bad : {u"", u"A0", u"XFE1", u"A1048577", u"1A", u"A1:", u"Nope!A1"})
        EXPECT_EQ(errorOf([&] { ws->Range(bad); }), 1004) << u8(bad);
}

TEST_F(ExcelEngine, NavigationMembers) {
    auto r = ws->Range(u"B2:D5");
    EXPECT_EQ(r->RowsCount(), 4);
    EXPECT_EQ(r->ColumnsCount(), 3);
    EXPECT_EQ(r->Rows()->Count(), 4);
    EXPECT_EQ(r->Columns()->Count(), 3);
    // Row and column numbers are one-based and relative to the range: the second row of B2:D5 is
    // sheet row 3.
    EXPECT_EQ(addr(r->Rows(2)), u"$B$3:$D$3");
    EXPECT_EQ(addr(r->Columns(3)), u"$D$2:$D$5");
    EXPECT_EQ(addr(r->Cells(1, 1)), u"$B$2");
    EXPECT_EQ(addr(r->Cells(6, 1)), u"$B$7");  // may lie outside
    // A single index runs across each row before going down. With three columns, items 1 to 3 are
    // B2:D2 and item 4 is B3.
    EXPECT_EQ(addr(r->Item(4)), u"$B$3");
    EXPECT_EQ(addr(r->EntireRow()), u"$2:$5");
    EXPECT_EQ(addr(r->EntireColumn()), u"$B:$D");
    EXPECT_EQ(addr(r->Offset(1, 0)), u"$B$3:$D$6");
    EXPECT_EQ(addr(r->Resize(2, 1)), u"$B$2:$B$3");
    // Moving up two rows from row 2 would start at row 0, which is off the sheet, so Offset raises
    // an error rather than clamping.
    EXPECT_EQ(errorOf([&] { r->Offset(-2, 0); }), 1004);
    EXPECT_EQ(errorOf([&] { r->Resize(0, 1); }), 1004);
    // Rows.Count reads the first area only
    auto multi = ws->Range(u"A1:A3,C1:C10");
    EXPECT_EQ(multi->RowsCount(), 3);
    // Count adds up all areas, 3 + 10 = 13, unlike RowsCount above.
    EXPECT_EQ(multi->Count(), 13);
    EXPECT_EQ(multi->Areas()->Count(), 2);
    EXPECT_EQ(addr(multi->Areas()->Item(2)), u"$C$1:$C$10");
    EXPECT_EQ(addr(app->Intersect(ws->Range(u"A1:C3"), ws->Range(u"B2:D9"))), u"$B$2:$C$3");
    // Ranges without a common cell give a null pointer, not an error, so callers have to test the
    // result.
    EXPECT_EQ(app->Intersect(ws->Range(u"A1"), ws->Range(u"B2")), nullptr);
}

TEST_F(ExcelEngine, EndFindsTheEdgesOfBlocks) {
    // This leaves gaps at A4:A6 and B1, so the cases can start inside a block, at its edge, in a
    // gap and beyond the last filled cell.
    for (auto a : {u"A1", u"A2", u"A3", u"A7", u"A8", u"C1", u"D1"}) set(a, u"x");
    struct Case {
        const char16_t* from;
        long dir;
        const char16_t* to;
    } cases[] = {
        {u"A1", xlDown, u"$A$3"},  {u"A3", xlDown, u"$A$7"},   {u"A8", xlDown, u"$A$1048576"},
        {u"A1048576", xlUp, u"$A$8"}, {u"A7", xlUp, u"$A$3"},   {u"A5", xlUp, u"$A$3"},
        {u"A1", xlUp, u"$A$1"},    {u"A1", xlToRight, u"$C$1"}, {u"C1", xlToRight, u"$D$1"},
        {u"D1", xlToLeft, u"$C$1"}, {u"B1", xlToLeft, u"$A$1"}, {u"E1", xlToRight, u"$XFD$1"},
    };
    // If the neighbour is filled, End runs to the last cell of the block: A1 down gives A3. If the
    // neighbour is empty, it jumps to the next filled cell: A3 down gives A7. With nothing more in
    // that direction it stops at the sheet's border, as A8 down does at row 1048576. A start in a
    // gap, such as A5 going up, stops at the first filled cell, A3.
    for (auto& c : cases) EXPECT_EQ(u8(addr(ws->Range(c.from)->End(c.dir))), u8(c.to)) << u8(c.from);
}

// ---- values and text -------------------------------------------------------------

TEST_F(ExcelEngine, TextWritesStayText) {
    set(u"A1", u"12");
    set(u"A2", u"=1+1");
    set(u"A3", u"TRUE");
    // Strings assigned through Value are stored as they are, without being parsed as numbers,
    // formulas or booleans. typeEntry differs: there a typed "12" becomes the number 12.
    EXPECT_TRUE(get(u"A1").isString());
    EXPECT_EQ(get(u"A2"), Variant(u"=1+1"));
    EXPECT_FALSE(ws->Range(u"A2")->HasFormula());
    EXPECT_TRUE(get(u"A3").isString());
    set(u"A1", u"");
    // Writing an empty string leaves the cell empty, not holding a zero-length string. This is why
    // the used range shrinks to A2 at the end of the test.
    EXPECT_TRUE(get(u"A1").isEmpty());
    set(u"A3", Variant());
    EXPECT_TRUE(get(u"A3").isEmpty());
    EXPECT_EQ(u8(addr(ws->UsedRange())), "$A$2");
}

// Halves round away from zero, so 2.5 shows as 3 and -2.5 as -3. The double nearest to 1.005 lies
// slightly below it, yet the expected text is 1.01, so rounding has to work on the decimal value
// and not on the raw binary one. Booleans, text and error values ignore a numeric format.
TEST_F(ExcelEngine, DisplayedTextFollowsTheNumberFormat) {
    struct Case {
        Variant v;
        const char16_t* fmt;
        const char16_t* text;
    } cases[] = {
        {12.5, u"General", u"12.5"},  {2.5, u"0", u"3"},       {-2.5, u"0", u"-3"},     {1.005, u"0.00", u"1.01"},
        {1234.5, u"#,##0.00", u"1,234.50"}, {0.25, u"0%", u"25%"}, {12.5, u"@", u"12.5"}, {45000, u"m/d/yyyy", u"3/15/2023"},
        {45000, u"yyyy-mm-dd", u"2023-03-15"}, {1e20, u"General", u"1E+20"}, {true, u"0.00", u"TRUE"},
        {Variant(u"abc"), u"0.00", u"abc"}, {Variant(com::CVErr::NA), u"General", u"#N/A"},
    };
    // All cases share the cell B2, so each pass must set both the value and the format; otherwise
    // the format of the previous case would still apply.
    for (auto& c : cases) {
        auto cell = ws->Range(u"B2");
        cell->Value(c.v);
        cell->NumberFormat(c.fmt);
        EXPECT_EQ(u8(cell->Text()), u8(c.text)) << u8(c.fmt);
    }
}

TEST_F(ExcelEngine, FormulaCellsComputeAndCyclesGiveAnError) {
    set(u"A1", 2);
    set(u"A2", 3);
    ws->Range(u"A3")->Formula(u"=SUM(A1:A2)");
    EXPECT_EQ(get(u"A3"), Variant(5.0));
    EXPECT_EQ(u8(ws->Range(u"A3")->Formula()), "=SUM(A1:A2)");
    // B1 is entered while B2 is still empty, and the cycle closes with the write to B2. Entering
    // the formulas raises nothing; the cycle shows as an error value when the cell is read.
    ws->Range(u"B1")->Formula(u"=B2+1");
    ws->Range(u"B2")->Formula(u"=B1+1");
    EXPECT_TRUE(get(u"B1").isError());
    ws->Range(u"C1")->Formula(u"=C1");
    EXPECT_TRUE(get(u"C1").isError());
    // Evaluate counts the result of the formula in A3 as well: 2 + 3 + 5 = 10.
    EXPECT_EQ(ws->Evaluate(u"SUM(A1:A3)"), Variant(10.0));
}

TEST_F(ExcelEngine, ArraysReadAndWriteTheFirstArea) {
    com::VArray a;
    a.rows = 2;
    a.cols = 2;
    // The data lies row by row, so element 2, true, is at(1, 0) and lands in B3. Array indices
    // start at 0, whereas range indices start at 1.
    a.data = {1, u"x", true, Variant()};
    ws->Range(u"B2:C3")->Value(a);
    auto back = ws->Range(u"B2:C3")->Value().asArray();
    EXPECT_EQ(back.at(0, 0), Variant(1));
    EXPECT_EQ(back.at(0, 1), Variant(u"x"));
    EXPECT_EQ(back.at(1, 0), Variant(true));
    EXPECT_TRUE(back.at(1, 1).isEmpty());
    // A single value assigned to a range of several cells fills each of them.
    ws->Range(u"E1:E3")->Value(u"same");
    EXPECT_EQ(get(u"E3"), Variant(u"same"));
}

// ---- used range -------------------------------------------------------------------

TEST_F(ExcelEngine, UsedRangeIsTheBoxOfContentAndFormatting) {
    // An empty sheet still reports A1 as its used range, so callers never get null here.
    EXPECT_EQ(addr(ws->UsedRange()), u"$A$1");
    set(u"C3", 1);
    set(u"B5", u"x");
    // The box spans the outermost rows and columns in use: C3 and B5 give rows 3 to 5 and columns
    // B to C, although B3 itself is empty.
    EXPECT_EQ(addr(ws->UsedRange()), u"$B$3:$C$5");
    ws->Range(u"F2")->Interior()->ColorIndex(6);
    EXPECT_EQ(addr(ws->UsedRange()), u"$B$2:$F$5");
    engine->addComment(ws->Range(u"A9"), u"note");
    ws->Range(u"H1")->NumberFormat(u"0.00");
    // The comment in A9 adds column A and row 9, and the number format in H1 adds row 1 and column
    // H. Neither cell holds a value.
    EXPECT_EQ(addr(ws->UsedRange()), u"$A$1:$H$9");
    ws->Cells()->ClearComments();
    ws->Range(u"H1")->NumberFormat(u"General");
    ws->Range(u"F2")->Interior()->ColorIndex(xlColorIndexNone);
    // Setting a format back to General or a colour back to none must make the cell count as unused
    // again, or the box would stay too large after formatting is removed.
    EXPECT_EQ(addr(ws->UsedRange()), u"$B$3:$C$5");
    ws->Cells()->ClearContents();
    EXPECT_EQ(addr(ws->UsedRange()), u"$A$1");
}

TEST_F(ExcelEngine, InteriorColorIndexReportsMixedAndNone) {
    auto r = ws->Range(u"A1:A2");
    EXPECT_EQ(r->Interior()->ColorIndex(), Variant(static_cast<long>(xlColorIndexNone)));
    ws->Range(u"A1")->Interior()->ColorIndex(3);
    // Empty means that the cells differ: here A1 has index 3 and A2 has none. It must not be
    // mistaken for xlColorIndexNone, which means that no cell of the range is coloured.
    EXPECT_TRUE(r->Interior()->ColorIndex().isEmpty());
    r->Interior()->ColorIndex(3);
    EXPECT_EQ(r->Interior()->ColorIndex(), Variant(3));
    EXPECT_EQ(errorOf([&] { r->Interior()->ColorIndex(99); }), 1004);
}

// ---- deleting -------------------------------------------------------------------------

// A 4x4 grid: A1 = "A1", B3 = "B3"...
struct DeleteCase {
    const char16_t* range;
    // With nullopt, Delete picks the direction itself: whole rows close up, whole columns close
    // left, and for a smaller block the shape decides. A value sets the direction explicitly.
    std::optional<long> shift;
    const char16_t* probe;     // cell read after the delete
    const char16_t* expected;  // its value ("" = empty)
    const char16_t* held;      // a range held across the delete
    const char16_t* heldAfter;  // where it is then ("" = gone)
};

TEST_F(ExcelEngine, DeleteShiftsCellsAndHeldRangesFollow) {
    DeleteCase cases[] = {
        {u"2:2", std::nullopt, u"A2", u"A3", u"C4", u"$C$3"},
        {u"2:3", std::nullopt, u"B2", u"B4", u"B2:B4", u"$B$2"},
        {u"B:B", std::nullopt, u"B1", u"C1", u"D1", u"$C$1"},
        {u"B2", xlShiftUp, u"B2", u"B3", u"B4", u"$B$3"},
        {u"B2", xlShiftUp, u"C2", u"C2", u"C4", u"$C$4"},
        {u"B2", xlShiftToLeft, u"B2", u"C2", u"D2", u"$C$2"},
        {u"B2", xlShiftToLeft, u"B3", u"B3", u"D3", u"$D$3"},
        {u"A1:B1", std::nullopt, u"A1", u"A2", u"A1:A4", u"$A$1:$A$3"},  // wider than tall: up
        {u"A1:A2", std::nullopt, u"A1", u"B1", u"C1", u"$B$1"},          // taller than wide: left
        {u"B2", xlShiftUp, u"B4", u"", u"B2", u""},
        {u"B:C", -4131, u"B1", u"D1", u"B:B", u""},
        {u"1:1", std::nullopt, u"A1", u"A2", u"B:B", u"$B:$B"},
    };
    // Each case gets its own workbook, because a delete moves the cells that the next case would
    // probe.
    for (auto& c : cases) {
        auto fresh = engine->newWorkbook();
        auto s = std::dynamic_pointer_cast<Worksheet>(fresh->Sheets()->Item(1));
        for (int r = 1; r <= 4; ++r)
            for (char16_t col = u'A'; col <= u'D'; ++col) {
                // The address is built from one letter and one digit, and is also stored as the
                // cell's value, so a probe shows where a cell came from. Adding the row to '0'
                // works for rows 1 to 9 only.
                std::u16string a(1, col);
                a += static_cast<char16_t>(u'0' + r);
                s->Range(a)->Value(a);
            }
        // The range has to be taken before the delete, since the test is about how an existing
        // range object is adjusted. For example, B2:B4 held while rows 2:3 go keeps just the old
        // B4, which is now $B$2.
        auto held = s->Range(c.held);
        s->Range(c.range)->Delete(c.shift);
        std::string label = u8(c.range) + " probe " + u8(c.probe);
        EXPECT_EQ(u8(s->Range(c.probe)->Value().isEmpty() ? u"" : s->Range(c.probe)->Value().asString()), u8(c.expected))
            << label;
        // A held range whose cells are all gone stays a valid object with Count 0, but reading its
        // value raises 424.
        if (std::u16string(c.heldAfter).empty()) {
            EXPECT_EQ(held->Count(), 0) << label;
            EXPECT_EQ(errorOf([&] { held->Value(); }), 424) << label;
        } else {
            EXPECT_EQ(u8(held->Address()), u8(c.heldAfter)) << label;
        }
    }
}

TEST_F(ExcelEngine, DeletingRowsMovesRulesSelectionAndComments) {
    set(u"A5", u"x");
    engine->addComment(ws->Range(u"A5"), u"note");
    // The rule covers B4:B6, so once rows 1 and 2 are deleted it must cover B2:B4.
    ws->Range(u"B4:B6")->Validation()->Add(xlValidateCustom, 1, 1, u"=B4<>\"\"");
    ws->Range(u"A5")->Select();
    ws->Range(u"1:2")->Delete();
    EXPECT_EQ(u8(ws->Range(u"A3")->Comment()->Text()), "note");
    // Selection can be a range or a shape, so it has to be cast before its address can be read.
    EXPECT_EQ(addr(std::dynamic_pointer_cast<Range>(app->Selection())), u"$A$3");
    EXPECT_EQ(ws->Range(u"B2")->Validation()->Type(), xlValidateCustom);
    // B5 is the first cell below the moved rule. Reading Type where no rule exists raises 1004.
    EXPECT_EQ(errorOf([&] { ws->Range(u"B5")->Validation()->Type(); }), 1004);
}

TEST_F(ExcelEngine, DeletingOneRowAtATimeFromAWalkKeepsTheWalkRight) {
    // Every third row is marked: 666 of the 2000 rows are dropped and 1334 remain.
    for (int i = 1; i <= 2000; ++i) ws->Cells()->Cells(i, 1)->Value(i % 3 == 0 ? Variant(u"drop") : Variant(i));
    auto walk = ws->Range(u"A1:A2000");
    // The loop runs from the bottom up, so a delete shifts only rows that were already visited.
    // Going down, the row that moves into the gap would be skipped. The walk range shrinks with
    // each delete, yet Item(i) for the smaller indices still to come keeps its meaning.
    for (int64_t i = walk->Count(); i >= 1; --i) {
        auto cell = walk->Item(i);
        if (cell->Value() == Variant(u"drop")) cell->EntireRow()->Delete();
    }
    EXPECT_EQ(walk->Count(), 1334);
    EXPECT_EQ(u8(walk->Address()), "$A$1:$A$1334");
    // Row 3 was dropped, so 4 moves up into its place. 2000 is not a multiple of 3, so it survives
    // as the last row, 1334.
    EXPECT_EQ(ws->Range(u"A3")->Value(), Variant(4));
    EXPECT_EQ(ws->Range(u"A1334")->Value(), Variant(2000));
    EXPECT_TRUE(ws->Range(u"A1335")->Value().isEmpty());
}

// ---- SpecialCells ------------------------------------------------------------------------

TEST_F(ExcelEngine, SpecialCells) {
    set(u"A1", 1);
    set(u"C1", 1);
    set(u"A3", 1);
    ws->Range(u"B3")->Formula(u"=A1");
    set(u"C3", u"x");
    // The search over all cells is limited to the used range A1:C3. Its blanks are B1 and the
    // whole of row 2, hence 1 + 3 = 4 cells in two areas, and not the billions of empty cells
    // around them.
    EXPECT_EQ(addr(ws->Cells()->SpecialCells(xlCellTypeBlanks)), u"$B$1,$A$2:$C$2");
    EXPECT_EQ(ws->Cells()->SpecialCells(xlCellTypeBlanks)->Count(), 4);
    // The last cell is the bottom-right corner of the sheet's used range, even when the call is
    // made on A1 alone.
    EXPECT_EQ(addr(ws->Range(u"A1")->SpecialCells(xlCellTypeLastCell)), u"$C$3");
    EXPECT_EQ(addr(ws->Cells()->SpecialCells(xlCellTypeFormulas)), u"$B$3");
    // B3 holds a formula and is left out, which is why A3 and C3 appear as separate areas.
    EXPECT_EQ(addr(ws->Range(u"A1:C3")->SpecialCells(xlCellTypeConstants)), u"$A$1,$C$1,$A$3,$C$3");
    // Returns true just when the call raises both the expected number and the expected text. 1004
    // is used for many failures, so the number alone would not show that the reason was an empty
    // result.
    auto none = [&](long type) {
        try {
            ws->Cells()->SpecialCells(type);
        } catch (const com::Error& e) {
            return e.number() == 1004 && e.description() == u"No cells were found.";
        }
        return false;
    };
    EXPECT_TRUE(none(xlCellTypeComments));
    engine->addComment(ws->Range(u"B2"), u"c");
    EXPECT_EQ(addr(ws->Cells()->SpecialCells(xlCellTypeComments)), u"$B$2");
    ws->Range(u"A1:C3")->ClearContents();
    EXPECT_TRUE(none(xlCellTypeConstants));
    EXPECT_TRUE(none(xlCellTypeFormulas));
}

// ---- Find -------------------------------------------------------------------------------------

TEST_F(ExcelEngine, FindStartsAfterTheFirstCellAndWraps) {
    set(u"A1", u"apple");
    set(u"A2", u"pear");
    set(u"A3", u"Apple");
    set(u"A4", u"apple pie");
    set(u"A5", 1.5);
    // The format makes 1.5 display as "1.50". Find with xlValues compares displayed text, so the
    // string "1.50" matches as a whole while the number 1.5 finds nothing.
    ws->Range(u"A5")->NumberFormat(u"0.00");
    auto r = ws->Range(u"A1:A5");
    struct Case {
        Variant what;
        const char16_t* after;
        long lookAt;
        bool matchCase;
        const char16_t* found;  // "" = Nothing
    } cases[] = {
        {u"apple", nullptr, xlWhole, false, u"$A$3"},
        {u"apple", u"A3", xlWhole, false, u"$A$1"},
        {u"apple", nullptr, xlWhole, true, u"$A$1"},
        {u"apple", nullptr, xlPart, false, u"$A$3"},
        {u"apple", u"A3", xlPart, false, u"$A$4"},
        {u"p?ar", nullptr, xlWhole, false, u"$A$2"},
        {u"*pie", nullptr, xlWhole, false, u"$A$4"},
        {u"1.50", nullptr, xlWhole, false, u"$A$5"},
        {1.5, nullptr, xlWhole, false, u""},
        {u"plum", nullptr, xlWhole, false, u""},
    };
    for (auto& c : cases) {
        // A null start cell means that the search begins after the first cell, so A1 is checked
        // last, after wrapping round. "apple" therefore finds A3 first when case is ignored. With
        // matchCase, A3 fails on its capital and A4 is not a whole match, so the search wraps to
        // A1.
        auto f = r->Find(c.what, c.after ? ws->Range(c.after) : nullptr, xlValues, c.lookAt, xlByRows, xlNext, c.matchCase);
        EXPECT_EQ(u8(f ? f->Address() : u""), u8(c.found)) << u8(c.what.toText());
    }
    // Going backwards from A1 wraps at once to A5, then passes A4, which is not a whole match, and
    // stops at A3.
    auto back = r->Find(u"apple", nullptr, xlValues, xlWhole, xlByRows, xlPrevious);
    EXPECT_EQ(addr(back), u"$A$3");
}

// ---- sheets ---------------------------------------------------------------------------------

TEST_F(ExcelEngine, SheetNamesFollowTheHostRules) {
    // The second sheet exists so that "other" collides with it: names must be unique regardless of
    // case.
    engine->addWorksheet(wb, u"Other");
    struct Case {
        std::u16string name;
        bool ok;
    } cases[] = {
        {u"Data", true},  {u"a b-c_(1)", true}, {std::u16string(31, u'x'), true}, {std::u16string(32, u'x'), false},
        {u"", false},     {u"a:b", false},      {u"a\\b", false},  {u"a/b", false}, {u"a?b", false},
        {u"a*b", false},  {u"a[b", false},      {u"a]b", false},   {u"other", false}, {u"SHEET1", true},
    };
    auto s = wb->Sheets()->Item(1);
    for (auto& c : cases) {
        // The names are applied one after another to the same sheet. The length limit is 31
        // characters, so 31 pass and 32 are refused.
        long err = errorOf([&] { s->Name(c.name); });
        EXPECT_EQ(err, c.ok ? 0 : 1004) << u8(c.name);
        if (c.ok) {
            EXPECT_EQ(s->Name(), c.name);
        }
    }
}

TEST_F(ExcelEngine, TheLastVisibleSheetCannotBeHiddenOrDeleted) {
    auto second = engine->addWorksheet(wb, u"Two");
    auto first = wb->Sheets()->Item(1);
    EXPECT_EQ(errorOf([&] { first->Visible(7); }), 1004);
    first->Visible(xlSheetVeryHidden);
    // Hiding the active sheet hands activation to a sheet that is still visible.
    EXPECT_EQ(wb->ActiveSheet()->Name(), u"Two");
    // Two is now the single visible sheet, so neither hiding nor deleting it is allowed, although
    // the workbook still has another, hidden sheet.
    EXPECT_EQ(errorOf([&] { second->Visible(xlSheetHidden); }), 1004);
    EXPECT_EQ(errorOf([&] { second->Delete(); }), 1004);
    first->Delete();  // a hidden sheet may go
    EXPECT_EQ(wb->Sheets()->Count(), 1);
    // The pointer outlives the deleted sheet; using it raises 424 instead of reaching freed data.
    EXPECT_EQ(errorOf([&] { first->Name(); }), 424);
    // A missing index and an unknown name both raise 9, not the 1004 used for refused operations.
    EXPECT_EQ(errorOf([&] { wb->Sheets()->Item(2); }), 9);
    EXPECT_EQ(errorOf([&] { wb->Sheets()->Item(u"Sheet1"); }), 9);
}

TEST_F(ExcelEngine, DeleteAsksOnlyWhileAlertsAreOn) {
    // With a second sheet present, the rule about the last visible sheet does not get in the way,
    // so the alert handler alone decides.
    engine->addWorksheet(wb, u"Two");
    set(u"A1", 1);
    int asked = 0;
    engine->setAlertHandler([&](const std::u16string&) {
        ++asked;
        // Answering false declines the delete, so both sheets are still there after the first
        // attempt.
        return false;
    });
    ws->Delete();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(wb->Sheets()->Count(), 2);
    // With alerts off the handler is not called, and the delete goes ahead without an answer.
    app->DisplayAlerts(false);
    ws->Delete();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(wb->Sheets()->Count(), 1);
}

TEST_F(ExcelEngine, CopyBeforeIsDeepNamedAndActive) {
    set(u"A1", u"keep");
    ws->Range(u"A1")->Interior()->ColorIndex(4);
    engine->addComment(ws->Range(u"A1"), u"c");
    engine->addShape(ws, {u"TextBox 1", msoTextBox, u"hi", true, {}});
    ws->Range(u"B:B")->Validation()->Add(xlValidateCustom, 1, 1, u"=COUNTIF($B:$B,B1)=1");
    ws->Name(u"Data");
    // The argument is the sheet to insert before. The copy becomes the active sheet, which is how
    // the test gets hold of it, and it pushes ws from index 1 to 2.
    ws->Copy(ws);
    auto copy = std::dynamic_pointer_cast<Worksheet>(wb->ActiveSheet());
    ASSERT_TRUE(copy);
    EXPECT_EQ(u8(copy->Name()), "Data (2)");
    EXPECT_EQ(copy->Index(), 1);
    EXPECT_EQ(ws->Index(), 2);
    EXPECT_EQ(copy->Range(u"A1")->Value(), Variant(u"keep"));
    EXPECT_EQ(copy->Range(u"A1")->Interior()->ColorIndex(), Variant(4));
    EXPECT_EQ(u8(copy->Range(u"A1")->Comment()->Text()), "c");
    EXPECT_EQ(copy->Shapes()->Count(), 1);
    EXPECT_EQ(copy->Range(u"B7")->Validation()->Type(), xlValidateCustom);
    // Changes to the copy's cells and shapes must not reach the source sheet, which the next two
    // expectations confirm.
    copy->Range(u"A1")->Value(u"changed");
    copy->Shapes()->Item(1)->Delete();
    EXPECT_EQ(get(u"A1"), Variant(u"keep"));
    EXPECT_EQ(ws->Shapes()->Count(), 1);
    ws->Copy(ws);
    EXPECT_EQ(u8(wb->ActiveSheet()->Name()), "Data (3)");
    // A null argument puts the copy at the end. The source is "Data (2)" and the result is "Data
    // (4)", so the old suffix is replaced by the next free number rather than getting a second
    // suffix.
    copy->Copy(nullptr);
    EXPECT_EQ(u8(wb->Sheets()->Item(wb->Sheets()->Count())->Name()), "Data (4)");
    // 28 characters plus the four of " (2)" make 32, one more than a sheet name may have, so the
    // copy is refused.
    ws->Name(std::u16string(28, u'x'));
    EXPECT_EQ(errorOf([&] { ws->Copy(ws); }), 1004);
}

// ---- validation and typed entries ------------------------------------------------------------------

TEST_F(ExcelEngine, DuplicateRuleRefusesATypedDuplicate) {
    auto col = ws->Range(u"B:B");
    auto v = col->Validation();
    // Add raises 1004 on cells that already have a rule, as shown near the end of this test, so
    // any old rule is removed first. Delete on cells without a rule does nothing.
    v->Delete();
    // B1 in the formula is relative to the first cell of the rule's range, so for an entry in B7
    // the count looks for B7. The new entry is counted too, so a unique value gives exactly 1.
    v->Add(xlValidateCustom, xlValidAlertStop, xlBetween, u"=COUNTIF($B:$B,B1)=1");
    v->ErrorTitle(u"Dupes");
    v->ErrorMessage(u"Duplicate Entry!");
    // Formula1 returns the text as it was entered, even when read from B9; it is not shifted to
    // that cell.
    EXPECT_EQ(u8(ws->Range(u"B9")->Validation()->Formula1()), "=COUNTIF($B:$B,B1)=1");
    EXPECT_TRUE(v->IgnoreBlank());
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B1"), u"apple").accepted);
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B2"), u"pear").accepted);
    // COUNTIF ignores case, so APPLE in B7 together with apple in B1 gives 2 and the entry is
    // refused. The cell must then keep its earlier state, here empty.
    auto res = engine->typeEntry(ws->Range(u"B7"), u"APPLE");
    EXPECT_FALSE(res.accepted);
    EXPECT_EQ(u8(res.errorTitle), "Dupes");
    EXPECT_EQ(u8(res.errorMessage), "Duplicate Entry!");
    EXPECT_TRUE(get(u"B7").isEmpty());
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B2"), u"pear").accepted);  // the cell's own old value is replaced
    // An empty entry passes without satisfying the count, in line with IgnoreBlank being on.
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B2"), u"").accepted);
    EXPECT_TRUE(engine->typeEntry(ws->Range(u"B3"), u"12").accepted);
    EXPECT_EQ(get(u"B3"), Variant(12.0));
    ws->Range(u"B8")->Value(u"apple");  // code is never validated
    EXPECT_EQ(get(u"B8"), Variant(u"apple"));
    EXPECT_EQ(errorOf([&] { ws->Range(u"B1:B2")->Validation()->Add(xlValidateCustom, 1, 1, u"=TRUE"); }), 1004);
    col->Validation()->Delete();
    EXPECT_EQ(errorOf([&] { col->Validation()->Type(); }), 1004);
}

TEST_F(ExcelEngine, ProtectedSheetsRefuseChanges) {
    set(u"A1", 1);
    // A1 is filled first, because writes raise 1004 once the sheet is protected.
    engine->setProtected(ws, true);
    EXPECT_TRUE(ws->ProtectContents());
    EXPECT_EQ(errorOf([&] { set(u"A1", 2); }), 1004);
    EXPECT_EQ(errorOf([&] { ws->Range(u"1:1")->Delete(); }), 1004);
    EXPECT_EQ(errorOf([&] { ws->Range(u"A1")->ClearContents(); }), 1004);
    EXPECT_EQ(errorOf([&] { ws->DrawingObjects()->Delete(); }), 1004);
    // A typed entry reports the refusal in its result, whereas the object model calls above raise
    // an error.
    EXPECT_FALSE(engine->typeEntry(ws->Range(u"A1"), u"3").accepted);
    EXPECT_EQ(get(u"A1"), Variant(1));
}

// ---- application ---------------------------------------------------------------------------------

TEST_F(ExcelEngine, PropertyWritesAreRecordedInOrder) {
    // Starting from an empty log means that the comparison below sees just the seven writes of
    // this test. Their order is part of what is checked.
    engine->clearPropertyWrites();
    app->AutoCorrect()->ReplaceText(false);
    app->DisplayAlerts(false);
    app->EnableCancelKey(xlErrorHandler);
    app->ScreenUpdating(false);
    app->Calculation(xlCalculationManual);
    app->EnableEvents(false);
    app->StatusBar(u"Processing...!");
    std::vector<std::string> names;
    for (auto& w : engine->propertyWrites()) names.push_back(w.name);
    // A property of a nested object is logged with its object's name in front, as in
    // AutoCorrect.ReplaceText.
    EXPECT_EQ(names, (std::vector<std::string>{"AutoCorrect.ReplaceText", "DisplayAlerts", "EnableCancelKey",
                                               "ScreenUpdating", "Calculation", "EnableEvents", "StatusBar"}));
    EXPECT_EQ(app->Calculation(), xlCalculationManual);
    EXPECT_EQ(errorOf([&] { app->Calculation(5); }), 1004);
    EXPECT_EQ(app->StatusBar(), Variant(u"Processing...!"));
}

TEST_F(ExcelEngine, SelectionActiveCellAndShapes) {
    ws->Range(u"B2:C3")->Select();
    EXPECT_EQ(addr(std::dynamic_pointer_cast<Range>(app->Selection())), u"$B$2:$C$3");
    EXPECT_EQ(addr(app->ActiveCell()), u"$B$2");
    // Activating a cell inside the selection moves the active cell and leaves the selection as it
    // was.
    ws->Range(u"C3")->Activate();
    EXPECT_EQ(addr(std::dynamic_pointer_cast<Range>(app->Selection())), u"$B$2:$C$3");
    EXPECT_EQ(addr(app->ActiveCell()), u"$C$3");
    auto shape = engine->addShape(ws, {u"", msoPicture, u"", false, {}});
    engine->selectShape(shape);
    EXPECT_EQ(app->Selection(), shape);
    auto other = engine->addWorksheet(wb, u"Two");
    // Select needs its sheet to be active, and adding the sheet did not activate it.
    EXPECT_EQ(errorOf([&] { other->Range(u"A1")->Select(); }), 1004);
    auto chart = engine->addChartSheet(wb, u"Chart1");
    chart->Activate();
    // A chart sheet has no cells: ActiveCell then gives null, while Cells raises 1004. Worksheets
    // leaves the chart sheet out, so it counts 2 where Sheets counts 3.
    EXPECT_EQ(app->ActiveCell(), nullptr);
    EXPECT_EQ(app->Worksheets()->Count(), 2);
    EXPECT_EQ(app->Sheets()->Count(), 3);
    EXPECT_EQ(errorOf([&] { app->Cells(); }), 1004);
}

TEST_F(ExcelEngine, ShapesAndDrawingObjects) {
    engine->addShape(ws, {u"TextBox 1", msoTextBox, u"Hello  World", true, {}});
    engine->addShape(ws, {u"Diagram 1", msoSmartArt, u"", false, {u"one", u"two"}});
    engine->addShape(ws, {u"Picture 1", msoPicture, u"", false, {}});
    engine->addShape(ws, {u"Chart 1", msoChart, u"", false, {}});
    engine->addShape(ws, {u"Comment 1", msoComment, u"c", true, {}});
    auto shapes = ws->Shapes();
    EXPECT_EQ(shapes->Count(), 5);
    EXPECT_EQ(u8(shapes->Item(1)->TextFrame()->Characters()->Text()), "Hello  World");
    auto art = shapes->Item(u"diagram 1");
    // The items of a SmartArt shape are reached as group items, numbered from 1.
    EXPECT_EQ(art->GroupItems()->Count(), 2);
    EXPECT_EQ(u8(art->GroupItems()->Item(2)->TextEffect()->Text()), "two");
    EXPECT_EQ(errorOf([&] { shapes->Item(3)->TextFrame(); }), 1004);
    EXPECT_EQ(errorOf([&] { shapes->Item(3)->GroupItems(); }), 1004);
    // Comment shapes belong to Shapes but not to DrawingObjects, hence 4 of 5. Deleting all
    // drawing objects therefore leaves the comment behind.
    EXPECT_EQ(ws->DrawingObjects()->Count(), 4);
    EXPECT_EQ(ws->Pictures()->Count(), 1);
    EXPECT_EQ(ws->ChartObjects()->Count(), 1);
    ws->ChartObjects()->Delete();
    EXPECT_EQ(ws->DrawingObjects()->Count(), 3);
    ws->DrawingObjects()->Delete();
    // The collection was fetched before the deletes and still gives the current count, so it is a
    // live view and not a snapshot.
    EXPECT_EQ(shapes->Count(), 1);
    EXPECT_EQ(shapes->Item(1)->Type(), msoComment);
}

TEST_F(ExcelEngine, CopyAndPasteTransposed) {
    set(u"A1", 1);
    set(u"A2", 2);
    set(u"A3", u"x");
    ws->Range(u"A1:A3")->Copy();
    EXPECT_EQ(app->CutCopyMode(), 1);
    // The last argument transposes: three rows in A1:A3 become three columns in C1:E1.
    ws->Range(u"C1")->PasteSpecial(xlPasteAll, xlPasteSpecialOperationNone, false, true);
    EXPECT_EQ(get(u"C1"), Variant(1));
    EXPECT_EQ(get(u"D1"), Variant(2));
    EXPECT_EQ(get(u"E1"), Variant(u"x"));
    // Setting the mode to 0 drops the copied range, so a later paste has no source and raises
    // 1004.
    app->CutCopyMode(0);
    EXPECT_EQ(errorOf([&] { ws->Range(u"C5")->PasteSpecial(); }), 1004);
}

TEST_F(ExcelEngine, WorksheetFunctions) {
    set(u"A1", u"x");
    set(u"A5", u"X");
    set(u"A9", 3);
    auto wf = app->WorksheetFunction();
    EXPECT_EQ(wf->CountA(ws->Cells()), 3);
    EXPECT_EQ(wf->CountIf(ws->Range(u"A:A"), u"x"), 2);
    // Trim removes outer spaces and reduces inner runs of spaces to one, but it leaves the tab
    // alone.
    EXPECT_EQ(u8(wf->Trim(u"  a \t  b  ")), "a \t b");
    // The literal is split because a hex escape takes as many hex digits as follow it; joined,
    // \x01 and b would be read as the single character 0x1b.
    EXPECT_EQ(u8(wf->Clean(u"a\x01" u"b")), "ab");
    EXPECT_EQ(errorOf([&] { wf->CountIf(ws->Range(u"A:A"), std::u16string(256, u'a')); }), 1004);
}

TEST_F(ExcelEngine, WorkbooksAndAddIns) {
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    auto second = app->Workbooks()->Add();
    EXPECT_EQ(app->ActiveWorkbook(), second);
    EXPECT_EQ(app->Workbooks()->Item(u"book1"), wb);
    EXPECT_EQ(errorOf([&] { app->Workbooks()->Item(5); }), 9);
    // Closing the active workbook makes the remaining one active again.
    second->Close(false);
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(app->ActiveWorkbook(), wb);

    std::string path = ::testing::TempDir() + "tv_addin_test.xla";
    {
        // The stream lives in its own block so that the file is flushed and closed before the
        // engine reads it.
        std::ofstream out(path);
        out << R"({"title": "Tally Tools", "addin": true, "sheets": [{"name": "Sheet1"}]})";
    }
    auto addins = app->AddIns();
    EXPECT_EQ(errorOf([&] { addins->Item(u"Tally Tools"); }), 9);
    // Without an open workbook AddIns.Add raises 1004, so a new workbook is opened before the
    // second attempt.
    wb->Close();
    EXPECT_EQ(errorOf([&] { addins->Add(com::fromUtf8(path)); }), 1004);  // needs a workbook open
    engine->newWorkbook();
    auto ai = addins->Add(com::fromUtf8(path));
    EXPECT_EQ(u8(ai->Name()), "tv_addin_test.xla");
    // The add-in is looked up by the title stored in the file, while its Name is the file name.
    EXPECT_EQ(addins->Item(u"Tally Tools"), ai);
    EXPECT_FALSE(ai->Installed());
    ai->Installed(true);
    EXPECT_TRUE(ai->Installed());
    // An installed add-in opens its workbook outside the normal collection, so the count stays 1
    // and the book appears in addinWorkbooks alone. Uninstalling removes it from there.
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    ASSERT_EQ(engine->addinWorkbooks().size(), 1u);
    EXPECT_TRUE(engine->addinWorkbooks()[0]->IsAddin());
    ai->Installed(false);
    EXPECT_FALSE(ai->Installed());
    EXPECT_TRUE(engine->addinWorkbooks().empty());
    std::remove(path.c_str());
}

// ---- fault injection -----------------------------------------------------------------------------

TEST_F(ExcelEngine, FaultsFireOnTheKthCall) {
    auto r = ws->Range(u"A1");
    // A null target matches any object. The fault fires on the second matching call and then is
    // spent, so the third call succeeds again.
    engine->injectFault(nullptr, "Range.Value", 2, 1004);
    EXPECT_EQ(errorOf([&] { r->Value(); }), 0);
    EXPECT_EQ(errorOf([&] { r->Value(); }), 1004);
    EXPECT_EQ(errorOf([&] { r->Value(); }), 0);

    auto other = ws->Range(u"B1");
    // With a target, the fault affects that one object, so the delete on C1 works. The final true
    // makes it keep firing from the chosen call on, until clearFaults.
    engine->injectFault(other.get(), "Range.Delete", 1, 1004, true);
    EXPECT_EQ(errorOf([&] { other->Delete(xlShiftUp); }), 1004);
    EXPECT_EQ(errorOf([&] { other->Delete(xlShiftUp); }), 1004);
    EXPECT_EQ(errorOf([&] { ws->Range(u"C1")->Delete(xlShiftUp); }), 0);
    engine->injectFault(nullptr, "Application.ScreenUpdating", 1, 5);
    EXPECT_EQ(errorOf([&] { app->ScreenUpdating(false); }), 5);
    engine->injectFault(nullptr, "Worksheet.Copy", 1, 1004);
    EXPECT_EQ(errorOf([&] { ws->Copy(ws); }), 1004);
    engine->clearFaults();
    EXPECT_EQ(errorOf([&] { other->Delete(xlShiftUp); }), 0);
}

// ---- files ---------------------------------------------------------------------------------------

TEST_F(ExcelEngine, FilesReadBackToTheSameWorkbook) {
    // The sample covers the different cell forms, plain values and objects, along with shapes,
    // validation, a very hidden sheet, a chart sheet and text outside ASCII, so the round trip
    // touches each of them.
    const char* text = R"({
      "name": "Round.xlsx",
      "sheets": [
        {"name": "Data", "type": "worksheet", "visible": -1, "protected": true,
         "cells": {"A1": "apple", "A2": 12.5, "A3": true, "A4": {"error": "#N/A"},
                   "B1": {"value": "x", "colorIndex": 6, "comment": "checked"},
                   "B2": {"formula": "=A2*2", "numberFormat": "0.00"}, "C9": {"colorIndex": 3},
                   "D1": "Ünïcode ✓"},
         "shapes": [{"name": "TextBox 1", "type": 17, "text": "Hello  World"},
                    {"name": "Diagram 1", "type": 24, "items": ["one", "two"]},
                    {"name": "Picture 1", "type": 13}],
         "validation": [{"range": "$B:$B", "type": 7, "formula1": "=COUNTIF($B:$B,B1)=1",
                         "alertStyle": 1, "errorMessage": "Duplicate Entry!", "ignoreBlank": true}],
         "selection": "A1:B2", "activeCell": "B2"},
        {"name": "Hidden", "visible": 2},
        {"name": "Chart1", "type": "chart"}
      ],
      "activeSheet": "Data"
    })";
    auto book = engine->loadWorkbookJson(text, "round.json");
    std::string saved = engine->saveWorkbookJson(book);
    auto again = engine->loadWorkbookJson(saved, "again.json");
    // The two saved texts are compared with each other, not with the handwritten input, whose
    // layout and omitted fields need not match what the engine writes.
    EXPECT_EQ(engine->saveWorkbookJson(again), saved);
    auto data = std::dynamic_pointer_cast<Worksheet>(again->Sheets()->Item(u"Data"));
    // The file holds just the formula for B2, so its value is computed after loading: 12.5 * 2 =
    // 25.
    EXPECT_EQ(data->Range(u"B2")->Value(), Variant(25.0));
    EXPECT_EQ(u8(data->Range(u"B2")->Text()), "25.00");
    EXPECT_EQ(u8(data->Range(u"D1")->Value().asString()), "Ünïcode ✓");
    EXPECT_EQ(again->Sheets()->Item(2)->Visible(), xlSheetVeryHidden);
    EXPECT_EQ(again->Sheets()->Item(3)->Type(), xlChart);
    EXPECT_TRUE(data->ProtectContents());
    // C9 has a colour but no value and still extends the box to row 9; D1 extends it to column D.
    EXPECT_EQ(addr(data->UsedRange()), u"$A$1:$D$9");
    EXPECT_EQ(u8(again->ActiveSheet()->Name()), "Data");
}

TEST_F(ExcelEngine, BadFilesFailClearlyAndLoadNothing) {
    struct Case {
        const char* json;
        // A message names the source passed to the loader, then the path to the offending element
        // with list positions counted from 0, then the problem.
        const char* message;
    } cases[] = {
        {R"({"sheets": [{"name": "S", "cells": {"B1": {"value": 1, "colour": 3}}}]})",
         "bad.json: sheets[0].cells.B1: unknown key \"colour\""},
        {R"({"sheets": [{"name": "S", "size": 1}]})", "bad.json: sheets[0]: unknown key \"size\""},
        {R"({"sheets": []})", "bad.json: sheets: a list of at least one sheet was expected"},
        {R"({"sheets": [{"name": "S", "cells": {"A0": 1}}]})", "bad.json: sheets[0].cells.A0: not a cell reference"},
        {R"({"sheets": [{"name": "a/b"}]})", "bad.json: sheets[0].name: not a valid sheet name"},
        {R"({"sheets": [{"name": "S"}, {"name": "s"}]})", "bad.json: sheets[1].name: a second sheet of that name"},
        {R"({"sheets": [{"name": "S", "visible": 0}]})", "bad.json: sheets: at least one sheet must be visible"},
        {R"({"sheets": [{"name": "S", "visible": 1e300}]})", "bad.json: sheets[0].visible: a whole number out of range"},
        {R"({"sheets": [{"name": "S", "visible": -3e9}]})", "bad.json: sheets[0].visible: a whole number out of range"},
        {R"({"sheets": [{"name": "S", "cells": {"A1": {"error": "#OOPS"}}}]})",
         "bad.json: sheets[0].cells.A1.error: an error literal such as \"#N/A\" was expected"},
        {R"({"sheets": [{"name": "S", "cells": {"A1": {"formula": "1+1"}}}]})",
         "bad.json: sheets[0].cells.A1.formula: a formula begins with \"=\""},
        {R"({"sheets": [{"name": "S"}], "activeSheet": "T"})", "bad.json: activeSheet: no sheet of that name"},
        {R"({"sheets": [{"name": "S", "validation": [{"type": 7}]}]})",
         "bad.json: sheets[0].validation[0]: \"range\" is missing"},
    };
    for (auto& c : cases) {
        try {
            engine->loadWorkbookJson(c.json, "bad.json");
            // This line is reached just when the load did not throw, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    try {
        engine->loadWorkbookJson("{ nope", "bad.json");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // rfind with position 0 tests for a prefix. The rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("bad.json: not valid JSON", 0), 0u) << e.what();
    }
    // None of the failed loads may leave a workbook behind, so the fixture's own book is still the
    // only one.
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(errorOf([&] { app->Workbooks()->Open(u"/nonexistent/x.json"); }), 1004);
}

TEST_F(ExcelEngine, TheBundledSampleLoads) {
    const char* dir = std::getenv("TV_SOURCE_DIR");
    // Without the environment variable the path is relative to the working directory, so the test
    // must then be run from the directory that contains resources.
    std::string path = std::string(dir ? dir : ".") + "/resources/sample.json";
    auto book = engine->openWorkbookFile(path);
    EXPECT_GE(book->Worksheets()->Count(), 3);
    auto text = engine->saveWorkbookJson(book);
    // Saving, loading and saving again must give identical text, which shows that nothing the
    // engine writes is lost on reading.
    EXPECT_EQ(engine->saveWorkbookJson(engine->loadWorkbookJson(text, "sample.json")), text);
}

}  // namespace
