// Numbers as text under a comma-decimal locale, and whole numbers from text at the edges of the 32-bit range and on halves.
#include <gtest/gtest.h>

#include <locale>

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace {

using namespace com;

// Pins the number and text rules where they are easiest to break: halves, the two ends of the
// 32-bit range, and a global C++ locale with a decimal comma. The range applies after rounding, so
// 2147483646.5 goes to the even 2147483646 and fits, while 2147483647.5 goes to 2147483648 and
// overflows. Both tests run a table of cases.
TEST(NumberTextLocale, TextToWholeNumberAtHalvesAndTheEdgesOfTheRange) {
    struct Case {
        const char16_t* text;
        long expected;  // ignored when it overflows
        bool overflows;
    } cases[] = {
        {u"0.5", 0, false},          {u"1.5", 2, false},          {u"-0.5", 0, false},
        {u"-1.5", -2, false},        {u"-3.5", -4, false},        {u"2.4999", 2, false},
        {u"2.5001", 3, false},       {u"2147483647", 2147483647L, false},
        {u"-2147483648", -2147483647L - 1, false},                {u"2147483646.5", 2147483646L, false},
        {u"2147483647.5", 0, true},  {u"2147483648", 0, true},    {u"-2147483649", 0, true},
        {u"1e10", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        if (c.overflows) {
            try {
                textToLong(c.text, 0);
                ADD_FAILURE() << "no overflow";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), errOverflow);
            }
        } else {
            EXPECT_EQ(textToLong(c.text, -99), c.expected);
        }
    }
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(NumberTextLocale, NumbersFormatWithAPointWhateverTheLocaleAndKeepFifteenDigits) {
    // The new locale owns the facet and deletes it with its last reference, so there is no delete
    // here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    struct Case {
        double d;
        const char16_t* text;
    } cases[] = {
        {12.5, u"12.5"},
        {-0.0, u"0"},
        {0.0001, u"0.0001"},
        {123456789.123456789, u"123456789.123457"},
        {999999999999999.0, u"999999999999999"},
        {1e15, u"1E+15"},
        {-1.5e-7, u"-1.5E-07"},
    };
    // EXPECT lets the loop run on after a mismatch, so the restoring line below is still reached
    // and later tests keep their locale.
    for (const auto& c : cases) EXPECT_EQ(toUtf8(formatGeneral(c.d)), toUtf8(c.text)) << c.d;
    std::locale::global(previous);
}

}  // namespace
