#include "addin/entry_text.h"

#include <gtest/gtest.h>

namespace {

using tv::EntryTally;
using tv::entryKey;
using tv::entryText;

TEST(EntryText, TrimsAndPassesOverWhatTheToolsSkip) {
    EXPECT_EQ(entryText(com::Variant(u"  a   b  ")), u"a b");
    EXPECT_EQ(entryText(com::Variant(12.5)), u"12.5");
    EXPECT_EQ(entryText(com::Variant(true)), u"True");  // as the value converts to text
    EXPECT_EQ(entryText(com::Variant(u"\ta")), u"\ta");  // only the space is trimmed
    EXPECT_FALSE(entryText(com::Variant()));
    EXPECT_FALSE(entryText(com::Variant(u"    ")));
    EXPECT_FALSE(entryText(com::Variant(com::CVErr::NA)));
    EXPECT_TRUE(entryText(com::Variant(std::u16string(255, u'a'))));
    EXPECT_FALSE(entryText(com::Variant(std::u16string(256, u'a'))));
    EXPECT_TRUE(entryText(com::Variant(u"  " + std::u16string(255, u'a') + u"  ")));  // 255 once trimmed
}

TEST(EntryText, KeysIgnoreCaseBeyondAscii) {
    EXPECT_EQ(entryKey(com::Variant(u"\u00C4PFEL")), entryKey(com::Variant(u"\u00E4pfel")));
    EXPECT_EQ(entryKey(com::Variant(u"\u0394\u0395\u039B\u03A4\u0391")), entryKey(com::Variant(u"\u03B4\u03B5\u03BB\u03C4\u03B1")));
    EXPECT_EQ(entryKey(com::Variant(u"\U00010400")), entryKey(com::Variant(u"\U00010428")));  // outside the BMP
    EXPECT_NE(entryKey(com::Variant(u"a*")), entryKey(com::Variant(u"abc")));
}

TEST(EntryTally, CountsOccurrencesAndTheTopmostRow) {
    const std::vector<com::Variant> values = {com::Variant(u"b"), com::Variant(u"A"), com::Variant(),
                                              com::Variant(u" a "), com::Variant(com::CVErr::Div0),
                                              com::Variant(u"B")};
    EntryTally t(values);
    ASSERT_EQ(t.rows(), 6);
    EXPECT_EQ(t.at(1), t.at(6));
    EXPECT_EQ(t.at(2), t.at(4));
    EXPECT_EQ(t.at(3), nullptr);
    EXPECT_EQ(t.at(5), nullptr);
    EXPECT_EQ(t.at(1)->count, 2);
    EXPECT_EQ(t.at(1)->first, 1);
    EXPECT_EQ(t.at(4)->first, 2);
    EXPECT_EQ(t.count(com::Variant(u"a")), 2);
    EXPECT_EQ(t.count(com::Variant(u"c")), 0);
}

}  // namespace
