// Removing entirely blank rows, as the user runs it from the ribbon.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kRows[] = u"btnDelEmptyRows_34";

class BlankRowsTest : public OrganizerTest {};

// Row 3 shows that a wholly blank row goes, while rows 2 and 9 show that empty cells beside a
// value do not make a row blank.
TEST_F(BlankRowsTest, RowsBlankAcrossTheSheetGoAndOthersStay) {
    // Rows 3 and 10 are blank everywhere; row 6 is blank in the selection only.
    put(u"A1", {{"a1", "b1", "c1"}, {"a2", "", ""}, {"", "", ""}, {"a4", "", ""}, {"a5", "", ""},
                {"", "", ""}, {"a7", "", ""}, {"a8", "", ""}, {"a9", "", "c9"}});
    // E6 lies outside the selection A1:C10, so it alone keeps row 6: blankness is judged over the
    // sheet's whole row.
    put(u"E6", {{"outside"}});
    put(u"A11", {{"after"}});
    select(u"A1:C10");
    run(kRows);
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    // With row 3 gone, the kept row 6 reads as the empty fifth entry; with row 10 gone too,
    // "after" rises from A11 to A9.
    EXPECT_EQ(texts(u"A1:A10"), (std::vector<std::u16string>{u"a1", u"a2", u"a4", u"a5", u"", u"a7", u"a8", u"a9", u"after", u""}));
    // The value moves from E6 to E5 because entire rows are deleted, including the columns to the
    // right of the selection.
    EXPECT_EQ(texts(u"E5"), std::vector<std::u16string>{u"outside"});
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_TRUE(hostResumed());
}

TEST_F(BlankRowsTest, EmptySelectionOfBlankRowsGoesInOneCall) {
    put(u"A1", {{"top"}});
    put(u"A6", {{"below"}});
    select(u"B2:C4");
    run(kRows);
    // This message has single spaces around the count, whereas the row-by-row walk reports with
    // double spaces. The exact text therefore also tells which path ran.
    EXPECT_EQ(message(), u"Total 3 Entirely Blank Rows Removed!");
    // Rows 2 to 4 go and row 5, blank but unselected, stays as row 2, so "below" moves from row 6
    // to row 3.
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"top", u"", u"below"}));
    EXPECT_EQ(progress.lines, std::vector<std::string>{"Removing...Please Wait!"});
}

TEST_F(BlankRowsTest, EmptySelectionWithDataOutsideItIsWalked) {
    put(u"A1", {{"top"}});
    put(u"A3", {{"in row 3"}});
    put(u"A6", {{"below"}});
    // The selected cells are all empty, as in the one-call case, but row 3 must survive, so the
    // rows have to be judged one at a time.
    select(u"C2:C5");  // rows 2, 4 and 5 are blank; row 3 holds data left of the selection
    run(kRows);
    EXPECT_EQ(message(), u"Total  3  Entirely Blank Rows Removed!");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"top", u"in row 3", u"below"}));
}

TEST_F(BlankRowsTest, RowsOfSpacesGoOnlyWhenCleaningIsTicked) {
    for (bool clean : {true, false}) {
        SCOPED_TRACE(clean);
        // The first round deletes row 2, so the sheet is emptied and filled again before the
        // unticked round.
        ws()->Cells()->ClearContents();
        put(u"A1", {{"a", "b"}, {"   ", " "}, {"c", "d"}});
        select(u"A1:B3");
        run(kRows, {check(u"chkCleanWhiteSpaces", clean)});
        EXPECT_EQ(message(), clean ? u"Total  1  Entirely Blank Rows Removed!" : u"Total  0  Entirely Blank Rows Removed!");
        // When ticked, the spaces are cleaned away, row 2 becomes blank and "c" moves up into A2.
        // When unticked, the three spaces count as content and the row stays.
        EXPECT_EQ(texts(u"A2"), std::vector<std::u16string>{clean ? u"c" : u"   "});
    }
}

TEST_F(BlankRowsTest, RemoveFromActiveSheetWalksTheUsedRangeWhateverIsSelected) {
    put(u"A1", {{"a"}, {""}, {"b"}, {""}, {"c"}});
    select(u"D1:D2");  // more than one row: the box starts unticked
    run(kRows, {check(u"chkRemoveAS", true)});
    // Row 4 lies below the selection D1:D2, so a count of 2 is reached only if the selection is
    // ignored.
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST_F(BlankRowsTest, AWholeEmptyColumnIsCutToTheUsedRange) {
    column(u"A1", {"a", "", "b", "", "c"});
    // The counter is read before the run and compared as a difference, so event turns from earlier
    // work do not matter.
    const long long before = forms::doEventsTurn();
    select(u"C:C");
    run(kRows);
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_LT(forms::doEventsTurn() - before, 20);  // five rows walked, not a million
}

TEST_F(BlankRowsTest, ASelectionHoldingDataIsCutToTheUsedRange) {
    // The used range is B3:C5: rows 1, 2 and 6 are blank but lie outside it; only row 4 goes.
    put(u"B3", {{"x", ""}, {"", ""}, {"", "y"}});
    select(u"A1:D6");
    run(kRows);
    EXPECT_EQ(message(), u"Total  1  Entirely Blank Rows Removed!");
    // The cells are listed row by row: B3, C3, B4, C4. Old row 5 has become row 4, which puts "y"
    // last.
    EXPECT_EQ(texts(u"B3:C4"), (std::vector<std::u16string>{u"x", u"", u"", u"y"}));
}

TEST_F(BlankRowsTest, AnEmptySelectionRightOfTheDataIsNotCleanedCellByCell) {
    column(u"A1", {"a", "", "b", "", "c"});
    const long long before = forms::doEventsTurn();
    // The selection spans 24 columns by 5 rows and does not meet the data in column A, yet rows 1,
    // 3 and 5 must stay because of that data.
    select(u"C1:Z5");
    run(kRows, {check(u"chkCleanWhiteSpaces", true)});
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    EXPECT_LT(forms::doEventsTurn() - before, 20);  // five rows walked, not 120 empty cells
}

TEST_F(BlankRowsTest, SeveralAreasAreWalkedOnTheirOwnRowsOnly) {
    column(u"A1", {"a", "", "b", "", "c", "", "d", "", "e"});
    select(u"A1:A3,A7:A9");  // row 4 and row 6 are blank but outside the selection
    run(kRows);
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    // Rows 2 and 8 go. Deleting in one area shifts the rows of the other, so this order also shows
    // that the second area still hit its own blank row: the blanks left are old rows 4 and 6.
    EXPECT_EQ(texts(u"A1:A7"), (std::vector<std::u16string>{u"a", u"b", u"", u"c", u"", u"d", u"e"}));
}

TEST_F(BlankRowsTest, TheColumnWithFewestEmptyCellsBoundsTheWalk) {
    // Column A has five empty cells, column B only three, in rows 3 to 5: only those rows
    // are walked.
    put(u"A1", {{"", "b1"}, {"", "b2"}, {"", ""}, {"", ""}, {"", ""}, {"a6", "b6"}});
    // Column C is not selected, but "c4" keeps row 4, so of the three rows walked only 3 and 5 are
    // deleted.
    put(u"C1", {{"c1"}, {"c2"}, {""}, {"c4"}, {""}, {"c6"}});
    select(u"A1:B6");
    run(kRows);
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    EXPECT_EQ(texts(u"C1:C4"), (std::vector<std::u16string>{u"c1", u"c2", u"c4", u"c6"}));
    // Three steps: rows 3 to 5.
    EXPECT_EQ(std::vector<std::string>(progress.lines.end() - 3, progress.lines.end()),
              (std::vector<std::string>{"Removing...33 %", "Removing...67 %", "Removing...100 %"}));
}

TEST_F(BlankRowsTest, TheActiveCellAddressIsActivatedAgain) {
    column(u"A1", {"w", "", "", "x", "y", "", "z"});
    select(u"A1:A5");
    // A5 holds "y" before the run. Deleting rows 2 and 3 moves it to A3, so restoring the address
    // and following the cell would give different results.
    app()->Range(u"A5")->Activate();
    run(kRows);
    EXPECT_EQ(message(), u"Total  2  Entirely Blank Rows Removed!");
    EXPECT_EQ(app()->ActiveCell()->Address(), u"$A$5");  // now z, moved up; y is in A3
    EXPECT_EQ(texts(u"A3:A5"), (std::vector<std::u16string>{u"y", u"", u"z"}));
}

TEST_F(BlankRowsTest, AnEmptySheetIsReportedWithoutSuspendingTheHost) {
    // Writes recorded during the setup are dropped first, so the loop below sees only what this
    // run sets.
    engine->clearPropertyWrites();
    run(kRows);
    EXPECT_EQ(message(), u"Active Sheet is Empty!");
    for (const auto& w : engine->propertyWrites()) EXPECT_NE(w.name, "EnableEvents");  // the snapshot sets the others
}

TEST_F(BlankRowsTest, StopDuringCleaningDeletesNothing) {
    column(u"A1", {"a", "", "b", "", "c"});
    select(u"A1:A5");
    // The click arrives at the second event turn, before a row has been deleted, and the run must
    // still end with its usual message and a count of 0.
    user.atDoEvents(2, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kRows);
    EXPECT_EQ(message(), u"Total  0  Entirely Blank Rows Removed!");
    // A2 would hold "b" if row 2 had gone.
    EXPECT_EQ(texts(u"A2"), std::vector<std::u16string>{u""});
}

TEST_F(BlankRowsTest, UndoBringsTheRowsBack) {
    column(u"A1", {"a", "", "b"});
    select(u"A1:A3");
    run(kRows);
    // This is an ASSERT because the undo check below would prove nothing if the row had never been
    // deleted.
    ASSERT_EQ(texts(u"A2"), std::vector<std::u16string>{u"b"});
    dispatch(u"btnUndo_02");
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"a", u"", u"b"}));
    EXPECT_EQ(sheetNames(), (std::vector<std::u16string>{u"Sheet1", u"Sheet1_Redo"}));
}

TEST_F(BlankRowsTest, ARefusedDeletionStillReportsAndResumes) {
    column(u"A1", {"a", "", "b", "", "c"});
    select(u"A1:A5");
    engine->setProtected(ws(), true);
    user.click(u"frmMain", u"cmdYes");
    dispatch(kRows);
    // The count is of rows really deleted: rows 2 and 4 are blank, but the protected sheet refuses
    // both, so it stays 0.
    EXPECT_EQ(message(), u"Total  0  Entirely Blank Rows Removed!");
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_TRUE(hostResumed());
    EXPECT_EQ(texts(u"A1:A5"), (std::vector<std::u16string>{u"a", u"", u"b", u"", u"c"}));
}

}  // namespace
