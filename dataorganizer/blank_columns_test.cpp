// Removing entirely blank columns, as the user runs it from the ribbon.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kCols[] = u"btnDelEmptyCols_35";

// Each filled cell holds the letter of its own column, so after a deletion a row of texts tells
// which column has moved where.
class BlankColumnsTest : public OrganizerTest {
protected:
    // Data in B2:F10 with column D empty.
    void fillB2F10() {
        for (const char16_t* col : {u"B", u"C", u"E", u"F"})
            for (int r = 2; r <= 10; ++r)
                ws()->Range(col + com::fromUtf8(std::to_string(r)))->Value(com::Variant(std::u16string(col)));
    }
};

// The tick makes the selected C3 irrelevant. A goes first; D, the fourth column, is then examined
// as column 3 because one deletion lies to its left. Six yields mean one step for each of the
// original columns A to F.
TEST_F(BlankColumnsTest, WholeSheetStartsAtAEvenLeftOfTheUsedRange) {
    fillB2F10();
    select(u"C3");
    const long long before = forms::doEventsTurn();
    run(kCols, {check(u"chkRemoveAS", true)});
    EXPECT_EQ(message(), u"Total  2  Empty Columns Removed!");
    EXPECT_EQ(texts(u"A2:E2"), (std::vector<std::u16string>{u"B", u"C", u"E", u"F", u""}));
    EXPECT_EQ(forms::doEventsTurn() - before, 6);  // A to F
    EXPECT_TRUE(hostResumed());
}

// D is blank within the selected rows, but deletion takes the entire column, so the value in D9
// must protect it.
TEST_F(BlankColumnsTest, AColumnWithDataBelowTheSelectionStays) {
    put(u"C1", {{"c", "", "e"}});
    put(u"D9", {{"below"}});
    put(u"F1", {{"f"}});
    select(u"C1:E5");
    run(kCols);
    EXPECT_EQ(message(), u"Total  0  Empty Columns Removed!");
    EXPECT_EQ(texts(u"D9"), std::vector<std::u16string>{u"below"});
}

// A cell of spaces counts as a value, so B survives unless cleaning has emptied it before the
// walk. Once B is gone, "c" moves from C into B1.
TEST_F(BlankColumnsTest, SpacesKeepTheirColumnUnlessCleaningIsTicked) {
    for (bool clean : {false, true}) {
        SCOPED_TRACE(clean);
        ws()->Cells()->ClearContents();
        put(u"A1", {{"a", "   ", "c"}});
        select(u"A1:C1");
        run(kCols, {check(u"chkCleanWhiteSpaces", clean)});
        EXPECT_EQ(message(), clean ? u"Total  1  Empty Columns Removed!" : u"Total  0  Empty Columns Removed!");
        EXPECT_EQ(texts(u"B1"), std::vector<std::u16string>{clean ? u"c" : u"   "});
    }
}

TEST_F(BlankColumnsTest, WholeColumnsSelectedAreCleanedOnlyWhereTheUsedRangeIs) {
    put(u"A1", {{"a", "", "c"}, {"a", "  ", "c"}});
    select(u"A:E");
    const long long before = forms::doEventsTurn();
    run(kCols, {check(u"chkCleanWhiteSpaces", true)});
    EXPECT_EQ(message(), u"Total  1  Empty Columns Removed!");
    EXPECT_EQ(texts(u"A1:B2"), (std::vector<std::u16string>{u"a", u"c", u"a", u"c"}));
    // Six cells cleaned and three columns walked (D and E lie right of the used range).
    EXPECT_EQ(forms::doEventsTurn() - before, 9);
}

// The walk covers A to B and E to G. After B is deleted, F is examined as column 5 and removed
// too, while the blank D ends up as column C.
TEST_F(BlankColumnsTest, SeveralAreasAreWalkedOnTheirOwnColumns) {
    put(u"A1", {{"a", "", "c", "", "e", "", "g"}});
    select(u"A1:B1,E1:G1");  // D is blank but not selected
    run(kCols);
    EXPECT_EQ(message(), u"Total  2  Empty Columns Removed!");
    EXPECT_EQ(texts(u"A1:E1"), (std::vector<std::u16string>{u"a", u"c", u"", u"e", u"g"}));
}

// A is deleted in step one, and the stop arrives at the yield of step two, after B was kept. The
// blank C is therefore not reached, and the last progress is 2 of 5 steps, 40 %.
TEST_F(BlankColumnsTest, StopInTheMiddleOfTheWalkCountsWhatWasDeleted) {
    put(u"A1", {{"", "b", "", "d", ""}, {"", "", "", "", "e"}});
    select(u"A1:E1");
    user.atDoEvents(2, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kCols);
    EXPECT_EQ(message(), u"Total  1  Empty Columns Removed!");
    EXPECT_EQ(texts(u"A1:D1"), (std::vector<std::u16string>{u"b", u"", u"d", u""}));
    EXPECT_EQ(progress.lines.back(), "Removing...40 %");
    EXPECT_FALSE(frmMain::loaded());
}

// This path returns before the walk, so it has to end the run itself for the host to resume.
TEST_F(BlankColumnsTest, AnEmptySheetIsReportedAndTheHostResumed) {
    run(kCols);
    EXPECT_EQ(message(), u"Active Sheet is totally Empty!");
    EXPECT_TRUE(hostResumed());
}

// The empty texts at A and D show that the blank columns are back in their places and not only the
// data.
TEST_F(BlankColumnsTest, UndoRestoresTheColumns) {
    fillB2F10();
    run(kCols, {check(u"chkRemoveAS", true)});
    dispatch(u"btnUndo_02");
    EXPECT_EQ(texts(u"A2:F2"), (std::vector<std::u16string>{u"", u"B", u"C", u"", u"E", u"F"}));
}

}  // namespace
