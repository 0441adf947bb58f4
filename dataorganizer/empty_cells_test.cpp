// Removing the empty cells of one column, or their rows, as the user runs it from the ribbon.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

// Both ids open the same page and differ in the direction of the shift: the kRows runs expect the
// cells below to move up, the kCols run expects the cells to the right to move left.
constexpr char16_t kRows[] = u"btnDelEmptyRows_34";
constexpr char16_t kCols[] = u"btnDelEmptyCols_35";

// Column A has gaps at rows 2, 3, 5, 7, 8 and 9, so a selection of A1:A6 holds three empty cells
// and leaves three more below it. Column B is filled to row 6 and shows whether neighbours moved
// too.
class EmptyCellsTest : public OrganizerTest {
protected:
    // The base SetUp goes first: it starts the host, and column() writes through the active sheet.
    void SetUp() override {
        OrganizerTest::SetUp();
        column(u"A1", {"a", "", "", "b", "", "c", "", "", "", "x"});
        column(u"B1", {"1", "2", "3", "4", "5", "6"});
    }
};

TEST_F(EmptyCellsTest, ShiftUpCloseUpsTheColumnAndTheCellsBelow) {
    select(u"A1:A6");
    run(kRows, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Total  3  Empty Cells Removed & Rest Shifted Upwards!");
    // b and c close up from rows 4 and 6 to rows 2 and 3. The unselected cells below rise by the
    // same three rows, so x goes from A10 to A7.
    EXPECT_EQ(texts(u"A1:A7"), (std::vector<std::u16string>{u"a", u"b", u"c", u"", u"", u"", u"x"}));
    EXPECT_EQ(texts(u"B1:B6"), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6"}));
    EXPECT_EQ(progress.lines.back(), "Removing...100 %");
}

TEST_F(EmptyCellsTest, TheRowWorkerDeletesTheRowsOfTheEmptyCells) {
    select(u"A1:A6");
    run(kRows, {choose(u"optDelEntire")});
    EXPECT_EQ(message(), u"Total  3  Rows Removed Where Cells Found Empty!");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Rows 2, 3 and 5 go as a whole, which takes 2, 3 and 5 out of column B as well. B4 is empty
    // because only three of its six values are left.
    EXPECT_EQ(texts(u"B1:B4"), (std::vector<std::u16string>{u"1", u"4", u"6", u""}));
}

TEST_F(EmptyCellsTest, ShiftLeftDeletesEachOriginallyEmptyCellOnce) {
    // Row 2: B2 and C2 empty, D2 "z". Deleting B2 brings in the empty C2, which was not one of
    // the column's empty cells and must not use up the count before B4 is reached.
    ws()->Cells()->ClearContents();
    put(u"A1", {{"a", "b1", "c1"}, {"a", "", "", "z"}, {"a", "b3"}, {"a", "", "c4"}, {"a", "b5"}});
    select(u"B1:B5");
    run(kCols, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Total 2 Empty Cells Removed & Rest Shifted!");
    // Read row by row, two cells to a row. In row 2 the z from D2 ends in C2 and B2 is still
    // empty; in row 4 c4 has moved into B4. Only B2 and B4 count, hence the total of 2.
    EXPECT_EQ(texts(u"B1:C5"), (std::vector<std::u16string>{u"b1", u"c1", u"", u"z", u"b3", u"", u"c4", u"", u"b5", u""}));
}

TEST_F(EmptyCellsTest, EmptyCellsAboveTheUsedRangeStay) {
    // The used range is A3:B5: A1 and A2 lie above it and keep the column where it is.
    for (const char16_t* option : {u"optDelEmptyCells", u"optDelEntire"}) {
        SCOPED_TRACE(com::toUtf8(option));
        ws()->Cells()->ClearContents();
        put(u"A3", {{"a", "1"}, {"", "2"}, {"b", "3"}});
        select(u"A1:A5");
        run(kRows, {choose(option)});
        // Wrapping one side in a u16string compares the characters; two bare pointers would
        // compare addresses.
        EXPECT_EQ(message(), option == std::u16string(u"optDelEntire") ? u"Total  1  Rows Removed Where Cells Found Empty!"
                                                                     : u"Total  1  Empty Cells Removed & Rest Shifted Upwards!");
        // The gap at A4 is the one removed, so b rises from A5 to A4. Column A ends the same for
        // both options.
        EXPECT_EQ(texts(u"A1:A4"), (std::vector<std::u16string>{u"", u"", u"a", u"b"}));
    }
}

TEST_F(EmptyCellsTest, MoreThanOneColumnOrAreaIsRefused) {
    // The second selection lies in one column but has two areas, and that is enough to be refused.
    for (const char16_t* selection : {u"A1:B6", u"A1:A2,A4:A6"}) {
        SCOPED_TRACE(com::toUtf8(selection));
        select(selection);
        run(kRows, {choose(u"optDelEmptyCells")});
        EXPECT_EQ(message(), u"Please Select Single Column!");
        EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"", u""}));
        // The early exit must restore the host's settings just as a full run does.
        EXPECT_TRUE(hostResumed());
    }
}

TEST_F(EmptyCellsTest, AColumnWithNoDataGoesInOneCallWithinTheUsedRows) {
    struct Case {
        const char16_t* option;
        const char16_t* result;
        // B1 tells the two options apart: deleting cells D1:D10 leaves column B alone, while
        // deleting rows 1 to 10 takes B1 with them.
        const char16_t* b1;
    } cases[] = {
        {u"optDelEmptyCells", u"Total 10 Empty Cells Removed & Rest Shifted!", u"1"},
        {u"optDelEntire", u"Total 10 Rows Removed Where Cells Found Empty!", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.option));
        // Each case starts from refilled columns, so the row deletion cannot affect another case,
        // whatever their order.
        ws()->Cells()->ClearContents();
        column(u"A1", {"a", "", "", "b", "", "c", "", "", "", "x"});
        column(u"B1", {"1", "2", "3", "4", "5", "6"});
        select(u"D:D");  // a whole column: cut to the ten used rows
        run(kRows, {choose(c.option)});
        EXPECT_EQ(message(), c.result);
        EXPECT_EQ(texts(u"B1"), std::vector<std::u16string>{c.b1});
    }
}

TEST_F(EmptyCellsTest, SpacesGoOnlyWithCleaningAndAFormulaShowingNothingStays) {
    for (bool clean : {true, false}) {
        SCOPED_TRACE(clean);
        ws()->Cells()->ClearContents();
        put(u"C1", {{"a"}, {"  "}, {"=\"\""}, {"b"}});
        select(u"C1:C4");
        // With the box ticked the two spaces in C2 count as empty. The formula in C3 shows nothing
        // but is content, so it stays either way.
        run(kRows, {choose(u"optDelEmptyCells"), check(u"chkCleanWhiteSpaces", clean)});
        EXPECT_EQ(message(), clean ? u"Total  1  Empty Cells Removed & Rest Shifted Upwards!"
                                   : u"Total  0  Empty Cells Removed & Rest Shifted Upwards!");
        // When C2 is removed the formula rises from C3 to C2; when nothing is removed it is still
        // in C3. The two checks are therefore opposites.
        EXPECT_EQ(ws()->Range(u"C3")->HasFormula(), !clean);
        EXPECT_EQ(ws()->Range(u"C2")->HasFormula(), clean);
    }
}

TEST_F(EmptyCellsTest, AnEmptySheetIsReportedInsideTheBracket) {
    ws()->Cells()->ClearContents();
    engine->clearPropertyWrites();
    run(kCols, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Active Sheet is totally Empty!");
    EXPECT_TRUE(hostResumed());
}

TEST_F(EmptyCellsTest, StopBeforeTheEndKeepsWhatWasDeleted) {
    select(u"A1:A6");
    // The click has to be scripted before run(), which returns only after the tool has been
    // dispatched. It lands on the first DoEvents, when A2 is gone and the old A3 and A5 are still
    // to come.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kRows, {choose(u"optDelEmptyCells"), check(u"chkCleanWhiteSpaces", false)});
    EXPECT_EQ(message(), u"Total  1  Empty Cells Removed & Rest Shifted Upwards!");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"", u"b"}));
}

TEST_F(EmptyCellsTest, UndoRestoresTheColumn) {
    select(u"A1:A6");
    run(kRows, {choose(u"optDelEntire")});
    dispatch(u"btnUndo_02");
    EXPECT_EQ(texts(u"A1:A6"), (std::vector<std::u16string>{u"a", u"", u"", u"b", u"", u"c"}));
    // B2 was deleted with its row, so its return shows that undo covers the whole row and not just
    // the selected column.
    EXPECT_EQ(texts(u"B2"), std::vector<std::u16string>{u"2"});
}

}  // namespace
