// A cleaned text that reads like a formula, a number or a logical value is written back as the
// text it is: cleaning never makes a formula, a number or TRUE out of a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textcleaner/text_cleaner_test_support.h"

namespace {

using namespace tvtest;
using Lines = std::vector<std::string>;

struct LookAlike {
    const char* name;
    const char16_t* id;
    std::vector<forms::Action> onPage;
    std::vector<std::u16string> inputs;
    Lines expected;
};

TEST_F(TextCleanerTest, ACleanedTextThatLooksLikeAFormulaNumberOrLogicalStaysText) {
    const LookAlike rows[] = {
        {"letters", kAlphabets, {}, {u"x=1+2", u"a12", u"1x5", u"-q3"}, {"'=1+2'", "'12'", "'15'", "'-3'"}},
        {"digits", kNumbers, {}, {u"TRUE1", u"=9", u"#N/A7"}, {"'TRUE'", "'='", "'#N/A'"}},
        {"spaces", kAllSpaces, {}, {u" =1 + 2", u"1 000", u"FAL SE"}, {"'=1+2'", "'1000'", "'FALSE'"}},
        {"leading", kLeading, {tick(u"chkReplaceChars", false), typeIn(u"txtNoOfChars", u"1")},
         {u"a=SUM(1)", u"x42", u"yTRUE"}, {"'=SUM(1)'", "'42'", "'TRUE'"}},
    };
    formulaShorthand = false;  // "=9" above is a text
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ws()->Cells()->ClearContents();
        column(row.inputs);
        ws()->Range(u"A1:A" + com::fromUtf8(std::to_string(row.inputs.size())))->Select();
        const Lines before = sheetContent();
        runTool(row.id, row.onPage);
        EXPECT_EQ(readColumn(row.inputs.size()), row.expected);
        undo();
        EXPECT_EQ(sheetContent(), before);
    }
}

}  // namespace
