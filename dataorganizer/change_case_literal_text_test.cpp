// A converted text that reads like a formula, a logical value, an error or a number is written
// back as the text it is.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

class ChangeCaseLiteralTextTest : public OrganizerTest {};

TEST_F(ChangeCaseLiteralTextTest, AConvertedLookAlikeStaysAText) {
    struct Row {
        const char16_t* id;
        const char16_t* in;
        const char16_t* out;
    };
    const Row rows[] = {
        {u"btnAllCaps_38", u"=sum(1)", u"=SUM(1)"},  {u"btnAllCaps_38", u"true", u"TRUE"},
        {u"btnAllCaps_38", u"#n/a", u"#N/A"},        {u"btnAllCaps_38", u"1e5", u"1E5"},
        {u"btnLowerCase_39", u"=A1", u"=a1"},        {u"btnProperCase_40", u"false", u"False"},
        {u"btnSentenceCase_41", u"=b2", u"=B2"},     {u"btnProperCase_40", u"=a b", u"=a B"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(com::toUtf8(r.id) + " " + com::toUtf8(r.in));
        ws()->Cells()->ClearContents();
        auto a1 = ws()->Range(u"A1");
        a1->Value(com::Variant(std::u16string(r.in)));
        ws()->Range(u"A2")->Value(com::Variant(u"x"));
        select(u"A1:A2");
        run(r.id);
        a1 = ws()->Range(u"A1");
        EXPECT_FALSE(a1->HasFormula());
        EXPECT_EQ(a1->Value(), com::Variant(std::u16string(r.out)));
    }
}

}  // namespace
