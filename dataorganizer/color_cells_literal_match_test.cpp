// Duplicate and unique colouring match entries literally: "~", "?", "*" and comparison signs are
// no patterns, a number and its text are one entry, case is ignored beyond ASCII; Undo clears.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr long kNone = excel::xlColorIndexNone;

class ColorCellsLiteralMatchTest : public OrganizerTest {
protected:
    std::vector<long> colors(const std::u16string& address) {
        std::vector<long> out;
        auto r = ws()->Range(address);
        for (int64_t i = 1; i <= r->Count(); ++i) {
            com::Variant v = r->Item(i)->Interior()->ColorIndex();
            out.push_back(v.isNumber() ? static_cast<long>(v.asDouble()) : 0);
        }
        return out;
    }
};

TEST_F(ColorCellsLiteralMatchTest, LookAlikePatternsAreLiteralEntries) {
    struct Case {
        const char16_t* id;
        std::vector<long> colored;
    };
    const long d = 6;  // the palette's colour when none was clicked
    const Case cases[] = {
        {u"btnColorDupRows_43", {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, d, d, d, d}},
        {u"btnColorUnqRows_44", {d, d, d, d, d, d, d, d, kNone, kNone, kNone, kNone}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.id));
        column(u"A1", {"~", "~~", "?", "x", "a?c", "abc", "~*", "<>x"});
        ws()->Range(u"A9")->Value(com::Variant(5.0));
        ws()->Range(u"A10")->Value(com::Variant(u"5"));
        ws()->Range(u"A11")->Value(com::Variant(u"\u00C4x"));
        ws()->Range(u"A12")->Value(com::Variant(u"\u00E4X"));
        select(u"A1:A12");
        run(c.id);
        EXPECT_EQ(colors(u"A1:A12"), c.colored);
        dispatchId(tvtest::kUndo);
        EXPECT_EQ(colors(u"A1:A12"), std::vector<long>(12, kNone));
    }
}

}  // namespace
