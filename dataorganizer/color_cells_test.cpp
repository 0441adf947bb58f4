// Colouring every nth row, duplicate cells and unique cells, as the user runs them.
#include "dataorganizer/color_cells.h"

#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

// Runs the nth-row, duplicate and unique colouring tools through the dialog and compares the
// colour index of the cells, the closing message and the progress lines with fixed expectations. A
// test fills the sheet, selects cells, queues clicks that are to happen during the run, and then
// calls run() with a button id and the actions for the dialog. The queue has to be filled before
// run(), because the tool has finished by the time the colours are read. Sheet, user script and
// progress lines belong to the fixture, so loops over several cases reset what an earlier case
// could leave behind.
constexpr char16_t kNth[] = u"btnColorNthRows_42";
constexpr char16_t kDup[] = u"btnColorDupRows_43";
constexpr char16_t kUnq[] = u"btnColorUnqRows_44";
constexpr long kNone = excel::xlColorIndexNone;

// The minimum decides some of the refusals: "1" is a whole number and would pass with a minimum of
// 1, but not with the 2 used in the loop. "2.5" fails as a fraction, "1e10" as too large for 32
// bits and "3x" for its trailing letter.
TEST(RowField, WholeNumbersOnly) {
    using DataOrganizer_Module::wholeNumberAtLeast;
    EXPECT_EQ(wholeNumberAtLeast(u"3", 1), 3);
    EXPECT_EQ(wholeNumberAtLeast(u" 4 ", 2), 4);
    EXPECT_EQ(wholeNumberAtLeast(u"2.0", 2), 2);
    for (const char16_t* bad : {u"", u"abc", u"0", u"-1", u"2.5", u"1e10", u"1", u"3x"})
        EXPECT_FALSE(wholeNumberAtLeast(bad, 2)) << com::toUtf8(bad);
}

class ColorCellsTest : public OrganizerTest {
protected:
    // The interior colour index of each cell of a range, row by row.
    std::vector<long> colors(const std::u16string& address) {
        std::vector<long> out;
        auto r = ws()->Range(address);
        for (int64_t i = 1; i <= r->Count(); ++i) {
            com::Variant v = r->Item(i)->Interior()->ColorIndex();
            // A colour index that is no number is recorded as 0, a value no expectation in these
            // tests contains, so it shows up as a mismatch.
            out.push_back(v.isNumber() ? static_cast<long>(v.asDouble()) : 0);
        }
        return out;
    }
    // Writes r1 to rn downwards from the top cell. The texts all differ, and cells outside that
    // column stretch keep what they had.
    void rowsOf(int n, const std::u16string& top = u"A1") {
        auto origin = ws()->Range(top);
        for (int i = 1; i <= n; ++i) origin->Cells(i, 1)->Value(com::Variant(u"r" + com::fromUtf8(std::to_string(i))));
    }
    static forms::Action nth(const char16_t* text) { return forms::Action::Type(u"frmMain", u"txtNthRow", text); }
    static forms::Action swatch(const char16_t* label) { return forms::Action::Click(u"frmMain", label); }
};

TEST_F(ColorCellsTest, EverySecondRowFromTheFirst) {
    rowsOf(10);
    select(u"A1:A10");
    run(kNth);  // the field keeps its "2"
    EXPECT_EQ(colors(u"A1:A10"), (std::vector<long>{6, kNone, 6, kNone, 6, kNone, 6, kNone, 6, kNone}));
    // Rows 1, 3, 5, 7 and 9 are coloured, five of the ten selected, and the last progress line is
    // 50 %. A finished nth-row run therefore need not end at 100 %.
    EXPECT_EQ(progress.lines.back(), "Coloring...50 %");
    EXPECT_EQ(message(), u"Every 2 Row is colored in Your Selection");
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_TRUE(hostResumed());
}

// Colouring starts at the first row and goes on in steps of n. With four rows, 3 takes rows 1 and
// 4, and 4 takes row 1 alone. A step equal to the row count is still accepted; 5 is refused and
// leaves even row 1 uncoloured.
TEST_F(ColorCellsTest, StepsOfOneOfTheRowCountAndBeyondIt) {
    struct Case {
        const char16_t* n;
        std::vector<long> colored;
        const char16_t* message;
    };
    const std::vector<Case> cases = {
        {u"1", {6, 6, 6, 6}, u"Every 1 Row is colored in Your Selection"},
        {u"4", {6, kNone, kNone, kNone}, u"Every 4 Row is colored in Your Selection"},
        {u"3", {6, kNone, kNone, 6}, u"Every 3 Row is colored in Your Selection"},
        {u"5", {kNone, kNone, kNone, kNone}, u"Nth Row is bigger than total selected rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.n));
        // Colours of the previous case would otherwise stay on the sheet and count for this one.
        ws()->Cells()->Interior()->ColorIndex(kNone);
        progress.lines.clear();
        rowsOf(4);
        select(u"A1:A4");
        run(kNth, {nth(c.n)});
        EXPECT_EQ(colors(u"A1:A4"), c.colored);
        EXPECT_EQ(message(), c.message);
    }
}

// A refused entry must leave the cells alone and still give the host back in its normal state,
// hence the check of hostResumed() for every bad text.
TEST_F(ColorCellsTest, OnlyRowsOfOneOrMoreAreTaken) {
    rowsOf(4);
    for (const char16_t* bad : {u"0", u"-2", u"two", u"", u"1.5"}) {
        SCOPED_TRACE(com::toUtf8(bad));
        select(u"A1:A4");
        run(kNth, {nth(bad)});
        EXPECT_EQ(message(), u"Please enter a whole number of 1 or more for the Nth Row!");
        EXPECT_EQ(colors(u"A1:A4"), (std::vector<long>(4, kNone)));
        EXPECT_TRUE(hostResumed());
    }
}

TEST_F(ColorCellsTest, ARowIsColoredAcrossTheSelectedColumnsOnly) {
    put(u"A1", {{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}});
    select(u"A1:C3");
    // Activating a cell inside the selection moves the active cell and keeps A1:C3 selected, so
    // the tool still sees three columns. After the run only B2 is selected.
    app()->Range(u"B2")->Activate();
    run(kNth, {swatch(u"lblNavy")});
    // Four values per sheet row: rows 1 and 3 are coloured in A to C, while column D stays
    // uncoloured because it lies outside the selection.
    EXPECT_EQ(colors(u"A1:D3"), (std::vector<long>{11, 11, 11, kNone, kNone, kNone, kNone, kNone, 11, 11, 11, kNone}));
    EXPECT_EQ(std::dynamic_pointer_cast<excel::Range>(app()->Selection())->Address(), u"$B$2");
}

TEST_F(ColorCellsTest, ASwatchClickedDuringTheRunColorsTheRowsAfterIt) {
    rowsOf(5);
    select(u"A1:A5");
    // The click falls into the second yield, when rows 1 and 2 already have colour 6. Rows 3 to 5
    // take the new colour 3, and the finished rows are not recoloured.
    user.atDoEvents(2, swatch(u"lblRed"));
    run(kNth, {nth(u"1")});
    EXPECT_EQ(colors(u"A1:A5"), (std::vector<long>{6, 6, 3, 3, 3}));
}

// STOP is clicked in the first yield, after row 1, but takes effect only once the next due row,
// row 3, is coloured. The total in the message is the five rows due for colouring, not the ten
// selected.
TEST_F(ColorCellsTest, StopAfterSomeRowsSaysSo) {
    rowsOf(10);
    select(u"A1:A10");
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kNth);
    EXPECT_EQ(colors(u"A1:A6"), (std::vector<long>{6, kNone, 6, kNone, kNone, kNone}));
    EXPECT_EQ(message(), u"Stopped after 2 of 5 Rows; the other Rows are not colored.");
}

TEST_F(ColorCellsTest, AnEmptySheetAndASelectionOutsideTheData) {
    run(kNth);
    EXPECT_EQ(message(), u"Active Sheet is totally Empty!");
    rowsOf(3);
    // Five rows are selected, yet none lies within the data in A1:A3, so even the default step of
    // 2 counts as too big. The duplicate tool ends with its usual message on the same selection
    // and colours nothing.
    select(u"D5:D9");
    run(kNth);
    EXPECT_EQ(message(), u"Nth Row is bigger than total selected rows");
    select(u"D5:D9");
    run(kDup);
    EXPECT_EQ(message(), u"Duplicate Rows are colored in Your Selection");
    EXPECT_EQ(colors(u"A1:A3"), (std::vector<long>(3, kNone)));
}

// One column with case and spacing variants, look-alike patterns, and what is never coloured.
class EntryColumnTest : public ColorCellsTest {
protected:
    void SetUp() override {
        ColorCellsTest::SetUp();
        column(u"A1", {"Apple", "apple", " apple  ", "pear", "a  b", "a b", "a*", "abc", "", "   "});
        ws()->Range(u"A11")->Value(com::Variant(com::CVErr::NA));
        // Two identical texts of 256 characters, which neither tool colours: they are reported
        // neither as duplicates nor as uniques.
        ws()->Range(u"A12")->Value(com::Variant(std::u16string(256, u'x')));
        ws()->Range(u"A13")->Value(com::Variant(std::u16string(256, u'x')));
        ws()->Range(u"A14")->Value(com::Variant(7.0));
        ws()->Range(u"A15")->Value(com::Variant(u"7"));
        ws()->Range(u"A16")->Value(com::Variant(u"<5"));
    }
};

TEST_F(EntryColumnTest, DuplicatesMatchWithoutCaseAndAfterTrimming) {
    select(u"A:A");
    run(kDup);
    EXPECT_EQ(message(), u"Duplicate Rows are colored in Your Selection");
    // A1 to A3 are one entry once case and outer spaces are ignored. A5 and A6 match because the
    // inner double space counts as one, and the number 7 matches the text "7". "a*" does not match
    // "abc".
    EXPECT_EQ(colors(u"A1:A16"), (std::vector<long>{6, 6, 6, kNone, 6, 6, kNone, kNone, kNone, kNone, kNone, kNone,
                                                    kNone, 6, 6, kNone}));
    EXPECT_EQ(progress.lines.back(), "Coloring...100 %");
}

TEST_F(EntryColumnTest, UniquesAreTheEntriesFoundOnce) {
    select(u"A1:A16");
    run(kUnq, {swatch(u"lblLightGreen")});
    EXPECT_EQ(message(), u"Unique Rows are colored in Your Selection");
    // Only A4, A7, A8 and A16 occur once. This is not the plain reverse of the duplicate result:
    // blanks, the cell of spaces, the error value and the long texts stay uncoloured under both
    // tools.
    EXPECT_EQ(colors(u"A1:A16"), (std::vector<long>{kNone, kNone, kNone, 35, kNone, kNone, 35, 35, kNone, kNone, kNone,
                                                    kNone, kNone, kNone, kNone, 35}));
}

TEST_F(ColorCellsTest, MoreThanOneColumnIsRefused) {
    put(u"A1", {{"x", "x"}, {"x", "y"}});
    // The second selection consists of areas that are one column wide each but lie in different
    // columns; in the third, only the second area is too wide. The check therefore has to cover
    // all areas, not just the first.
    for (const char16_t* sel : {u"A1:B2", u"A1:A2,B1:B2", u"A1,A2:B2"}) {
        SCOPED_TRACE(com::toUtf8(sel));
        ws()->Cells()->Interior()->ColorIndex(kNone);
        select(sel);
        run(kDup);
        EXPECT_EQ(message(), u"Please Select Single Column!");
        EXPECT_EQ(colors(u"A1:B2"), (std::vector<long>(4, kNone)));
    }
}

TEST_F(ColorCellsTest, AreasOfOneColumnAreCountedTogether) {
    column(u"A1", {"x", "y", "z", "x"});
    select(u"A1:A2,A4");
    run(kDup);
    // The "x" in A1 and the one in A4 lie in different areas and still count as a pair. A3 is not
    // part of the selection.
    EXPECT_EQ(colors(u"A1:A4"), (std::vector<long>{6, kNone, kNone, 6}));
}

TEST_F(ColorCellsTest, AColorClickedDuringTheRunAndAStop) {
    column(u"A1", {"x", "x", "x", "x", "x"});
    select(u"A1:A5");
    user.atDoEvents(1, swatch(u"lblBlue"));
    user.atDoEvents(3, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kDup);
    // The new colour applies from the second cell on. STOP, clicked in the third yield, is
    // honoured after the fourth cell, so only the fifth stays uncoloured.
    EXPECT_EQ(colors(u"A1:A5"), (std::vector<long>{6, 41, 41, 41, kNone}));
    EXPECT_EQ(message(), u"Stopped after 4 of 5 Cells; the other Cells are not colored.");
}

TEST_F(ColorCellsTest, ACellThatCannotBeReadColorsNothingAndSaysSo) {
    column(u"A1", {"x", "x", "x", "z"});
    // The first Range.Value reads the whole column: nothing is judged on values that could not
    // be read, for duplicates and uniques alike.
    auto unreadable = [&] { engine->injectFault(nullptr, "Range.Value", 1, 1004); };
    for (const auto* tool : {kDup, kUnq}) {
        select(u"A1:A4");
        // The fault is planted by a dialog action, so each pass of the loop arms it anew, after
        // the selection has been made.
        run(tool, {forms::Action::Call(unreadable)});
        EXPECT_EQ(colors(u"A1:A4"), (std::vector<long>(4, kNone)));
        EXPECT_EQ(message(), u"Could not read the Cells: Application-defined or object-defined error; nothing was changed.");
    }
}

TEST_F(ColorCellsTest, UndoTakesTheColorsAway) {
    column(u"A1", {"x", "y", "x"});
    select(u"A1:A3");
    run(kDup);
    EXPECT_EQ(colors(u"A1:A3"), (std::vector<long>{6, kNone, 6}));
    dispatch(u"btnUndo_02");
    EXPECT_EQ(colors(u"A1:A3"), (std::vector<long>(3, kNone)));
    select(u"A1:A3");
    // A step of 1 colours all three rows, so the second undo has to clear the whole range and not
    // only the cells the first run had coloured.
    run(kNth, {nth(u"1")});
    dispatch(u"btnUndo_02");
    EXPECT_EQ(colors(u"A1:A3"), (std::vector<long>(3, kNone)));
}

}  // namespace
