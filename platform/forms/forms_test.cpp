#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/forms/forms.h"
#include "platform/forms/scripted_agent.h"
#include "platform/forms/window_drag.h"

using namespace forms;

namespace {

// What the handlers did, in order.
std::vector<std::string> events;
// Set by cmdStop and polled by the loop in cmdRun. No handler clears it, so SetUp has to do so
// before each test.
bool stopPressed = false;

class frmTest : public Form<frmTest> {
public:
    Frame* Frame4 = nullptr;  // header, drags the window
    Label* lblHeader = nullptr;
    Frame* fraScope = nullptr;
    OptionButton* opt1 = nullptr;
    OptionButton* opt2 = nullptr;
    Frame* fraOther = nullptr;
    OptionButton* optA = nullptr;
    OptionButton* optB = nullptr;
    CheckBox* chk = nullptr;
    TextBox* txt = nullptr;
    ComboBox* cmb = nullptr;
    Label* lblStatus = nullptr;
    CommandButton* cmdRun = nullptr;
    CommandButton* cmdStop = nullptr;
    CommandButton* cmdAsk = nullptr;
    CommandButton* cmdOK = nullptr;
    CommandButton* cmdLow = nullptr;  // below the visible height
    Frame* Frame9 = nullptr;          // beyond the right edge of its page
    CheckBox* chkFar = nullptr;
    Frame* pageUnder = nullptr;
    CommandButton* cmdUnder = nullptr;
    Frame* pageOver = nullptr;
    // Counters kept per instance, so a form created again after Unload starts from zero;
    // initialised being 1 on the second instance proves that it was built anew.
    int initialised = 0, layouts = 0;
    bool refuseClose = false;

    frmTest() : Form(u"frmTest") {
        setWidth(300);
        setHeight(4000);  // 200 points
        Frame4 = add<Frame>(u"Frame4");
        Frame4->place(0, 0, 300, 30);
        lblHeader = add<Label>(u"lblHeader", Frame4);
        lblHeader->place(5, 5, 200, 18);
        lblHeader->setCaption(u"Tally & Co\r\nTwo");
        fraScope = add<Frame>(u"fraScope");
        fraScope->place(0, 30, 150, 60);
        opt1 = add<OptionButton>(u"opt1", fraScope);
        opt1->place(0, 0, 100, 15);
        opt1->setValue(true);
        opt2 = add<OptionButton>(u"opt2", fraScope);
        opt2->place(0, 20, 100, 15);
        fraOther = add<Frame>(u"fraOther");
        fraOther->place(150, 30, 150, 60);
        optA = add<OptionButton>(u"optA", fraOther);
        optA->place(0, 0, 100, 15);
        optA->setValue(true);
        optB = add<OptionButton>(u"optB", fraOther);
        optB->place(0, 20, 100, 15);
        chk = add<CheckBox>(u"chk");
        chk->place(0, 95, 100, 15);
        txt = add<TextBox>(u"txt");
        txt->place(0, 115, 100, 15);
        txt->setText(u"1");
        txt->setMaxLength(5);
        cmb = add<ComboBox>(u"cmb");
        cmb->place(110, 115, 100, 15);
        cmb->setText(u"About");
        lblStatus = add<Label>(u"lblStatus");
        lblStatus->place(0, 135, 200, 12);
        lblStatus->setCaption(u"#");
        cmdRun = add<CommandButton>(u"cmdRun");
        cmdRun->place(0, 150, 50, 20);
        cmdStop = add<CommandButton>(u"cmdStop");
        cmdStop->place(60, 150, 50, 20);
        cmdAsk = add<CommandButton>(u"cmdAsk");
        cmdAsk->place(120, 150, 50, 20);
        cmdOK = add<CommandButton>(u"cmdOK");
        cmdOK->place(180, 150, 50, 20);
        cmdOK->setCaption(u"OK");
        cmdLow = add<CommandButton>(u"cmdLow");
        cmdLow->place(0, 205, 50, 20);
        Frame9 = add<Frame>(u"Frame9", fraScope);
        Frame9->place(160, 5, 100, 30);
        chkFar = add<CheckBox>(u"chkFar", Frame9);
        chkFar->place(5, 5, 80, 15);
        pageUnder = add<Frame>(u"pageUnder");
        pageUnder->place(240, 150, 60, 50);
        cmdUnder = add<CommandButton>(u"cmdUnder", pageUnder);
        cmdUnder->place(5, 5, 40, 20);
        pageOver = add<Frame>(u"pageOver");
        pageOver->place(240, 150, 60, 50);
        pageOver->setVisible(false);

        auto dragWindow = [this](int, int, double, double) {
            events.push_back("drag");
            ReleaseCapture();
            SendMessageW(hWnd(), kWmNcLButtonDown, kHtCaption, 0);
        };
        Frame4->onMouseDown = dragWindow;
        lblHeader->onMouseDown = dragWindow;
        opt1->onClick = [] { events.push_back("opt1_Click"); };
        opt2->onClick = [] { events.push_back("opt2_Click"); };
        optA->onClick = [] { events.push_back("optA_Click"); };
        optB->onClick = [] { events.push_back("optB_Click"); };
        chk->onClick = [this] { events.push_back(std::string("chk_Click ") + (chk->Value() ? "on" : "off")); };
        txt->onChange = [] { events.push_back("txt_Change"); };
        cmb->onChange = [this] { events.push_back("cmb_Change " + std::to_string(cmb->ListIndex())); };
        cmdStop->onClick = [] { stopPressed = true; };
        cmdRun->onClick = [this] {
            for (int step = 1; step <= 10; ++step) {
                DoEvents();
                if (stopPressed) {
                    lblStatus->setCaption(u"stopped at " + std::u16string(1, char16_t(u'0' + step)));
                    return;
                }
            }
            lblStatus->setCaption(u"done");
        };
        cmdAsk->onClick = [this] {
            int answer = MsgBox(u"Go on?", vbYesNo + vbQuestion, u"Tallyvane");
            lblStatus->setCaption(answer == vbYes ? u"yes" : u"no");
        };
        cmdOK->onClick = [this] { Unload(); };
        cmdLow->onClick = [] { events.push_back("cmdLow_Click"); };
    }

protected:
    void UserForm_Initialize() override { ++initialised; }
    void UserForm_Layout() override {
        ++layouts;
        events.push_back("Layout");
    }
    // Logs before deciding, so refused attempts show up as well. A non-zero Cancel keeps the form
    // loaded, and Terminate then doesn't follow.
    void UserForm_QueryClose(int& Cancel, int CloseMode) override {
        events.push_back(CloseMode == vbFormControlMenu ? "QueryClose menu" : "QueryClose code");
        if (refuseClose) Cancel = 1;
    }
    void UserForm_Terminate() override { events.push_back("Terminate"); }
};

// A second small dialog, shown modally over frmTest.
class frmInner : public Form<frmInner> {
public:
    CommandButton* cmdClose = nullptr;
    frmInner() : Form(u"frmInner") {
        setWidth(100);
        setHeight(1000);
        cmdClose = add<CommandButton>(u"cmdClose");
        cmdClose->place(10, 10, 50, 20);
        cmdClose->onClick = [this] { Unload(); };
    }
};

class frmBroken : public Form<frmBroken> {
public:
    frmBroken() : Form(u"frmBroken") {}

protected:
    // Raised while get() is still creating the instance, so the error reaches the caller of get()
    // and no loaded form is left behind.
    void UserForm_Initialize() override { com::raiseError(53, u"resource missing"); }
};

// Turns notifications into short lines that can be compared as one list, which checks their order
// along with their content.
struct Recorder : Observer {
    std::vector<std::string> lines;
    void formShown(const UserForm& f) override { lines.push_back("shown " + name(f.Name())); }
    void formClosed(const UserForm& f) override { lines.push_back("closed " + name(f.Name())); }
    // The text is read back from the control, so the expected lines also require that the new
    // caption is already stored when observers are told.
    void captionChanged(const Control& c, const std::u16string&) override {
        lines.push_back(name(c.Name()) + " \"" + escapeText(c.Caption()) + "\"");
    }
    void messageBoxAsked(const std::u16string& prompt, int, const std::u16string&) override {
        lines.push_back("msgbox " + escapeText(prompt));
    }
    void messageBoxAnswered(int a) override { lines.push_back(std::string("answer ") + answerName(a)); }
    void handlerFailed(const UserForm&, const std::string& event, const com::Error& e) override {
        lines.push_back("failed " + event + " " + std::to_string(e.number()));
    }
    // Narrows unit by unit, which is enough for the ASCII names used here. Captions and prompts go
    // through escapeText instead.
    static std::string name(const std::u16string& s) { return std::string(s.begin(), s.end()); }
};

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        events.clear();
        stopPressed = false;
        setUserAgent(&user);
        addObserver(&seen);
    }
    // The library was given the addresses of user and seen. Both are members and still exist here,
    // as gtest destroys the fixture only after TearDown.
    void TearDown() override { reset(); }
    ScriptedAgent user;
    Recorder seen;
};

// Four writes give two events: the first true and the first false change the value, while the
// repeated ones find it already there.
TEST_F(FormsTest, CodeRaisesClickOnlyWhenTheValueChanges) {
    auto f = frmTest::get();
    f->chk->setValue(true);
    f->chk->setValue(true);
    f->chk->setValue(false);
    f->chk->setValue(false);
    EXPECT_EQ(events, (std::vector<std::string>{"chk_Click on", "chk_Click off"}));
}

TEST_F(FormsTest, OptionButtonsFormOneGroupPerContainer) {
    auto f = frmTest::get();
    EXPECT_TRUE(events.empty()) << "design values raise nothing";
    f->opt2->setValue(true);
    EXPECT_FALSE(f->opt1->Value());
    EXPECT_TRUE(f->optA->Value()) << "another frame's group is untouched";
    EXPECT_EQ(events, (std::vector<std::string>{"opt2_Click"})) << "the cleared button raises nothing";
    events.clear();
    f->opt2->setValue(false);  // clearing from code raises nothing and selects nothing else
    f->opt2->setValue(false);
    EXPECT_FALSE(f->opt1->Value());
    EXPECT_TRUE(events.empty());

    // A group name joins buttons across containers.
    f->opt1->setGroupName(u"g");
    f->optB->setGroupName(u"g");
    f->opt1->setValue(true);
    // opt1 lies in fraScope and optB in fraOther, so only the shared group name can make this
    // write clear opt1.
    f->optB->setValue(true);
    EXPECT_FALSE(f->opt1->Value());
    EXPECT_TRUE(f->optA->Value()) << "optA has no group name, so it stays in its frame's group";
}

TEST_F(FormsTest, UnloadDropsTheInstanceAndTheNextUseStartsFromTheDesign) {
    EXPECT_FALSE(frmTest::loaded());
    auto first = frmTest::get();
    EXPECT_EQ(first->initialised, 1);
    EXPECT_EQ(frmTest::get(), first) << "one shared instance";
    first->txt->setText(u"changed");
    first->opt2->setValue(true);
    // The variable first keeps the old object alive after unloading. It can still be asked for its
    // state, but it is no longer the instance that get() returns.
    first->Unload();
    EXPECT_FALSE(first->isLoaded());
    EXPECT_FALSE(frmTest::loaded());
    EXPECT_EQ(frmTest::ifLoaded(), nullptr) << "asking does not create";
    frmTest::unload();  // unloading what is not loaded does not create it
    EXPECT_FALSE(frmTest::loaded());

    auto second = frmTest::get();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->txt->Text(), u"1");
    EXPECT_TRUE(second->opt1->Value());
    EXPECT_EQ(second->initialised, 1);
    EXPECT_THROW(first->Show(vbModeless), FormUnloaded) << "the old instance is not shown again";
    EXPECT_EQ(std::count(events.begin(), events.end(), "Terminate"), 1);
}

TEST_F(FormsTest, QueryCloseCanRefuseBothCloseBoxAndUnload) {
    auto f = frmTest::get();
    f->Show(vbModeless);
    f->refuseClose = true;
    // The close box and Unload differ only in the mode passed to QueryClose, so the log tells the
    // two refused attempts apart: "menu" for this one, "code" for the next.
    close(*f);
    f->Unload();
    EXPECT_TRUE(frmTest::loaded());
    f->refuseClose = false;
    close(*f);
    EXPECT_FALSE(frmTest::loaded());
    EXPECT_EQ(events, (std::vector<std::string>{"Layout", "QueryClose menu", "QueryClose code", "QueryClose menu",
                                                "Terminate"}));
}

TEST_F(FormsTest, ActionsOnControlsOutOfReachAreRefusedWithTheReason) {
    auto f = frmTest::get();
    EXPECT_THROW(click(*f->cmdOK), ActionRefused) << "the form is not shown";
    f->Show(vbModeless);
    struct Case {
        Control* control;
        std::string reason;
    };
    // Each of these changes puts one control out of reach for one reason, so every case below can
    // expect its own message. cmdLow and chkFar need no change, as their positions are enough.
    f->cmdRun->setEnabled(false);
    f->fraOther->setEnabled(false);
    f->cmdAsk->setVisible(false);
    f->pageOver->setVisible(true);
    std::vector<Case> cases = {
        {f->cmdLow, "cmdLow lies outside the visible area of the form frmTest"},
        {f->chkFar, "chkFar lies outside the visible area of fraScope"},
        {f->cmdRun, "cmdRun is disabled"},
        {f->optB, "optB is inside fraOther, which is disabled"},
        {f->cmdAsk, "cmdAsk is hidden"},
        {f->cmdUnder, "cmdUnder is covered by pageOver"},
    };
    for (auto& c : cases) {
        try {
            click(*c.control);
            ADD_FAILURE() << c.reason << ": click was not refused";
        } catch (const ActionRefused& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // The query has to agree with the action: what click refuses, isUsable must report as
        // unusable.
        EXPECT_FALSE(c.control->isUsable());
    }
    // chkFar is already unticked, so there would be nothing to do, yet the call is refused: reach
    // is checked before the value is compared.
    EXPECT_THROW(check(*f->chkFar, false), ActionRefused);
    EXPECT_TRUE(f->chkFar->isSeen() == false);
    EXPECT_TRUE(events == std::vector<std::string>{"Layout"}) << "no refused action raised anything";

    // A taller window brings the low button into view.
    f->setHeight(4600);
    // At 20 units to the point, 4600 gives 230 points. The button ends at 205 + 20 = 225 and now
    // fits.
    click(*f->cmdLow);
    EXPECT_EQ(events.back(), "cmdLow_Click");
    // The covered page comes back once the page above is hidden.
    f->pageOver->setVisible(false);
    EXPECT_TRUE(f->cmdUnder->isUsable());
}

TEST_F(FormsTest, UserActionsRaiseTheEventsOfTheControl) {
    auto f = frmTest::get();
    f->Show(vbModeless);
    events.clear();
    check(*f->chk, true);
    check(*f->chk, true);  // already ticked: nothing to do
    click(*f->chk);        // a click toggles
    choose(*f->opt2);
    choose(*f->opt2);  // already selected
    // Typing replaces the old "1" instead of adding to it, is cut to the five characters allowed,
    // and raises a single txt_Change for the whole text.
    type(*f->txt, u"123456789");
    EXPECT_EQ(f->txt->Text(), u"12345") << "the user cannot type beyond MaxLength";
    EXPECT_EQ(events, (std::vector<std::string>{"chk_Click on", "chk_Click off", "opt2_Click", "txt_Change"}));
    // Each action fits certain kinds of control, and a mismatch is refused in the same way as a
    // control out of reach.
    EXPECT_THROW(type(*f->chk, u"x"), ActionRefused);
    EXPECT_THROW(choose(*f->chk), ActionRefused);
    f->txt->setLocked(true);
    EXPECT_THROW(type(*f->txt, u"1"), ActionRefused);
}

// A pointer's press and release come one by one: the release clicks only with the left
// button and only when it ends a press on the control; neither reaches what a user cannot.
TEST_F(FormsTest, PressAndReleaseRaiseTheirEventsAndTheReleaseMayClick) {
    auto f = frmTest::get();
    f->Show(vbModeless);
    f->cmdOK->onMouseDown = [](int b, int, double, double) { events.push_back("down " + std::to_string(b)); };
    f->cmdOK->onMouseUp = [](int b, int, double, double) { events.push_back("up " + std::to_string(b)); };
    f->cmdOK->onClick = [] { events.push_back("click"); };
    struct Case {
        int button;
        bool clicks;
        std::vector<std::string> events;
    } cases[] = {{fmButtonLeft, true, {"down 1", "up 1", "click"}},
                 {fmButtonLeft, false, {"down 1", "up 1"}},
                 {fmButtonRight, true, {"down 2", "up 2"}}};
    for (auto& c : cases) {
        events.clear();
        mouseDown(*f->cmdOK, c.button, 1, 1);
        mouseUp(*f->cmdOK, c.button, 1, 1, c.clicks);
        EXPECT_EQ(events, c.events);
    }
    events.clear();
    EXPECT_THROW(mouseDown(*f->cmdLow, fmButtonLeft, 1, 1), ActionRefused);
    EXPECT_THROW(mouseUp(*f->cmdLow, fmButtonLeft, 1, 1, true), ActionRefused);
    EXPECT_TRUE(events.empty());
}

TEST_F(FormsTest, ComboBoxSelectionAndText) {
    auto f = frmTest::get();
    ComboBox& c = *f->cmb;
    for (auto s : {u"zero", u"one", u"two"}) c.AddItem(s);
    EXPECT_EQ(c.ListCount(), 3);
    // Adding entries selects nothing and leaves the design text alone, and it raises no change
    // event either.
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), u"About");
    c.setListIndex(1);
    c.setListIndex(1);
    EXPECT_EQ(c.Text(), u"one");
    // Text equal to an entry selects that entry. The comparison is case-sensitive, so "two" gives
    // index 2 while "TWO" gives -1, and both count as changes.
    c.setText(u"two");
    EXPECT_EQ(c.ListIndex(), 2);
    c.setText(u"TWO");  // no entry matches: no selection
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"cmb_Change 1", "cmb_Change 2", "cmb_Change -1"}));
    try {
        c.setListIndex(3);
        ADD_FAILURE() << "no error";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), 380);
    }
    EXPECT_THROW(c.AddItem(u"x", 5), com::Error);
    // Inserting at the front shifts the others, so "zero" moves from index 0 to 1, which is where
    // typing it finds it below.
    c.AddItem(u"first", 0);
    EXPECT_EQ(c.List(0), u"first");
    f->Show(vbModeless);
    type(c, u"zero");
    EXPECT_EQ(c.ListIndex(), 1);
}

TEST_F(FormsTest, StopPressedOnTheThirdDoEventsOfAHandlerLoop) {
    // The count is of DoEvents calls, not of queued actions, so the press lands inside the running
    // cmdRun handler. The queued click on cmdOK is taken only after that handler has returned, and
    // it ends the modal Show.
    user.atDoEvents(3, Action::Click(u"frmTest", u"cmdStop"));
    user.click(u"frmTest", u"cmdRun").click(u"frmTest", u"cmdOK");
    auto f = frmTest::get();
    f->Show();
    EXPECT_FALSE(frmTest::loaded());
    EXPECT_EQ(f->lblStatus->Caption(), u"stopped at 3");
    EXPECT_EQ(user.pendingActions(), 0u);
    EXPECT_EQ(user.pendingDoEvents(), 0u);
}

TEST_F(FormsTest, DoEventsWithNothingDueChangesNothing) {
    user.atDoEvents(1000000, Action::Click(u"frmTest", u"cmdStop"));
    for (int i = 0; i < 1000; ++i) DoEvents();
    // An exact 1000 also depends on the counter starting at zero in each test.
    EXPECT_EQ(doEventsTurn(), 1000);
    EXPECT_EQ(user.pendingDoEvents(), 1u);
}

TEST_F(FormsTest, MessageBoxOverAModalForm) {
    // Clicks and answers are queued separately: each cmdAsk click opens a box that takes the next
    // answer, No and then Yes. The last click unloads the form so that Show can return.
    user.click(u"frmTest", u"cmdAsk").click(u"frmTest", u"cmdAsk").click(u"frmTest", u"cmdOK");
    user.answer(vbNo).answer(vbYes);
    auto f = frmTest::get();
    seen.lines.clear();
    f->Show(vbModal);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"shown frmTest", "msgbox Go on?", "answer No", "lblStatus \"no\"",
                                                    "msgbox Go on?", "answer Yes", "lblStatus \"yes\"",
                                                    "closed frmTest"}));
}

TEST_F(FormsTest, MessageBoxWithoutAFittingAnswerFailsLoudly) {
    EXPECT_EQ(MsgBox(u"Done"), vbOK) << "an OK-only box needs no queued answer";
    EXPECT_THROW(MsgBox(u"Sure?", vbYesNo), NoUserAction);
    // An answer is queued this time, but a Yes/No box has no OK button, so it must not be
    // accepted.
    user.answer(vbOK);
    EXPECT_THROW(MsgBox(u"Sure?", vbYesNo), NoUserAction);
    setUserAgent(nullptr);
    EXPECT_THROW(MsgBox(u"Done"), NoUserAction);
}

TEST_F(FormsTest, ModalLoopWithoutActionsFailsInsteadOfHanging) {
    auto f = frmTest::get();
    EXPECT_THROW(f->Show(), NoUserAction);
    // The exception leaves the modal loop early, and the modal state must still be undone on the
    // way out.
    EXPECT_FALSE(f->isModal());
    setUserAgent(nullptr);
    f->Hide();
    EXPECT_THROW(f->Show(), NoUserAction);
}

TEST_F(FormsTest, NestedModalFormBlocksTheFormBelow) {
    bool refusedBelow = false;
    auto outer = frmTest::get();
    // Replaces the design handler so that one modal loop runs inside another. The caption line is
    // reached only when the inner Show has returned.
    outer->cmdRun->onClick = [&] {
        frmInner::get()->Show();
        outer->lblStatus->setCaption(u"inner closed");
    };
    user.click(u"frmTest", u"cmdRun");
    // Runs as a queued step inside the inner dialog's loop, the only moment when both forms are
    // shown and the outer one is blocked.
    user.call([&] {
        EXPECT_EQ(modalForm(), frmInner::ifLoaded());
        EXPECT_EQ(shownForms().size(), 2u);
        try {
            click(*outer->cmdOK);
        } catch (const ActionRefused& e) {
            refusedBelow = std::string(e.what()).find("below the modal dialog frmInner") != std::string::npos;
        }
    });
    user.click(u"", u"cmdClose");  // the dialog on top
    user.click(u"frmTest", u"cmdOK");
    outer->Show();
    EXPECT_TRUE(refusedBelow);
    EXPECT_EQ(outer->lblStatus->Caption(), u"inner closed");
    EXPECT_FALSE(frmInner::loaded());
    EXPECT_FALSE(frmTest::loaded());
}

TEST_F(FormsTest, ModelessShowReturnsAndTheFormStaysActionable) {
    auto f = frmTest::get();
    f->Show(vbModeless);
    EXPECT_TRUE(f->isShown());
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(topForm(), f);
    f->lblStatus->setCaption(u"second");
    f->Show(vbModeless);  // already shown: not shown again
    EXPECT_EQ(f->layouts, 1);
    perform(Action::Click(u"", u"cmdOK"));
    EXPECT_FALSE(frmTest::loaded());
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"shown frmTest", "lblStatus \"second\"", "closed frmTest"}));
}

TEST_F(FormsTest, ModelessFormShownModallyWaitsWithoutShowingAgain) {
    auto f = frmTest::get();
    f->Show(vbModeless);
    user.click(u"frmTest", u"cmdOK");
    // The form is already displayed, so this call only adds the modal wait. The queued cmdOK click
    // unloads the form and ends it, and no second Layout is raised.
    f->Show(vbModal);
    EXPECT_EQ(f->layouts, 1);
    EXPECT_FALSE(frmTest::loaded());
}

TEST_F(FormsTest, DragMovesTheWindowAndRaisesLayout) {
    auto f = frmTest::get();
    // Moved before it is shown, which raises no Layout; the first one comes with Show. The drag of
    // 12 and 8 then leads from 100, 50 to 112, 58.
    f->Move(100, 50);
    f->Show(vbModeless);
    EXPECT_EQ(f->layouts, 1) << "first display";
    drag(*f->lblHeader, 12, 8);
    EXPECT_EQ(f->Left(), 112);
    EXPECT_EQ(f->Top(), 58);
    EXPECT_EQ(f->layouts, 2);
    drag(*f->Frame4, -2, 0, fmButtonRight);
    EXPECT_EQ(f->Left(), 110);
    EXPECT_EQ(f->layouts, 3);
    click(*f->Frame4);  // a press without moving moves nothing
    EXPECT_EQ(f->Left(), 110);
    EXPECT_EQ(f->layouts, 3);
    f->setTop(0);  // a move made by code is a move too
    EXPECT_EQ(f->layouts, 4);
    // Two drags and one plain click each pressed the mouse on the header, whereas the layout count
    // rose only for real moves.
    EXPECT_EQ(std::count(events.begin(), events.end(), "drag"), 3);
}

TEST_F(FormsTest, UnloadedFormIsNotRecreatedByItsOwnRunningHandler) {
    auto f = frmTest::get();
    f->cmdRun->onClick = [&] {
        f->Unload();
        // The handler still belongs to the unloaded instance, so get() throws here instead of
        // quietly building a new form. Unlike a com::Error from a handler, this exception passes
        // through click to the test.
        frmTest::get();
    };
    f->Show(vbModeless);
    EXPECT_THROW(click(*f->cmdRun), FormUnloaded);
    EXPECT_FALSE(frmTest::loaded());
    auto again = frmTest::get();  // once the handler has ended, the next use creates it
    EXPECT_TRUE(again->isLoaded());
}

TEST_F(FormsTest, ErrorsInUserRaisedHandlersAreReportedAndCodeRaisedOnesPropagate) {
    auto f = frmTest::get();
    f->chk->onClick = [] { com::raiseError(1004); };
    f->Show(vbModeless);
    seen.lines.clear();
    EXPECT_NO_THROW(click(*f->chk));
    // The tick is stored before the handler runs and isn't taken back when the handler fails.
    EXPECT_TRUE(f->chk->Value());
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"failed chk_Click 1004"}));
    EXPECT_THROW(f->chk->setValue(false), com::Error);
}

TEST_F(FormsTest, FailingInitialiserLeavesTheFormUnloaded) {
    try {
        frmBroken::get();
        ADD_FAILURE() << "no error";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), 53);
    }
    EXPECT_FALSE(frmBroken::loaded());
}

TEST_F(FormsTest, CaptionsAreKeptVerbatimAndReportedOnlyWhenChanged) {
    auto f = frmTest::get();
    EXPECT_TRUE(seen.lines.empty()) << "the design step reports nothing";
    EXPECT_EQ(f->lblHeader->Caption(), u"Tally & Co\r\nTwo");
    // Equal to the design caption, so it isn't reported. Of the three writes here only the first
    // "Removing...50 %" is a change.
    f->lblStatus->setCaption(u"#");
    f->lblStatus->setCaption(u"Removing...50 %");
    f->lblStatus->setCaption(u"Removing...50 %");
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"lblStatus \"Removing...50 %\""}));
}

TEST_F(FormsTest, RenderDialogListsSeenControlsInDesignOrder) {
    auto f = frmTest::get();
    f->cmdRun->setEnabled(false);
    // Covers the escapes in one string: an invisible U+FEFF, a quote, a backslash and a control
    // character. The escapes in the expected text are doubled because they are printed as visible
    // characters.
    f->cmb->setText(u"\xFEFFTally\"s\\\x01");
    f->Show(vbModeless);
    // A disabled control is still listed and marked, whereas those that can't be seen are left
    // out: cmdLow, Frame9 with chkFar, and the hidden pageOver. Option buttons and check boxes
    // also show their value.
    EXPECT_EQ(renderDialog(*f),
              "dialog frmTest\n"
              "Frame4 Frame \"\"\n"
              "lblHeader Label \"Tally & Co\\r\\nTwo\"\n"
              "fraScope Frame \"\"\n"
              "opt1 OptionButton \"\" True\n"
              "opt2 OptionButton \"\" False\n"
              "fraOther Frame \"\"\n"
              "optA OptionButton \"\" True\n"
              "optB OptionButton \"\" False\n"
              "chk CheckBox \"\" False\n"
              "txt TextBox \"1\"\n"
              "cmb ComboBox \"\\u{FEFF}Tally\\\"s\\\\\\u{1}\"\n"
              "lblStatus Label \"#\"\n"
              "cmdRun CommandButton \"\" disabled\n"
              "cmdStop CommandButton \"\"\n"
              "cmdAsk CommandButton \"\"\n"
              "cmdOK CommandButton \"OK\"\n"
              "pageUnder Frame \"\"\n"
              "cmdUnder CommandButton \"\"\n");
}

TEST(EscapeText, EscapesQuotesBreaksAndControlCharacters) {
    EXPECT_EQ(escapeText(u"a\"b\\c\nd\re\tf"), "a\\\"b\\\\c\\nd\\re\\tf");
    // The explicit length is needed, as the string would otherwise end at the embedded zero.
    EXPECT_EQ(escapeText(std::u16string(u"x\0y", 3)), "x\\u{0}y");
    EXPECT_EQ(escapeText(u"\u20AC \U0001F600"), "\xE2\x82\xAC \xF0\x9F\x98\x80");
    // Half of a surrogate pair has no UTF-8 form, so it is written as an escape, while the
    // complete pair above becomes four bytes.
    EXPECT_EQ(escapeText(std::u16string(1, char16_t(0xD800))), "\\u{D800}");
}

TEST_F(FormsTest, SendMessageToAnUnknownWindowDoesNothing) {
    EXPECT_EQ(SendMessageW(12345, kWmNcLButtonDown, kHtCaption, 0), 0);
    auto f = frmTest::get();
    EXPECT_NE(f->hWnd(), 0);
    EXPECT_EQ(formByHandle(f->hWnd()), f);
}

}  // namespace
