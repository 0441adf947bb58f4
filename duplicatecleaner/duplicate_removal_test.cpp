// Removing duplicate and unique entries of one column, driven through the ribbon id, frmMain
// and YES, with each of the three removal options.
#include <set>

#include "duplicatecleaner/duplicate_cleaner_test_support.h"

namespace {

using namespace tvtest;

const std::u16string kLong(256, u'x');

// A column with mixed case, spacing, empty cells, an error, over-long texts, texts that
// COUNTIF would read as patterns or comparisons, a number and its text.
const std::vector<std::u16string> kMixed = {
    u"apple",    // 1  apple x3
    u"Apple ",   // 2
    u"empty",    // 3  passed over
    u"#N/A",     // 4  passed over
    u"  a*  ",   // 5  a* x2
    u"a*",       // 6
    u">0",       // 7  unique
    kLong,       // 8  passed over (longer than 255)
    kLong,       // 9
    u"pear",     // 10 unique
    u"b  c",     // 11 "b c" x2
    u"B C",      // 12
    u"   ",      // 13 passed over (spaces only)
    u"apple",    // 14
    u"num:5",    // 15 unique ("5")
    u"abc",      // 16 unique (a* would match it as a pattern)
};

struct Case {
    const char* name;
    const char16_t* id;
    std::set<int> kept;  // rows of kMixed left
    const char16_t* message;
};

const Case kCases[] = {
    {"keep first", kKeepFirst, {1, 3, 4, 5, 7, 8, 9, 10, 11, 13, 15, 16}, u"Duplicate Entries are removed in Your Selection"},
    {"remove all", kRemoveAll, {3, 4, 7, 8, 9, 10, 13, 15, 16}, u"Duplicate Entries are removed in Your Selection"},
    {"remove uniques", kUniques, {1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14}, u"Unique Entries are removed in Your Selection"},
};

struct Option {
    const char* name;
    const char16_t* control;
};
const Option kOptions[] = {
    {"entire row", u"optDelEntireIfBlank"}, {"cell, shift up", u"optDelEmptyCells"}, {"contents", u"optDelEntire"}};


// What a cell of kMixed reads as.
std::string described(std::size_t row) {
    const std::u16string& v = kMixed[row - 1];
    if (v == u"empty") return "empty";
    if (v == u"#N/A") return "#N/A";
    if (v == u"num:5") return "number 5";
    return "'" + com::toUtf8(v) + "'";
}

TEST_F(DuplicateCleanerTest, EveryToolWithEveryOptionOnAMixedColumn) {
    for (const auto& c : kCases) {
        for (int o = 0; o < 3; ++o) {
            SCOPED_TRACE(std::string(c.name) + " / " + kOptions[o].name);
            ws()->Cells()->ClearContents();
            column(u"B", kMixed);
            for (std::size_t i = 1; i <= kMixed.size(); ++i) put(a1(u"A", i), u"r" + com::fromUtf8(std::to_string(i)));
            select(u"B:B");
            page.progress.clear();
            page.counts.clear();

            EXPECT_EQ(runTool(c.id, {pick(kOptions[o].control)}), c.message);

            std::vector<std::string> a, b;
            for (std::size_t r = 1; r <= kMixed.size(); ++r) {
                const bool kept = c.kept.count(static_cast<int>(r)) > 0;
                if (o == 0) {  // entire rows go: both columns close up
                    if (kept) {
                        a.push_back("'r" + std::to_string(r) + "'");
                        b.push_back(described(r));
                    }
                } else {
                    a.push_back("'r" + std::to_string(r) + "'");
                    if (o == 1 && kept) b.push_back(described(r));
                    if (o == 2) b.push_back(kept ? described(r) : "empty");
                }
            }
            a.resize(kMixed.size(), "empty");
            b.resize(kMixed.size(), "empty");
            EXPECT_EQ(readColumn(u"A", kMixed.size()), a);
            EXPECT_EQ(readColumn(u"B", kMixed.size()), b);
            // The whole column was cut to the used range: 16 rows counted, progress to the end.
            ASSERT_FALSE(page.counts.empty());
            EXPECT_EQ(page.counts.back(), u"16");
            ASSERT_FALSE(page.progress.empty());
            EXPECT_EQ(page.progress.back(), u"Removing...100 %");
        }
    }
}

TEST_F(DuplicateCleanerTest, TheWalksOfTheSmallExamples) {
    struct Example {
        const char16_t* id;
        std::vector<std::u16string> in;
        std::vector<std::string> out;
    };
    const Example examples[] = {
        {kKeepFirst, {u"x", u"y", u"x", u"x"}, {"'x'", "'y'", "empty", "empty"}},
        {kRemoveAll, {u"x", u"y", u"x", u"x"}, {"'y'", "empty", "empty", "empty"}},
        {kRemoveAll, {u"x", u"x", u"x", u"y", u"y"}, {"empty", "empty", "empty", "empty", "empty"}},
        {kUniques, {u"x", u"y", u"x"}, {"'x'", "'x'", "empty"}},
        {kKeepFirst, {u"word", u"WORD"}, {"'word'", "empty"}},
        // Equal entries with different spacing are equal entries.
        {kKeepFirst, {u" word", u"word"}, {"' word'", "empty"}},
        {kUniques, {u" word", u"word"}, {"' word'", "'word'"}},
        // Unicode case.
        {kKeepFirst, {u"\u00C4pfel", u"\u00E4PFEL", u"\u0394\u03B1", u"\u03B4\u0391"}, {"'\u00C4pfel'", "'\u0394\u03B1'", "empty", "empty"}},
        // Patterns and comparisons are plain text: nothing here is a duplicate.
        {kRemoveAll, {u"a*", u"abc", u"?", u"b", u"~", u">0", u"5", u"=x", u"x"},
         {"'a*'", "'abc'", "'?'", "'b'", "'~'", "'>0'", "'5'", "'=x'", "'x'"}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(com::toUtf8(e.id) + " " + com::toUtf8(e.in.front()));
        ws()->Cells()->ClearContents();
        column(u"A", e.in);
        select(u"A1:A" + com::fromUtf8(std::to_string(e.in.size())));
        runTool(e.id);
        EXPECT_EQ(readColumn(u"A", e.out.size()), e.out);
    }
}

TEST_F(DuplicateCleanerTest, RemoveAllTakesTheRememberedCellAfterRowsAboveItWent) {
    // y's kept first occurrence (row 3) moves up when x's row 2 goes; it must still be the
    // one removed, and the numbers whose displayed text differs are matched by value.
    column(u"A", {u"x", u"x", u"y", u"y", u"num:0.5", u"num:0.5", u"keep"});
    cell(u"A5")->NumberFormat(u"0%");
    cell(u"A6")->NumberFormat(u"0%");
    for (int r = 1; r <= 7; ++r) put(a1(u"B", r), u"r" + com::fromUtf8(std::to_string(r)));
    select(u"A1:A7");
    for (const auto* option : {u"optDelEntireIfBlank", u"optDelEmptyCells"}) {
        SCOPED_TRACE(com::toUtf8(option));
        EXPECT_EQ(runTool(kRemoveAll, {pick(option)}), u"Duplicate Entries are removed in Your Selection");
        EXPECT_EQ(readColumn(u"A", 3), (std::vector<std::string>{"'keep'", "empty", "empty"}));
        if (std::u16string(option) == u"optDelEntireIfBlank") {
            EXPECT_EQ(readColumn(u"B", 2), (std::vector<std::string>{"'r7'", "empty"}));
        }
        undo();
        EXPECT_EQ(describe(cell(u"A3")), "'y'");
        select(u"A1:A7");
    }
}

TEST_F(DuplicateCleanerTest, TheHeldRangeShrinksAsRowsGo) {
    // Only the selected rows count: the "y" below the selection never makes the selected one a
    // duplicate, also when the cells below move up into the rows that went.
    column(u"B", {u"x", u"y", u"x", u"x", u"y"});
    put(u"A9", u"far");  // the used range reaches below the selection
    for (const auto* option : {u"optDelEntireIfBlank", u"optDelEmptyCells"}) {
        SCOPED_TRACE(com::toUtf8(option));
        select(u"B1:B4");
        EXPECT_EQ(runTool(kRemoveAll, {pick(option)}), u"Duplicate Entries are removed in Your Selection");
        EXPECT_EQ(readColumn(u"B", 5), (std::vector<std::string>{"'y'", "'y'", "empty", "empty", "empty"}));
        undo();
        EXPECT_EQ(readColumn(u"B", 5), (std::vector<std::string>{"'x'", "'y'", "'x'", "'x'", "'y'"}));
    }
}

TEST_F(DuplicateCleanerTest, UndoRestoresTheSheetAfterEachTool) {
    column(u"B", kMixed);
    put(u"C2", u"beside");
    for (const auto* id : {kKeepFirst, kRemoveAll, kUniques}) {
        for (const auto& o : kOptions) {
            SCOPED_TRACE(com::toUtf8(id) + " " + o.name);
            const auto before = sheetContent();
            select(u"B:B");
            runTool(id, {pick(o.control)});
            EXPECT_NE(sheetContent(), before);
            undo();
            EXPECT_EQ(sheetContent(), before);
            EXPECT_EQ(ws()->Name(), u"Data");
        }
    }
}

TEST_F(DuplicateCleanerTest, RefusedSelectionsChangeNothing) {
    column(u"B", {u"x", u"x"});
    column(u"C", {u"x", u"x"});
    const auto before = sheetContent();
    struct Refused {
        const char16_t* id;
        const char16_t* selection;
        const char16_t* message;
    };
    const Refused refused[] = {
        {kKeepFirst, u"B1:C2", u"Please Select Single Column!"},
        {kRemoveAll, u"B1:B2,C1:C2", u"Please Select Single Column!"},
        {kUniques, u"B1,B2", u"Please Select Single Column!"},
        {kSecondList, u"A1:C2", u"Please Select Two Column!"},
        {kSecondList, u"B1:B2", u"Please Select Two Column!"},
        {kSecondList, u"A1:B2,C1:D2", u"Please Select Two Column!"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(com::toUtf8(r.id) + " " + com::toUtf8(r.selection));
        select(r.selection);
        EXPECT_EQ(runTool(r.id), r.message);
        EXPECT_EQ(sheetContent(), before);
    }
}

TEST_F(DuplicateCleanerTest, AnEmptySheetIsReported) {
    select(u"A1:A5");
    for (const auto* id : {kKeepFirst, kRemoveAll, kUniques, kSecondList})
        EXPECT_EQ(runTool(id), u"Active Sheet is totally Empty!");
}

TEST_F(DuplicateCleanerTest, AChartSheetActiveAtYesIsAnEmptySheet) {
    column(u"A", {u"x", u"x"});
    column(u"B", {u"x", u"x"});
    auto data = ws();
    auto chart = engine->addChartSheet(engine->application()->ActiveWorkbook(), u"Chart1");
    for (const auto* id : {kKeepFirst, kRemoveAll, kUniques, kSecondList}) {
        SCOPED_TRACE(com::toUtf8(id));
        data->Activate();
        select(std::u16string(id) == kSecondList ? u"A1:B2" : u"A1:A2");
        EXPECT_EQ(runTool(id, {forms::Action::Call([&] { chart->Activate(); })}), u"Active Sheet is totally Empty!");
        data->Activate();
        EXPECT_EQ(readColumn(u"A", 2), (std::vector<std::string>{"'x'", "'x'"}));
    }
}

TEST_F(DuplicateCleanerTest, ASelectionOutsideTheUsedRangeRemovesNothing) {
    column(u"A", {u"x", u"x"});
    select(u"D1:D9");
    EXPECT_EQ(runTool(kKeepFirst), u"Duplicate Entries are removed in Your Selection");
    EXPECT_EQ(readColumn(u"A", 2), (std::vector<std::string>{"'x'", "'x'"}));
    ASSERT_FALSE(page.counts.empty());
    EXPECT_EQ(page.counts.back(), u"0");
}

TEST_F(DuplicateCleanerTest, StopEndsTheWalkWithWhatWasRemovedSoFar) {
    column(u"A", {u"x", u"x", u"x", u"x", u"x", u"x"});
    select(u"A1:A6");
    // The first DoEvents follows row 6 (removed); STOP then ends the walk after row 5.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    EXPECT_EQ(runTool(kKeepFirst), u"Stopped after 2 of 6 Entries; the other Entries are unchanged.");
    EXPECT_EQ(readColumn(u"A", 6), (std::vector<std::string>{"'x'", "'x'", "'x'", "'x'", "empty", "empty"}));
}

TEST_F(DuplicateCleanerTest, AfterStopRemoveAllLeavesTheKeptEntries) {
    // Row 4 (y, remembered) goes, STOP; row 3 (x, remembered) goes and the first pass ends.
    // A stopped run takes nothing more: the kept rows 1 and 2 stay, and the message says so.
    column(u"A", {u"x", u"y", u"x", u"y"});
    select(u"A1:A4");
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    EXPECT_EQ(runTool(kRemoveAll), u"Stopped after 2 of 6 Entries; the other Entries are unchanged.");
    EXPECT_EQ(readColumn(u"A", 4), (std::vector<std::string>{"'x'", "'y'", "empty", "empty"}));
    EXPECT_EQ(page.progress, (std::vector<std::u16string>{u"Do you want to Remove All Duplicate Entries ?",
                                                          u"Removing...20 %"}));
}

TEST_F(DuplicateCleanerTest, ARefusedRemovalIsNotReportedAsDone) {
    column(u"A", {u"x", u"x", u"y"});
    select(u"A1:A3");
    engine->setProtected(ws(), true);
    for (const auto* id : {kKeepFirst, kRemoveAll, kUniques}) {
        SCOPED_TRACE(com::toUtf8(id));
        const std::u16string m = runTool(id, {pick(u"optDelEntire")});
        EXPECT_EQ(m.rfind(u"Could not remove ", 0), 0u) << com::toUtf8(m);
        EXPECT_NE(m.find(u"protected sheet"), std::u16string::npos) << com::toUtf8(m);
        EXPECT_EQ(readColumn(u"A", 3), (std::vector<std::string>{"'x'", "'x'", "'y'"}));
    }
    engine->setProtected(ws(), false);
}

// A column whose values cannot be read is not judged: nothing is removed, and the message says
// why instead of claiming the duplicates are gone. A sheet whose cells cannot be counted is no
// empty sheet.
TEST_F(DuplicateCleanerTest, AFailedReadRemovesNothingAndSaysSo) {
    column(u"A", {u"x", u"x", u"y"});
    column(u"B", {u"x", u"z", u"z"});
    const auto before = sheetContent();
    const std::u16string reason = u"Application-defined or object-defined error";
    struct FailedRead {
        const char16_t* tool;
        const char16_t* selection;
        const char* member;
    };
    for (const auto& c : {FailedRead{kKeepFirst, u"A1:A3", "Range.Value"}, FailedRead{kRemoveAll, u"A1:A3", "Range.Value"},
                          FailedRead{kUniques, u"A1:A3", "Range.Value"}, FailedRead{kSecondList, u"A1:B3", "Range.Value"},
                          FailedRead{kKeepFirst, u"A1:A3", "WorksheetFunction.CountA"}}) {
        SCOPED_TRACE(com::toUtf8(c.tool) + " " + c.member);
        select(c.selection);
        const std::string member = c.member;
        const std::u16string m = runTool(c.tool, {forms::Action::Call([&] {
                                             engine->injectFault(nullptr, member, 1, com::errAppDefined, true);
                                         })});
        engine->clearFaults();
        EXPECT_EQ(m, u"Could not read the Entries: " + reason + u"; nothing was changed.");
        EXPECT_EQ(sheetContent(), before);
    }
}

}  // namespace
