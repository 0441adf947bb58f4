// Removing empty worksheets of the active workbook or of every open workbook.
#include "dataorganizer/organizer_test_fixture.h"

namespace {

using tvtest::OrganizerTest;

constexpr char16_t kSheets[] = u"btnDelEmptySheets_36";

// Tests here build their own workbooks and may point the inherited book at a new one. sheet() and
// sheetNames() read book unless given another workbook, so book must be the one under test.
class EmptySheetsTest : public OrganizerTest {
protected:
    // The active workbook's sheets named and filled: "" leaves a sheet empty.
    excel::WorkbookPtr makeBook(std::initializer_list<std::pair<const char16_t*, const char*>> sheets,
                                excel::WorkbookPtr wb = nullptr) {
        // Without a workbook the sheets go into the fixture's current book.
        if (!wb) wb = book;
        bool first = true;
        for (const auto& [name, value] : sheets) {
            excel::WorksheetPtr s;
            // A workbook already has a first sheet, so the first entry renames it. Adding a sheet
            // instead would leave an extra empty one that the tool would remove and count.
            if (first) {
                s = std::dynamic_pointer_cast<excel::Worksheet>(wb->Sheets()->Item(1));
                s->Name(name);
            } else {
                s = engine->addWorksheet(wb, name);
            }
            first = false;
            // An empty string starts with its terminator, so the test is false and the sheet gets
            // no value.
            if (*value) s->Range(u"A1")->Value(com::Variant(com::fromUtf8(value)));
        }
        return wb;
    }
    // Looks a sheet up by name, in book by default. The cast gives null for a sheet that is not a
    // worksheet.
    excel::WorksheetPtr sheet(const char16_t* name, excel::WorkbookPtr wb = nullptr) {
        return std::dynamic_pointer_cast<excel::Worksheet>((wb ? wb : book)->Sheets()->Item(std::u16string(name)));
    }
};

TEST_F(EmptySheetsTest, EmptyWorksheetsGoAndTheLastOneStays) {
    // Sheets are tried from left to right. With two empty ones S1 goes, one sheet is left, and S2
    // stays as the workbook's last. Three empty ones in a row catch a walk that skips the sheet
    // after a deleted one.
    struct Case {
        const char* name;
        std::vector<std::pair<const char16_t*, const char*>> sheets;
        std::vector<std::u16string> left;
        const char16_t* result;
    } cases[] = {
        {"one empty of two", {{u"S1", ""}, {u"S2", "data"}}, {u"S2"}, u"Total  1  Empty Sheets Removed from Active Workbook!"},
        {"both empty", {{u"S1", ""}, {u"S2", ""}}, {u"S2"}, u"Total  1  Empty Sheets Removed from Active Workbook!"},
        {"a single empty one", {{u"S1", ""}}, {u"S1"}, u"Total  0  Empty Sheets Removed from Active Workbook!"},
        {"three in a row", {{u"S1", ""}, {u"S2", ""}, {u"S3", ""}, {u"S4", "data"}}, {u"S4"},
         u"Total  3  Empty Sheets Removed from Active Workbook!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book = engine->newWorkbook();
        bool first = true;
        for (const auto& [name, value] : c.sheets) {
            auto s = first ? std::dynamic_pointer_cast<excel::Worksheet>(book->Sheets()->Item(1))
                           : engine->addWorksheet(book, name);
            s->Name(name);
            first = false;
            if (*value) s->Range(u"A1")->Value(com::Variant(com::fromUtf8(value)));
        }
        // The tool works on the active workbook while the checks read book, so the two must be the
        // same.
        book->Activate();
        run(kSheets);
        EXPECT_EQ(message(), c.result);
        EXPECT_EQ(sheetNames(), c.left);
        EXPECT_TRUE(hostResumed());
    }
}

TEST_F(EmptySheetsTest, HiddenGoWithTheBoxTickedVeryHiddenNever) {
    for (bool hiddenToo : {true, false}) {
        SCOPED_TRACE(hiddenToo);
        book = engine->newWorkbook();
        makeBook({{u"Data", "x"}, {u"Hidden", ""}, {u"VeryHidden", ""}});
        sheet(u"Hidden")->Visible(excel::xlSheetHidden);
        sheet(u"VeryHidden")->Visible(excel::xlSheetVeryHidden);
        sheet(u"Data")->Activate();
        // On this page the chkCleanWhiteSpaces box decides about hidden sheets. A very hidden
        // sheet matches neither the visible nor the hidden case in delEmptySheets, so the box
        // makes no difference to it.
        run(kSheets, {check(u"chkCleanWhiteSpaces", hiddenToo)});
        EXPECT_EQ(sheetNames(), hiddenToo ? (std::vector<std::u16string>{u"Data", u"VeryHidden"})
                                          : (std::vector<std::u16string>{u"Data", u"Hidden", u"VeryHidden"}));
    }
}

TEST_F(EmptySheetsTest, SheetsHoldingShapesCommentsOrFormattingAreNotEmpty) {
    makeBook({{u"Data", "x"}, {u"Shape", ""}, {u"Chart", ""}, {u"Comment", ""}, {u"Colour", ""}, {u"Empty", ""}});
    addShape(u"Rect 1", excel::msoAutoShape, sheet(u"Shape"));
    addShape(u"Chart 1", excel::msoChart, sheet(u"Chart"));
    engine->addComment(sheet(u"Comment")->Range(u"C3"), u"note");
    // Colouring A1 alone leaves the used range at $A$1, so it is the separate look at A1's colour
    // that has to keep this sheet.
    sheet(u"Colour")->Range(u"A1")->Interior()->ColorIndex(com::Variant(6));
    sheet(u"Data")->Activate();
    run(kSheets);
    EXPECT_EQ(message(), u"Total  1  Empty Sheets Removed from Active Workbook!");
    EXPECT_EQ(sheetNames(), (std::vector<std::u16string>{u"Data", u"Shape", u"Chart", u"Comment", u"Colour"}));
}

TEST_F(EmptySheetsTest, TheAddinsSnapshotSheetsAreLeftAlone) {
    makeBook({{u"Data", "x"}, {u"Other", "y"}});
    sheet(u"Data")->Activate();
    // The snapshot is taken of the active sheet, so Data is activated first. The new sheet is
    // named Data_Undo and stands before Data.
    GlobalVariableAndFunctions::saveUndoSnapshot();
    // Once cleared, the sheet no longer has values that would keep it from counting as empty.
    sheet(u"Data_Undo")->Cells()->ClearContents();  // even an empty one
    run(kSheets);
    EXPECT_EQ(message(), u"Total  0  Empty Sheets Removed from Active Workbook!");
    EXPECT_EQ(sheetNames(), (std::vector<std::u16string>{u"Data_Undo", u"Data", u"Other"}));
}

TEST_F(EmptySheetsTest, EveryOpenWorkbookIsWalkedWithItsName) {
    makeBook({{u"A1", ""}, {u"A2", "x"}, {u"A3", ""}, {u"A4", "x"}});
    auto second = makeBook({{u"B1", "x"}, {u"B2", ""}, {u"B3", "x"}, {u"B4", ""}}, engine->newWorkbook());
    // Here optDelEmptyCells means every open workbook, not a kind of cell.
    run(kSheets, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Total  4  Empty Sheets Removed from All Open Workbook!");
    EXPECT_EQ(sheetNames(), (std::vector<std::u16string>{u"A2", u"A4"}));
    EXPECT_EQ(sheetNames(second), (std::vector<std::u16string>{u"B1", u"B3"}));
    std::vector<std::string> want;
    // The percentage starts again for each workbook. Kept sheets advance it as well as deleted
    // ones, so four sheets give steps of 25 whatever is removed.
    for (auto wb : {book, second})
        for (const char* p : {"25", "50", "75", "100"})
            want.push_back("Removing from " + com::toUtf8(wb->Name()) + "...\r\n" + p + " %");
    EXPECT_EQ(progress.lines, want);
}

TEST_F(EmptySheetsTest, StopEndsTheWholeWalk) {
    makeBook({{u"A1", ""}, {u"A2", ""}, {u"A3", ""}, {u"A4", "x"}});
    auto second = makeBook({{u"B1", ""}, {u"B2", "x"}}, engine->newWorkbook());
    // The first yield comes after A1 has been deleted and counted. The walk sees the stop before
    // it looks at A2, and the outer loop then ends too, so the empty B1 in the second workbook
    // survives.
    user.atDoEvents(1, forms::Action::Click(u"frmMain", u"cmdDO1to4Stop"));
    run(kSheets, {choose(u"optDelEmptyCells")});
    EXPECT_EQ(message(), u"Total  1  Empty Sheets Removed from All Open Workbook!");
    EXPECT_EQ(sheetNames(second), (std::vector<std::u16string>{u"B1", u"B2"}));
}

TEST_F(EmptySheetsTest, YesTakesNoSnapshot) {
    makeBook({{u"Data", "x"}, {u"Empty", ""}});
    run(kSheets);
    EXPECT_EQ(sheetNames(), std::vector<std::u16string>{u"Data"});
    // Checked after a run that did delete a sheet: undo must not be offered for it.
    EXPECT_FALSE(tv::state().undoEnabled);
}

}  // namespace
