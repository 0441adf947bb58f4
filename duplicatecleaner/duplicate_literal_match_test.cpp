// Entries are matched literally: "~", "?", "*" and comparison signs never act as patterns, a
// number and its text are the same entry, and case is ignored beyond ASCII.
#include "duplicatecleaner/duplicate_cleaner_test_support.h"

namespace {

using namespace tvtest;

const std::vector<std::u16string> kLookAlikes = {
    u"~",     // 1  unique
    u"~~",    // 2  unique
    u"?",     // 3  unique (a pattern would match "~" and "x")
    u"x",     // 4  unique
    u"a?c",   // 5  unique (a pattern would match "abc")
    u"abc",   // 6  unique
    u"~*",    // 7  unique
    u"<>x",   // 8  unique (a comparison would match nearly everything)
    u"num:5", // 9  5 x2
    u"5",     // 10
    u"\u00C4x",  // 11 äx x2
    u"\u00E4X",  // 12
};

TEST_F(DuplicateCleanerTest, LookAlikePatternsAreLiteralEntries) {
    struct Case {
        const char16_t* id;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {kKeepFirst, {"'~'", "'~~'", "'?'", "'x'", "'a?c'", "'abc'", "'~*'", "'<>x'", "number 5", "empty",
                      "'\u00C4x'", "empty"}},
        {kUniques, {"empty", "empty", "empty", "empty", "empty", "empty", "empty", "empty", "number 5", "'5'",
                    "'\u00C4x'", "'\u00E4X'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.id));
        ws()->Cells()->ClearContents();
        column(u"B", kLookAlikes);
        const auto before = sheetContent();
        select(u"B:B");
        runTool(c.id, {pick(u"optDelEntire")});
        EXPECT_EQ(readColumn(u"B", kLookAlikes.size()), c.after);
        undo();
        EXPECT_EQ(sheetContent(), before);
    }
}

}  // namespace
