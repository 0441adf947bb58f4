/*
 * Checks how a cell value becomes a countable entry: entryText gives the trimmed text or nothing,
 * entryKey gives a key that ignores case, and EntryTally groups values by such keys. asciiEntryKey
 * is compared with entryKey over thousands of generated texts, because both paths must put a value
 * in the same group.
 */
#include "addin/entry_text.h"

#include <gtest/gtest.h>

#include "platform/com/text.h"

namespace {

using tv::asciiEntryKey;
using tv::EntryTally;
using tv::entryKey;
using tv::entryText;

TEST(EntryText, TrimsAndPassesOverWhatTheToolsSkip) {
    // Inner runs of spaces shrink to one, besides the trimming at both ends.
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
    // Each of these is a surrogate pair in UTF-16, so folding one char16_t at a time would leave
    // them different.
    EXPECT_EQ(entryKey(com::Variant(u"\U00010400")), entryKey(com::Variant(u"\U00010428")));  // outside the BMP
    // The asterisk is an ordinary character in a key, not a wildcard.
    EXPECT_NE(entryKey(com::Variant(u"a*")), entryKey(com::Variant(u"abc")));
}

// The tally's allocation-free path must give entryKey's key for every ASCII text and leave
// every other value to it.
TEST(EntryKey, TheAsciiPathAgreesWithTheGeneralOne) {
    std::vector<std::u16string> texts;
    const std::u16string alphabet = u" aZ\t~";
    std::vector<std::u16string> level = {u""};
    // Each pass appends all 5 characters to every text of the previous length: 5 + 25 + 125 + 625
    // + 3125 = 3905 texts.
    for (int len = 1; len <= 5; ++len) {
        std::vector<std::u16string> next;
        for (const auto& t : level)
            for (char16_t c : alphabet) next.push_back(t + c);
        texts.insert(texts.end(), next.begin(), next.end());
        level = std::move(next);
    }
    texts.push_back(u"");
    // Both sides of the 255 limit, bare and padded: the padded 255 is 259 long but must still be
    // accepted, as length counts after trimming.
    for (std::size_t n : {254u, 255u, 256u}) {
        texts.push_back(std::u16string(n, u'Q'));
        texts.push_back(u"  " + std::u16string(n, u'q') + u"  ");
    }
    // Reused for all texts, so asciiEntryKey must overwrite it even when the result is empty.
    std::u16string key;
    for (const auto& t : texts) {
        ASSERT_TRUE(asciiEntryKey(com::Variant(t), key)) << com::toUtf8(t);
        const auto general = entryKey(com::Variant(t));
        // entryKey gives nothing exactly where the tally skips the key: empty or too long
        const bool skipped = key.empty() || key.size() > tv::kMaxEntryText;
        EXPECT_EQ(general.has_value(), !skipped) << "[" << com::toUtf8(t) << "]";
        // Where entryKey gives nothing, value_or makes this pass trivially; the check above has
        // already covered that case.
        EXPECT_EQ(general.value_or(key), key) << "[" << com::toUtf8(t) << "]";
    }
    // False hands the value to entryKey: text outside ASCII, and values that are not text at all.
    for (const com::Variant& other : {com::Variant(u"\u00C4pfel"), com::Variant(u"a\u00A0b"), com::Variant(3.5),
                                      com::Variant(true), com::Variant(), com::Variant(com::CVErr::NA)})
        EXPECT_FALSE(asciiEntryKey(other, key));
}

// Rows count from 1, and skipped values keep their row: the empty row 3 and the error in row 5
// have no entry, yet rows() is 6. Rows 2 and 4 share one entry, whose first row is 2.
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
