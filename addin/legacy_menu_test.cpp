// The legacy menu on a host without a ribbon: its build, its sinks, clicks reaching the
// menu dispatcher, and its removal at disconnection.
#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "addin/button_sink.h"
#include "platform/office/command_bars.h"

namespace {

using tv::DispatchCall;

// Closes whatever window waits (the families' own dialogs are not looked at here).
class ClosingUser : public forms::ScriptedAgent {
public:
    // Scripted actions go first; only when there is none for the waiting window is it closed here.
    // The extra pointer keeps the form alive until Unload has returned.
    bool nextAction(forms::UserForm& waiting) override {
        if (ScriptedAgent::nextAction(waiting)) return true;
        auto keep = waiting.shared_from_this();
        if (waiting.isShown()) waiting.Unload();
        return true;
    }
};

class LegacyMenuTest : public tvtest::AddinTest {
protected:
    void start(const std::u16string& version = u"11.0") {
        // The command bars must be attached before the host starts, because the menu is built
        // during the connection. Version 11.0 takes the path without a ribbon.
        engine = excel::Engine::create(version);
        bars = office::CommandBars::create();
        engine->setCommandBars(bars);
        startHost(version);
    }

    // Matches by caption alone. A control that is not a pop-up would still be counted, but as a
    // null pointer.
    std::vector<std::shared_ptr<office::CommandBarPopup>> menus() const {
        std::vector<std::shared_ptr<office::CommandBarPopup>> out;
        for (const auto& c : bars->Item(1)->Controls()->items())
            if (c->Caption() == u"Tally&vane") out.push_back(std::dynamic_pointer_cast<office::CommandBarPopup>(c));
        return out;
    }

    std::shared_ptr<office::CommandBars> bars;
};

TEST_F(LegacyMenuTest, VersionElevenGetsTheMenuAtTheEndOfTheMenuBar) {
    start();
    auto bar = bars->Item(1);
    // Stops the test unless there is exactly one menu, since the next line takes the first
    // element.
    ASSERT_EQ(menus().size(), 1u);
    auto top = menus()[0];
    EXPECT_EQ(bar->Controls()->items().back(), top) << "added at the end";
    EXPECT_TRUE(bar->Visible());
    EXPECT_TRUE(top->Visible());
    EXPECT_TRUE(top->BeginGroup());
    EXPECT_FALSE(top->Temporary());

    const std::string want =
        "popup \"Tally&vane\"\n"
        "  popup \"&Count Tools\"\n"
        "    button \"1. Count ActiveSheet\" tag=TLVN30_CT1\n"
        "    button \"2. Count all Worksheets\" tag=TLVN30_CT2\n"
        "    button \"3. Count in Selected Cells\" tag=TLVN30_CT3\n"
        "    button \"4. Count Duplicate Rows in Selection\" tag=TLVN30_CT4\n"
        "    button \"5. Count Unique Rows in Selection\" tag=TLVN30_CT5\n"
        "  button \"&About Tallyvane\" tag=TLVN30_ABOUT\n"
        "  button \"&User Guide\" tag=TLVN30_HELP\n"
        "  button \"&Send Feedback...\" tag=TLVN30_FED\n"
        "  button \"E&xit Tallyvane\" tag=TLVN30_EXIT\n";
    const auto all = bars->describe();
    // Compares from the menu's first line to the end of the description, so anything listed after
    // the menu would fail the test as well.
    EXPECT_EQ(all.substr(all.find("popup \"Tally&vane\"")), want);

    // Icons, styles and groups of the nine buttons, in menu order.
    struct Row {
        long faceId;
        bool beginGroup;
    } rows[] = {{8, false},   {488, false}, {800, false},  {537, true},  {2131, false},
                {487, true},  {984, false}, {1677, true},  {1091, true}};
    std::vector<std::shared_ptr<office::CommandBarButton>> buttons;
    // The sub-menu is the first control of the top pop-up, counted from 1. Its five buttons are
    // collected first, then the four from position 2 on, which gives the order of the rows above.
    auto sub = std::dynamic_pointer_cast<office::CommandBarPopup>(top->Controls()->Item(1));
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->Temporary());
    for (const auto& c : sub->Controls()->items()) buttons.push_back(std::dynamic_pointer_cast<office::CommandBarButton>(c));
    for (long i = 2; i <= top->Controls()->Count(); ++i)
        buttons.push_back(std::dynamic_pointer_cast<office::CommandBarButton>(top->Controls()->Item(i)));
    ASSERT_EQ(buttons.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(buttons[i]);
        EXPECT_EQ(buttons[i]->FaceId(), rows[i].faceId);
        EXPECT_EQ(buttons[i]->BeginGroup(), rows[i].beginGroup);
        EXPECT_EQ(buttons[i]->Style(), office::msoButtonIconAndCaption);
        EXPECT_FALSE(buttons[i]->Temporary());
        EXPECT_EQ(buttons[i]->sinkCount(), 1) << "exactly one sink a button";
    }
    auto& s = tv::state();
    EXPECT_EQ(s.buttonSinks.size(), 9u);
    EXPECT_EQ(s.buttonSink, s.buttonSinks.back());
    EXPECT_TRUE(engine->application()->ScreenUpdating()) << "screen updating is on again";
    // setDefaultLanguage relies on this state: when it finds no entries it falls back to the
    // English line.
    EXPECT_TRUE(s.languageEntries.empty()) << "no language table on this path";
}

// Follows a click from the button through its sink to the dispatcher, by tag and then once by
// caption path.
TEST_F(LegacyMenuTest, ClicksReachTheMenuDispatcherAndCancelTheDefault) {
    ClosingUser closing;
    forms::setUserAgent(&closing);
    start();
    const struct {
        const char16_t* tag;
        DispatchCall call;
    } cases[] = {
        {u"TLVN30_CT1", {u"CountTool_Module.callCountTool", u"countActiveSheet"}},
        {u"TLVN30_CT5", {u"CountTool_Module.callCountEntries", u"countUniques"}},
        {u"TLVN30_ABOUT", {u"frmWC", u""}},
        {u"TLVN30_HELP", {u"frmWC", u""}},
        {u"TLVN30_FED", {u"frmRE", u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.tag));
        // Emptied for each case, so the first call recorded belongs to this click. Only the first
        // is compared, as the window or count that it starts may record more.
        calls.clear();
        EXPECT_TRUE(bars->click(c.tag)) << "CancelDefault";
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), c.call);
    }
    // The same by caption path, as a user finds it.
    calls.clear();
    EXPECT_TRUE(bars->click(u"Tally&vane/&Count Tools/2. Count all Worksheets"));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (DispatchCall{u"CountTool_Module.callCountTool", u"countAllSheet"}));
}

TEST_F(LegacyMenuTest, FeedbackFromTheMenuOpensTheFeedbackWindow) {
    start();
    // Queued before the menu is clicked, because the click does not return until the window has
    // closed.
    user.click(u"frmRE", u"CommandButton1");
    EXPECT_TRUE(bars->click(u"TLVN30_FED"));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"shown frmRE", "closed frmRE"}));
}

TEST_F(LegacyMenuTest, ExitFromTheMenuDisconnectsAndTakesTheMenuAway) {
    start();
    // A weak pointer does not keep the sink alive, so it can show later that the add-in let go of
    // it. A shared pointer here would make that check fail.
    std::weak_ptr<com::Object> firstSink = tv::state().buttonSinks.front();
    // Exit asks a question first; the answer has to be waiting before the click.
    user.answer(forms::vbYes);
    EXPECT_TRUE(bars->click(u"TLVN30_EXIT"));
    EXPECT_FALSE(addin()->Connect());
    EXPECT_TRUE(menus().empty());
    EXPECT_TRUE(tv::state().buttonSinks.empty());
    EXPECT_TRUE(firstSink.expired()) << "the sinks are released";
    EXPECT_THROW(bars->click(u"TLVN30_ABOUT"), com::Error) << "the button is gone";
}

TEST_F(LegacyMenuTest, DisconnectionRemovesTheMenuAndReconnectionAddsExactlyOne) {
    start();
    addin()->Connect(false);
    EXPECT_TRUE(menus().empty());
    addin()->Connect(true);
    ASSERT_EQ(menus().size(), 1u);
    EXPECT_EQ(bars->Item(1)->Controls()->items().back(), menus()[0]);

    // Building again in the same connection leaves one menu too.
    auto connect = connectObject();
    // Building again first removes the menu and empties the list of sinks. Without that there
    // would be two menus and eighteen sinks.
    call(*connect, u"txtRemoverMB_Add");
    EXPECT_EQ(menus().size(), 1u);
    EXPECT_EQ(tv::state().buttonSinks.size(), 9u) << "the sinks of the earlier build are gone";
    calls.clear();
    user.click(u"frmWC", u"CommandButton3");
    EXPECT_TRUE(bars->click(u"TLVN30_ABOUT"));
    // A sink left over from the earlier build would show up here as a second call.
    EXPECT_EQ(calls, (std::vector<DispatchCall>{{u"frmWC", u""}})) << "one click, one dispatch";
}

// Both old copies must go when the add-in connects, leaving just the one it builds. The other
// control's caption begins with a similar name, which shows that only the exact caption counts.
TEST_F(LegacyMenuTest, CopiesLeftByAnEarlierSessionAreAllRemoved) {
    engine = excel::Engine::create(u"11.0");
    bars = office::CommandBars::create();
    engine->setCommandBars(bars);
    // Two sessions that ended without disconnecting, and a control of someone else.
    for (int i = 0; i < 2; ++i)
        bars->Item(1)->Controls()->Add(com::Variant(10L), {}, {}, {}, com::Variant(false))->Caption(u"Tally&vane");
    bars->Item(1)->Controls()->Add(com::Variant(10L))->Caption(u"Tallyvane Extras");
    startHost(u"11.0");
    EXPECT_EQ(menus().size(), 1u);
    // The look-up raises an error when no control has the caption, so the absence of an error
    // proves that the control is still there.
    EXPECT_NO_THROW(bars->Item(1)->Controls()->Item(com::Variant(u"Tallyvane Extras")));

    auto connect = connectObject();
    call(*connect, u"remMenuBar");
    EXPECT_TRUE(menus().empty());
    // With nothing left to remove it fails as a look-up by caption does.
    try {
        call(*connect, u"remMenuBar");
        // Reached only if the call before it returned normally, which counts as a failure.
        FAIL() << "no error";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errInvalidCall);
    }
}

TEST_F(LegacyMenuTest, RibbonVersionsHaveNoMenuAndLeaveTheBarsAlone) {
    start(u"16.0");
    // Taken after the add-in has connected, so the comparison below covers what disconnecting does
    // to the bars.
    const auto before = bars->describe();
    EXPECT_TRUE(menus().empty());
    addin()->Connect(false);
    EXPECT_EQ(bars->describe(), before);
}

TEST_F(LegacyMenuTest, AMissingMenuBarBuildsNothingAndConnectsAllTheSame) {
    engine = excel::Engine::create(u"11.0");
    // Without command bars the look-up of the menu bar raises an error, and every later step then
    // lacks its object. All of them are skipped one by one, no sink is made, and the last step
    // still turns screen updating on.
    startHost(u"11.0");  // no command bars at all
    EXPECT_TRUE(connectObject()->connected());
    EXPECT_TRUE(tv::state().buttonSinks.empty());
    EXPECT_TRUE(engine->application()->ScreenUpdating());
}

}  // namespace
