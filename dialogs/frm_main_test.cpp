/*
 * Drives frmMain as a user would, through a scripted agent that presses buttons and makes checks
 * while the dialog is up. Actions are queued before a modal Show, which runs them in order and
 * returns once one of them, or a worker, has closed the dialog. The workers behind YES are
 * replaced by a hook that records their names and arguments, so the tests see which one was
 * chosen, what state it ran in and what the dialog did afterwards. The add-in's shared state
 * carries the tool keys in and the undo, redo and stop flags out.
 */
#include "dialogs/frm_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/state.h"
#include "addin/undo_redo.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main_pages.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"

namespace {

using forms::Action;

// Gives each test a reset toolkit and add-in state, and a new workbook whose first sheet is named
// Data.
class FrmMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        tv::resetState();
        forms::setUserAgent(&user);
        engine = excel::Engine::create();
        app = engine->application();
        tv::state().xlApp = app;
        book = engine->newWorkbook();
        book->Sheets()->Item(1)->Name(u"Data");
        sheet()->Range(u"A1")->Value(com::Variant(u"before"));
        // Takes the place of the workers. A call is noted as name(argument), for instance
        // DataOrganizer_Module.changeCase(UC), with empty parentheses when there is no argument;
        // then the test's own onWorker runs, if it has set one.
        frmMain::workerHook() = [this](std::u16string_view worker, std::u16string_view arg) {
            calls.push_back(com::toUtf8(worker) + "(" + com::toUtf8(arg) + ")");
            if (onWorker) onWorker();
        };
    }
    void TearDown() override {
        // The hook outlives the fixture and captures this, so it has to be cleared before the
        // fixture is destroyed.
        frmMain::workerHook() = nullptr;
        forms::reset();
        tv::resetState();
    }

    excel::WorksheetPtr sheet() { return std::dynamic_pointer_cast<excel::Worksheet>(app->ActiveSheet()); }
    // Lists the sheets in workbook order and marks those that are not visible, so one comparison
    // checks a snapshot's name, place and hiding: "Data_Undo hidden" before "Data".
    std::vector<std::string> sheetNames() {
        std::vector<std::string> out;
        for (auto& s : book->Sheets()->items())
            out.push_back(com::toUtf8(s->Name()) + (s->Visible() == excel::xlSheetVisible ? "" : " hidden"));
        return out;
    }
    // The confirmation page as the data organizer's entry lays it out.
    std::shared_ptr<frmMain> confirmationPage() {
        auto frm = frmMain::get();
        frm->setHeight(5340);
        frm->frmDataOrganizer->setVisible(true);
        frm->frmDO1to4->setVisible(true);
        return frm;
    }
    bool buttonsEnabled(const frmMain& f) {
        return f.cmdYes->Enabled() && f.cmdNo->Enabled() && f.cmdExit->Enabled();
    }
    // Reads the alert's message and presses its OK, as the user would.
    Action readAlert() {
        // Runs as a queued step because the alert exists while YES is still being handled. The
        // text is copied before OK is pressed, as the alert may be gone afterwards. A failed
        // ASSERT leaves this step alone, not the whole test.
        return Action::Call([this] {
            auto alert = frmAlert::ifLoaded();
            ASSERT_TRUE(alert);
            alertText = alert->lblMessage->Caption();
            forms::click(*alert->CommandButton1);
        });
    }

    forms::ScriptedAgent user;
    std::shared_ptr<excel::Engine> engine;
    std::shared_ptr<excel::Application> app;
    excel::WorkbookPtr book;
    std::vector<std::string> calls;
    // What the worker does in this test, run inside the YES press; empty means that the call is
    // recorded and nothing more.
    std::function<void()> onWorker;
    std::u16string alertText;
};

// ---------------------------------------------------------------- pages and heights

TEST_F(FrmMainTest, CountPagesHideYesAndNoAndKeepAutoCountOutOfSight) {
    // Each turn closes its dialog with X, so the next get() starts from a new one.
    for (auto page : {&frmMain::frmCountTool1to3, &frmMain::frmCountTool4to5}) {
        auto frm = frmMain::get();
        frm->setHeight(4725);
        frm->frmCountTools->setVisible(true);
        ((*frm).*page)->setVisible(true);
        // Shows that the queued step really ran; without it the checks inside could be skipped
        // unnoticed.
        bool checked = false;
        user.call([&] {
            EXPECT_FALSE(frm->cmdYes->isSeen());
            EXPECT_FALSE(frm->cmdNo->isSeen());
            EXPECT_TRUE(frm->cmdExit->isUsable());
            EXPECT_FALSE(frm->chkAllowAutoCount->isSeen());
            EXPECT_FALSE(frm->btnCountManual->isSeen());
            // Out of sight, yet it must stay ticked: the count at layout and the three scope
            // buttons return without counting when it is not.
            EXPECT_TRUE(frm->chkAllowAutoCount->Value());
            checked = true;
        });
        user.click(u"frmMain", u"cmdExit");
        frm->Show(forms::vbModal);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(frmMain::loaded());
    }
}

TEST_F(FrmMainTest, StatisticsPageControlsCanBeReached) {
    auto frm = frmMain::get();
    frm->setHeight(4725);
    frm->frmCountTools->setVisible(true);
    frm->frmCountTool1to3->setVisible(true);
    // Modeless, so Show returns at once and the checks run with the dialog open, without a script.
    frm->Show(forms::vbModeless);
    for (forms::Control* c : std::vector<forms::Control*>{frm->optActiveSheet, frm->optActiveWorkbook,
                                                          frm->optSelectedCells, frm->chkIncludeShapes,
                                                          frm->ctrWords, frm->ctrSheetsHidden, frm->lblTips})
        EXPECT_EQ(c->unreachableReason(), "") << com::toUtf8(c->Name());
}

// One size of the confirmation page. The dialog's height is in twips and the rest in points, at 20
// twips to the point: 3840 twips are 192 points, so buttons placed at 167.5 have 24.5 points below
// their top edge.
struct ShortPage {
    const char* name;
    double height;      // twips
    double pageHeight;  // points
    double buttonsTop;  // points
};

class ConfirmationHeights : public FrmMainTest, public ::testing::WithParamInterface<ShortPage> {};

// Cutting the dialog's height without moving YES and NO up would leave them below its edge. The
// test makes the four writes for each size and asks whether the buttons and the page's main labels
// can still be reached.
TEST_P(ConfirmationHeights, YesAndNoStayReachable) {
    const ShortPage p = GetParam();
    auto frm = confirmationPage();
    frm->frmDataOrganizer->setHeight(p.pageHeight);
    frm->cmdNo->setTop(p.buttonsTop);
    frm->cmdYes->setTop(p.buttonsTop);
    frm->setHeight(p.height);
    frm->Show(forms::vbModeless);
    EXPECT_EQ(frm->cmdYes->unreachableReason(), "");
    EXPECT_EQ(frm->cmdNo->unreachableReason(), "");
    EXPECT_EQ(frm->cmdExit->unreachableReason(), "");
    EXPECT_EQ(frm->lblDOHeader1to4->unreachableReason(), "");
    EXPECT_EQ(frm->lblDOSelCells->unreachableReason(), "");
    // Twips against points: 3940 twips must show as 197 points.
    EXPECT_DOUBLE_EQ(frm->visibleHeight(), p.height / 20);
}

// The "shortened" case repeats the numbers of shortConfirmationPage(), so a change there has to be
// carried over here to keep the case meaningful.
INSTANTIATE_TEST_SUITE_P(Pages, ConfirmationHeights,
                         ::testing::Values(ShortPage{"design", 5340, 190.5, 238.5},
                                           ShortPage{"shortened", 3840, 124.5, 167.5},
                                           ShortPage{"colouring", 3940, 125.5, 172.5}),
                         [](const auto& p) { return std::string(p.param.name); });

// The uncut page must leave room for everything it offers, down to the check boxes that the
// shortened pages hide.
TEST_F(FrmMainTest, DesignConfirmationPageOffersItsOptions) {
    auto frm = confirmationPage();
    frm->Show(forms::vbModeless);
    for (forms::Control* c : std::vector<forms::Control*>{frm->optDelEntireIfBlank, frm->optDelEmptyCells,
                                                          frm->optDelEntire, frm->chkCleanWhiteSpaces,
                                                          frm->chkRemoveAS, frm->lblDO1to4Help})
        EXPECT_EQ(c->unreachableReason(), "") << com::toUtf8(c->Name());
    EXPECT_TRUE(frm->optDelEntireIfBlank->Value());
    // STOP starts out hidden; the tests that press it make it visible first.
    EXPECT_FALSE(frm->cmdDO1to4Stop->isSeen());
}

// Lays the page out at the "colouring" size of the heights above and checks what the colour panel
// offers there.
TEST_F(FrmMainTest, ColourPanelCoversTheCheckBoxesAndOffersEverySwatch) {
    auto frm = confirmationPage();
    frm->frmDataOrganizer->setHeight(125.5);
    frm->cmdNo->setTop(172.5);
    frm->cmdYes->setTop(172.5);
    frm->setHeight(3940);
    frm->frmDOCENR->setVisible(true);
    frm->frmDOOptions->setVisible(false);
    frm->Show(forms::vbModeless);
    // Nothing here sets this box's own Visible to false, so the layout around it must keep it out
    // of sight.
    EXPECT_FALSE(frm->chkRemoveAS->isSeen());
    EXPECT_EQ(frm->txtNthRow->unreachableReason(), "");
    EXPECT_EQ(frm->lblMainColor->Tag(), u"6");
    EXPECT_EQ(frm->lblMainColor->ControlTipText(), u"Yellow");
    int swatches = 0;
    for (forms::Control* c : frm->Frame35->children()) {
        // lblMainColor shows the current colour and is no swatch, so it is left out of the count.
        if (c == frm->lblMainColor) continue;
        ++swatches;
        EXPECT_EQ(c->unreachableReason(), "") << com::toUtf8(c->Name());
        // A swatch without a Tag or a tip would still look right on the page, hence the check on
        // each one.
        EXPECT_FALSE(c->Tag().empty());
        EXPECT_FALSE(c->ControlTipText().empty());
    }
    // Without this count the loop would also pass on an empty frame.
    EXPECT_EQ(swatches, 20);
    EXPECT_EQ(frm->lblNavy->Tag(), u"11");
    EXPECT_EQ(frm->lblNavy->BackColor(), forms::rgb(0, 0, 128));
}

// The text cleaner's frame is shown on top of a confirmation page that remains visible. Checks on
// Visible would therefore tell nothing; isSeen() and unreachableReason() also take covering into
// account.
TEST_F(FrmMainTest, NthCharacterPageCoversTheConfirmationPage) {
    auto frm = confirmationPage();
    frm->frmTextCleaner->setVisible(true);
    frm->Show(forms::vbModeless);
    for (forms::Control* c : std::vector<forms::Control*>{frm->chkAllChars, frm->optLeading, frm->optTrailing,
                                                          frm->txtNthChars, frm->txtStartPos, frm->chkReplaceChars,
                                                          frm->txtReplaceChars, frm->cmdYes, frm->cmdNo})
        EXPECT_EQ(c->unreachableReason(), "") << com::toUtf8(c->Name());
    EXPECT_FALSE(frm->txtNoOfChars->isUsable());  // disabled at design
    EXPECT_FALSE(frm->lblDOHeader1to4->isSeen());

    // The confirmation page's STOP lies under this page; the page's own STOP can be pressed.
    frm->cmdDO1to4Stop->setVisible(true);
    frm->CommandButton9->setVisible(true);
    EXPECT_FALSE(frm->cmdDO1to4Stop->isSeen());
    forms::click(*frm->CommandButton9);
    // The same flag is set by the STOP buttons of the confirmation page and of the duplicate
    // count, so a worker has one place to look, whichever page started it.
    EXPECT_TRUE(tv::state().stopRequested);
}

// Changes the dialog, closes it with each button in turn, and compares the next instance with the
// design.
TEST_F(FrmMainTest, NoAndXUnloadSoTheNextUseStartsFromTheDesign) {
    for (const char16_t* button : {u"cmdNo", u"cmdExit"}) {
        auto frm = frmMain::get();
        // These four changes all differ from the design's values (hidden, "Mobile", ticked, "6");
        // otherwise the checks on the fresh instance would pass even if the old contents had
        // survived.
        frm->frmTextCleaner->setVisible(true);
        frm->txtReplaceChars->setText(u"changed");
        frm->chkReplaceChars->setValue(false);
        frm->lblMainColor->setTag(u"11");
        tv::state().dataOrganizerAction = u"DataOrganizer1";
        user.click(u"frmMain", button);
        frm->Show(forms::vbModal);
        EXPECT_FALSE(frmMain::loaded());
        EXPECT_EQ(tv::state().dataOrganizerAction, u"DataOrganizer1");  // no key is cleared

        auto fresh = frmMain::get();
        // frm still holds the old instance, so the new one cannot have been given its address and
        // the comparison is a real one.
        EXPECT_NE(fresh, frm);
        EXPECT_EQ(fresh->txtReplaceChars->Text(), u"Mobile");
        EXPECT_EQ(fresh->txtNthChars->Text(), u":");
        EXPECT_TRUE(fresh->chkReplaceChars->Value());
        EXPECT_EQ(fresh->lblMainColor->Tag(), u"6");
        EXPECT_FALSE(fresh->frmTextCleaner->Visible());
        EXPECT_DOUBLE_EQ(fresh->Height(), 5340);
        // The get() above loaded a dialog that was not shown; it is unloaded so that the next turn
        // does not reuse it.
        frmMain::unload();
    }
    // Neither button may start a worker, even with a tool key set.
    EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------- YES dispatch

struct Dispatch {
    const char* name;
    // The three keys YES chooses by, as the state holds them; an empty one means that this family
    // has no tool waiting.
    const char16_t* dataOrganizer;
    const char16_t* duplicateCleaner;
    const char16_t* textCleaner;
    // The calls expected, written as the recorder writes them; empty when no worker answers to the
    // keys.
    std::vector<std::string> workers;
};

class YesDispatch : public FrmMainTest, public ::testing::WithParamInterface<Dispatch> {};

// Sets the keys, presses YES and then NO, and checks the worker called, the buttons during and
// after the run, and the snapshot made for Undo.
TEST_P(YesDispatch, RunsTheWorkerTheToolKeyNames) {
    const Dispatch& d = GetParam();
    auto& st = tv::state();
    st.dataOrganizerAction = d.dataOrganizer;
    st.duplicateCleanerAction = d.duplicateCleaner;
    st.textCleanerAction = d.textCleaner;
    auto frm = confirmationPage();
    bool disabledDuringRun = false;
    // Sampled inside the worker, since the buttons are enabled both before YES and after it; no
    // other moment shows them disabled.
    onWorker = [&] { disabledDuringRun = !frm->cmdYes->Enabled() && !frm->cmdNo->Enabled() && !frm->cmdExit->Enabled(); };
    user.click(u"frmMain", u"cmdYes");
    user.call([&] {
        // Still open, buttons back: the user closes it.
        EXPECT_TRUE(buttonsEnabled(*frm));
    });
    user.click(u"frmMain", u"cmdNo");
    frm->Show(forms::vbModal);

    EXPECT_EQ(calls, d.workers);
    // With no worker called, onWorker does not run and the sample keeps its false.
    if (!d.workers.empty()) {
        EXPECT_TRUE(disabledDuringRun);
    }
    EXPECT_EQ(user.pendingActions(), 0u);
    // Expected of every case, the ones without a worker too: the snapshot is taken whether or not
    // the key turns out to name a tool.
    EXPECT_EQ(sheetNames(), (std::vector<std::string>{"Data_Undo hidden", "Data"}));
    EXPECT_TRUE(st.undoEnabled);
    EXPECT_FALSE(st.redoEnabled);
}

// Some keys carry their worker's argument after the underscore: DO5to8_UC gives changeCase(UC).
// DuplicateCleaner1 and 2 share a worker and differ in its False or True. The last three cases run
// nothing: no key at all, keys in another letter case (the match is exact), and DuplicateCleaner4,
// which has no worker here. DataOrganizer3 is absent because it makes no snapshot; the next test
// covers it.
INSTANTIATE_TEST_SUITE_P(
    Keys, YesDispatch,
    ::testing::Values(
        Dispatch{"DataOrganizer1", u"DataOrganizer1", u"", u"", {"DataOrganizer_Module.removeEmptyRows()"}},
        Dispatch{"DataOrganizer2", u"DataOrganizer2", u"", u"", {"DataOrganizer_Module.removeEmptyCols()"}},
        Dispatch{"DataOrganizer4", u"DataOrganizer4", u"", u"", {"DataOrganizer_Module.removeAllObjects()"}},
        Dispatch{"DO5to8_UC", u"DO5to8_UC", u"", u"", {"DataOrganizer_Module.changeCase(UC)"}},
        Dispatch{"DO5to8_SC", u"DO5to8_SC", u"", u"", {"DataOrganizer_Module.changeCase(SC)"}},
        Dispatch{"DataOrganizer9", u"DataOrganizer9", u"", u"", {"DataOrganizer_Module.colorEveryNthRow()"}},
        Dispatch{"DataOrganizer10", u"DataOrganizer10", u"", u"", {"DataOrganizer_Module.colorDupCells()"}},
        Dispatch{"DataOrganizer11", u"DataOrganizer11", u"", u"", {"DataOrganizer_Module.colorUnqCells()"}},
        Dispatch{"DataOrganizer12", u"DataOrganizer12", u"", u"", {"DataOrganizer_Module.transposeColToTable()"}},
        Dispatch{"DuplicateCleaner1", u"", u"DuplicateCleaner1", u"",
                 {"DuplicateCleaner_Module.removeDuplicateEntries(False)"}},
        Dispatch{"DuplicateCleaner2", u"", u"DuplicateCleaner2", u"",
                 {"DuplicateCleaner_Module.removeDuplicateEntries(True)"}},
        Dispatch{"DuplicateCleaner3", u"", u"DuplicateCleaner3", u"",
                 {"DuplicateCleaner_Module.removeEntriesOf2ndColumn()"}},
        Dispatch{"DuplicateCleaner5", u"", u"DuplicateCleaner5", u"", {"DuplicateCleaner_Module.removeUniqueEntries()"}},
        Dispatch{"TC1to8_RUSD", u"", u"", u"TC1to8_RUSD", {"TextCleaner_Module.cleanSelectedCells(RUSD)"}},
        Dispatch{"TC9to14_RXTC", u"", u"", u"TC9to14_RXTC", {"TextCleaner_Module.cutAroundNthChars(RXTC)"}},
        Dispatch{"NoKey", u"", u"", u"", {}},
        Dispatch{"OtherCase", u"dataorganizer1", u"duplicatecleaner1", u"tc1to8_RNUM", {}},
        Dispatch{"DuplicateCleaner4", u"", u"DuplicateCleaner4", u"", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The one tool here that runs its worker without a snapshot, so no Data_Undo sheet appears and
// Undo stays off.
TEST_F(FrmMainTest, EmptySheetsRemoverRunsWithoutSnapshot) {
    auto& st = tv::state();
    st.dataOrganizerAction = u"DataOrganizer3";
    // An ordinary YES ends with redoEnabled false; starting from true shows that this tool leaves
    // the flag as it found it.
    st.redoEnabled = true;  // as left by an earlier Undo
    auto frm = confirmationPage();
    user.click(u"frmMain", u"cmdYes").click(u"frmMain", u"cmdNo");
    frm->Show(forms::vbModal);
    EXPECT_EQ(calls, (std::vector<std::string>{"DataOrganizer_Module.removeEmptySheets()"}));
    EXPECT_EQ(sheetNames(), (std::vector<std::string>{"Data"}));
    EXPECT_FALSE(st.undoEnabled);
    EXPECT_TRUE(st.redoEnabled);
}

// The worker unloads the dialog from inside the dialog's own YES handler, which then goes on with
// an instance that is already closed.
TEST_F(FrmMainTest, WorkerThatUnloadsTheDialogLeavesNoHiddenCopy) {
    tv::state().dataOrganizerAction = u"DataOrganizer1";
    auto frm = confirmationPage();
    onWorker = [] { frmMain::unload(); };
    // No NO or X is queued: Show has to return because of the unload in the worker.
    user.click(u"frmMain", u"cmdYes");
    frm->Show(forms::vbModal);  // returns: the worker closed it
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_FALSE(frm->isLoaded());
    EXPECT_FALSE(frm->isShown());
    // YES disabled the buttons before the worker ran. Enabling them again would mean touching the
    // closed instance, so they must still be disabled on the copy held by frm.
    EXPECT_FALSE(buttonsEnabled(*frm));  // the closed instance is left alone

    // The next command starts again from the design.
    auto fresh = frmMain::get();
    // Reading through a stale pointer or bringing the closed instance back would show here, in
    // disabled buttons or in a frame left visible.
    EXPECT_NE(fresh, frm);
    EXPECT_TRUE(buttonsEnabled(*fresh));
    EXPECT_FALSE(fresh->frmDataOrganizer->Visible());
    EXPECT_EQ(fresh->lblMainColor->Tag(), u"6");
    EXPECT_EQ(fresh->txtUserDefinedChars->Text(), u"[{#_!@#$\u20AC\u00A3%^&*)(=+.,/?\\|`~;:'<>-}]");
    frmMain::unload();
}

// Shows how a long worker is stopped: it calls DoEvents in its loop, which lets a press of STOP
// through, and looks at the flag after each call.
TEST_F(FrmMainTest, StopPressedAtAChosenDoEventsSetsTheFlag) {
    tv::state().dataOrganizerAction = u"DataOrganizer1";
    auto frm = confirmationPage();
    int stoppedAt = 0;
    onWorker = [&] {
        // Cleared first, so that a true value can come from the press below and from nothing
        // earlier.
        tv::state().stopRequested = false;
        frm->cmdDO1to4Stop->setVisible(true);
        // The press is due at the third DoEvents: steps 1 and 2 find the flag false, step 3 finds
        // it true and leaves the loop, so stoppedAt becomes 3. If the press did not arrive, the
        // loop would end after ten steps with stoppedAt still 0.
        user.atDoEvents(3, Action::Click(u"frmMain", u"cmdDO1to4Stop"));
        for (int step = 1; step <= 10; ++step) {
            forms::DoEvents();
            // A user can press neither NO nor X meanwhile.
            EXPECT_FALSE(frm->cmdNo->isUsable());
            EXPECT_FALSE(frm->cmdExit->isUsable());
            if (tv::state().stopRequested) {
                stoppedAt = step;
                break;
            }
        }
        // The script holds nothing after YES, so the worker closes the dialog itself to let Show
        // return.
        frmMain::unload();
    };
    user.click(u"frmMain", u"cmdYes");
    frm->Show(forms::vbModal);
    EXPECT_EQ(stoppedAt, 3);
}

TEST_F(FrmMainTest, DuplicateCountStopSetsTheFlag) {
    auto frm = frmMain::get();
    frm->setHeight(4725);
    frm->frmCountTools->setVisible(true);
    frm->frmCountTool4to5->setVisible(true);
    frm->cmdStop->setVisible(true);
    frm->Show(forms::vbModeless);
    forms::click(*frm->cmdStop);
    EXPECT_TRUE(tv::state().stopRequested);
}

// ---------------------------------------------------------------- drag

TEST_F(FrmMainTest, HeaderDragMovesTheWindowAndRaisesLayout) {
    // Two parts of the header and two mouse buttons, paired so that two runs touch each part and
    // each button once.
    struct Case {
        const char16_t* control;
        int button;
    };
    for (Case c : {Case{u"Frame4", forms::fmButtonLeft}, Case{u"lblMainHeader", forms::fmButtonRight}}) {
        auto frm = confirmationPage();
        double left = 0, top = 0;
        user.call([&] {
            // Must be false before the drag, or the later check would prove nothing. The flag
            // matters to the count pages, which skip counting at layout once it is set.
            EXPECT_FALSE(frm->dialogMoving);
            left = frm->Left();
            top = frm->Top();
            // Set while the dialog is already up, so the clearing seen afterwards is due to the
            // drag and not to the first layout.
            tv::state().dialogInitialising = true;  // the layout event clears it
        });
        user.drag(u"frmMain", c.control, 12, 8, c.button);
        user.call([&] {
            EXPECT_TRUE(frm->dialogMoving);
            // The drag's 12 and 8 must arrive as the same distances in Left and Top, measured from
            // the position noted before it.
            EXPECT_DOUBLE_EQ(frm->Left(), left + 12);
            EXPECT_DOUBLE_EQ(frm->Top(), top + 8);
            EXPECT_FALSE(tv::state().dialogInitialising);
        });
        user.click(u"frmMain", u"cmdExit");
        frm->Show(forms::vbModal);
        EXPECT_EQ(user.pendingActions(), 0u);
    }
}

// ---------------------------------------------------------------- failures inside YES

TEST_F(FrmMainTest, FailingWorkerLeavesAClosableDialog) {
    // The failure must end in an alert and not escape from Show, and the buttons must come back
    // although the worker did not finish.
    tv::state().dataOrganizerAction = u"DataOrganizer1";
    auto frm = confirmationPage();
    // A host call inside the worker fails and nothing in the worker handles it.
    engine->injectFault(nullptr, "Range.Value", 1, com::errAppDefined);
    onWorker = [this] { sheet()->Range(u"A1")->Value(com::Variant(u"after")); };
    user.click(u"frmMain", u"cmdYes");
    // The alert opens while YES is still running, so its step has to come between the press and
    // the look at the buttons.
    user.then(readAlert());
    user.call([&] { EXPECT_TRUE(buttonsEnabled(*frm)); });
    user.click(u"frmMain", u"cmdExit");
    frm->Show(forms::vbModal);

    EXPECT_EQ(alertText, u"The tool stopped because of an unexpected error. Undo restores the sheet as it was before.");
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_EQ(user.pendingActions(), 0u);
}

TEST_F(FrmMainTest, RefusedSnapshotRunsNoWorkerAndKeepsTheDialogClosable) {
    // The snapshot's name adds "_Undo": 27 + 5 = 32 characters, one more than the 31 Excel allows
    // for a sheet name. With 26 letters it would just fit.
    book->Sheets()->Item(1)->Name(u"ABCDEFGHIJKLMNOPQRSTUVWXYZa");  // 27 characters
    tv::state().dataOrganizerAction = u"DataOrganizer1";
    auto frm = confirmationPage();
    user.click(u"frmMain", u"cmdYes");
    user.then(readAlert());
    user.call([&] { EXPECT_TRUE(buttonsEnabled(*frm)); });
    user.click(u"frmMain", u"cmdNo");
    frm->Show(forms::vbModal);

    EXPECT_EQ(alertText, GlobalVariableAndFunctions::kSnapshotNameTooLong);
    // The snapshot comes before the worker, so a refusal must stop the run there: without a copy,
    // Undo could not bring the sheet back.
    EXPECT_TRUE(calls.empty());
    // No half-made snapshot may stay behind in the workbook.
    EXPECT_EQ(sheetNames(), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXYZa"}));
    EXPECT_FALSE(tv::state().undoEnabled);
    // The refusal must also leave calculation and screen updating switched on, or the user would
    // be left with a workbook that seems frozen.
    EXPECT_EQ(app->Calculation(), excel::xlCalculationAutomatic);
    EXPECT_TRUE(app->ScreenUpdating());
}

// ---------------------------------------------------------------- entries

TEST_F(FrmMainTest, EntryThatFailsBeforeShowingUnloadsTheDialog) {
    using namespace tv::page;
    // Its two writes succeed and its read then raises, so the entry ends with the dialog loaded,
    // changed and not yet shown.
    const tv::PageLayout halfWritten{
        {visible(&frmMain::frmDataOrganizer, true), caption(&frmMain::lblDOHeader1to4, u"half written")},
        [](const frmMain&) -> tv::PageWrites { com::raiseError(com::errAppDefined); },
    };
    tv::Tool tool{};
    tool.layout = &halfWritten;
    tool.key = {&tv::AddinState::dataOrganizerAction, u"DataOrganizer1"};
    // The empty family adds no writes of its own, so the failure can come from the tool's read
    // alone.
    EXPECT_THROW(tv::showPage({}, &tool), com::Error);
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_EQ(tv::state().dataOrganizerAction, u"") << "a key left for a page never shown";
    // get() loads a new dialog here. Its design caption, in place of "half written", proves that
    // the half-laid-out instance was unloaded.
    EXPECT_EQ(frmMain::get()->lblDOHeader1to4->Caption(), u"Do you want to Remove all Empty Rows in Selection ?");
    frmMain::unload();

    // A guard dismissed by showing leaves the dialog to the user.
    bool shown = false;
    user.call([&] { shown = frmMain::ifLoaded() && frmMain::ifLoaded()->isShown(); }).click(u"frmMain", u"cmdExit");
    {
        // The inner block ends the guard's life before the checks. By then show() has run the
        // modal dialog, and X has closed it.
        frmMain::EntryGuard entry;
        frmMain::get()->frmDataOrganizer->setVisible(true);
        entry.show();
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(frmMain::loaded());
}

}  // namespace
