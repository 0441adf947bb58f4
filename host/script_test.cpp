/*
 * Checks the script language in both directions: lines split into tokens, tokens read as values or
 * references, and values written back as text. Several tests run a table of cases through one
 * function and attach the case to the failure message, so a broken row is named at once. The last
 * test joins the two directions by feeding the output of formatValue to tokenize. Session builds
 * on these results, so a changed expectation here means a changed script language.
 */
#include "host/script.h"

#include <gtest/gtest.h>

#include "platform/com/text.h"

namespace host {
namespace {

using com::Variant;

// Drops the quoted flags so that a whole split can be compared in one expression; tests that care
// about the flag look at it separately.
std::vector<std::u16string> texts(const std::vector<Token>& ts) {
    std::vector<std::u16string> out;
    for (const auto& t : ts) out.push_back(t.text);
    return out;
}

TEST(Tokenize, SplitsAtBlanksAndKeepsQuotedTextsWhole) {
    // Blanks and tabs in a row count as one separator, while the two blanks inside the quotes
    // survive.
    auto t = tokenize("  set\tA1   \"two  words\" x");
    // Must stop the test on failure, because the lines below index into t and would run past a
    // shorter result.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(texts(t), (std::vector<std::u16string>{u"set", u"A1", u"two  words", u"x"}));
    EXPECT_FALSE(t[1].quoted);
    EXPECT_TRUE(t[2].quoted);
}

TEST(LineForMessage, EscapesWhatWouldCutOrBreakTheLine) {
    using namespace std::string_literals;
    // line is a std::string and not a char pointer, so that the row with an embedded NUL can carry
    // its full length through the s suffix.
    struct Case {
        std::string line;
        std::string shown;
    } cases[] = {
        {"frob A1", "frob A1"},
        {"frob\0x \"a\\b\""s, "frob\\u{0}x \"a\\b\""},  // a NUL; quotes and backslashes stay as written
        {"a\tb\rc\x1B\x7F", "a\\u{9}b\\u{D}c\\u{1B}\\u{7F}"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // UTF-8 as it is
        {"\xFF\xC3", "\\x{FF}\\x{C3}"},                               // no UTF-8: a lone lead byte at the end
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "\\x{C0}\\x{AF} \\x{ED}\\x{A0}\\x{80} \\x{F4}\\x{90}\\x{80}\\x{80}"},
    };
    // The expected form serves as the failure message because it has no control characters, unlike
    // some of the inputs.
    for (const auto& c : cases) EXPECT_EQ(lineForMessage(c.line), c.shown) << c.shown;
}

TEST(Tokenize, BlankAndCommentLinesGiveNothing) {
    // Session::readLine skips a line when it gets no tokens, so blank and comment lines must not
    // yield an empty token.
    EXPECT_TRUE(tokenize("").empty());
    EXPECT_TRUE(tokenize("   \t ").empty());
    EXPECT_TRUE(tokenize("# set A1 1").empty());
    EXPECT_TRUE(tokenize("   # indented comment").empty());
    // Only a leading "#" makes a comment: an error literal is an argument.
    EXPECT_EQ(texts(tokenize("set A1 #N/A")), (std::vector<std::u16string>{u"set", u"A1", u"#N/A"}));
}

TEST(Tokenize, DecodesEscapesInQuotedTexts) {
    // The raw strings hold the escapes as a script would, so they are decoded by tokenize and not
    // by the compiler.
    struct Case {
        const char* line;
        std::u16string text;
    } cases[] = {
        {R"("say \"hi\"")", u"say \"hi\""},
        {R"("back\\slash")", u"back\\slash"},
        {R"("a\r\nb")", u"a\r\nb"},
        {R"("tab\there")", u"tab\there"},
        {R"("\u{41}\u{a0}")", u"A\u00A0"},
        {R"("\u{1F600}")", u"\U0001F600"},  // beyond the BMP: a surrogate pair
        {R"("\u{D800}")", std::u16string(1, char16_t(0xD800))},  // a lone surrogate round-trips
        {R"("")", u""},
        {"\"caf\xC3\xA9\"", u"caf\u00E9"},  // UTF-8 in the script
    };
    for (const auto& c : cases) {
        auto t = tokenize(c.line);
        // The row with two bare quotes matters here: an empty quoted text is still one token and
        // must not vanish like a blank line.
        ASSERT_EQ(t.size(), 1u) << c.line;
        EXPECT_TRUE(t[0].quoted);
        EXPECT_EQ(t[0].text, c.text) << c.line;
    }
}

TEST(Tokenize, UnquotedArgumentsAreLiteral) {
    auto t = tokenize(R"(type txt a\nb)");
    // Outside quotes a backslash has no meaning: a\nb stays four characters long, which the
    // literal spells as a\\nb.
    EXPECT_EQ(t[2].text, u"a\\nb");
    EXPECT_FALSE(t[2].quoted);
}

TEST(Tokenize, RejectsMalformedTexts) {
    // ScriptError is what Session::readLine catches around tokenize; an exception of another type
    // would leave that loop instead of being reported as a bad line.
    for (const char* bad : {
             R"(set A1 "open)",         // no closing quote
             R"(set A1 "ends in \")",   // the quote is escaped
             R"(set A1 "\q")",          // unknown escape
             R"(set A1 "\u41")",        // \u without braces
             R"(set A1 "\u{}")",        // no digits
             R"(set A1 "\u{12G}")",     // not hexadecimal
             R"(set A1 "\u{110000}")",  // beyond Unicode
             R"(set A1 "\u{41")",       // no closing brace
             R"(set A1 "a"b)",          // text glued to the quote
             R"(set A1 ab"c")",         // quote inside a bare argument
         }) {
        EXPECT_THROW(tokenize(bad), ScriptError) << bad;
    }
}

TEST(ParseValue, ReadsEachKindOfValue) {
    // Builds an unquoted token, the form in which a text is examined for a number or a literal.
    auto bare = [](const char16_t* s) { return parseValue(Token{s, false}); };
    EXPECT_EQ(*bare(u"12.5"), Variant(12.5));
    EXPECT_EQ(*bare(u"-3"), Variant(-3.0));
    EXPECT_EQ(*bare(u"+4"), Variant(4.0));
    EXPECT_EQ(*bare(u"1E+20"), Variant(1e20));
    EXPECT_EQ(*bare(u".5"), Variant(0.5));
    EXPECT_EQ(*bare(u"TRUE"), Variant(true));
    EXPECT_EQ(*bare(u"false"), Variant(false));
    EXPECT_TRUE(bare(u"empty")->isEmpty());
    EXPECT_EQ(bare(u"#N/A")->asError(), com::CVErr::NA);
    // Lower case is accepted for error literals, as it is for false above.
    EXPECT_EQ(bare(u"#div/0!")->asError(), com::CVErr::Div0);
    EXPECT_EQ(bare(u"#VALUE!")->asError(), com::CVErr::Value);
    // A quoted text stays text, even when it looks like a number or a literal.
    EXPECT_EQ(*parseValue(Token{u"12", true}), Variant(u"12"));
    EXPECT_EQ(*parseValue(Token{u"TRUE", true}), Variant(u"TRUE"));
}

TEST(ParseValue, RefusesBareWordsAndMalformedNumbers) {
    // A1 must be refused because Session::doCall tries parseValue before parseReference; a cell
    // name taken for a value would not be passed on as a range.
    for (const char16_t* s : {u"hello", u"A1", u"1e", u"1.2.3", u"12abc", u"-", u".", u"#WHAT?", u"1,5", u"0x10"})
        EXPECT_FALSE(parseValue(Token{s, false})) << com::toUtf8(s);
}

TEST(ParseReference, ReadsCellsRangesColumnsRowsAndLists) {
    // An area lists row1, col1, row2, col2 and then the two flags, so A1:C9 is {1, 1, 9, 3}: row
    // before column, the reverse of the A1 spelling. The address is the normalized form, in upper
    // case and without $ signs.
    struct Case {
        const char16_t* text;
        std::vector<Area> areas;
        std::u16string address;
    } cases[] = {
        {u"A1", {{1, 1, 1, 1}}, u"A1"},
        {u"$B$2", {{2, 2, 2, 2}}, u"B2"},
        {u"b$2", {{2, 2, 2, 2}}, u"B2"},
        {u"A1:C9", {{1, 1, 9, 3}}, u"A1:C9"},
        {u"C9:A1", {{1, 1, 9, 3}}, u"A1:C9"},  // corners in any order
        {u"B:B", {{1, 2, kMaxRows, 2, true, false}}, u"B:B"},
        {u"$B:$D", {{1, 2, kMaxRows, 4, true, false}}, u"B:D"},
        {u"3:3", {{3, 1, 3, kMaxColumns, false, true}}, u"3:3"},
        {u"$3:$5", {{3, 1, 5, kMaxColumns, false, true}}, u"3:5"},
        {u"A1:A3,C1:C3", {{1, 1, 3, 1}, {1, 3, 3, 3}}, u"A1:A3,C1:C3"},
        {u"XFD1048576", {{kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}}, u"XFD1048576"},
    };
    for (const auto& c : cases) {
        auto r = parseReference(c.text);
        ASSERT_TRUE(r) << com::toUtf8(c.text);
        // No sheet in the text leaves the field without a value, which Session::worksheetFor takes
        // to mean the active sheet.
        EXPECT_FALSE(r->sheet);
        EXPECT_EQ(r->areas, c.areas) << com::toUtf8(c.text);
        EXPECT_EQ(r->address(), c.address);
    }
    // The count adds up the areas: 3 cells in column A and 3 in column C give 6.
    EXPECT_EQ(parseReference(u"A1:A3,C1:C3")->cellCount(), 6);
    EXPECT_EQ(parseReference(u"B:B")->cellCount(), kMaxRows);
}

TEST(ParseReference, ReadsSheetNames) {
    auto r = parseReference(u"Sheet2!A1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sheet, u"Sheet2");
    EXPECT_EQ(r->address(), u"A1");

    // Inside a quoted sheet name two apostrophes stand for one.
    r = parseReference(u"'My ''best'' sheet'!$A$1:B2");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sheet, u"My 'best' sheet");
    EXPECT_EQ(r->address(), u"A1:B2");
}

TEST(ParseReference, RefusesWhatIsNoReference) {
    // A1048577 is one row past kMaxRows and XFE1 one column past kMaxColumns. The last entry, with
    // its trailing blank, shows that the parser does not trim.
    for (const char16_t* s : {u"", u"B", u"3", u"A0", u"A1048577", u"XFE1", u"A1:B", u"A:3", u"A1,", u",A1",
                              u"A1:B2:C3", u"hello", u"1A", u"$", u"A$", u"!A1", u"Sheet 2!A1", u"'open!A1",
                              u"''!A1", u"Sheet2!", u"A1 "})
        EXPECT_FALSE(parseReference(s)) << com::toUtf8(s);
}

TEST(Names, ColumnsAndCells) {
    EXPECT_EQ(columnName(1), u"A");
    EXPECT_EQ(columnName(26), u"Z");
    // Column names have no zero digit: Z (26) is followed by AA (27), and ZZ is 26 * 26 + 26 =
    // 702, so 703 needs a third letter.
    EXPECT_EQ(columnName(27), u"AA");
    EXPECT_EQ(columnName(702), u"ZZ");
    EXPECT_EQ(columnName(703), u"AAA");
    EXPECT_EQ(columnName(kMaxColumns), u"XFD");
    // The row comes first in the call but last in the name.
    EXPECT_EQ(cellName(12, 2), u"B12");
}

TEST(FormatValue, WritesValuesAsPrintShowsThem) {
    EXPECT_EQ(formatValue(Variant()), "empty");
    EXPECT_EQ(formatValue(Variant(true)), "TRUE");
    EXPECT_EQ(formatValue(Variant(false)), "FALSE");
    EXPECT_EQ(formatValue(Variant(12.5)), "12.5");
    EXPECT_EQ(formatValue(Variant(1e20)), "1E+20");
    EXPECT_EQ(formatValue(Variant(com::CVErr::NA)), "#N/A");
    EXPECT_EQ(formatValue(Variant(u"say \"hi\"\r\n\tok")), R"("say \"hi\"\r\n\tok")");
    com::VArray a;
    // data is filled row by row: with 2 columns, items 0 and 1 form the first row and items 2 and
    // 3 the second. In the printed form commas part columns and semicolons part rows.
    a.rows = 2, a.cols = 2;
    a.data = {Variant(1), Variant(u"x"), Variant(), Variant(true)};
    EXPECT_EQ(formatValue(Variant(a)), R"({1, "x"; empty, TRUE})");
}

TEST(FormatValue, QuotedTextsReadBackToTheSameText) {
    // The explicit length 5 keeps the NUL and the x behind it in the text; a string built from the
    // bare literal would end at the NUL.
    const std::u16string samples[] = {u"plain", u"a \"quoted\" \\ text", u"line\r\nbreak\ttab",
                                      u"nbsp\u00A0and\u200Bzero", std::u16string(u"nul\0x", 5), u"\U0001F600"};
    for (const auto& s : samples) {
        std::string printed = formatValue(Variant(s));
        auto t = tokenize(printed);
        ASSERT_EQ(t.size(), 1u) << printed;
        EXPECT_EQ(t[0].text, s) << printed;
    }
}

}  // namespace
}  // namespace host
