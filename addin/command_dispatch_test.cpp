// The two dispatchers as the user reaches them: ribbon presses and menu clicks, the
// no-workbook message, the help windows and the exit question.
#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "addin/button_sink.h"
#include "platform/office/command_bars.h"

namespace {

using tv::DispatchCall;
using tvtest::AddinTest;

// Drives both dispatchers through a simulated host and checks what they called and what the user
// saw. The fixture starts the host and supplies a scripted user; clickTag adds the menu route,
// while the ribbon route goes through dispatchId or a press on the ribbon. Calls noted by the
// dispatcher collect in calls, windows and questions in seen.events. Scripted answers must be
// queued before the press or click, because the dialogs run inside it. Each row here gives one
// command's two keys and the first call they should cause.
struct Row {
    const char16_t* id;
    const char16_t* tag;
    const char16_t* procedure;
    const char16_t* action;
};

// These names must equal the strings the dispatcher notes. actionOf also uses them to find the
// family's action variable.
constexpr char16_t kCount[] = u"CountTool_Module.callCountTool";
constexpr char16_t kEntries[] = u"CountTool_Module.callCountEntries";
constexpr char16_t kOrganizer[] = u"DataOrganizer_Module.callDataOrganizer";
constexpr char16_t kDuplicates[] = u"DuplicateCleaner_Module.callDuplicateCleaner";
constexpr char16_t kText[] = u"TextCleaner_Module.callTextCleaner";

// Written out separately from the dispatcher's table, so a wrong entry there shows as a mismatch.
// A new command needs a row here too, or the table test does not cover it. A null procedure means
// that no call is expected.
const Row kCommands[] = {
    {u"btnCountActiveSheet_49", u"TLVN30_CT1", kCount, u"countActiveSheet"},
    {u"btnCountActiveWorkBook_50", u"TLVN30_CT2", kCount, u"countAllSheet"},
    {u"btnCountSelectedCells_51", u"TLVN30_CT3", kCount, u"countSelectedCells"},
    {u"btnCountDup_52", u"TLVN30_CT4", kEntries, u"countDuplicates"},
    {u"btnCountUnq_53", u"TLVN30_CT5", kEntries, u"countUniques"},
    {u"btnDelEmptyRows_34", u"TLVN30_DO1", kOrganizer, u"removeRows"},
    {u"btnDelEmptyCols_35", u"TLVN30_DO2", kOrganizer, u"removeCols"},
    {u"btnDelEmptySheets_36", u"TLVN30_DO3", kOrganizer, u"removeSheets"},
    {u"btnDelAllObjects_61", u"TLVN30_DO4", kOrganizer, u"removeObjects"},
    {u"btnAllCaps_38", u"TLVN30_DO5", kOrganizer, u"changeToUpperCase"},
    {u"btnLowerCase_39", u"TLVN30_DO6", kOrganizer, u"changeToLowerCase"},
    {u"btnProperCase_40", u"TLVN30_DO7", kOrganizer, u"changeToProperCase"},
    {u"btnSentenceCase_41", u"TLVN30_DO8", kOrganizer, u"changeToSentenceCase"},
    {u"btnColorNthRows_42", u"TLVN30_DO9", kOrganizer, u"colorNthRow"},
    {u"btnColorDupRows_43", u"TLVN30_DO10", kOrganizer, u"colorDuplicateRows"},
    {u"btnColorUnqRows_44", u"TLVN30_DO11", kOrganizer, u"colorUniqueRows"},
    {u"btnColtoTab_45", u"TLVN30_DO12", kOrganizer, u"transposeRowsToColumn"},
    {u"btnDelDupsKF_25", u"TLVN30_DC1", kDuplicates, u"removeDuplicatesKeepFirst"},
    {u"btnDelAllDups_26", u"TLVN30_DC2", kDuplicates, u"removeDuplicatesAll"},
    {u"btnDelDupsList_28", u"TLVN30_DC3", kDuplicates, u"removeFrom2ndList"},
    {u"btnDelAllUnq_31", u"TLVN30_DC5", kDuplicates, u"removeUniquesAll"},
    {u"btnDupPreventer_30", u"TLVN30_DC4", u"frmDupPrev", u""},
    {u"btnDelNumbers_07", u"TLVN30_TC1", kText, u"removeNumbers"},
    {u"btnDelAlphabets_08", u"TLVN30_TC2", kText, u"removeAlphabets"},
    {u"btnDelUserDefine_09", u"TLVN30_TC3", kText, u"removeUD"},
    {u"btnDelAllCaps_10", u"TLVN30_TC4", kText, u"removeAllCaps"},
    {u"btnDelLowerCase_11", u"TLVN30_TC5", kText, u"removeLowerCase"},
    {u"btnDelAllSpaces_13", u"TLVN30_TC6", kText, u"removeAllSpaces"},
    {u"btnDelLTSpaces_14", u"TLVN30_TC7", kText, u"removeLTSpaces"},
    {u"btnDelExtraSpaces_15", u"TLVN30_TC8", kText, u"removeExtraSpaces"},
    {u"btnDelBeforeNth_17", u"TLVN30_TC9", kText, u"remAllCharsBeforeXChars"},
    {u"btnDelAfterNth_18", u"TLVN30_TC10", kText, u"remAllCharsAfterXChars"},
    {u"btnDelXchrBeforeNth_19", u"TLVN30_TC11", kText, u"remXCharsBeforeXChars"},
    {u"btnDelXchrAfterNth_20", u"TLVN30_TC12", kText, u"remXCharsAfterXChars"},
    {u"btnDelLeadingXchr_21", u"TLVN30_TC13", kText, u"remBeforeXChars"},
    {u"btnDelTrailingXchr_22", u"TLVN30_TC14", kText, u"remAfterXChars"},
    {u"btnUndo_02", u"TLVN30_UNDO", u"GlobalVariableAndFunctions.undoLastAction", u""},
    {u"btnRedo_03", u"TLVN30_REDO", u"GlobalVariableAndFunctions.redoLastAction", u""},
    {u"btnAbout_55", u"TLVN30_ABOUT", u"frmWC", u""},
    {u"btnHelp_58", u"TLVN30_HELP", u"frmWC", u""},
    {u"btnFeedback_59", u"TLVN30_FED", u"frmRE", u""},
    {u"btnExit_57", u"TLVN30_EXIT", u"exit question", u""},
    {u"btnDelDupUD_29", u"TLVN30_NONE", nullptr, nullptr},  // no command behind it
};

// A user who, beyond the scripted actions, closes whatever window waits and declines every
// question:
// the families' own dialogs are not what these tests look at.
class ClosingUser : public forms::ScriptedAgent {
public:
    // The script goes first; only when it has nothing for the waiting window is that window
    // closed. The result tells whether something was done.
    bool nextAction(forms::UserForm& waiting) override {
        if (ScriptedAgent::nextAction(waiting)) return true;
        auto keep = waiting.shared_from_this();
        try {
            forms::close(waiting);
        } catch (const forms::ActionRefused&) {
        }
        // Runs after a refused close as well as an accepted one. The reference in keep makes
        // isShown valid even if closing dropped the form's last other owner.
        if (waiting.isShown()) waiting.Unload();  // a dialog that refuses its close box
        return !waiting.isShown();
    }
    std::optional<int> answerMessageBox(const std::u16string& prompt, int buttons,
                                        const std::u16string& title) override {
        // A scripted answer wins, which lets a test answer Yes to the exit question while other
        // questions are still declined.
        if (auto a = ScriptedAgent::answerMessageBox(prompt, buttons, title)) return a;
        // The low four bits of a message box's flags hold the button set; icon and default button
        // lie above them. For example Yes/No (4) with a question icon (32) is 36, and 36 & 0xF
        // gives 4, so the answer is No.
        switch (buttons & 0xF) {
        case forms::vbYesNo:
        case forms::vbYesNoCancel: return forms::vbNo;
        case forms::vbOKCancel:
        case forms::vbRetryCancel: return forms::vbCancel;
        case forms::vbAbortRetryIgnore: return forms::vbAbort;
        default: return forms::vbOK;
        }
    }
};

// The action variable a family's entry writes.
std::u16string tv::AddinState::*actionOf(const std::u16string& procedure) {
    // Returns a pointer to member, so the caller can compare it with others and read it from the
    // state. Both counting procedures share one variable.
    if (procedure == kCount || procedure == kEntries) return &tv::AddinState::countToolAction;
    if (procedure == kOrganizer) return &tv::AddinState::dataOrganizerAction;
    if (procedure == kDuplicates) return &tv::AddinState::duplicateCleanerAction;
    if (procedure == kText) return &tv::AddinState::textCleanerAction;
    // Windows, Undo, Redo and the exit question have no action variable.
    return nullptr;
}

// Adds the legacy menu to the fixture, which by itself only reaches the ribbon's handler.
class DispatchTest : public AddinTest {
protected:
    // A legacy menu button with that tag, its sink bound and kept as the menu builder keeps it.
    bool clickTag(const std::u16string& tag) {
        // The bars are made at the first click and given to the engine of that moment. A test that
        // replaces the engine must therefore make its first menu click after the replacement.
        if (!bars) {
            bars = office::CommandBars::create();
            engine->setCommandBars(bars);
        }
        auto button = std::dynamic_pointer_cast<office::CommandBarButton>(
            bars->Item(1)->Controls()->Add(office::msoControlButton));
        // The sink reads the tag at the time of the click, so it must be set before then.
        button->Tag(tag);
        // Must be made by make_shared or otherwise shared, because binding the button calls
        // shared_from_this.
        auto sink = std::make_shared<cbTLVN30_QVS>();
        sink->cbBtn(button);
        tv::state().buttonSinks.push_back(sink);
        // The tests read this result as CancelDefault, which the sink sets to true whatever the
        // click did.
        return bars->click(tag);
    }

    // A non-empty value in all four variables makes a cleared one distinguishable from one that
    // was never touched.
    void fillActions() {
        auto& s = tv::state();
        s.countToolAction = s.textCleanerAction = s.duplicateCleanerAction = s.dataOrganizerAction = u"earlier";
    }
    // In the order duplicates, organizer, counting, text; the callers compare all four with one
    // value.
    std::vector<std::u16string> actions() {
        auto& s = tv::state();
        return {s.duplicateCleanerAction, s.dataOrganizerAction, s.countToolAction, s.textCleanerAction};
    }

    std::shared_ptr<office::CommandBars> bars;
};

TEST_F(DispatchTest, EveryIdAndEveryTagReachesItsEntryWithItsActionString) {
    // Replaces the fixture's user for this test, since the tools' own dialogs would otherwise wait
    // for scripted actions.
    ClosingUser closing;
    forms::setUserAgent(&closing);
    startHost();
    for (const auto& row : kCommands) {
        for (bool byMenu : {false, true}) {
            SCOPED_TRACE(com::toUtf8(byMenu ? row.tag : row.id));
            // Calls and variables are reset for each pass, so nothing left by the previous key can
            // satisfy a check.
            calls.clear();
            fillActions();
            if (byMenu) {
                EXPECT_TRUE(clickTag(row.tag)) << "CancelDefault";
            } else {
                dispatchId(row.id);
            }
            // Stops here when a row that names a procedure caused no call; the row without one may
            // pass with none.
            ASSERT_FALSE(calls.empty() && row.procedure);
            // Holds one expected call or none. Only that many are compared from the front of
            // calls, so anything noted later by the same command does not matter.
            std::vector<DispatchCall> want;
            if (row.procedure) want.push_back({row.procedure, row.action});
            // Undo and Redo find no snapshot here, so the ribbon state is left alone.
            for (const auto& c : calls) EXPECT_NE(c.procedure, u"GlobalVariableAndFunctions.setUndoRedoState");
            // What the dispatcher called first, and nothing from the earlier command.
            EXPECT_EQ(std::vector<DispatchCall>(calls.begin(), calls.begin() + std::min(calls.size(), want.size())),
                      want);
            // Every family but the one whose entry ran starts from an empty tool key.
            auto own = row.procedure ? actionOf(row.procedure) : nullptr;
            // When own is null, as for btnUndo_02 or btnAbout_55, no member equals it and all four
            // variables must be empty.
            for (auto member : {&tv::AddinState::duplicateCleanerAction, &tv::AddinState::dataOrganizerAction,
                                &tv::AddinState::countToolAction, &tv::AddinState::textCleanerAction})
                if (member != own) {
                    EXPECT_EQ(tv::state().*member, u"");
                }
            // A Yes would disconnect the add-in, and the remaining passes would then find nothing
            // to run.
            ASSERT_TRUE(addin()->Connect()) << "the exit question was answered No";
        }
    }
}

TEST_F(DispatchTest, IdsAndTagsAreComparedExactly) {
    startHost();
    // The ribbon gets keys in the wrong case, a wrong-case tag and an empty key. The menu gets
    // each with an x in front, so the empty one becomes "x".
    for (const char16_t* key : {u"btncountactivesheet_49", u"BTNABOUT_55", u"tlvn30_ct1", u""}) {
        dispatchId(key);
        clickTag(std::u16string(u"x") + key);
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatchTest, RibbonAboutWithoutWorkbookShowsTheMessageThenTheWindow) {
    engine = excel::Engine::create();
    // The false keeps startHost from adding a workbook, so the dispatcher reads a count of 0.
    startHost(u"16.0", false);
    // 99 is a value the lambda would not store here: if it never ran, the check for 0 fails.
    std::size_t callsWhileMessageShown = 99;
    // The actions run in this order while a window waits, so the count is taken with the message
    // still open.
    user.call([&] { callsWhileMessageShown = calls.size(); })
        .click(u"frmAlert", u"CommandButton1")
        .click(u"frmWC", u"CommandButton3");
    ribbon()->press(u"btnAbout_55");
    EXPECT_EQ(callsWhileMessageShown, 0u);
    // The message is closed before the window opens: the two follow each other and are not shown
    // together.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"shown frmAlert: Please Add a Workbook or Open a File",
                                                     "closed frmAlert", "shown frmWC", "closed frmWC"}));
    EXPECT_EQ(calls, (std::vector<DispatchCall>{{u"frmWC", u""}}));
}

TEST_F(DispatchTest, MenuAboutWithoutWorkbookShowsTheWindowAtOnce) {
    engine = excel::Engine::create();
    // startHost enables the ribbon only from version 12 on, so version 11.0 leaves the menu as the
    // user's only route.
    startHost(u"11.0", false);
    user.click(u"frmWC", u"CommandButton3");
    EXPECT_TRUE(clickTag(u"TLVN30_ABOUT"));
    // No message comes first, unlike on the ribbon route, since the menu dispatcher skips the
    // tools silently.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"shown frmWC", "closed frmWC"}));
    EXPECT_EQ(calls, (std::vector<DispatchCall>{{u"frmWC", u""}}));
}

TEST_F(DispatchTest, CommandWithoutWorkbookOnlyShowsTheMessage) {
    engine = excel::Engine::create();
    startHost(u"16.0", false);
    // Filled beforehand to show that the no-workbook branch does not clear them.
    fillActions();
    user.click(u"frmAlert", u"CommandButton1");
    ribbon()->press(u"btnCountActiveSheet_49");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"shown frmAlert: Please Add a Workbook or Open a File",
                                                     "closed frmAlert"}));
    // The message itself is not noted as a call, and a tool's id is not found among the help
    // commands.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(actions(), std::vector<std::u16string>(4, u"earlier")) << "the action variables keep their values";

    // The menu says nothing and runs nothing.
    EXPECT_TRUE(clickTag(u"TLVN30_CT1"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(actions(), std::vector<std::u16string>(4, u"earlier"));
}

TEST_F(DispatchTest, NoWorkbookMessageIsEnglishWhenNoTableWasLoaded) {
    engine = excel::Engine::create();
    startHost(u"11.0", false);
    // A precondition: with a loaded English table the same text could appear without the fallback
    // being used.
    ASSERT_EQ(tv::state().msgNoWorkbook, u"");
    user.click(u"frmAlert", u"CommandButton1");
    // There is no ribbon to press in version 11.0, so the handler is called directly.
    dispatchId(u"btnCountActiveSheet_49");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"shown frmAlert: Please Add a Workbook or Open a File",
                                                     "closed frmAlert"}));
}

TEST_F(DispatchTest, ExitAnsweredNoKeepsTheAddinConnected) {
    startHost();
    user.answer(forms::vbNo);
    ribbon()->press(u"btnExit_57");
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"msgbox: Do you want to exit?\r\nYou can reload it from Desktop Icon"}));
    // The list entry and the add-in object each keep their own view of the connection, so both are
    // checked.
    EXPECT_TRUE(addin()->Connect());
    EXPECT_TRUE(connectObject()->connected());
    EXPECT_NE(ribbon()->render(), "");
}

TEST_F(DispatchTest, ExitAnsweredYesDisconnectsFromInsideTheCallback) {
    // The ribbon pass comes first and makes no menu click, so the bars are created for the second
    // pass's engine.
    for (bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "menu" : "ribbon");
        engine = excel::Engine::create();
        startHost(byMenu ? u"11.0" : u"16.0");
        auto xl = engine->application();
        // Checked before the exit, so that the later check for false proves a change.
        ASSERT_TRUE(xl->AddIns()->Item(u"Tallyvane QV")->Installed());
        auto item = addin();
        // Weak, so that the test does not itself keep the object alive and spoil the check that it
        // was released.
        std::weak_ptr<com::Object> object = item->instance();
        // Taken before the exit, because the item returns no ribbon afterwards.
        auto ribbonHost = item->ribbon();
        user.answer(forms::vbYes);
        if (byMenu) {
            EXPECT_TRUE(clickTag(u"TLVN30_EXIT"));
        } else {
            ribbonHost->press(u"btnExit_57");
        }
        EXPECT_FALSE(item->Connect());
        EXPECT_EQ(item->ribbon(), nullptr);
        if (ribbonHost) {
            EXPECT_EQ(ribbonHost->render(), "") << "the tab is gone";
        }
        EXPECT_FALSE(xl->AddIns()->Item(u"Tallyvane QV")->Installed()) << "the companion is uninstalled";
        EXPECT_FALSE(tv::state().connected);
        // The last note is the disconnection, which shows that nothing was dispatched after it.
        EXPECT_EQ(calls.back(), (DispatchCall{u"COMAddIn.Connect", u"False"}));
        EXPECT_TRUE(object.expired()) << "released once its callback returned";
        // A late click of a button the user still sees does nothing.
        const auto before = calls.size();
        // Only the menu is tried, as the ribbon's tab is gone. The click still reaches the sink,
        // which finds the state disconnected.
        if (byMenu) {
            EXPECT_TRUE(clickTag(u"TLVN30_ABOUT"));
        }
        EXPECT_EQ(calls.size(), before);
        // The next pass's startHost replaces this add-in list, so it is shut down here; TearDown
        // sees only the last one.
        addins->shutdown();
    }
}

TEST_F(DispatchTest, FailureInsideACommandEndsTheDispatchQuietly) {
    ClosingUser closing;
    forms::setUserAgent(&closing);
    startHost();
    // The exit's disconnection cannot reach the add-in list: the dispatch ends there.
    engine->setCOMAddIns(nullptr);
    // Queued in the script, so it takes precedence over this user's usual No.
    closing.answer(forms::vbYes);
    EXPECT_NO_THROW(ribbon()->press(u"btnExit_57"));
    // The missing list raises before the disconnection is noted, so the question remains the last
    // record.
    EXPECT_EQ(calls.back(), (DispatchCall{u"exit question", u""}));
    EXPECT_TRUE(connectObject()->connected());

    // A host call failing before any command: nothing runs, nothing escapes.
    calls.clear();
    // The ribbon reads the count before it looks up any command, so this failure stops even About,
    // which needs no workbook.
    engine->injectFault(nullptr, "Workbooks.Count", 1, com::errAppDefined);
    EXPECT_NO_THROW(ribbon()->press(u"btnAbout_55"));
    EXPECT_TRUE(calls.empty());
    // The menu takes a failing count as a workbook being there and goes on.
    engine->injectFault(nullptr, "Workbooks.Count", 1, com::errAppDefined);
    // The same failure on the menu route counts as a workbook being open, so the tool runs and
    // ClosingUser deals with its dialogs.
    EXPECT_TRUE(clickTag(u"TLVN30_CT2"));
    EXPECT_EQ(calls, (std::vector<DispatchCall>{{kCount, u"countAllSheet"}}));
    // And the next command works as before.
    calls.clear();
    // With the fault used up, the ribbon works again: the earlier failures left nothing behind
    // that blocks a command.
    ribbon()->press(u"btnAbout_55");
    EXPECT_EQ(calls, (std::vector<DispatchCall>{{u"frmWC", u""}}));
}

}  // namespace
