// The host's case rules side by side: they agree on ASCII and part on purpose beyond it.
#include "platform/com/case_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pair {
    const char* what;
    std::u16string a, b;
    bool name, registry, criteria, resource, entry;  // a and b meet under that rule
};

std::u16string criteriaKey(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) out.push_back(com::criteriaFold(c));
    return out;
}

const Pair kPairs[] = {
    {"ASCII letters", u"Sheet1", u"SHEET1", true, true, true, true, true},
    {"Latin-1 letter", u"\u00C9t\u00E9", u"\u00E9T\u00C9", false, true, true, false, true},
    {"y with diaeresis, whose capital lies outside Latin-1", u"\u0178", u"\u00FF", false, true, true, false, true},
    {"Latin Extended-A", u"\u0100", u"\u0101", false, false, true, false, true},
    {"Greek", u"\u0394\u0395\u039B\u03A4\u0391", u"\u03B4\u03B5\u03BB\u03C4\u03B1", false, true, true, false, true},
    {"final sigma", u"\u03A3", u"\u03C2", false, false, false, false, true},
    {"Cyrillic", u"\u0416\u0400", u"\u0436\u0450", false, true, true, false, true},
    {"beyond the BMP", u"\U00010400", u"\U00010428", false, false, false, false, true},
    {"multiplication and division signs", u"\u00D7", u"\u00F7", false, false, false, false, false},
    {"sharp s is no double s", u"stra\u00DFe", u"STRASSE", false, false, false, false, false},
    {"an accent is no case", u"a", u"\u00E1", false, false, false, false, false},
    {"lengths differ", u"ab", u"a", false, false, false, false, false},
};

TEST(CaseRules, EachRuleFoldsTheLettersOfItsPlace) {
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(com::equalsNoCase(p.a, p.b), p.name);
        EXPECT_EQ(com::asciiLower(p.a) == com::asciiLower(p.b), p.name);
        EXPECT_EQ(com::registryNameKey(p.a) == com::registryNameKey(p.b), p.registry);
        EXPECT_EQ(criteriaKey(p.a) == criteriaKey(p.b), p.criteria);
        EXPECT_EQ(com::resourceNameKey(p.a) == com::resourceNameKey(p.b), p.resource);
        EXPECT_EQ(com::entryFold(p.a) == com::entryFold(p.b), p.entry);
    }
}

// Registry keys are kept in the order of their upper case, so the key's form matters, not
// only which names meet: "_" sorts after the capitals and before the small letters.
TEST(CaseRules, KeysTakeTheFormOfTheirRule) {
    EXPECT_EQ(com::asciiLower(u"OnAction\u00C9"), u"onaction\u00C9");
    EXPECT_EQ(com::registryNameKey(u"Software\\\u00E9_x\u03C2"), u"SOFTWARE\\\u00C9_X\u03C2");
    EXPECT_LT(com::registryNameKey(u"b"), com::registryNameKey(u"_a"));
    EXPECT_EQ(com::resourceNameKey(u"custom\u00E9"), u"CUSTOM\u00E9");
    EXPECT_EQ(criteriaKey(u"\u0130\u0178\u0401"), u"i\u00FF\u0451");
    EXPECT_EQ(com::entryFold(u"\u00C4PFEL"), u"\u00E4pfel");
}

}  // namespace
