#include "platform/excel/formula.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/com/error.h"
#include "platform/com/text.h"

using com::CVErr;
using com::Variant;
using namespace excel::formula;

namespace {

// A sheet of a few cells; it counts how it is read so tests can see a range is never walked
// cell by cell.
class MapSource : public CellSource {
public:
    // Keyed by row, then column, so walking the map yields cells row by row, the order
    // forEachStored has to deliver.
    std::map<std::pair<int64_t, int64_t>, Variant> cells;
    // Not owned: each source put here must outlive the evaluations that refer to it.
    std::map<std::u16string, MapSource*> sheets;
    // Single-cell reads through value(), whether or not the cell holds anything.
    int64_t valueCalls = 0;
    // Cells passed to the callback; those skipped as blank or outside the rectangle are not
    // counted.
    int64_t storedVisits = 0;

    void set(int64_t r, int64_t c, Variant v) { cells[{r, c}] = std::move(v); }

    // A coordinate that was never set reads as Empty, not as an error, and still adds to
    // valueCalls.
    Variant value(int64_t row, int64_t col) override {
        ++valueCalls;
        auto it = cells.find({row, col});
        return it == cells.end() ? Variant() : it->second;
    }
    // Bounds are inclusive on all four sides. The walk covers the stored map rather than the
    // rectangle, so a whole column costs no more than a small range.
    void forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                       const std::function<void(int64_t, int64_t, const Variant&)>& fn) override {
        for (const auto& [k, v] : cells) {
            // A cell can be stored with an Empty value; it is dropped here because callers are
            // promised non-empty values and work out the blanks from the size of the rectangle.
            if (k.first < r1 || k.first > r2 || k.second < c1 || k.second > c2 || v.isEmpty()) continue;
            ++storedVisits;
            fn(k.first, k.second, v);
        }
    }
    // The name is compared without regard to case, so sheet2!A1 finds the entry Sheet2. Reads of
    // the returned sheet are tallied on that sheet, not on this one.
    CellSource* sheet(std::u16string_view name) override {
        for (auto& [n, s] : sheets)
            if (com::equalsNoCase(n, name)) return s;
        return nullptr;
    }
};

std::u16string u(const char* s) { return com::fromUtf8(s); }

// Words in a cell are the trimmed length less the length without spaces, plus one: " a  b " trims
// to "a b", giving 3 - 2 + 1 = 2. The IF is needed because a blank cell would otherwise give 0 - 0
// + 1 = 1. The address is pasted in three times, so the range is read three times.
std::u16string wordsFormula(const std::u16string& a) {
    return u"SUM(IF(LEN(TRIM(" + a + u"))=0,0,LEN(TRIM(" + a + u"))-LEN(SUBSTITUTE(" + a +
           u",\" \",\"\"))+1))";
}
// For " a  b " this leaves "ab" and adds 2. Removing U+0020 does not touch line breaks, which
// still count as characters.
std::u16string noSpaceFormula(const std::u16string& a) { return u"SUM(LEN(SUBSTITUTE(" + a + u",\" \",\"\")))"; }
std::u16string withSpaceFormula(const std::u16string& a) { return u"SUM(LEN(" + a + u"))"; }

// Renders a value for failure messages. Text is quoted so that the string "5" can be told from the
// number 5, and arrays are shown by recursion, element by element.
std::string show(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Empty: return "<empty>";
        case Variant::Type::Boolean: return v.asBool() ? "TRUE" : "FALSE";
        case Variant::Type::Double: return com::toUtf8(com::formatGeneral(v.asDouble()));
        case Variant::Type::String: return "\"" + com::toUtf8(v.asString()) + "\"";
        case Variant::Type::Error: return com::toUtf8(com::errorText(v.asError()));
        case Variant::Type::Array: {
            std::string s = "{";
            for (const auto& x : v.asArray().data) s += show(x) + ";";
            return s + "}";
        }
        default: return "<object>";
    }
}

// Literals such as "a\x01" "b" are split because a hex escape takes as many hex digits as follow
// it, and b is one. The rows also fix the upper end of CLEAN: code 31 goes, code 127 stays.
TEST(FormulaTrimClean, Cases) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* cleaned;
    } cases[] = {
        {" a  b ", "a b", " a  b "},
        {"   ", "", "   "},
        {"", "", ""},
        {"\ta  b\t", "\ta b\t", "a  b"},          // only U+0020 is a space to TRIM
        {"x\xC2\xA0 y", "x\xC2\xA0 y", "x\xC2\xA0 y"},  // no-break space stays
        {"a\x01" "b\r\nc\x1f\x7f", "a\x01" "b\r\nc\x1f\x7f", "abc\x7f"},
        {"  one   two  three ", "one two three", "  one   two  three "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(u(c.in)), u(c.trimmed)) << c.in;
        EXPECT_EQ(clean(u(c.in)), u(c.cleaned)) << c.in;
    }
}

// Equality crosses types, so "5" and 5 match each other, but ordering does not: ">5" rejects the
// text "6". A "*" accepts empty text yet rejects an Empty cell, and Empty criteria stand for 0. In
// "*~**" the middle star is literal, so "x*y" matches and "xy" does not.
TEST(FormulaCriteria, MatchTable) {
    struct Case {
        Variant criteria;
        Variant cell;
        bool match;
    } cases[] = {
        // text, case and leading spaces
        {u"apple", u"APPLE", true},
        {u"apple", u" apple", false},
        {u"apple", u"apples", false},
        {u"ÄPFEL", u"äpfel", true},
        // wildcards and escapes
        {u"a*", u"abc", true},
        {u"a*", u"bac", false},
        {u"*b*", u"abc", true},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"*", u"", true},
        {u"*", 5, false},
        {u"*", Variant(), false},
        {u"~*", u"*", true},
        {u"~*", u"x", false},
        {u"a~?", u"a?", true},
        {u"a~?", u"ab", false},
        {u"~~", u"~", true},
        {u"a~b", u"a~b", true},
        {u"*~**", u"x*y", true},
        {u"*~**", u"xy", false},
        // comparisons
        {u">5", 6, true},
        {u">5", 5, false},
        {u">5", u"6", false},
        {u">5", Variant(), false},
        {u">0", u"1", false},
        {u"<=5", 5, true},
        {u">=5", 4.5, false},
        {u"<>5", 5, false},
        {u"<>5", u"x", true},
        {u"<>5", Variant(), true},
        {u"=5", 5, true},
        {u">b", u"C", true},
        {u">b", u"a", false},
        {u">b", 5, false},
        {u"<>apple", u"APPLE", false},
        {u"<>a*", u"abc", false},
        {u"<>a*", u"bcd", true},
        // numbers against numeric text
        {5, 5, true},
        {5, u"5", true},
        {u"5", 5, true},
        {u"5", u"5", true},
        {u"5", 6, false},
        {Variant(), 0, true},
        // empty cells
        {u"", Variant(), true},
        {u"", u"x", false},
        {u"=", Variant(), true},
        {u"=", u"x", false},
        {u"<>", Variant(), false},
        {u"<>", u"x", true},
        {u"<>", 0, true},
        // logicals and errors
        {true, true, true},
        {true, 1, false},
        {u"FALSE", false, true},
        {u"#N/A", CVErr::NA, true},
        {CVErr::Div0, CVErr::NA, false},
    };
    for (const auto& c : cases) {
        Criteria crit(c.criteria);
        EXPECT_EQ(crit.matches(c.cell), c.match) << show(c.criteria) << " vs " << show(c.cell);
        // The cached flag must agree with a real match on Empty: a count that visits stored cells
        // alone relies on it for the blanks it never sees.
        EXPECT_EQ(crit.matchesEmpty(), crit.matches(Variant())) << show(c.criteria);
    }
}

// The limit covers the whole criteria text, operator included: ">" with 254 letters is exactly 255
// and passes.
TEST(FormulaCriteria, LengthLimit) {
    EXPECT_NO_THROW(Criteria(Variant(std::u16string(255, u'a'))));
    EXPECT_NO_THROW(Criteria(Variant(u">" + std::u16string(254, u'a'))));
    try {
        Criteria c(Variant(std::u16string(256, u'a')));
        FAIL() << "256 characters accepted";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), 1004);
    }
    // Inside a formula the same criteria gives #VALUE!.
    MapSource src;
    src.set(1, 1, u"a");
    // The trailing star is part of the length: 254 letters and a star make 255, which is accepted
    // and matches nothing, hence 0. One more letter makes 256 and an error.
    std::u16string f255 = u"COUNTIF(A:A,\"" + std::u16string(254, u'a') + u"*\")";
    std::u16string f256 = u"COUNTIF(A:A,\"" + std::u16string(255, u'a') + u"*\")";
    EXPECT_EQ(evaluate(f255, src), Variant(0));
    EXPECT_EQ(evaluate(f256, src), Variant(CVErr::Value));
}

// Column B holds four values, so kMaxRows - 4 cells are blank. "<>x" counts those blanks plus 5
// and "5", giving kMaxRows - 2; "*" counts the three texts; ">4" counts the number 5 but not the
// text "5".
TEST(FormulaCountIf, SparseWholeColumn) {
    MapSource src;
    src.set(1, 2, u"x");
    src.set(5, 2, u"X");
    src.set(9, 2, 5);
    src.set(10, 2, u"5");
    src.set(3, 3, u"x");  // another column, outside the rectangle
    struct Case {
        Variant criteria;
        double count;
    } cases[] = {
        {u"", kMaxRows - 4},  {u"=", kMaxRows - 4}, {u"<>", 4}, {u"x", 2}, {5, 2},
        {u">4", 1},           {u"*", 3},            {u"<>x", kMaxRows - 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countIf(src, 1, 2, kMaxRows, 2, c.criteria), c.count) << show(c.criteria);
    }
    // The whole sheet: 2^34 cells, counted without visiting them.
    EXPECT_EQ(countIf(src, 1, 1, kMaxRows, kMaxCols, u""), static_cast<double>(kMaxRows * kMaxCols - 5));
    EXPECT_EQ(countA(src, 1, 1, kMaxRows, kMaxCols), 5);
    EXPECT_EQ(countA(src, 1, 2, kMaxRows, 2), 4);
    // Covers all the counts above: none of them fell back to reading single cells.
    EXPECT_EQ(src.valueCalls, 0);
}

// Column A adds up to 7 words, 26 characters without spaces and 35 with them. The cell in column E
// raises these to 9, 33 and 43 when the whole sheet is counted.
struct CountFixture {
    MapSource src;
    CountFixture() {
        src.set(1, 1, u" a  b ");               // 2 words, 2 without spaces, 6 with
        src.set(2, 1, u"   ");                  // spaces only: 0 words, 0, 3
        src.set(3, 1, 12345);                   // a number counts its digits: 1, 5, 5
        src.set(7, 1, u"line one\nline two");   // a line break separates nothing: 3, 15, 17
        src.set(9, 1, true);                    // TRUE: 1, 4, 4
        src.set(2, 5, u"far away");             // column E: 2, 7, 8
    }
};

TEST(FormulaCountFormulas, SparseRanges) {
    struct Case {
        const char16_t* address;
        double words, noSpace, withSpace;
    } cases[] = {
        {u"$A$1:$A$1048576", 7, 26, 35},
        {u"$A:$A", 7, 26, 35},
        {u"$A$1:$XFD$1048576", 9, 33, 43},
        {u"$A$1", 2, 2, 6},
        {u"$A$2:$A$3", 1, 5, 8},
        {u"$B:$B", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each address so that the read tallies start from zero.
        CountFixture fx;
        EXPECT_EQ(evaluate(wordsFormula(c.address), fx.src), Variant(c.words)) << com::toUtf8(c.address);
        EXPECT_EQ(evaluate(noSpaceFormula(c.address), fx.src), Variant(c.noSpace)) << com::toUtf8(c.address);
        EXPECT_EQ(evaluate(withSpaceFormula(c.address), fx.src), Variant(c.withSpace)) << com::toUtf8(c.address);
        // Five reads of the range (three for the words), each visiting the stored cells only.
        EXPECT_LE(fx.src.valueCalls, 5) << "a range was read cell by cell";
        // The fixture stores six cells, and a whole-sheet address reaches all of them in each of
        // the five reads.
        EXPECT_LE(fx.src.storedVisits, 5 * 6);
    }
}

// The stored #N/A has to pass through LEN, TRIM, SUBSTITUTE and IF unchanged and come out of SUM
// as itself, not as #VALUE!. Ending the range at row 10 leaves it out, and the total is 35 again.
TEST(FormulaCountFormulas, ErrorCellMakesTheSumAnError) {
    CountFixture fx;
    fx.src.set(500000, 1, CVErr::NA);
    for (const auto& f : {wordsFormula(u"$A:$A"), noSpaceFormula(u"$A:$A"), withSpaceFormula(u"$A:$A")})
        EXPECT_EQ(evaluate(f, fx.src), Variant(CVErr::NA)) << com::toUtf8(f);
    // Cells outside the counted range do not matter.
    EXPECT_EQ(evaluate(withSpaceFormula(u"$A$1:$A$10"), fx.src), Variant(35));
}

TEST(FormulaCountFormulas, AddressesTheFormulasCannotTake) {
    // No range gives an empty address; several areas give a comma-separated one. Either way
    // nothing may be added: an error, or 0 where a left-out argument is legal (SUBSTITUTE(,...)).
    CountFixture fx;
    // Pasted into a call, the comma separates arguments: LEN then receives two instead of one, and
    // an empty address gives it none.
    for (const char16_t* address : {u"", u"$A$1:$A$2,$C$1"}) {
        EXPECT_TRUE(evaluate(wordsFormula(address), fx.src).isError()) << com::toUtf8(address);
        EXPECT_TRUE(evaluate(withSpaceFormula(address), fx.src).isError()) << com::toUtf8(address);
        // Here the second area shifts the arguments, so $C$1 becomes the text to replace and the
        // final "" lands in the occurrence position.
        Variant v = evaluate(noSpaceFormula(address), fx.src);
        EXPECT_TRUE(v.isError() || v == Variant(0)) << com::toUtf8(address);
    }
}

// The stored number is measured, not a formatted date: 45300 has five digits, hence length 5 and
// one word.
TEST(FormulaCountFormulas, DateCountsItsSerialNumber) {
    MapSource src;
    src.set(1, 1, Variant::date(45300));  // a day of 2024
    EXPECT_EQ(evaluate(withSpaceFormula(u"$A$1:$A$5"), src), Variant(5));
    EXPECT_EQ(evaluate(wordsFormula(u"$A:$A"), src), Variant(1));
}

// SUM reports the first error in cell order. Blanks are not visited one by one, yet their shared
// error must still take its place among the stored cells.
TEST(FormulaCountFormulas, DefaultErrorBeforeStoredError) {
    // 1/LEN(x) is #DIV/0! for every empty cell, which come before the #N/A in row 5.
    MapSource src;
    src.set(2, 1, u"ab");
    src.set(5, 1, CVErr::NA);
    EXPECT_EQ(evaluate(u"SUM(1/LEN(A1:A9))", src), Variant(CVErr::Div0));
    EXPECT_EQ(evaluate(u"SUM(1/LEN(A2:A9))", src), Variant(CVErr::Div0));  // A3 comes before A5
    // With A3 and A4 filled, no blank precedes A5, so its #N/A is now reached before the #DIV/0!
    // of A6.
    src.set(3, 1, u"c");
    src.set(4, 1, u"d");
    EXPECT_EQ(evaluate(u"SUM(1/LEN(A2:A9))", src), Variant(CVErr::NA));
    // Each error becomes 0, leaving 1/2 for "ab" and 1 each for "c" and "d".
    EXPECT_EQ(evaluate(u"SUM(IFERROR(1/LEN(A:A),0))", src), Variant(0.5 + 1 + 1));
}

// Some rows fix precedence: unary minus binds tighter than ^, so -2^2 is 4, and ^ groups from the
// left, so 2^3^2 is 64. Across types, numbers sort below text and text below logicals. LEN(1/3) is
// 17 because the number turns into text with 15 significant digits after "0.".
TEST(FormulaEvaluate, Expressions) {
    MapSource other;
    other.set(1, 1, 21);
    other.set(2, 1, 4);
    MapSource src;
    src.sheets[u"Sheet2"] = &other;
    // The same sheet under a name with a space, which a formula has to put in quotes.
    src.sheets[u"My Sheet"] = &other;
    // Column A mixes text, a number and numeric text. Arithmetic converts "7", so A4+1 is 8, while
    // SUM over the range skips it and gives 3. Whole-column results also include the blanks: in
    // SUM(LEN(A:A&A1)) the four stored cells give 2 each and every other row gives 1.
    src.set(1, 1, u"x");
    src.set(2, 1, 3);
    src.set(3, 1, u"X");
    src.set(4, 1, u"7");
    struct Case {
        const char16_t* formula;
        Variant expected;
    } cases[] = {
        {u"=1+2*3", 7},
        {u"(1+2)*3", 9},
        {u"-2^2", 4},
        {u"2^3^2", 64},
        {u"10-4-3", 3},
        {u"50%", 0.5},
        {u"1.5E+3", 1500},
        {u".5*4", 2},
        {u" 1 + 1 ", 2},
        {u"\"a\"\"b\"", u"a\"b"},
        {u"1&2", u"12"},
        {u"TRUE&1", u"TRUE1"},
        {u"0.1*3&\"\"", u"0.3"},
        {u"\"abc\"=\"ABC\"", true},
        {u"\"abc\"<\"abd\"", true},
        {u"1<\"a\"", true},
        {u"\"a\"<TRUE", true},
        {u"1=\"1\"", false},
        {u"A9=0", true},
        {u"A9=\"\"", true},
        {u"A9=FALSE", true},
        {u"A1=A3", true},
        {u"A2<>3", false},
        {u"A2*2", 6},
        {u"A4+1", 8},     // numeric text takes part in arithmetic
        {u"A1+1", CVErr::Value},
        {u"TRUE+TRUE", 2},
        {u"1/0", CVErr::Div0},
        {u"#N/A+1", CVErr::NA},
        {u"1+#DIV/0!", CVErr::Div0},
        {u"IFERROR(1/0,5)", 5},
        {u"IFERROR(2,5)", 2},
        {u"len(\"abc\")", 3},
        {u"LEN(A2)", 1},
        {u"LEN(1/3)", 17},
        {u"TRIM(\"  a   b  \")", u"a b"},
        {u"CLEAN(\"a\"&\"\tb\")", u"ab"},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", u"a+b+c"},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", u"a-b+c"},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",3)", u"a-b-c"},
        {u"SUBSTITUTE(\"a-b-c\",\"-\",\"+\",0)", CVErr::Value},
        {u"SUBSTITUTE(\"abc\",\"\",\"x\")", u"abc"},
        {u"IF(1>2,\"y\",\"n\")", u"n"},
        {u"IF(FALSE,1)", false},
        {u"IF(TRUE,,1)", 0},
        {u"IF(\"x\",1,2)", CVErr::Value},
        {u"IF(TRUE,1,1/0)", 1},
        {u"SUM(1,2,\"3\")", 6},
        {u"SUM(\"x\")", CVErr::Value},
        {u"SUM(A1:A4)", 3},  // text in a range is not added
        {u"SUM(A:A,TRUE)", 4},
        {u"COUNTA(A:A)", 4},
        {u"COUNTA(A1:A2,1)", 3},
        {u"COUNTIF(A:A,\"x\")", 2},
        {u"COUNTIF(A:A,\">2\")", 1},
        {u"COUNTIF(A:A,A2)", 1},
        {u"COUNTIF(A:A,A9)", 0},  // an empty cell as criteria stands for 0
        {u"COUNTIF(1,1)", CVErr::Value},
        {u"SUM(COUNTIF(A:A,A1:A4))", 6},
        {u"Sheet2!A1*2", 42},
        {u"SUM('My Sheet'!A1:A3)", 25},
        {u"SUM(sheet2!A1:Sheet2!A2)", 25},
        {u"Nope!A1", CVErr::Ref},
        {u"SUM(IF(A:A=\"x\",1,0))", 2},
        {u"SUM(IF(LEN(A:A)=0,1,0))", kMaxRows - 4},
        {u"SUM(3:3)", 0},
        // elementwise over ranges
        {u"SUM(LEN(A1:A4&B1:B4))", 4},
        {u"SUM(LEN(A:A&A1))", 8 + (kMaxRows - 4)},
        {u"SUM(IF(A:A=\"\",0,1/LEN(A:A)))", 4},  // the branch not taken is not evaluated
        {u"SUM(IFERROR(1/(A:A-3),0))", 0.25 + (-1.0 / 3) * static_cast<double>(kMaxRows - 4)},
        {u"SUM(COUNTIF(A:A,A:A))", 6},
        {u"SUM(LEN('My Sheet'!A1:A3))", 3},
        {u"SUM(LEN(Nope!A:A))", CVErr::Ref},
        {u"SUM(LEN(A1:A3&B1:B2))", CVErr::NA},  // shapes differ: A3 has no partner
        {u"SUM(A2:A4*1)", CVErr::Value},  // "X" is no number
        {u"SUM(IFERROR(-A2:A4,0))", -10},
        {u"COUNTA(1:2)", 2},
        {u"COUNTA($A$1:$B2)", 2},
        {u"#VALUE!", CVErr::Value},
        // what it cannot evaluate
        {u"FOO(1)", CVErr::Name},
        {u"foo", CVErr::Name},
        {u"SUM()", CVErr::Value},
        {u"LEN(1,2)", CVErr::Value},
        {u"1+", CVErr::Value},
        {u"(1", CVErr::Value},
        {u"1)", CVErr::Value},
        {u"\"abc", CVErr::Value},
        {u"SUM(", CVErr::Value},
        {u"", CVErr::Value},
        {u"=", CVErr::Value},
        {u"A1 B1", CVErr::Value},
        {u"$A$1:$A$1,$B$1", CVErr::Value},
        {u"SUM($A$1:$A$3,$B$1:$B$2)", 3},
        {u"A0", CVErr::Name},
        {u"XFE1", CVErr::Name},
        {u"1..2", CVErr::Value},
        {u"'unclosed!A1", CVErr::Value},
        {u"{1,2}", CVErr::Value},
    };
    for (const auto& c : cases) {
        // The second evaluation belongs to the failure message and does not run when the values
        // agree.
        EXPECT_EQ(evaluate(c.formula, src), c.expected)
            << com::toUtf8(c.formula) << " gave " << show(evaluate(c.formula, src));
    }
}

TEST(FormulaEvaluate, ArrayResults) {
    MapSource src;
    src.set(1, 1, u"x");
    src.set(3, 1, 2);
    Variant v = evaluate(u"A1:A3&\"!\"", src);
    ASSERT_TRUE(v.isArray());
    // The array has the shape of the range, and at() takes a zero-based row and column.
    EXPECT_EQ(v.asArray().rows, 3);
    EXPECT_EQ(v.asArray().cols, 1);
    EXPECT_EQ(v.asArray().at(0, 0), Variant(u"x!"));
    // A2 is blank and joins as empty text, leaving just the "!".
    EXPECT_EQ(v.asArray().at(1, 0), Variant(u"!"));
    EXPECT_EQ(v.asArray().at(2, 0), Variant(u"2!"));
    // A row against a column stretches both; cells outside the shorter operand give #N/A.
    Variant w = evaluate(u"A1:B1&A1:A2", src);
    ASSERT_TRUE(w.isArray());
    EXPECT_EQ(w.asArray().rows, 2);
    EXPECT_EQ(w.asArray().cols, 2);
    EXPECT_EQ(w.asArray().at(0, 0), Variant(u"xx"));
    // Joins B1 and A2, both blank: the result is empty text, not an Empty value.
    EXPECT_EQ(w.asArray().at(1, 1), Variant(u""));
    Variant z = evaluate(u"A1:A3&A1:A2", src);
    ASSERT_TRUE(z.isArray());
    EXPECT_EQ(z.asArray().at(2, 0), Variant(CVErr::NA));
    // A whole sheet is not spelled out.
    EXPECT_EQ(evaluate(u"$A$1:$XFD$1048576&\"\"", src), Variant(CVErr::Value));
    // A reference to one cell yields its value, not an array of one element.
    EXPECT_EQ(evaluate(u"A3", src), Variant(2));
}

// Excessive depth must come back as an error value. 1000 brackets are refused and 100 accepted;
// the exact limit between them is not fixed here.
TEST(FormulaEvaluate, DeepNestingIsRefused) {
    MapSource src;
    std::u16string f(1000, u'(');
    f += u"1";
    f += std::u16string(1000, u')');
    EXPECT_EQ(evaluate(f, src), Variant(CVErr::Value));
    std::u16string g = u"1";
    for (int i = 0; i < 100; ++i) g = u"(" + g + u")";
    EXPECT_EQ(evaluate(g, src), Variant(1));
    std::u16string chain = u"1";
    // A long chain has no brackets at all but is bounded too: 100000 additions are refused, while
    // 300 work and give 1 + 300 = 301.
    for (int i = 0; i < 100000; ++i) chain += u"+1";
    EXPECT_EQ(evaluate(chain, src), Variant(CVErr::Value));
    std::u16string shortChain = u"1";
    for (int i = 0; i < 300; ++i) shortChain += u"+1";
    EXPECT_EQ(evaluate(shortChain, src), Variant(301));
}

TEST(FormulaEvaluateAt, DuplicateRule) {
    MapSource src;
    src.set(1, 2, u"apple");
    src.set(2, 2, u"pear");
    src.set(7, 2, u"APPLE");
    src.set(8, 2, u"plum");
    // B1 is relative and follows the target, while $B:$B stays put. For B7 the criteria becomes
    // "APPLE", which also matches "apple" in B1, so the count is 2 and the rule is false.
    const std::u16string rule = u"=CountIf($B:$B,B1)=1";
    struct Case {
        int64_t row;
        bool accepted;
    } cases[] = {{1, false}, {2, true}, {7, false}, {8, true}};
    for (const auto& c : cases)
        EXPECT_EQ(evaluateAt(rule, src, 1, 2, c.row, 2), Variant(c.accepted)) << "B" << c.row;

    // A fixed range anchored at its first cell.
    const std::u16string ranged = u"=CountIf($B$2:$B$40,B2)=1";
    EXPECT_EQ(evaluateAt(ranged, src, 2, 2, 7, 2), Variant(true));  // B1's apple is outside
    // Target and anchor coincide, so nothing moves; "pear" occurs once.
    EXPECT_EQ(evaluateAt(ranged, src, 2, 2, 2, 2), Variant(true));
    // Bounds the reads of all six evaluations together. Each needs its own criteria cell, but
    // reading the 39 cells of the fixed range singly would go far past 8.
    EXPECT_LE(src.valueCalls, 8);
}

// From anchor A1 to target B3, relative rows move by 2 and relative columns by 1, so A1 reads B3,
// $A1 reads A3 and A$1 reads B1. The values are distinct powers of ten, so a sum shows which cells
// went into it: 1010 is B1 and B3.
TEST(FormulaEvaluateAt, RelativeAndAbsoluteParts) {
    MapSource src;
    src.set(1, 1, 1);      // A1
    src.set(3, 1, 100);    // A3
    src.set(1, 2, 10);     // B1
    src.set(3, 2, 1000);   // B3
    struct Case {
        const char16_t* formula;
        Variant expected;
    } cases[] = {
        {u"$A$1", 1}, {u"A1", 1000}, {u"$A1", 100}, {u"A$1", 10}, {u"SUM(A:A)", 1010},
        {u"SUM($A:$A)", 101}, {u"SUM(1:1)", 1100}, {u"SUM($1:$1)", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluateAt(c.formula, src, 1, 1, 3, 2), c.expected) << com::toUtf8(c.formula);
    // Moving above the first row wraps round the sheet, as relative references do.
    src.set(kMaxRows, 1, 5);
    // Row 2 moved by -2 would be row 0, which wraps to the last row, where the 5 is stored.
    EXPECT_EQ(evaluateAt(u"A2", src, 2, 1, 0, 1), Variant(5));
}

}  // namespace

namespace {

// LEN of a TRIM or SUBSTITUTE result is counted without building the text; it must equal the
// length of the text built (here forced by joining it to "").
TEST(FormulaLengths, CountedLengthsEqualTheBuiltTexts) {
    MapSource src;
    const Variant values[] = {u(""),      u"  a  b   c ", u"abab", u"aaa",   u"   ",        u"ab ab ab",
                              12.5,       true,           Variant(CVErr::NA), u"x\u00A0 y", u"\U0001F600 ab"};
    int64_t row = 0;
    for (const auto& v : values) src.set(++row, 1, v);
    const char16_t* inner[] = {u"TRIM(#)", u"SUBSTITUTE(#,\" \",\"\")", u"SUBSTITUTE(#,\"ab\",\"xyz\")",
                               u"SUBSTITUTE(#,\"aa\",\"\")", u"SUBSTITUTE(#,\"\",\"q\")", u"SUBSTITUTE(#,A3,\"-\")"};
    auto with = [](std::u16string f, const std::u16string& arg) {
        for (size_t p = f.find(u'#'); p != std::u16string::npos; p = f.find(u'#')) f.replace(p, 1, arg);
        return f;
    };
    for (const char16_t* in : inner) {
        for (int64_t r = 1; r <= row; ++r) {
            std::u16string cell = u"A" + com::fromUtf8(std::to_string(r));
            Variant counted = evaluate(u"LEN(" + with(in, cell) + u")", src);
            Variant built = evaluate(u"LEN(" + with(in, cell) + u"&\"\")", src);
            EXPECT_EQ(show(counted), show(built)) << com::toUtf8(with(in, cell));
        }
        std::u16string range = u"A1:A" + com::fromUtf8(std::to_string(row));
        Variant counted = evaluate(u"SUM(IFERROR(LEN(" + with(in, range) + u"),0))", src);
        Variant built = evaluate(u"SUM(IFERROR(LEN(" + with(in, range) + u"&\"\"),0))", src);
        EXPECT_EQ(show(counted), show(built)) << com::toUtf8(with(in, range));
    }
}

}  // namespace

namespace {

// The count formulas over ranges take their lengths from one count of spaces a cell, kept while
// the cell's element is computed; they must give what the same formulas give with every text
// built. The texts run through lengths around the counting's steps, with spaces that TRIM keeps
// (no-break, ideographic, em space), a surrogate pair, and cells that are no texts.
TEST(FormulaLengths, CountFormulasEqualTheirBuiltTexts) {
    std::vector<std::u16string> texts;
    const char16_t alphabet[] = {u' ', u'a', u'\u00A0'};
    for (size_t len = 0; len <= 6; ++len) {
        size_t n = 1;
        for (size_t i = 0; i < len; ++i) n *= 3;
        for (size_t k = 0; k < n; ++k) {
            std::u16string t;
            for (size_t i = 0, x = k; i < len; ++i, x /= 3) t += alphabet[x % 3];
            texts.push_back(t);
        }
    }
    for (size_t len = 7; len <= 40; ++len) {
        for (size_t step : {7, 3, 1}) {
            std::u16string t;
            for (size_t i = 0; i < len; ++i) t += (i * step + len) % 5 < 2 ? u' ' : u'w';
            texts.push_back(t);
        }
    }
    // Longer than a cell may hold, as a formula's own text can be, and long enough that a
    // count kept per lane of eight would pass 2^16.
    std::u16string longText;
    for (size_t i = 0; i < 800000; ++i) longText += i % 11 < 10 ? u' ' : u'z';
    texts.push_back(longText);
    for (const char16_t* t : {u"\u3000a\u3000", u"\u2003 b \u2003", u"\U0001F600 \U0001F600  x", u"  \U0001F600"})
        texts.emplace_back(t);

    MapSource src;
    int64_t row = 0;
    for (const auto& t : texts) src.set(++row, 1, t);
    for (const Variant& v : {Variant(12.5), Variant(true), Variant(-3.0), Variant(u"")}) src.set(++row, 1, v);

    const std::u16string builtWords = u"SUM(IF(LEN(TRIM(#)&\"\")=0,0,LEN(TRIM(#)&\"\")-LEN(SUBSTITUTE(#,\" \",\"\")&\"\")+1))";
    const std::u16string builtNoSpace = u"SUM(LEN(SUBSTITUTE(#,\" \",\"\")&\"\"))";
    const std::u16string builtWithSpace = u"SUM(LEN(#&\"\"))";
    auto with = [](std::u16string f, const std::u16string& arg) {
        for (size_t p = f.find(u'#'); p != std::u16string::npos; p = f.find(u'#')) f.replace(p, 1, arg);
        return f;
    };
    auto rows = [](int64_t a, int64_t b) {
        return u"A" + com::fromUtf8(std::to_string(a)) + u":A" + com::fromUtf8(std::to_string(b));
    };
    // Pairs of neighbouring cells, each pair one pass of two elements; then the whole column.
    std::vector<std::u16string> ranges;
    for (int64_t r = 1; r < row; ++r) ranges.push_back(rows(r, r + 1));
    ranges.push_back(u"A:A");
    for (const auto& range : ranges) {
        EXPECT_EQ(show(evaluate(wordsFormula(range), src)), show(evaluate(with(builtWords, range), src)))
            << com::toUtf8(range);
        EXPECT_EQ(show(evaluate(noSpaceFormula(range), src)), show(evaluate(with(builtNoSpace, range), src)))
            << com::toUtf8(range);
        EXPECT_EQ(show(evaluate(withSpaceFormula(range), src)), show(evaluate(with(builtWithSpace, range), src)))
            << com::toUtf8(range);
    }
    // Spaces other than U+0020 are part of a word, and a surrogate pair counts two.
    MapSource one;
    one.set(1, 1, u"\u00A0a\u00A0 \U0001F600");
    EXPECT_EQ(evaluate(wordsFormula(u"A1:A2"), one), Variant(2));
    EXPECT_EQ(evaluate(noSpaceFormula(u"A1:A2"), one), Variant(5));
    EXPECT_EQ(evaluate(withSpaceFormula(u"A1:A2"), one), Variant(6));
}

}  // namespace

namespace {

// Over a range, an element-wise formula is computed in one pass, by number steps where it can
// be and by the tree where a step cannot decide (a cell with no text, a result beyond a double,
// an IF whose other branch could not be computed). The sum must be what SUM gives over the
// same formula written for each cell alone: the numbers added, the first error by position.
TEST(FormulaOnePass, SumsEqualTheCellsOneByOne) {
    // Column A mixes kinds of cells; column B holds texts only, where no error of another cell
    // hides a wrong element.
    MapSource src;
    const Variant mixed[] = {u"ab ab", 12.5,  true,   u"", Variant(),      u"   x  ", u"abab",
                             u"\u00A0", u"a", Variant(), -7, u"long text here!"};
    const Variant texts[] = {u"ab ab", u"   x  ", Variant(), u"abab", u"\u00A0", u"a", u"long text here!"};
    int64_t rows = 0;
    for (const auto& v : mixed) {
        ++rows;
        if (!v.isEmpty()) src.set(rows, 1, v);
    }
    int64_t row = 0;
    for (const auto& v : texts) {
        ++row;
        if (!v.isEmpty()) src.set(row, 2, v);
    }
    const char16_t* elements[] = {
        u"LEN(#)",
        u"LEN(TRIM(#))",
        u"LEN(SUBSTITUTE(#,\" \",\"\"))",
        u"LEN(SUBSTITUTE(#,\"ab\",\"xyz\"))",
        u"IF(LEN(#)>3,LEN(TRIM(#)),0)",
        u"IF(LEN(#)=0,0,LEN(TRIM(#))-LEN(SUBSTITUTE(#,\" \",\"\"))+1)",
        u"IF(LEN(#)<2,LEN(#)*2,LEN(#)-1)",
        u"IF(LEN(TRIM(#))>=1,1,LEN(#))",
        u"IF(LEN(#)<>4,7,#)",
        u"LEN(#)*1E308*10",
        u"IF(LEN(#)*1E308*10>0,1,2)",
        u"IF(LEN(#)<=1,1E308*10,2)",
    };
    auto with = [](std::u16string f, const std::u16string& arg) {
        for (size_t p = f.find(u'#'); p != std::u16string::npos; p = f.find(u'#')) f.replace(p, 1, arg);
        return f;
    };
    for (const char16_t* element : elements) {
        for (const auto& columnRows : {std::pair{u"A", rows}, std::pair{u"B", row}}) {
            const std::u16string column = columnRows.first;
            const int64_t last = columnRows.second;
            auto cell = [&](int64_t r) { return column + com::fromUtf8(std::to_string(r)); };
            Variant expected = 0.0;
            double total = 0;
            for (int64_t r = 1; r <= last; ++r) {
                Variant one = evaluate(with(element, cell(r)), src);
                if (one.isError()) {
                    expected = one;
                    break;
                }
                if (one.isNumber()) total += one.asDouble();
                expected = total;
            }
            std::u16string range = cell(1) + u":" + cell(last);
            EXPECT_EQ(show(evaluate(u"SUM(" + with(element, range) + u")", src)), show(expected))
                << com::toUtf8(element) << " over " << com::toUtf8(range);
        }
    }
}

}  // namespace
