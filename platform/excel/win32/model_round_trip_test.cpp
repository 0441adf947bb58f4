// The add-in's view of the engine through IDispatch, both sides ours: what the add-in
// reads and writes through the client arrives in the engine as the engine's own calls do.
#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/excel/win32/round_trip.h"

namespace {

using namespace excel;
using com::Variant;
using excel::win32::testing::overCom;

struct RoundTrip : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr book = engine->newWorkbook(u"Book1");
    std::shared_ptr<Application> app = overCom(engine->application());
    WorksheetPtr sheet = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    WorksheetPtr engineSheet = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));

    void TearDown() override {
        sheet.reset();
        app.reset();
        EXPECT_EQ(com::win32::objectsAlive(), 0);
    }
};

TEST_F(RoundTrip, RangeValueBothWays) {
    ASSERT_TRUE(sheet);
    sheet->Range(u"B2")->Value(Variant(u"hello"));
    EXPECT_EQ(engineSheet->Range(u"B2")->Value(), Variant(u"hello"));
    engineSheet->Range(u"C3")->Value(Variant(42.5));
    EXPECT_EQ(sheet->Range(u"C3")->Value(), Variant(42.5));
}

}  // namespace
