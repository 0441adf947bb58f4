// Clearing the first column's entries that the second column holds.
#include "duplicatecleaner/duplicate_cleaner_test_support.h"

namespace {

using namespace tvtest;

// Stands in both columns of the "passed over" case, where an entry of this length must stay
// although it has an equal.
const std::u16string kLong(256, u'y');

// Runs the tool over a table of column pairs. The cases fix what counts as equal: letter case and
// extra spaces do not matter, while * ? > ~ stand for themselves and never act as patterns.
TEST_F(DuplicateCleanerTest, FirstColumnEntriesFoundInTheSecondAreCleared) {
    struct Case {
        const char* name;
        std::vector<std::u16string> first, second;
        std::vector<std::string> after;
    };
    // In the expected lists a text cell reads back in single quotes, while an emptied cell reads
    // as the bare word empty.
    const Case cases[] = {
        {"found twice", {u"x", u"y", u"z"}, {u"y", u"w", u"y"}, {"'x'", "empty", "'z'"}},
        {"case", {u"Word", u"other"}, {u"WORD"}, {"empty", "'other'"}},
        {"spacing on either side", {u"b  c", u" d", u"e"}, {u"b c", u"d", u"  e  "}, {"empty", "empty", "empty"}},
        {"patterns are plain text", {u"a*", u"?", u">0", u"~"}, {u"abc", u"q", u"5", u"~~"},
         {"'a*'", "'?'", "'>0'", "'~'"}},
        {"a pattern meets itself", {u"a*"}, {u"A*"}, {"empty"}},
        {"numbers by their text", {u"num:5", u"5"}, {u"5"}, {"empty", "empty"}},
        {"passed over", {u"empty", u"   ", kLong, u"#N/A"}, {u"empty", u"   ", kLong, u"#N/A"},
         {"empty", "'   '", "'" + com::toUtf8(kLong) + "'", "#N/A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one sheet, so entries of a longer earlier case must not remain below a
        // shorter one.
        ws()->Cells()->ClearContents();
        column(u"A", c.first);
        column(u"B", c.second);
        // Stretches the used range to row 9 and column C, past both lists.
        put(u"C9", u"corner");
        const auto secondBefore = readColumn(u"B", c.second.size());
        select(u"A:B", u"B2");
        EXPECT_EQ(runTool(kSecondList), u"All Entries are deleted from 1st Column exist in 2nd");
        EXPECT_EQ(readColumn(u"A", c.after.size()), c.after);
        EXPECT_EQ(readColumn(u"B", c.second.size()), secondBefore);
        EXPECT_EQ(selection(), u"$B$2");  // the active cell alone is selected again
        // An assertion rather than an expectation, because back() on an empty list is undefined.
        ASSERT_FALSE(page.progress.empty());
        EXPECT_EQ(page.progress.back(), u"Removing...100 %");
        // Otherwise the next case could pass on the progress text left by this one.
        page.progress.clear();
    }
}

TEST_F(DuplicateCleanerTest, TheColumnsAreTheSelectionsEvenWhereTheUsedRangeStartsLater) {
    // Nothing in A: the used range is B1:C3. The selected columns are A and B, so nothing in A
    // is found in B; C (outside the selection) is never the second column.
    column(u"B", {u"x", u"y", u"z"});
    column(u"C", {u"x", u"y", u"z"});
    select(u"A1:B3", u"A1");
    EXPECT_EQ(runTool(kSecondList), u"All Entries are deleted from 1st Column exist in 2nd");
    EXPECT_EQ(readColumn(u"B", 3), (std::vector<std::string>{"'x'", "'y'", "'z'"}));
    ASSERT_FALSE(page.counts.empty());
    EXPECT_EQ(page.counts.back(), u"3");
    EXPECT_EQ(selection(), u"$A$1");
}

TEST_F(DuplicateCleanerTest, StopEndsTheSecondColumnWalkAfterTheCurrentCell) {
    column(u"A", {u"x", u"y", u"z"});
    column(u"B", {u"x", u"y", u"z"});
    select(u"A1:B3", u"B3");
    // STOP at the DoEvents after row 1; row 2 is still handled, row 3 is not.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    EXPECT_EQ(runTool(kSecondList), u"Stopped after 2 of 3 Entries; the other Entries are unchanged.");
    EXPECT_EQ(readColumn(u"A", 3), (std::vector<std::string>{"empty", "empty", "'z'"}));
    EXPECT_EQ(readColumn(u"B", 3), (std::vector<std::string>{"'x'", "'y'", "'z'"}));
    // 33 % is 1 of 3: the last figure shown dates from row 1, although row 2 was cleared after it.
    EXPECT_EQ(page.progress.back(), u"Removing...33 %");
    EXPECT_EQ(selection(), u"$B$3");
}

TEST_F(DuplicateCleanerTest, UndoRestoresTheSheetAfterTheSecondColumnRemoval) {
    column(u"A", {u"x", u"y", u"z", u"y"});
    column(u"B", {u"y", u"z"});
    const auto before = sheetContent();
    select(u"A1:B4", u"A3");
    runTool(kSecondList);
    // Row 4 is cleared too, although the second column ends at row 2: each entry is looked up in
    // the whole second column, not just beside itself.
    EXPECT_EQ(readColumn(u"A", 4), (std::vector<std::string>{"'x'", "empty", "empty", "empty"}));
    undo();
    EXPECT_EQ(sheetContent(), before);
}

TEST_F(DuplicateCleanerTest, ARefusedClearingIsReportedAndTheSelectionStillRestored) {
    column(u"A", {u"x", u"y"});
    column(u"B", {u"y"});
    select(u"A1:B2", u"A2");
    // Protection makes the clearing of A2 fail while the search still works.
    engine->setProtected(ws(), true);
    const std::u16string m = runTool(kSecondList);
    // Finding the text at position 0 means the message starts with it; the reason that follows is
    // left open. The total is 1 because only y has an equal in the second column.
    EXPECT_EQ(m.rfind(u"Could not clear 1 of 1 Entries: ", 0), 0u) << com::toUtf8(m);
    EXPECT_EQ(readColumn(u"A", 2), (std::vector<std::string>{"'x'", "'y'"}));
    EXPECT_EQ(selection(), u"$A$2");
    engine->setProtected(ws(), false);
}

}  // namespace
