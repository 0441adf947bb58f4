// Workbook files: faults named by file and place, numbers checked for range, any text kept.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using namespace excel;
using com::Variant;

// GoogleTest builds a new fixture for each test, so each one starts with its own engine and no
// workbook from another test.
struct WorkbookFile : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();

    // The message of the load's fault, or "" when it loads.
    std::string faultOf(const std::string& json) {
        // Only std::runtime_error counts as a load fault. An exception of another type leaves this
        // helper and fails the test by itself.
        try {
            engine->loadWorkbookJson(json, "book.json");
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    // The members follow the sheet's name after a comma, so they must not be empty: the reader
    // refuses a comma with no member behind it, as one of the cases below shows.
    static std::string sheet(const std::string& members) {
        return R"({"sheets": [{"name": "Data", )" + members + "}]}";
    }
};

TEST_F(WorkbookFile, NumbersOutOfRangeAreFaultsNamingFileAndPlace) {
    // An empty fault means the text must load. -2147483649 is one below the smallest 32-bit signed
    // integer, and 1.5 is refused for not being whole rather than for its size.
    struct Case {
        std::string json, fault;
    } cases[] = {
        {sheet(R"("cells": {"A1": 1e309})"), "book.json: sheets[0].cells.A1: a number out of range"},
        {sheet(R"("cells": {"B2": {"value": -1e309}})"), "book.json: sheets[0].cells.B2.value: a number out of range"},
        {sheet(R"("cells": {"A1": {"colorIndex": 1e300}})"),
         "book.json: sheets[0].cells.A1.colorIndex: a whole number out of range"},
        {sheet(R"("visible": 1e300)"), "book.json: sheets[0].visible: a whole number out of range"},
        {sheet(R"("visible": -2147483649)"), "book.json: sheets[0].visible: a whole number out of range"},
        {sheet(R"("shapes": [{"name": "s", "type": 1e300}])"),
         "book.json: sheets[0].shapes[0].type: a whole number out of range"},
        {sheet(R"("validation": [{"range": "A1", "operator": 1e300}])"),
         "book.json: sheets[0].validation[0].operator: a whole number out of range"},
        {sheet(R"("validation": [{"range": "A1", "type": 1.5}])"),
         "book.json: sheets[0].validation[0].type: a whole number was expected"},
        {sheet(R"("cells": {"A1": 1, "A1": 2})"), "book.json: sheets[0].cells.A1: a second entry for this cell"},
        // a first entry that holds nothing is still an entry
        {sheet(R"("cells": {"A1": "", "A1": 2})"), "book.json: sheets[0].cells.A1: a second entry for this cell"},
        {sheet(R"("cells": {"B3": {}, "B3": {"comment": "x"}})"),
         "book.json: sheets[0].cells.B3: a second entry for this cell"},
        {sheet(R"("cells": {"A1": "", "A2": 2})"), ""},
        {sheet(R"("cells": {"A1": 1,})"), "book.json: not valid JSON (a member name expected at line 1, column"},
        {sheet(R"("cells": {"A1": "\x"})"), "book.json: not valid JSON (an unknown escape at line 1, column"},
        {sheet(R"("cells": {"A1": 1e-400})"), ""},  // too small to tell from zero: zero
    };
    for (const auto& c : cases) {
        std::string fault = faultOf(c.json);
        // Only the start of the message is compared, so the JSON syntax cases can stop before the
        // column number.
        if (c.fault.empty()) EXPECT_EQ(fault, "") << c.json;
        else EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault) << c.json;
    }
}

TEST_F(WorkbookFile, EveryTextSurvivesSaveAndLoadLoneSurrogatesIncluded) {
    auto book = engine->newWorkbook(u"Book1");
    auto ws = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));
    // The first literal is split because a hex escape takes every hex digit that follows:
    // "\xD800b" would be read as one longer number.
    const std::u16string texts[] = {
        u"a\xD800" u"b", u"\xDC00", u"end\xDBFF", u"\xDC00\xD800", u"pair \U0001F600 ok", u"quote \" back \\ tab \t nul \x01",
    };
    for (size_t i = 0; i < std::size(texts); ++i) ws->Cells()->Cells(static_cast<int64_t>(i) + 1, 1)->Value(texts[i]);
    ws->Name(u"Sheet\xD800");
    std::string saved = engine->saveWorkbookJson(book);
    EXPECT_NE(saved.find("a\\uD800b"), std::string::npos);
    EXPECT_NE(saved.find("pair \xF0\x9F\x98\x80 ok"), std::string::npos);  // a pair is plain UTF-8
    auto again = engine->loadWorkbookJson(saved, "saved.json");
    auto back = std::dynamic_pointer_cast<Worksheet>(again->Sheets()->Item(1));
    EXPECT_TRUE(back->Name() == u"Sheet\xD800");
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_TRUE(back->Cells()->Cells(static_cast<int64_t>(i) + 1, 1)->Value() == Variant(texts[i])) << i;
    // Saving the loaded book must give the same bytes, which also catches losses that the
    // cell-by-cell check doesn't look at.
    EXPECT_EQ(engine->saveWorkbookJson(again), saved);
}

TEST_F(WorkbookFile, CellsAreSavedInRowOrder) {
    auto book = engine->newWorkbook(u"Book1");
    auto ws = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));
    // The cells are filled out of order on purpose. Row order gives A1, B1, A2, A10, while sorting
    // the addresses as text would put A10 before A2.
    ws->Range(u"A2")->Value(3);
    ws->Range(u"B1")->Value(2);
    ws->Range(u"A10")->Formula(u"=A2+B1");
    ws->Range(u"A1")->Value(1);
    std::string saved = engine->saveWorkbookJson(book);
    size_t a1 = saved.find("\"A1\""), b1 = saved.find("\"B1\""), a2 = saved.find("\"A2\""), a10 = saved.find("\"A10\"");
    // npos is the largest size_t, so a missing A10 would pass the comparison below. A missing A1,
    // B1 or A2 breaks the chain without help.
    ASSERT_NE(a10, std::string::npos);
    EXPECT_TRUE(a1 < b1 && b1 < a2 && a2 < a10) << saved;
    auto again = engine->loadWorkbookJson(saved, "saved.json");
    auto back = std::dynamic_pointer_cast<Worksheet>(again->Sheets()->Item(1));
    // A2 holds 3 and B1 holds 2, so the loaded formula gives 5.
    EXPECT_EQ(back->Range(u"A10")->Value(), Variant(5.0));
}

}  // namespace
