// What a failed assertion shows for a Variant, and the error number a call raised.
#include "platform/com/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using com::Variant;

// Checks the test helpers themselves: a Variant printed by GoogleTest goes through com::PrintTo,
// found by the argument's namespace, and errorOf turns a raised com::Error into its number, with 0
// for none.
struct Shown {
    Variant value;
    std::string text;
};

TEST(TestSupport, AFailedAssertionShowsAVariantsKindAndValue) {
    com::VArray a;
    a.rows = 2;
    a.cols = 3;
    // Keeps data at rows times cols, 2 x 3 = 6, though the printed text uses only the dimensions.
    a.data.resize(6);
    const Shown cases[] = {
        {Variant(), "Empty"},
        {Variant(true), "Boolean True"},
        {Variant(12.5), "Double 12.5"},
        {Variant(u"\u00e9t\u00e9 \U0001F600"), "String \"\u00e9t\u00e9 \U0001F600\""},
        {Variant(com::CVErr::NA), "Error #N/A"},
        {Variant(a), "Array 2x3"},
    };
    for (const Shown& c : cases) EXPECT_EQ(::testing::PrintToString(c.value), c.text);
}

TEST(TestSupport, ErrorOfGivesTheRaisedNumberOrNothing) {
    EXPECT_EQ(com::errorOf([] { com::raiseError(com::errSubscript); }), com::errSubscript);
    EXPECT_EQ(com::errorOf([] {}), 0);
}

}  // namespace
