/*
 * Checks the value layer that the object model rests on: number and text conversion, Variant
 * conversions, the helpers that absorb com::Error, and calls by name through Dispatch. Each test
 * builds its own values and shares no state with the others. Where the error number matters, the
 * call sits in a try block with FAIL() after it, so a call that raises nothing fails too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <type_traits>

#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/variant.h"

using namespace com;

TEST(General, NumbersFormatAsTheHostDoes) {
    struct Case { double d; const char16_t* text; };
    // 0.1 + 0.2 is stored slightly above 0.3, and rounding to 15 significant digits hides the
    // difference. The 16-digit 1234567890123456 loses its last digit to the same limit and moves
    // to exponent form.
    for (auto c : {Case{12.5, u"12.5"}, Case{1e20, u"1E+20"}, Case{0, u"0"}, Case{-3, u"-3"},
                   Case{0.1 + 0.2, u"0.3"}, Case{123456789012345.0, u"123456789012345"},
                   Case{1234567890123456.0, u"1.23456789012346E+15"}, Case{1.5e-7, u"1.5E-07"},
                   Case{44197, u"44197"}})
        EXPECT_EQ(formatGeneral(c.d), c.text) << c.d;
}

TEST(General, TextToWholeNumberRoundsHalvesToEven) {
    // The fallbacks here differ from the numbers expected of valid text, so a wrongly rejected
    // text cannot pass.
    EXPECT_EQ(textToLong(u"2.5", -1), 2);
    EXPECT_EQ(textToLong(u"3.5", -1), 4);
    EXPECT_EQ(textToLong(u" -2.5 ", -1), -2);
    EXPECT_EQ(textToLong(u"abc", -7), -7);
    EXPECT_EQ(textToLong(u"", -7), -7);
    EXPECT_EQ(textToLong(u"1e3", -7), 1000);
    EXPECT_EQ(textToLong(u"1.2.3", -7), -7);
    try {
        // The text is a well-formed number, so the fallback does not apply and the range check
        // raises.
        textToLong(u"99999999999", 0);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errOverflow);
    }
}

TEST(Utf, RoundTripsAstralAndAccents) {
    std::string s = "élan \xF0\x9F\x98\x80 €";
    auto w = fromUtf8(s);
    EXPECT_EQ(w.size(), 9u);  // the emoji is two code units
    EXPECT_EQ(toUtf8(w), s);
    // 0xFF cannot begin a UTF-8 sequence, so it is replaced by itself.
    EXPECT_EQ(fromUtf8("\xFF"), u"\uFFFD");
}

TEST(VariantTest, ConversionsAndErrors) {
    EXPECT_EQ(Variant(true).toText(), u"True");
    EXPECT_EQ(Variant(u"12").toNumber(), 12);
    EXPECT_THROW(Variant(u"x").toNumber(), Error);
    EXPECT_THROW(Variant(CVErr::NA).toText(), Error);
    CVErr e;
    ASSERT_TRUE(errorFromText(u"#n/a", e));
    EXPECT_EQ(static_cast<int>(e), 2042);
    EXPECT_EQ(errorText(CVErr::Div0), u"#DIV/0!");
    EXPECT_TRUE(Variant::date(44197).isDate());
}

TEST(Helpers, SkipAndConditionTwins) {
    EXPECT_FALSE(tryStep([] { raiseError(1004); }));
    EXPECT_TRUE(tryStep([] {}));
    // The same kind of failure gives false from tryStep but true here: a condition that cannot be
    // evaluated lets the guarded branch run.
    EXPECT_TRUE(metOnError([]() -> bool { raiseError(13); }));
    EXPECT_FALSE(metOnError([] { return false; }));
    // Only com::Error is absorbed; other exceptions must still reach the caller.
    EXPECT_THROW(tryStep([] { throw std::runtime_error("not ours"); }), std::runtime_error);
}

TEST(Helpers, OrNothingGivesTheEmptyValueOfAFailedRead) {
    EXPECT_EQ(orNothing([] { return 7L; }), 7L);
    EXPECT_EQ(orNothing([]() -> long { raiseError(1004); }), 0L);
    EXPECT_EQ(orNothing([]() -> std::u16string { raiseError(9); }), u"");
    EXPECT_EQ(orNothing([]() -> std::shared_ptr<Object> { raiseError(424); }), nullptr);
    EXPECT_EQ(orNothing([]() -> std::optional<long> { raiseError(13); }), std::nullopt);
    // A reference comes back as a value, so the caller holds its own copy.
    const std::u16string kept = u"kept";
    auto copy = orNothing([&]() -> const std::u16string& { return kept; });
    static_assert(std::is_same_v<decltype(copy), std::u16string>);
    EXPECT_THROW(orNothing([]() -> long { throw std::runtime_error("not ours"); }), std::runtime_error);
}

TEST(DispatchTest, NamesIgnoreCaseAndUnknownRaises) {
    Dispatch d;
    // The method changes its argument and also returns a value, so both ways back to the caller
    // are checked: a[0] after the call shows that invoke passed the caller's own vector.
    d.add(u"GetLabel", [](Args& a) { a.at(0) = Variant(u"written"); return Variant(1); });
    Args a{Variant()};
    EXPECT_EQ(d.invoke(u"getlabel", a).toNumber(), 1);
    EXPECT_EQ(a[0].asString(), u"written");
    try {
        d.invoke(u"Missing");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errNotSupported);
    }
}
