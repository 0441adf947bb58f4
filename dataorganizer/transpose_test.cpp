// Transposing a column into a table, as the user runs it from the ribbon.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kTranspose[] = u"btnColtoTab_45";
using Texts = std::vector<std::u16string>;

class TransposeTest : public OrganizerTest {
protected:
    // Writes v1 to vn downwards from `top`. The numbered values let an expected table show both
    // the order of the cells and where a block ends.
    void values(int n, const std::u16string& top = u"A1") {
        auto origin = ws()->Range(top);
        for (int i = 1; i <= n; ++i) origin->Cells(i, 1)->Value(com::Variant(u"v" + com::fromUtf8(std::to_string(i))));
    }
    // Tests that pass no such action run with the field as the page presets it.
    static forms::Action rowsField(const char16_t* text) { return forms::Action::Type(u"frmMain", u"txtNthRow", text); }
    // Works only while a cell range is selected, because the cast gives null for another kind of
    // object.
    std::u16string selected() { return std::dynamic_pointer_cast<excel::Range>(app()->Selection())->Address(); }
};

// Blocks of three turn six cells into (6 - 1) / 3 + 1 = 2 rows, pasted into B2:D3. Deleting column
// A then moves them to A2:C3, so row 1 ends up empty.
TEST_F(TransposeTest, SixValuesOfAWholeColumnInBlocksOfThree) {
    values(6);
    select(u"A:A");
    app()->Range(u"A4")->Activate();
    std::string countLine;
    // The count is read during the first DoEvents because the dialog is no longer loaded once the
    // run is over.
    user.atDoEvents(1, forms::Action::Call([&] { countLine = com::toUtf8(frmMain::get()->lblDOSelCells->Caption()); }));
    run(kTranspose);  // the page sets the field to "3"
    EXPECT_EQ(message(), u"Selected Rows are Transposed into Columns!");
    EXPECT_EQ(texts(u"A1:C3"), (Texts{u"", u"", u"", u"v1", u"v2", u"v3", u"v4", u"v5", u"v6"}));
    EXPECT_EQ(texts(u"D1:D4"), (Texts{u"", u"", u"", u""}));
    EXPECT_EQ(countLine, "6");
    // Progress is reported with the first cell of each block: 1 of 6 gives 17 %, 4 of 6 gives 67
    // %.
    EXPECT_EQ(progress.lines, (std::vector<std::string>{"Transposing...17 %", "Transposing...67 %"}));
    EXPECT_EQ(selected(), u"$A$4");
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_TRUE(hostResumed());
}

// The used range holds more cells than the six selected, so only A1:A6 is deleted and its rows
// close up to the left. F1:F6 arrive in column E, while F7 lies under the deleted cells and stays.
TEST_F(TransposeTest, DataBeyondTheTableMovesLeftWithTheRows) {
    values(6);
    column(u"F1", {"f1", "f2", "f3", "f4", "f5", "f6", "f7"});
    select(u"A1:A6");
    run(kTranspose);
    EXPECT_EQ(message(), u"Selected Rows are Transposed into Columns!");
    EXPECT_EQ(texts(u"A1:C3"), (Texts{u"", u"", u"", u"v1", u"v2", u"v3", u"v4", u"v5", u"v6"}));
    EXPECT_EQ(texts(u"E1:E6"), (Texts{u"f1", u"f2", u"f3", u"f4", u"f5", u"f6"}));
    EXPECT_EQ(texts(u"F7"), Texts{u"f7"});  // below the column's rows: not moved
}

// Seven cells in blocks of three give three rows. The third block starts at cell 7 with length
// min(3, 7 - 7 + 1) = 1, and its progress is 7 of 7.
TEST_F(TransposeTest, TheLastBlockTakesOnlyTheCellsThatRemain) {
    values(7);
    column(u"A8", {"below1", "below2"});
    select(u"A1:A7");
    run(kTranspose);
    EXPECT_EQ(texts(u"A2:C4"), (Texts{u"v1", u"v2", u"v3", u"v4", u"v5", u"v6", u"v7", u"", u""}));
    EXPECT_EQ(texts(u"A8:A9"), (Texts{u"below1", u"below2"}));
    EXPECT_EQ(progress.lines.back(), "Transposing...100 %");
}

TEST_F(TransposeTest, BlockSizesOfTheRowCountAndBeyondGiveOneRow) {
    for (const char16_t* n : {u"4", u"9"}) {
        SCOPED_TRACE(com::toUtf8(n));
        // The first pass leaves its row in A2:D2, which would otherwise be part of the second
        // pass's sheet.
        ws()->Cells()->ClearContents();
        values(4);
        select(u"A:A");
        run(kTranspose, {rowsField(n)});
        EXPECT_EQ(message(), u"Selected Rows are Transposed into Columns!");
        EXPECT_EQ(texts(u"A2:E2"), (Texts{u"v1", u"v2", u"v3", u"v4", u""}));
        EXPECT_EQ(texts(u"A3"), Texts{u""});
    }
}

// One set of values serves every round, since each refusal has to leave the sheet unchanged.
TEST_F(TransposeTest, BlockSizesBelowTwoOrNotWholeAreRefusedBeforeAnythingChanges) {
    values(4);
    for (const char16_t* bad : {u"1", u"0", u"-3", u"abc", u"", u"2.5"}) {
        SCOPED_TRACE(com::toUtf8(bad));
        select(u"A1:A4");
        run(kTranspose, {rowsField(bad)});
        EXPECT_EQ(message(), u"Please enter a whole number of 2 or more for the Rows!");
        EXPECT_EQ(texts(u"A1:B4"), (Texts{u"v1", u"", u"v2", u"", u"v3", u"", u"v4", u""}));
        EXPECT_TRUE(hostResumed());
    }
}

// With blocks of three the table would fill B2:D3, and C3 lies inside it.
TEST_F(TransposeTest, DataWhereTheTableWouldGoIsNotOverwritten) {
    values(6);
    column(u"C3", {"keep me"});
    select(u"A1:A6");
    run(kTranspose);
    EXPECT_EQ(message(), u"The Cells right of the Column hold data! Clear them, or move the Column, to Transpose it.");
    EXPECT_EQ(texts(u"A1:A6"), (Texts{u"v1", u"v2", u"v3", u"v4", u"v5", u"v6"}));
    EXPECT_EQ(texts(u"B2:D3"), (Texts{u"", u"", u"", u"", u"keep me", u""}));
}

// The table begins one row below the top of the column, here at B2:C3, so B1 is outside the check
// for data. It moves to A1 when the column goes.
TEST_F(TransposeTest, AHeadingRightOfTheFirstCellIsNoObstacle) {
    values(4);
    column(u"B1", {"heading"});
    select(u"A1:A4");
    run(kTranspose, {rowsField(u"2")});
    EXPECT_EQ(message(), u"Selected Rows are Transposed into Columns!");
    EXPECT_EQ(texts(u"A1:B3"), (Texts{u"heading", u"", u"v1", u"v2", u"v3", u"v4"}));
}

// The source starts in row 3, so the table starts in row 4. Only A3:A6 is deleted, which leaves
// the title in place.
TEST_F(TransposeTest, ARangeThatStartsLowerKeepsTheRowsAboveIt) {
    column(u"A1", {"title", "", "v1", "v2", "v3", "v4"});
    select(u"A3:A6");
    run(kTranspose, {rowsField(u"2")});
    EXPECT_EQ(message(), u"Selected Rows are Transposed into Columns!");
    EXPECT_EQ(texts(u"A1:B6"), (Texts{u"title", u"", u"", u"", u"", u"", u"v1", u"v2", u"v3", u"v4", u"", u""}));
}

TEST_F(TransposeTest, StopKeepsTheColumnWholeAndTakesThePastedRowsAway) {
    values(9);
    // The paste brings the source's formats along, so the fill has to be put back as well as the
    // contents cleared.
    ws()->Range(u"B1:D9")->Interior()->ColorIndex(4);
    select(u"A1:A9");
    // After the first block 1 + 3 = 4 is still within the nine rows, so the run counts as stopped.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kTranspose);
    EXPECT_EQ(message(), u"Transposing stopped! The Column is left as it was.");
    EXPECT_EQ(texts(u"A1:A9"), (Texts{u"v1", u"v2", u"v3", u"v4", u"v5", u"v6", u"v7", u"v8", u"v9"}));
    EXPECT_EQ(texts(u"B2:D4"), (Texts(9, u"")));
    EXPECT_EQ(ws()->Range(u"B1:D9")->Interior()->ColorIndex(), com::Variant(4));
    EXPECT_TRUE(hostResumed());
}

// The source is deleted only after the whole loop has succeeded, so a paste error can be undone by
// clearing the table area alone.
TEST_F(TransposeTest, AFailedPasteKeepsTheColumnWhole) {
    values(6);
    select(u"A1:A6");
    run(kTranspose, {forms::Action::Call([&] { engine->injectFault(nullptr, "Range.PasteSpecial", 2, 1004); })});
    EXPECT_EQ(message(), u"Transposing failed! The Column is left as it was.");
    EXPECT_EQ(texts(u"A1:A6"), (Texts{u"v1", u"v2", u"v3", u"v4", u"v5", u"v6"}));
    EXPECT_EQ(texts(u"B2:D3"), (Texts(6, u"")));
    EXPECT_EQ(app()->CutCopyMode(), 0);
}

TEST_F(TransposeTest, RefusedSelections) {
    run(kTranspose);
    EXPECT_EQ(message(), u"Active Sheet is totally Empty!");

    values(4);
    column(u"B1", {"b1"});
    select(u"A1:B4");
    run(kTranspose);
    EXPECT_EQ(message(), u"Please Select Single Column!");

    // Neither range meets the used cells A1:B4, so the intersection is empty.
    for (const char16_t* sel : {u"D1:D4", u"A10:A20"}) {
        SCOPED_TRACE(com::toUtf8(sel));
        select(sel);
        run(kTranspose);
        EXPECT_EQ(message(), u"Selection is Empty!");
    }
    // One column but two areas, which passes the column count and is caught by the later check on
    // areas.
    select(u"A1:A2,A4");
    run(kTranspose);
    EXPECT_EQ(message(), u"Please Select Single Column!");
    EXPECT_EQ(texts(u"A1:B4"), (Texts{u"v1", u"b1", u"v2", u"", u"v3", u"", u"v4", u""}));
}

TEST_F(TransposeTest, UndoBringsTheColumnBack) {
    values(6);
    select(u"A:A");
    run(kTranspose);
    EXPECT_EQ(texts(u"A2:C3"), (Texts{u"v1", u"v2", u"v3", u"v4", u"v5", u"v6"}));
    dispatch(u"btnUndo_02");
    // A1:B6 covers both halves of the undo: the column is back and the table is gone.
    EXPECT_EQ(texts(u"A1:B6"), (Texts{u"v1", u"", u"v2", u"", u"v3", u"", u"v4", u"", u"v5", u"", u"v6", u""}));
}

}  // namespace
