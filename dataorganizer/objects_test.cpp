// Removing drawing objects, comments, pictures and charts from one sheet or every sheet.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kObjects[] = u"btnDelAllObjects_61";

class ObjectsTest : public OrganizerTest {
protected:
    void SetUp() override {
        OrganizerTest::SetUp();
        ws()->Range(u"A1")->Value(com::Variant(u"data"));
    }
    // Two pictures, a chart and a text box on a sheet.
    void objects(excel::WorksheetPtr sheet) {
        addShape(u"Picture 1", excel::msoPicture, sheet);
        addShape(u"Picture 2", excel::msoPicture, sheet);
        addShape(u"Chart 1", excel::msoChart, sheet);
        addShape(u"TextBox 1", excel::msoTextBox, sheet);
    }
    // Names come in the order of the Shapes collection, from the active sheet by default. Comments
    // do not appear among them, which is why the tests check the comment on B2 separately.
    std::vector<std::u16string> shapeNames(excel::WorksheetPtr sheet = nullptr) {
        std::vector<std::u16string> out;
        for (auto& s : (sheet ? sheet : ws())->Shapes()->items()) out.push_back(s->Name());
        return out;
    }
};

TEST_F(ObjectsTest, TheBoxesChooseTheKinds) {
    // Each sheet holds two pictures, a chart, a text box and one comment. With no box ticked the
    // four drawing objects go and the comment stays; comments and pictures together make 1 + 2 =
    // 3.
    struct Case {
        const char* name;
        bool comments, pictures, charts;
        std::vector<std::u16string> left;
        bool commentLeft;
        const char16_t* result;
    } cases[] = {
        {"no box: every drawing object", false, false, false, {}, true, u"Total  4  Objects Removed from Active Sheet!"},
        {"the page's defaults: comments", true, false, false, {u"Picture 1", u"Picture 2", u"Chart 1", u"TextBox 1"}, false,
         u"Total  1  Objects Removed from Active Sheet!"},
        {"charts only", false, false, true, {u"Picture 1", u"Picture 2", u"TextBox 1"}, true,
         u"Total  1  Objects Removed from Active Sheet!"},
        {"comments and pictures", true, true, false, {u"Chart 1", u"TextBox 1"}, false,
         u"Total  3  Objects Removed from Active Sheet!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shapes left by the previous case would add to this one's count.
        for (auto& s : ws()->Shapes()->items()) s->Delete();
        objects(ws());
        engine->addComment(ws()->Range(u"B2"), u"note");
        // All three boxes are set each time because the page opens with comments ticked.
        run(kObjects, {check(u"chkCleanWhiteSpaces", c.comments), check(u"chkRemoveAS", c.pictures),
                       check(u"chkChartObject", c.charts)});
        EXPECT_EQ(message(), c.result);
        EXPECT_EQ(shapeNames(), c.left);
        EXPECT_EQ(ws()->Range(u"B2")->Comment() != nullptr, c.commentLeft);
        EXPECT_EQ(progress.lines.back(), "Removing...All Drawing Objects");
    }
}

TEST_F(ObjectsTest, CommentsTickedOnASheetWithoutCommentsRemovesNothing) {
    objects(ws());
    // Without choices the run keeps the page's defaults, so it looks for comments only and the
    // four shapes stay.
    run(kObjects);
    EXPECT_EQ(message(), u"Total  0  Objects Removed from Active Sheet!");
    EXPECT_EQ(shapeNames().size(), 4u);
}

TEST_F(ObjectsTest, EverySheetIsVisitedButTheSnapshotSheets) {
    for (auto name : {u"S2", u"S3", u"S4"}) objects(engine->addWorksheet(book, name));
    // Sheet1 is made active again so that objects(ws()), the snapshot and the later undo all
    // concern it.
    book->Sheets()->Item(1)->Activate();
    objects(ws());
    // Comments are unticked so that no kind is chosen, which makes removeKinds take every drawing
    // object.
    run(kObjects, {choose(u"optDelEmptyCells"), check(u"chkCleanWhiteSpaces", false)});
    // The snapshot YES took of Sheet1 keeps its objects: undo needs them.
    EXPECT_EQ(message(), u"Total  16  Objects Removed from All Sheets!");
    // Four sheets with four objects each give 16. The snapshot sheet is left out of the total as
    // well as the walk, otherwise the steps would be 20 and not 25.
    EXPECT_EQ(progress.lines,
              (std::vector<std::string>{"Removing...25 %", "Removing...50 %", "Removing...75 %", "Removing...100 %"}));
    EXPECT_EQ(shapeNames(std::dynamic_pointer_cast<excel::Worksheet>(book->Sheets()->Item(u"Sheet1_Undo"))).size(), 4u);
    dispatch(u"btnUndo_02");
    EXPECT_EQ(shapeNames().size(), 4u);
}

TEST_F(ObjectsTest, EverySheetWithNothingOfTheKindsCountsZero) {
    engine->addWorksheet(book, u"S2");
    book->Sheets()->Item(1)->Activate();
    // The default kind is comments and neither sheet has one, so both are visited and nothing is
    // counted.
    run(kObjects, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Total  0  Objects Removed from All Sheets!");
}

TEST_F(ObjectsTest, StopEndsTheAllSheetsWalkAfterTheCurrentSheet) {
    for (auto name : {u"S2", u"S3"}) objects(engine->addWorksheet(book, name));
    book->Sheets()->Item(1)->Activate();
    objects(ws());
    // A sheet is emptied and counted before the yield that delivers the click. The first sheet's 4
    // objects are therefore reported, and the other two sheets keep theirs.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kObjects, {choose(u"optDelEmptyCells"), check(u"chkCleanWhiteSpaces", false)});
    EXPECT_EQ(message(), u"Total  4  Objects Removed from All Sheets!");
}

TEST_F(ObjectsTest, AProtectedSheetKeepsItsObjectsAndCountsNothing) {
    objects(ws());
    engine->setProtected(ws(), true);
    run(kObjects, {check(u"chkCleanWhiteSpaces", false)});
    // removeKinds adds to its count only after Delete has returned, so a refused deletion leaves
    // the total at 0 and the run still closes normally.
    EXPECT_EQ(message(), u"Total  0  Objects Removed from Active Sheet!");
    EXPECT_EQ(shapeNames().size(), 4u);
    EXPECT_TRUE(hostResumed());
}

TEST_F(ObjectsTest, UndoBringsTheObjectsBack) {
    objects(ws());
    run(kObjects, {check(u"chkCleanWhiteSpaces", false)});
    // An assertion that ends the test here: if nothing had been removed, the count after undo
    // would be right without undo having done anything.
    ASSERT_TRUE(shapeNames().empty());
    dispatch(u"btnUndo_02");
    EXPECT_EQ(shapeNames().size(), 4u);
}

}  // namespace
