// The four case tools: the text rules on their own, then runs from the ribbon.
#include "dataorganizer/change_case.h"

#include "dataorganizer/organizer_test_fixture.h"

namespace {

using namespace DataOrganizer_Module;
using tvtest::OrganizerTest;

struct TextCase {
    const char* in;
    const char* out;
};

// Goes from UTF-8 to UTF-16 and back, so the tables can hold plain literals and a failure prints
// readable text.
std::string converted(const char* in, short conversion) {
    return com::toUtf8(convertCaseText(com::fromUtf8(in), conversion));
}
std::string sentence(const char* in) { return com::toUtf8(sentenceCaseText(com::fromUtf8(in))); }

// The first letter of "ǆemal" is a single character with separate upper, title and lower forms;
// upper case must give "Ǆ", where the proper case table expects "ǅ".
TEST(CaseText, UpperCase) {
    for (const auto& c : std::vector<TextCase>{{"zub ver5", "ZUB VER5"},
                                               {"zub Ver5", "ZUB VER5"},
                                               {"élan", "ÉLAN"},
                                               {"ǆemal", "ǄEMAL"},
                                               {"1st place!", "1ST PLACE!"}}) {
        EXPECT_EQ(converted(c.in, kUpperCase), c.out) << c.in;
    }
}

TEST(CaseText, LowerCase) {
    for (const auto& c : std::vector<TextCase>{{"ZUB VER5", "zub ver5"},
                                               {"ZuB Ver5", "zub ver5"},
                                               {"ÉLAN VITAL", "élan vital"}}) {
        EXPECT_EQ(converted(c.in, kLowerCase), c.out) << c.in;
    }
}

// "'tis" stays as it is because the word's first character is the apostrophe, which has no
// capital, and the "t" after it counts as one of the other letters. "ÉCOLE ÉTÉ" shows that those
// other letters are lowered, not just left.
TEST(CaseText, ProperCase) {
    for (const auto& c : std::vector<TextCase>{{"ZUB VER5", "Zub Ver5"},
                                               {"zuB veR5", "Zub Ver5"},
                                               {"o'neil", "O'neil"},
                                               {"mary-jane", "Mary-jane"},
                                               {"1st place", "1st Place"},  // the word starts with a digit
                                               {"élan vital", "Élan Vital"},
                                               {"ÉCOLE ÉTÉ", "École Été"},
                                               {"москва сити", "Москва Сити"},
                                               {"ǆemal", "ǅemal"},  // title case, not upper case
                                               {"tab\tline\nfeed\rcr", "Tab\tLine\nFeed\rCr"},
                                               {"'tis", "'tis"}}) {
        EXPECT_EQ(converted(c.in, kProperCase), c.out) << c.in;
    }
}

// In "...   and so. 3 more?  yes" the full stop leaves a capital pending, the "3" does not use it
// up, and "more" takes it. Double spaces survive here because the text rule itself does not trim.
TEST(CaseText, SentenceCase) {
    for (const auto& c : std::vector<TextCase>{{"hello world. HOW are you? fine! thanks", "Hello world. How are you? Fine! thanks"},
                                               {"ZUB VER5", "Zub ver5"},
                                               {"zuB veR5", "Zub ver5"},
                                               {"1st place", "1St place"},  // the first letter after the digit
                                               {"élan. ÉCOLE ET ÉTÉ", "Élan. École et été"},
                                               {"...   and so. 3 more?  yes", "...   And so. 3 More?  Yes"},
                                               {"42", "42"}}) {
        EXPECT_EQ(sentence(c.in), c.out) << c.in;
    }
}

// Each system cases text with its own mappings, as the spreadsheet application does there.
// ICU (Linux) has the full mappings and the context rules; Windows maps one character to
// one: "ß" has no one-letter capital, and a Greek capital sigma always becomes the medial
// small sigma, even at the end of a word.
TEST(CaseText, WhereTheSystemsDiffer) {
    // The code 0 is free to stand for sentence case because the conversion constants start at 1;
    // the ternary in the loop sends it to the other function.
    struct {
        const char* in;
        short conversion;  // 0: sentence case
        const char* linux;
        const char* windows;
    } cases[] = {
        {"straße", kUpperCase, "STRASSE", "STRAßE"},
        {"ΟΔΟΣ", kLowerCase, "οδο\u03c2", "οδοσ"},
        {"ΟΔΟΣ ΟΔΟΣ", 0, "Οδο\u03c2 οδο\u03c2", "Οδοσ οδοσ"},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // Only the column of the system being built for is compared; the other one is not checked
        // in that build.
        const char* want = c.windows;
#else
        const char* want = c.linux;
#endif
        EXPECT_EQ(c.conversion ? converted(c.in, c.conversion) : sentence(c.in), want) << c.in;
    }
}

// ---------------------------------------------------------------- runs

constexpr char16_t kUpper[] = u"btnAllCaps_38";
constexpr char16_t kLower[] = u"btnLowerCase_39";
constexpr char16_t kProper[] = u"btnProperCase_40";
constexpr char16_t kSentence[] = u"btnSentenceCase_41";

class ChangeCaseTest : public OrganizerTest {};

// "a b" tells the two capitalising tools apart, as "A B" for proper case and "A b" for sentence
// case. In "élan. ÉCOLE" both give the same text, because there each word also starts a sentence.
TEST_F(ChangeCaseTest, EachToolConvertsTheSelectedTextsAndSaysSo) {
    struct Tool {
        const char16_t* id;
        const char16_t* message;
        std::vector<std::u16string> out;
    };
    const std::vector<Tool> tools = {
        {kUpper, u"All Selected Cells are Converted to UPPER CASE!", {u"ZUB VER5", u"A B", u"O'NEIL", u"ÉLAN. ÉCOLE"}},
        {kLower, u"All Selected Cells are Converted to lower case!", {u"zub ver5", u"a b", u"o'neil", u"élan. école"}},
        {kProper, u"All Selected Cells are Converted to Proper Case!", {u"Zub Ver5", u"A B", u"O'neil", u"Élan. École"}},
        {kSentence, u"All Selected Cells are Converted to Sentence case!", {u"Zub ver5", u"A b", u"O'neil", u"Élan. École"}},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(com::toUtf8(t.id));
        ws()->Cells()->ClearContents();
        // The mixed-case texts are written again for each tool, so none starts from the output of
        // the one before. The second text also checks trimming: its outer spaces go and its inner
        // pair becomes one.
        column(u"A1", {"zuB veR5", "  a  b  ", "o'NEIL", "élan. ÉCOLE"});
        select(u"A1:A4");
        run(t.id);
        EXPECT_EQ(message(), t.message);
        EXPECT_EQ(texts(u"A1:A4"), t.out);
        // Each run must have closed its form and given the host back before the next tool starts.
        EXPECT_FALSE(frmMain::loaded());
        EXPECT_TRUE(hostResumed());
    }
}

TEST_F(ChangeCaseTest, SentenceCaseOfThePartsExampleTrimsTheDoubleSpace) {
    // The two spaces after "fine!" become one through the trim done for cells; sentenceCaseText
    // alone would keep both.
    column(u"B2", {"hello world. HOW are you? fine!  thanks"});
    select(u"B2");
    run(kSentence);
    EXPECT_EQ(texts(u"B2"), std::vector<std::u16string>{u"Hello world. How are you? Fine! thanks"});
}

TEST_F(ChangeCaseTest, OnlyTextConstantsAreConverted) {
    ws()->Range(u"A1")->Value(com::Variant(u"mixed Text"));
    ws()->Range(u"A2")->Value(com::Variant(12.5));
    ws()->Range(u"A3")->Value(com::Variant::date(45000));
    // The formula's result is itself a text with small letters, so only the formula check keeps it
    // from being overwritten with a constant.
    ws()->Range(u"A4")->Formula(u"=A1&\"x\"");
    ws()->Range(u"A5")->Value(com::Variant(com::CVErr::NA));
    ws()->Range(u"A6")->Value(com::Variant(true));
    ws()->Range(u"A7")->Value(com::Variant(u"   "));
    ws()->Range(u"A8")->Value(com::Variant(u"1e3"));
    // A9 is selected but lies below the used range A1:A8, so it is cut off before the walk and
    // must still be empty afterwards.
    select(u"A1:A9");
    run(kUpper);
    EXPECT_EQ(message(), u"All Selected Cells are Converted to UPPER CASE!");
    auto cell = [&](const char16_t* a) { return ws()->Range(a); };
    EXPECT_EQ(cell(u"A1")->Value(), com::Variant(u"MIXED TEXT"));
    EXPECT_EQ(cell(u"A2")->Value(), com::Variant(12.5));
    // The type is checked as well as the presence of a value: a date written back as text would no
    // longer pass.
    EXPECT_TRUE(cell(u"A3")->Value().isDate());
    EXPECT_TRUE(cell(u"A4")->HasFormula());
    EXPECT_EQ(cell(u"A4")->Formula(), u"=A1&\"x\"");
    EXPECT_TRUE(cell(u"A5")->Value().isError());
    EXPECT_EQ(cell(u"A6")->Value(), com::Variant(true));
    EXPECT_EQ(cell(u"A7")->Value(), com::Variant(u"   "));  // spaces only: left alone
    EXPECT_EQ(cell(u"A8")->Value(), com::Variant(u"1E3"));    // still a text, never parsed
    EXPECT_TRUE(cell(u"A9")->Value().isEmpty());
    // Cells that are skipped still count as walked, so progress reaches 100 % although only A1 and
    // A8 change.
    EXPECT_EQ(progress.lines.back(), "Converting...100 %");
}

TEST_F(ChangeCaseTest, SeveralColumnsAreConvertedRowByRowAndTheActiveCellIsSelectedAfter) {
    put(u"A1", {{"ab", "cd", "ef"}, {"gh", "ij", "kl"}});
    select(u"A1:C2");
    // The active cell is put inside the selection but away from its first cell, so the last check
    // can tell that it was restored and not just left at A1.
    app()->Range(u"B2")->Activate();
    // The callback runs inside the run, at its first event turn, and so sees the sheet half
    // converted.
    user.atDoEvents(1, forms::Action::Call([&] {
        // After the first cell only A1 has been converted: the walk goes along the row.
        EXPECT_EQ(texts(u"A1:C2"), (std::vector<std::u16string>{u"AB", u"cd", u"ef", u"gh", u"ij", u"kl"}));
    }));
    run(kUpper);
    EXPECT_EQ(texts(u"A1:C2"), (std::vector<std::u16string>{u"AB", u"CD", u"EF", u"GH", u"IJ", u"KL"}));
    // Afterwards the selection is B2 alone, no longer A1:C2.
    EXPECT_EQ(std::dynamic_pointer_cast<excel::Range>(app()->Selection())->Address(), u"$B$2");
}

TEST_F(ChangeCaseTest, EmptySheetAndEmptySelectionAreRefused) {
    // Nothing has been put on the sheet yet, so the run ends at the check of the whole sheet,
    // before the selection is looked at.
    run(kUpper);
    EXPECT_EQ(message(), u"Active Sheet is totally Empty!");
    EXPECT_TRUE(hostResumed());

    column(u"A1", {"abc"});
    // The "x" in C3 stretches the used range to A1:C3, which places the empty cells B1:B2 inside
    // it.
    column(u"C1", {"", "", "x"});
    // The two selections are refused at different checks with the same message: B1:B2 meets the
    // used range but holds nothing, while F10 does not meet it at all.
    for (const char16_t* sel : {u"B1:B2", u"F10"}) {  // inside the used range but empty; outside it
        SCOPED_TRACE(com::toUtf8(sel));
        select(sel);
        run(kUpper);
        EXPECT_EQ(message(), u"Selection is Empty!");
        EXPECT_EQ(texts(u"A1"), std::vector<std::u16string>{u"abc"});
        EXPECT_FALSE(frmMain::loaded());
    }
}

TEST_F(ChangeCaseTest, AWholeColumnIsCutToTheUsedRange) {
    column(u"A1", {"a", "b", "c"});
    const long long before = forms::doEventsTurn();
    select(u"A:A");
    run(kUpper);
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    // The walk takes one event turn per cell, so exactly 3 turns prove that only A1:A3 was visited
    // out of the whole column.
    EXPECT_EQ(forms::doEventsTurn() - before, 3);
}

TEST_F(ChangeCaseTest, StopLeavesTheRestAndSaysSo) {
    column(u"A1", {"a", "b", "c", "d", "e", "f"});
    select(u"A1:A6");
    // The click comes in the event turn after the second cell. The third cell is still converted
    // before the walk notices the stop, hence 3 of 6 in the message and "C" in A3.
    user.atDoEvents(2, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kUpper);
    EXPECT_EQ(texts(u"A1:A6"), (std::vector<std::u16string>{u"A", u"B", u"C", u"d", u"e", u"f"}));
    // The success message must not appear after a stop, since the last three cells keep their
    // small letters.
    EXPECT_EQ(message(), u"Stopped after 3 of 6 Cells; the other Cells are unchanged.");
    EXPECT_TRUE(hostResumed());
}

TEST_F(ChangeCaseTest, ARefusedWriteIsSkippedAndTheWalkGoesOn) {
    column(u"A1", {"a", "b", "c"});
    select(u"A1:A3");
    // The cells are read in one block, then written one by one: the 3rd Range.Value is the
    // write of A2. The run says so instead of claiming every cell was converted.
    user.then(forms::Action::Call([&] { engine->injectFault(nullptr, "Range.Value", 3, 1004); }));
    // Counting the Range.Value calls: the first reads the block, the second writes A1, the third
    // fails on A2 and the fourth writes A3.
    run(kUpper);
    EXPECT_EQ(message(), u"Could not change 1 of 3 Cells: Application-defined or object-defined error");
    // "C" after the untouched "b" shows that one failed write does not end the walk.
    EXPECT_EQ(texts(u"A1:A3"), (std::vector<std::u16string>{u"A", u"b", u"C"}));
}

TEST_F(ChangeCaseTest, UndoRestoresTheTexts) {
    column(u"A1", {"Mixed Case", "o'neil"});
    select(u"A1:A2");
    run(kSentence);
    // Checked before the undo, because restored texts would prove nothing if the tool had changed
    // none of them.
    EXPECT_EQ(texts(u"A1:A2"), (std::vector<std::u16string>{u"Mixed case", u"O'neil"}));
    dispatch(u"btnUndo_02");
    EXPECT_EQ(texts(u"A1:A2"), (std::vector<std::u16string>{u"Mixed Case", u"o'neil"}));
}

}  // namespace
