// The duplicate-count page: unique, duplicate and distinct entries of the selection, the
// two-line headers, progress and STOP.
#include <gtest/gtest.h>

#include "counttools/count_test_support.h"
#include "counttools/count_tool_module.h"

namespace {

using com::Variant;
using tvtest::CountToolsTest;
using tvtest::Entries;
using forms::Action;

// Runs the duplicate-count page through the ribbon: a test fills cells of Sheet1, selects a range,
// presses one of the two commands and compares the labels read while the dialog is open. The count
// runs while the dialog is laid out, so pages[0] already holds its result, and a later page holds
// what a further user step led to. User steps, and callbacks tied to a numbered yield, must be
// queued before the press, because the press returns after the dialog has closed. The fixture's
// status log keeps the header texts in order, which shows progress lines that the finished page no
// longer has.
constexpr char16_t kDuplicates[] = u"btnCountDup_52";
constexpr char16_t kUniques[] = u"btnCountUnq_53";

class EntryCountsTest : public CountToolsTest {
protected:
    // values[i] goes to row i + 1 of Sheet1, so the first value lands in A1 and six values fill
    // A1:A6.
    void column(const std::vector<Variant>& values, const std::u16string& col = u"A") {
        for (std::size_t i = 0; i < values.size(); ++i)
            set(col + com::fromUtf8(std::to_string(i + 1)), values[i]);
    }
};

// Keys are apple (2), pear (1) and plum (3): unique is the number of keys, 3; duplicate adds the
// cells of repeated keys, 2 + 3 = 5; distinct is the keys seen once, 1. Both commands give the
// same figures and differ in the header.
TEST_F(EntryCountsTest, FruitsWithBothHeaders) {
    start();
    column({u"apple", u"apple", u"pear", u"plum", u"plum", u"plum"});
    select(u"A1:A6");
    auto unique = entries(kUniques);
    EXPECT_EQ(unique[0], (Entries{"3 Unique Entries\r\nFound in Selected Cells", "6", "3", "5", "1"}));
    auto dup = entries(kDuplicates);
    EXPECT_EQ(dup[0], (Entries{"5 Duplicate Entries\r\nFound in Selected Cells", "6", "3", "5", "1"}));
}

// Two cells are one entry when their trimmed texts are equal character for character. The number 1
// and the text "1" therefore share a key, as do an #N/A error and the literal text "#N/A".
TEST_F(EntryCountsTest, WhatMakesTwoCellsOneEntry) {
    start();
    struct Case {
        const char* what;
        std::vector<Variant> cells;
        const char* unique;
        const char* duplicate;
        const char* distinct;
    } cases[] = {
        {"case matters", {u"Apple", u"apple"}, "2", "0", "2"},
        {"spaces are trimmed", {u"apple ", u" apple"}, "1", "2", "0"},
        {"inner runs reduced", {u"a  b", u"a b"}, "1", "2", "0"},
        {"number and text", {Variant(1), u"1"}, "1", "2", "0"},
        {"errors under their text", {Variant(com::CVErr::NA), Variant(com::CVErr::NA), u"#N/A"}, "1", "3", "0"},
        {"single cell", {u"alone"}, "1", "0", "1"},
    };
    for (const auto& c : cases) {
        sheet()->Cells()->ClearContents();
        column(c.cells);
        // The selection spans exactly this case's cells, A1:A2 for two, so the cell total matches
        // the case.
        select(u"A1:A" + com::fromUtf8(std::to_string(c.cells.size())));
        auto pages = entries(kUniques);
        EXPECT_EQ(pages[0].unique, c.unique) << c.what;
        EXPECT_EQ(pages[0].duplicate, c.duplicate) << c.what;
        EXPECT_EQ(pages[0].distinct, c.distinct) << c.what;
    }
}

// Rows 1 to 4 give "x" twice and the empty key twice: 2 keys, 2 + 2 = 4 duplicates, none seen
// once. Without B4 the used range would end at row 3 and A4 would not be tallied.
TEST_F(EntryCountsTest, EmptyCellsInTheRangeAreOneEntry) {
    start();
    set(u"A1", Variant(u"x"));
    set(u"A3", Variant(u"x"));
    set(u"B4", Variant(u"y"));  // the used range reaches row 4
    select(u"A1:A4");
    auto pages = entries(kDuplicates);
    EXPECT_EQ(pages[0], (Entries{"4 Duplicate Entries\r\nFound in Selected Cells", "4", "2", "4", "0"}));
}

// A:A meets the used range in A1:A3, and the count selects that intersection before it tallies, so
// the user's whole-column selection ends up narrowed.
TEST_F(EntryCountsTest, WholeColumnsCountTheUsedRowsAndStaySelectedSoCut) {
    start();
    column({u"a", u"b", u"a"});
    select(u"A:A");
    auto pages = entries(kUniques);
    EXPECT_EQ(pages[0], (Entries{"2 Unique Entries\r\nFound in Selected Cells", "3", "2", "2", "1"}));
    auto sel = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->Address(), u"$A$1:$A$3");
}

// The step counter starts at 1 and the divisor is cells plus keys found so far. After the one cell
// that is 2 of 1 + 1, 100 %; the second pass moves the step to 3 of 2, hence 150 %.
TEST_F(EntryCountsTest, PleaseWaitHeaderThenProgressThenResult) {
    start();
    set(u"A1", Variant(u"one"));
    select(u"A1");
    entries(kUniques);
    EXPECT_EQ(status.lines, (std::vector<std::string>{
                                "Please Wait.....!\r\nCounting Unique Entries",
                                "Analyzing...100 %",
                                "Counting...150 %",
                                "1 Unique Entries\r\nFound in Selected Cells",
                            }));
}

TEST_F(EntryCountsTest, ExcelIsSuspendedDuringTheCountAndResumedAfter) {
    start();
    column({u"a", u"b"});
    select(u"A1:A2");
    bool quietDuringTally = false;
    // Yield 3 belongs to the second cell, well inside the tally. The flag starts false, so a
    // callback that never ran would also fail the test.
    user.atDoEvents(3, Action::Call([&] {
        auto host = engine->application();
        quietDuringTally = !host->ScreenUpdating() && host->Calculation() == excel::xlCalculationManual;
    }));
    entries(kDuplicates);
    EXPECT_TRUE(quietDuringTally);
    EXPECT_TRUE(engine->application()->ScreenUpdating());
    EXPECT_EQ(engine->application()->Calculation(), excel::xlCalculationAutomatic);
}

// STOP is looked at after a cell is tallied, so the third cell still counts. The second pass
// likewise finishes its first key before it breaks off, and unique is set from the number of keys
// after that, which is why it includes "b" while distinct does not.
TEST_F(EntryCountsTest, StopLeavesPartialFiguresAndTheNextClickCountsAgain) {
    start();
    column({u"a", u"a", u"b", u"c", u"c", u"d"});
    select(u"A1:A6");
    // Yields: 1 at the start of the count, then one per cell; STOP at the third cell's.
    bool stopSeen = false;
    user.atDoEvents(4, Action::Call([&] { stopSeen = frmMain::get()->cmdStop->Visible(); }));
    user.atDoEvents(4, Action::Click(u"frmMain", u"cmdStop"));
    auto pages = entries(kUniques, {Action::Choose(u"frmMain", u"optCountDuplicate")});
    EXPECT_TRUE(stopSeen);
    // Tallied a, a, b; the second pass saw only "a" (count 2).
    EXPECT_EQ(pages[0], (Entries{"2 Unique Entries\r\nFound in Selected Cells", "6", "2", "2", "0"}));
    // The second count covers all six cells: a and c twice, b and d once, so 4 keys, 2 + 2
    // duplicates and 2 distinct.
    EXPECT_EQ(pages[1], (Entries{"4 Duplicate Entries\r\nFound in Selected Cells", "6", "4", "4", "2"}));
    // The request is kept in shared state, which outlives the dialog.
    EXPECT_FALSE(tv::state().stopRequested);
}

TEST_F(EntryCountsTest, OptionsAndExitAreDisabledWhileCountingAndStopHiddenAfter) {
    start();
    column({u"a", u"b"});
    select(u"A1:A2");
    bool optionsOn = true, exitOn = true, stopAfter = true;
    // Yield 2 is the first cell's. At yield 1 the count has not yet disabled the controls, so
    // looking there would find them enabled.
    user.atDoEvents(2, Action::Call([&] {
        auto f = frmMain::get();
        optionsOn = f->frmOptions->Enabled();
        exitOn = f->cmdExit->Enabled();
    }));
    // Runs once the count is over but before the dialog is closed; the button is hidden when the
    // tally returns, on a stopped or failed run too.
    user.call([&] { stopAfter = frmMain::get()->cmdStop->Visible(); });
    entries(kUniques);
    EXPECT_FALSE(optionsOn);
    EXPECT_FALSE(exitOn);
    EXPECT_FALSE(stopAfter);
}

// The figure the header names is written first, then the other of the two, then distinct.
TEST_F(EntryCountsTest, ResultLabelsAreWrittenInTheOrderOfTheMode) {
    start();
    column({u"a", u"a", u"b", u"c", u"c", u"c", u"d"});  // 4 unique, 5 duplicate, 2 distinct
    select(u"A1:A7");
    struct Order : forms::Observer {
        std::vector<std::string> names;
        void captionChanged(const forms::Control& c, const std::u16string&) override {
            for (const char16_t* n : {u"lblUnique", u"lblDuplicate", u"lblDistinct"})
                if (c.Name() == n) names.push_back(tvtest::u8(c.Name()));
        }
    } order;
    forms::addObserver(&order);
    // The observer is a local object, so it must be detached before it goes out of scope. Being
    // declared after it, this guard is destroyed first, also when the test leaves early.
    struct Detach {
        forms::Observer* o;
        ~Detach() { forms::removeObserver(o); }
    } detach{&order};
    for (const char16_t* id : {kDuplicates, kUniques}) {
        order.names.clear();
        entries(id);
        // Comparing pointers is enough here, since the loop takes its ids from these same two
        // constants.
        const std::vector<std::string> want =
            id == kDuplicates ? std::vector<std::string>{"lblDuplicate", "lblUnique", "lblDistinct"}
                              : std::vector<std::string>{"lblUnique", "lblDuplicate", "lblDistinct"};
        EXPECT_EQ(order.names, want) << tvtest::u8(id);
    }
}

TEST_F(EntryCountsTest, EntryChoosesTheOptionAndKey) {
    start();
    set(u"A1", Variant(u"x"));
    select(u"A1");
    for (const char16_t* id : {kUniques, kDuplicates}) {
        bool unique = false, duplicate = false;
        std::u16string key;
        user.call([&] {
            auto f = frmMain::get();
            unique = f->optCountUnique->Value();
            duplicate = f->optCountDuplicate->Value();
            key = tv::state().countToolAction;
        });
        user.click(u"frmMain", u"cmdExit");
        // Drops the lines of the previous round, so the count below covers this press alone.
        status.lines.clear();
        ribbon()->press(id);
        const bool u = id == kUniques;
        EXPECT_EQ(unique, u);
        EXPECT_EQ(duplicate, !u);
        // The key must already be stored while the dialog is open, as the callback reads it there.
        EXPECT_EQ(key, u ? u"CountTool5" : u"CountTool4");
        // One count, at the first layout; setting the option counted nothing.
        EXPECT_EQ(status.count(u ? "1 Unique Entries\r\nFound in Selected Cells"
                                 : "0 Duplicate Entries\r\nFound in Selected Cells"),
                  1);
    }
}

}  // namespace

namespace {

// Figures of cells that could not be read are not the selection's: the header says so.
TEST_F(EntryCountsTest, AFailedReadShowsNoFigures) {
    start();
    column({u"apple", u"apple", u"pear"});
    select(u"A1:A3");
    // Set after the cells are filled and selected, so the fault meets the count's own read. That
    // read precedes the first tallied cell, and the count then writes the header but leaves the
    // three result labels as they were.
    engine->injectFault(nullptr, "Range.Value", 1, com::errAppDefined, true);
    auto page = entries(kUniques);
    engine->clearFaults();
    EXPECT_EQ(page[0].header, "Could not read the Cells: Application-defined or object-defined error; nothing was changed.");
    EXPECT_EQ(page[0].unique, "0");
}

}  // namespace
