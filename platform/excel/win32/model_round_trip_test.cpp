// The add-in's view of the engine through IDispatch, both sides ours: what the add-in
// reads and writes through the client arrives in the engine as the engine's own calls do.
#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/excel/win32/model_test_support.h"

namespace {

using namespace excel;
using com::errorOf;
using com::Variant;
using exceltest::engineSide;
using exceltest::overCom;

// Every test of this program, the engine's own included, ends with nothing of COM alive:
// each object that crossed was released.
class NothingLeftAlive : public ::testing::Environment {
    // This runs once after the last test, so it also catches objects held by statics or by
    // fixtures that make no check of their own.
    void TearDown() override { EXPECT_EQ(com::win32::objectsAlive(), 0) << "COM objects still alive"; }
};
// The variable exists so that its initializer registers the environment before main runs the
// tests. GoogleTest takes ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] auto* const kCheck = ::testing::AddGlobalTestEnvironment(new NothingLeftAlive);

std::string u8(const std::u16string& s) { return com::toUtf8(s); }

// The members are initialized in this order and depend on it: the workbook must exist before the
// client asks for the active sheet. app and sheet go through COM, while book and engineSheet reach
// the same objects directly.
struct RoundTrip : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr book = engine->newWorkbook(u"Book1");
    std::shared_ptr<Application> app = overCom(engine->application());
    WorksheetPtr sheet = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    WorksheetPtr engineSheet = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));

    // The client's proxies have to go before the count is taken. book and engineSheet are the
    // engine's own objects and hold nothing of COM.
    void TearDown() override {
        sheet.reset();
        app.reset();
        EXPECT_EQ(com::win32::objectsAlive(), 0);
    }
};

TEST_F(RoundTrip, RangeValueBothWays) {
    ASSERT_TRUE(sheet);
    // Each direction is written on one side and read on the other; writing and reading through the
    // client alone would not show that the engine received the value.
    sheet->Range(u"B2")->Value(Variant(u"hello"));
    EXPECT_EQ(engineSheet->Range(u"B2")->Value(), Variant(u"hello"));
    engineSheet->Range(u"C3")->Value(Variant(42.5));
    EXPECT_EQ(sheet->Range(u"C3")->Value(), Variant(42.5));
}

TEST_F(RoundTrip, ObjectsComeBackAsTheStaticTypeTheirMemberGives) {
    engine->addChartSheet(book, u"Chart1");
    auto shape = engine->addShape(engineSheet, {u"Box 1", msoTextBox, u"inside", true, {}});
    auto sheets = app->Sheets();
    ASSERT_EQ(sheets->Count(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<Worksheet>(sheets->Item(1))) << "a worksheet is one";
    // The lower-case name still finds "Chart1", so the failed cast is about the sheet's type and
    // not a failed lookup.
    EXPECT_FALSE(std::dynamic_pointer_cast<Worksheet>(sheets->Item(u"chart1"))) << "a chart sheet is only a sheet";
    EXPECT_EQ(sheets->Item(2)->Type(), xlChart);
    EXPECT_EQ(sheets->Item(1), sheets->Item(u"Sheet1")) << "the same sheet twice is the same object";
    EXPECT_EQ(sheets->items().size(), 2u);

    EXPECT_TRUE(std::dynamic_pointer_cast<Range>(app->Selection()));
    engine->selectShape(shape);
    auto selected = std::dynamic_pointer_cast<Shape>(app->Selection());
    ASSERT_TRUE(selected);
    EXPECT_EQ(u8(selected->TextFrame()->Characters()->Text()), "inside");
    // Unwrapping the client's object must give the very shape that was added, not an equal copy.
    EXPECT_EQ(engineSide<Shape>(selected), shape);
}

TEST_F(RoundTrip, RowsAndColumnsCountAsTheHostCounts) {
    // Four rows by three columns make 12 cells. Rows() of the same block counts 4, because the
    // server remembers that the range was asked for as rows; taking Cells() of one row forgets
    // this and counts its 3 cells.
    auto r = sheet->Range(u"B2:D5");
    struct Case {
        const char* what;
        int64_t got, expected;
    } cases[] = {
        {"cells", r->Count(), 12},
        {"Rows.Count", r->RowsCount(), 4},
        {"Columns.Count", r->ColumnsCount(), 3},
        {"Rows itself counts rows", r->Rows()->Count(), 4},
        {"Columns itself counts columns", r->Columns()->Count(), 3},
        {"one row", r->Rows(2)->Count(), 1},
        {"its cells", r->Rows(2)->Cells()->Count(), 3},
        {"a worksheet's rows", sheet->Rows()->Count(), 1048576},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(u8(r->Rows(2)->Address()), "$B$3:$D$3");
    EXPECT_EQ(u8(r->Cells(2, 3)->Address()), "$D$3");
    // A single index runs across each row before going down: 1 to 3 are B2, C2 and D2, 4 is B3,
    // and 5 is C3.
    EXPECT_EQ(u8(r->Item(5)->Address()), "$C$3");
}

TEST_F(RoundTrip, ApplicationStateCrossesBothWays) {
    app->ScreenUpdating(false);
    app->Calculation(xlCalculationManual);
    app->StatusBar(Variant(u"Counting..."));
    app->CutCopyMode(0);
    auto& e = *engine->application();
    EXPECT_FALSE(e.ScreenUpdating());
    EXPECT_EQ(e.Calculation(), xlCalculationManual);
    EXPECT_EQ(e.StatusBar(), Variant(u"Counting..."));
    // The server answers False when no mode is on, so the client has to turn that Boolean back
    // into 0.
    EXPECT_EQ(app->CutCopyMode(), 0);
    // False is a value of its own here and must cross as a Boolean, not as the text "False" or the
    // number 0.
    app->StatusBar(Variant(false));
    EXPECT_EQ(app->StatusBar(), Variant(false));
    EXPECT_EQ(u8(app->Version()), "16.0");
}

TEST_F(RoundTrip, NothingAndFailuresCrossAsTheyAre) {
    // A null object on the engine's side is served as a null IDispatch and has to arrive as
    // nullptr, without raising an error.
    EXPECT_EQ(app->Intersect(sheet->Range(u"A1"), sheet->Range(u"C3")), nullptr);
    EXPECT_EQ(sheet->Range(u"A1")->Comment(), nullptr);
    EXPECT_EQ(sheet->Cells()->Find(Variant(u"absent")), nullptr);
    struct Case {
        const char* what;
        std::function<void()> run;
        long number;
    } cases[] = {
        {"a bad address", [&] { sheet->Range(u"A0"); }, 1004},
        {"no cells found", [&] { sheet->Range(u"A1:B2")->SpecialCells(xlCellTypeConstants); }, 1004},
        {"a sheet that is not there", [&] { app->Sheets()->Item(u"Nope"); }, 9},
        {"beyond the sheet", [&] { sheet->Range(u"A1")->Offset(-1, 0); }, 1004},
        {"a rule that is not there", [&] { sheet->Range(u"A1")->Validation()->Type(); }, 1004},
    };
    // Error numbers must survive the crossing unchanged: a missing sheet stays 9 and is not folded
    // into the general 1004.
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.run), c.number) << c.what;
    // The workbook is closed on the engine's side while the client still holds its sheet, so the
    // nulls that follow come from fresh calls and not from anything the client remembered.
    book->Close();
    EXPECT_EQ(app->ActiveWorkbook(), nullptr);
    EXPECT_EQ(app->ActiveSheet(), nullptr);
}

}  // namespace
