// The statistics page's own texts: captions from the language table and the mouse-move tips.
#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "dialogs/frm_main.h"

namespace {

using com::Variant;
using forms::Action;

class CountPageTest : public tvtest::AddinTest {
protected:
    // The workbook and its one filled cell are set up before the host starts, and the engine and
    // host get the same version.
    void open(const std::u16string& version = u"16.0") {
        engine = excel::Engine::create(version);
        auto book = engine->newWorkbook();
        std::dynamic_pointer_cast<excel::Worksheet>(book->Sheets()->Item(1))->Range(u"A1")->Value(Variant(u"x"));
        startHost(version);
    }
    static std::string text(const forms::Control* c) { return com::toUtf8(c->Caption()); }
    // The statistics page's eleven captions as the page shows them, opened by the add-in
    // object's callWordCount (the legacy path has no ribbon).
    std::vector<std::string> pageCaptions() {
        std::vector<std::string> captions;
        // The call runs later, while the page is showing, and fills the local vector by reference.
        // Its control order must match the expected lists in the tests.
        user.call([&] {
            auto f = frmMain::get();
            for (const forms::Control* c : std::initializer_list<const forms::Control*>{
                     f->lblWordsCap, f->lblCharsNoSpacesCap, f->lblCharsWithSpacesCap, f->lblSheetsCap,
                     f->lblSheetsHiddenCap, f->optActiveSheet, f->optActiveWorkbook, f->optSelectedCells,
                     f->chkIncludeShapes, f->chkAllowAutoCount, f->btnCountManual})
                captions.push_back(text(c));
        });
        user.click(u"frmMain", u"cmdExit");
        call(*connectObject(), u"callWordCount");
        return captions;
    }
};

// Six of the eleven captions differ from the design: the five that lose their colon and the shapes
// box. The others read the same with or without the table.
TEST_F(CountPageTest, CaptionsComeFromTheLanguageTableWithoutTheColon) {
    open();
    EXPECT_EQ(pageCaptions(),
              (std::vector<std::string>{"Words", "Characters (no spaces)", "Characters (with spaces)",
                                        "Sheets (Visible)", "Sheets (Hidden)", "Active Sheet", "Active Workbook",
                                        "Selected Cells", "Include Text Frames, WordArt &Shapes",
                                        "Allow Auto Count", "Count"}));
}

// Here entryAt raises an error for each entry, and the tryStep around each single caption keeps
// one failure from stopping the rest.
TEST_F(CountPageTest, WithoutALanguageTableEveryCaptionKeepsItsDesign) {
    open(u"11.0");
    EXPECT_EQ(pageCaptions(),
              (std::vector<std::string>{"Words :", "Characters (no spaces) :", "Characters (with spaces) :",
                                        "Sheets (Visible) :", "Sheets (Hidden) :", "Active Sheet",
                                        "Active Workbook", "Selected Cells",
                                        "Include Text Frames, WordArt and Auto Shapes", "Allow Auto Count",
                                        "Count"}));
}

TEST_F(CountPageTest, MouseMovesShowTips) {
    open();
    struct Tip {
        double size;
        std::string caption;
    };
    std::vector<Tip> tips;
    // One action is queued after every mouse move, so tips[n] is what the nth move left in the
    // label.
    auto read = Action::Call([&] {
        auto f = frmMain::get();
        tips.push_back({f->lblTips->Font().Size, text(f->lblTips)});
    });
    user.mouseMove(u"frmMain", u"optActiveSheet").then(read);
    user.mouseMove(u"frmMain", u"optActiveWorkbook").then(read);
    user.mouseMove(u"frmMain", u"optSelectedCells").then(read);
    user.mouseMove(u"frmMain", u"chkIncludeShapes").then(read);
    // Ticking the box between two moves over it reaches both branches of its tip: size 8 while
    // unticked, size 10 once ticked.
    user.check(u"frmMain", u"chkIncludeShapes", true);
    user.mouseMove(u"frmMain", u"chkIncludeShapes").then(read);
    user.mouseMove(u"frmMain", u"frmCountTool1to3").then(read);
    user.click(u"frmMain", u"cmdExit");
    ribbon()->press(u"btnCountActiveSheet_49");
    // This has to stop the test on failure, since the lines below index the vector up to 5.
    ASSERT_EQ(tips.size(), 6u);
    EXPECT_EQ(tips[0].caption, "Click 'Active Sheet' Radio Button to Show only Current Sheet Statistics");
    EXPECT_EQ(tips[1].caption, "Click 'Active Workbook' Radio Button to Show All Sheets Statistics");
    EXPECT_EQ(tips[2].caption, "Click 'Selected Cells' Radio Button to Show only  Statistics of Selection");
    EXPECT_EQ(tips[3].caption,
              "Select a Blank Cell & 'Selected Cells' and Checked it on to Show only TextFrames, AutoShapes.., "
              "Statistics");
    EXPECT_EQ(tips[3].size, 8);
    EXPECT_EQ(tips[4].caption, "Uncheck it to Exclude TextFrames, AutoShapes & Word Art Statistics");
    EXPECT_EQ(tips[5].caption, "Click on Radio Buttons & Check Box to Start Count Process Automatically.");
    for (std::size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(tips[i].size, 10) << i;
}

TEST_F(CountPageTest, OtherPagesCountNothingOnLayoutAndClearTheFlag) {
    open();
    tv::state().countToolAction = u"DataOrganizer1";
    std::string words;
    // Starts as true so that the final check fails if the queued call never runs or the flag is
    // still set.
    bool initialising = true;
    user.call([&] {
        words = text(frmMain::get()->ctrWords);
        initialising = tv::state().dialogInitialising;
    });
    user.click(u"frmMain", u"cmdExit");
    frmMain::get()->Show(forms::vbModal);
    // "#" is the label's text before any count; showStatistics would have replaced it with a
    // number.
    EXPECT_EQ(words, "#");
    EXPECT_FALSE(initialising);
}

}  // namespace
