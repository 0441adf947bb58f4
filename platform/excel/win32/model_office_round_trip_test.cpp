// Office's command bars and add-in list as the add-in reaches them from the application,
// through IDispatch both ways: the legacy menu's own steps, its button's Click, Exit's
// disconnection.
#include <gtest/gtest.h>

#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/excel/win32/model_test_support.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"

namespace {

using com::errorOf;
using com::Variant;

// The add-in's kind of sink: notes each click and may cancel the default action.
struct Sink : office::CommandBarButtonEvents {
    // Doubles as the click count. A click that brings no control is noted as text, so it shows as
    // a wrong tag instead of a crash.
    std::vector<std::string> tags;
    bool cancel = false;
    // Reading Tag calls back into the application while its click is still in progress.
    // cancelDefault is only ever set to true, never cleared.
    void Click(const std::shared_ptr<office::CommandBarButton>& ctrl, bool& cancelDefault) override {
        tags.push_back(ctrl ? com::toUtf8(ctrl->Tag()) : "no control");
        if (cancel) cancelDefault = true;
    }
};

// The fixture keeps the application's own bars and addins, so a test can click or register on that
// side while app shows the add-in's view through COM.
struct OfficeRoundTrip : ::testing::Test {
    std::shared_ptr<excel::Engine> engine = excel::Engine::create(u"11.0");
    std::shared_ptr<office::CommandBars> bars = office::CommandBars::create();
    std::shared_ptr<office::COMAddIns> addins = std::make_shared<office::COMAddIns>();
    std::shared_ptr<excel::Application> app;

    void SetUp() override {
        engine->setCommandBars(bars);
        engine->setCOMAddIns(addins);
        engine->newWorkbook(u"Book1");
        app = exceltest::overCom(engine->application());
    }
    void TearDown() override {
        // app goes first, since it holds COM objects itself. The counts then show that nothing
        // outlived the test, including the sink that was advised and never unadvised.
        app.reset();
        EXPECT_EQ(excel::win32::buttonSinkCount(), 0u);
        EXPECT_EQ(com::win32::objectsAlive(), 0);
    }
};

TEST_F(OfficeRoundTrip, TheLegacyMenuIsBuiltClickedAndRemovedThroughTheApplication) {
    auto bar = app->CommandBars()->Item(Variant(1));
    ASSERT_TRUE(bar);
    EXPECT_EQ(com::toUtf8(bar->Name()), "Worksheet Menu Bar");
    // Add returns a general control, so the cast succeeds only if the proxy was made for the
    // control's actual kind. The arguments given as {} are left out of the call.
    auto top = std::dynamic_pointer_cast<office::CommandBarPopup>(
        bar->Controls()->Add(Variant(long(office::msoControlPopup)), {}, {}, {}, Variant(false)));
    ASSERT_TRUE(top) << "a pop-up comes back as one";
    top->Caption(u"Tally&vane");
    auto button = std::dynamic_pointer_cast<office::CommandBarButton>(top->Controls()->Add(Variant(long(office::msoControlButton))));
    ASSERT_TRUE(button) << "a button comes back as one";
    button->Caption(u"&About");
    button->Tag(u"TLVN30_ABOUT");
    button->FaceId(487);
    button->Style(office::msoButtonIconAndCaption);
    EXPECT_EQ(button->FaceId(), 487);
    // Compares pointers: the parent reached from the button must be the very proxy that Add
    // returned.
    EXPECT_EQ(std::dynamic_pointer_cast<office::CommandBarPopup>(button->Parent()), top);

    auto sink = std::make_shared<Sink>();
    const long cookie = button->Advise(sink);
    // click takes a path of captions, ampersands included, or a tag, and returns whether the sink
    // cancelled the default action. Both forms reach this button, hence two equal tags below.
    EXPECT_FALSE(bars->click(u"Tally&vane/&About"));
    sink->cancel = true;
    EXPECT_TRUE(bars->click(u"TLVN30_ABOUT")) << "CancelDefault comes back";
    EXPECT_EQ(sink->tags, (std::vector<std::string>{"TLVN30_ABOUT", "TLVN30_ABOUT"}));
    button->Unadvise(cookie);
    bars->click(u"TLVN30_ABOUT");
    EXPECT_EQ(sink->tags.size(), 2u) << "no click after Unadvise";

    // A sink the add-in let go of is never called, as with the host's own bars.
    auto other = std::make_shared<Sink>();
    // The cookie is dropped on purpose: reset() releases the only strong reference, so the button
    // must not have been keeping the sink alive.
    button->Advise(other);
    other.reset();
    EXPECT_NO_THROW(bars->click(u"TLVN30_ABOUT"));

    // The add-in finds its menu by caption among the bar's controls and deletes it.
    int found = 0;
    for (const auto& c : bar->Controls()->items())
        if (c->Type() == office::msoControlPopup && c->Caption() == u"Tally&vane") ++found, c->Delete();
    EXPECT_EQ(found, 1);
    // Deleting the pop-up takes its button along, so the tag no longer finds anything to click.
    // The add-in's button proxy still exists, but its calls now raise.
    EXPECT_EQ(errorOf([&] { bars->click(u"TLVN30_ABOUT"); }), com::errInvalidCall);
    EXPECT_EQ(errorOf([&] { button->Caption(); }), office::errControlDeleted) << "a deleted control's error crosses";
}

TEST_F(OfficeRoundTrip, ExitDisconnectsTheAddInByItsProgId) {
    addins->registerAddIn(u"TallyvaneQV.Connect", u"Tallyvane QV", u"Counts and cleans", 0);
    auto list = app->COMAddIns();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 1);
    auto one = list->Item(Variant(u"TallyvaneQV.Connect"));
    EXPECT_EQ(com::toUtf8(one->Description()), "Counts and cleans");
    EXPECT_FALSE(one->Connect());
    // The add-in is already disconnected, so this checks that writing False again does no harm.
    EXPECT_NO_THROW(one->Connect(false));
    // An unknown ProgId raises the subscript error across COM; it does not come back as a null
    // object.
    EXPECT_EQ(errorOf([&] { list->Item(Variant(u"Nope")); }), com::errSubscript);
}

}  // namespace
