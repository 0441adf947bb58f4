// The add-in object's count methods as an automation client calls them: through the
// method table, with ranges and values passed by reference.
#include "counttools/public_count_methods.h"

#include <gtest/gtest.h>

#include <cmath>

#include "counttools/count_formulas.h"
#include "counttools/count_test_support.h"
#include "platform/com/error.h"

namespace {

using com::Variant;
using tvtest::CountToolsTest;
using tvtest::Stats;

// Calls the count methods by name through the add-in object's method table, while two plain tests
// check the text helpers without a host. A range travels as an object inside a Variant and a value
// as the Variant itself, and the two give different result types. LineCount also adds totals that
// the last statistics run left in shared state, so the order of presses and calls in a test
// changes its result. Tests that open a dialog queue the closing click before the call, which
// returns after the dialog is gone.
class PublicCountMethodsTest : public CountToolsTest {
protected:
    // Takes the arguments by value, so whatever the method writes back is lost to the test; a test
    // that needs it must hold its own Args and call the dispatch directly.
    Variant invoke(const std::u16string& method, com::Args args) { return call(*connectObject(), method, args); }
    Variant range(const std::u16string& address, const std::u16string& on = u"Sheet1") {
        return Variant(sheet(on)->Range(address));
    }
    // Gives 0 when no com::Error is raised, so a call that unexpectedly succeeds fails the
    // comparison with the expected number.
    long errorOf(const std::u16string& method, com::Args args) {
        try {
            invoke(method, std::move(args));
        } catch (const com::Error& e) {
            return e.number();
        }
        return 0;
    }
};

// Only U+0020 counts as a space: the tab in "a\t b" stays, and so does the single space after it.
// Both the returned text and the argument are checked, because the function changes its argument
// in place.
TEST(CollapseSpaces, TrimsAndReducesRuns) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u" two  words ", u"two words"}, {u"", u""},           {u"    ", u""},
        {u"a     b  c", u"a b c"},       {u"a\t b", u"a\t b"}, {u"x", u"x"},
    };
    for (const auto& c : cases) {
        std::u16string s = c.in;
        EXPECT_EQ(CountTool_PublicMethods::collapseSpaces(s), c.out);
        EXPECT_EQ(s, c.out);
    }
}

TEST(ValueText, AsTheExplicitConversionGivesIt) {
    EXPECT_EQ(CountTool_Module::valueText(Variant(true)), u"True");
    EXPECT_EQ(CountTool_Module::valueText(Variant(12.5)), u"12.5");
    EXPECT_EQ(CountTool_Module::valueText(Variant()), u"");
    // Differs from the entry count, which tallies an error under the text the sheet shows, "#N/A".
    EXPECT_EQ(CountTool_Module::valueText(Variant(com::CVErr::NA)), u"Error 2042");
    EXPECT_EQ(CountTool_Module::valueText(Variant::date(45306)), u"1/15/2024");
    // The fraction is the part of the day: 0.75 of 24 hours is 18:00. A whole number, as above,
    // gives the date without a time.
    EXPECT_EQ(CountTool_Module::valueText(Variant::date(45306.75)), u"1/15/2024 6:00:00 PM");
}

// The results are compared as text Variants, "2" and not 2. A1 has 2 words and B1 has 3, so both
// the block and the two-area range give 5.
TEST_F(PublicCountMethodsTest, WordCountOfARangeIsText) {
    start();
    set(u"A1", Variant(u" two  words "));
    set(u"B1", Variant(u"three more words"));
    EXPECT_EQ(invoke(u"WordCount", {range(u"A1")}), Variant(u"2"));
    EXPECT_EQ(invoke(u"WordCount", {range(u"A1:B1")}), Variant(u"5"));
    EXPECT_EQ(invoke(u"WordCount", {range(u"D1:D9")}), Variant(u"0"));
    EXPECT_EQ(invoke(u"WordCount", {range(u"A1,B1")}), Variant(u"5"));  // several areas
    set(u"A2", Variant(com::CVErr::Div0));
    EXPECT_EQ(invoke(u"WordCount", {range(u"A1:A2")}), Variant(u"2"));  // errors count as nothing
}

// Sheet1 is active and its A1 holds one word, so measuring the active sheet would give 1 instead
// of 3.
TEST_F(PublicCountMethodsTest, WordCountOfARangeMeasuresItsOwnSheet) {
    start();
    engine->addWorksheet(book, u"Sheet2");
    set(u"A1", Variant(u"one"));
    set(u"A1", Variant(u"on sheet two"), u"Sheet2");
    sheet()->Activate();
    EXPECT_EQ(invoke(u"WordCount", {range(u"A1", u"Sheet2")}), Variant(u"3"));
}

TEST_F(PublicCountMethodsTest, WordCountOfAValueWritesTheCollapsedTextBack) {
    start();
    com::Args args{Variant(u" two  words ")};
    // A value, unlike a range, gives a number.
    EXPECT_EQ(connectObject()->dispatch().invoke(u"WordCount", args), Variant(2));
    EXPECT_EQ(args[0], Variant(u"two words"));
    struct Case {
        Variant value;
        double words;
    } cases[] = {{Variant(u""), 0}, {Variant(u"     "), 0}, {Variant(12.5), 1}, {Variant(true), 1}};
    // Blank texts collapse to nothing and have 0 words; 12.5 and True become texts without a
    // space, so 1 word.
    for (const auto& c : cases) EXPECT_EQ(invoke(u"WordCount", {c.value}), Variant(c.words));
}

TEST_F(PublicCountMethodsTest, WordCountFailures) {
    start();
    EXPECT_EQ(errorOf(u"WordCount", {Variant(book)}), com::errNotSupported);  // no Address
    // A missing argument raises 449.
    EXPECT_EQ(errorOf(u"WordCount", {}), 449);
}

TEST_F(PublicCountMethodsTest, LineCountDividesAndAddsTheLastRun) {
    start();
    // 130 characters with spaces, 104 without.
    set(u"A1", Variant(std::u16string(100, u'a') + std::u16string(26, u' ') + u"bcde"));
    // No statistics run has happened yet, so the range's own 130 characters are all that is
    // divided. The run of 26 spaces counts in full and is not collapsed first.
    auto lines = invoke(u"LineCount", {range(u"A1"), Variant(true), Variant(60)});
    ASSERT_TRUE(lines.isNumber());
    EXPECT_DOUBLE_EQ(lines.asDouble(), 130.0 / 60);
    EXPECT_DOUBLE_EQ(invoke(u"LineCount", {range(u"A1"), Variant(false), Variant(8)}).asDouble(), 13.0);

    // After a statistics run its totals are added in.
    user.click(u"frmMain", u"cmdExit");
    ribbon()->press(u"btnCountActiveSheet_49");
    // The run counted the same cell, so the totals double: 130 + 130 = 260 with spaces, and below
    // 104 + 104 = 208, which over 8 gives 26.
    EXPECT_DOUBLE_EQ(invoke(u"LineCount", {range(u"A1"), Variant(true), Variant(60)}).asDouble(), 260.0 / 60);
    EXPECT_DOUBLE_EQ(invoke(u"LineCount", {range(u"A1"), Variant(false), Variant(8)}).asDouble(), 26.0);
}

TEST_F(PublicCountMethodsTest, LineCountFailuresGoToTheCaller) {
    start();
    set(u"A1", Variant(u"abc"));
    EXPECT_EQ(errorOf(u"LineCount", {range(u"A1"), Variant(true), Variant(0)}), com::errDivByZero);
    // A divisor of 40000 overflows rather than giving a small quotient; a signed 16-bit integer
    // ends at 32767.
    EXPECT_EQ(errorOf(u"LineCount", {range(u"A1"), Variant(true), Variant(40000)}), com::errOverflow);
    // The text "A1" is not looked up as an address; the first argument has to be a range.
    EXPECT_EQ(errorOf(u"LineCount", {Variant(u"A1"), Variant(true), Variant(10)}), com::errTypeMismatch);
    EXPECT_EQ(errorOf(u"LineCount", {range(u"A1"), Variant(u"maybe"), Variant(10)}), com::errTypeMismatch);
    EXPECT_EQ(errorOf(u"LineCount", {range(u"A1"), Variant(true)}), 449);
}

TEST_F(PublicCountMethodsTest, CallWordCountOpensTheActiveSheetStatistics) {
    start();
    set(u"A1", Variant(u"a b"));
    std::vector<Stats> pages;
    user.call([&] { pages.push_back(statsPage()); });
    user.click(u"frmMain", u"cmdExit");
    invoke(u"callWordCount", {});
    // Exactly one read shows that the dialog did open, and it guards the pages[0] access below.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (Stats{"2", "2", "3", "1", "0", "Statistics: Active Sheet..."}));
}

TEST_F(PublicCountMethodsTest, CallWordCountWithoutWorkbookShowsTheMessageOnBothPaths) {
    for (const char16_t* version : {u"16.0", u"11.0"}) {
        engine = excel::Engine::create(version);
        startHost(version, false);
        // Drops the events of the start, so the first one left must be the message.
        seen.events.clear();
        user.click(u"frmAlert", u"CommandButton1");
        invoke(u"callWordCount", {});
        EXPECT_EQ(seen.events.front(), "shown frmAlert: Please Add a Workbook or Open a File")
            << tvtest::u8(version);
        // Each round starts its own engine and host, so the add-in of this one is shut down and
        // released before the next version begins.
        addins->shutdown();
        addins.reset();
    }
}

TEST_F(PublicCountMethodsTest, LegacyPathKeepsTheDesignCaptions) {
    start(u"11.0");
    set(u"A1", Variant(u"x"));
    std::string words, shapes;
    // Copies the captions while the dialog is open, since they are compared after it has closed.
    user.call([&] {
        words = tvtest::u8(frmMain::get()->lblWordsCap->Caption());
        shapes = tvtest::u8(frmMain::get()->chkIncludeShapes->Caption());
    });
    user.click(u"frmMain", u"cmdExit");
    invoke(u"callWordCount", {});
    EXPECT_EQ(words, "Words :");
    EXPECT_EQ(shapes, "Include Text Frames, WordArt and Auto Shapes");
}

}  // namespace
