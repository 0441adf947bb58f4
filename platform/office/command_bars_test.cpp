/*
 * Exercises the menu model through its public calls, with a recording sink standing in for an
 * add-in's handler. A fixture builds a new set of bars for each test, and two helpers add
 * captioned pop-ups and buttons to it. The tests cover lookup and insertion, then clicks by tag
 * and by path, then released sinks and deletion during a click. The shared log shows which
 * handlers ran, in what order, and what cancel flag each received.
 */
#include "platform/office/command_bars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/com/test_support.h"
#include "platform/com/text.h"

namespace office {
namespace {

using com::errorOf;

using ::testing::HasSubstr;

// Writes one log line per Click with the cancel flag as it came in. The log is a raw pointer, so
// the vector must outlive the sink.
struct Sink : CommandBarButtonEvents {
    std::vector<std::string>* log;
    std::string name;
    bool cancel;
    std::function<void(const std::shared_ptr<CommandBarButton>&)> also;
    Sink(std::vector<std::string>* l, std::string n, bool c = true) : log(l), name(std::move(n)), cancel(c) {}
    void Click(const std::shared_ptr<CommandBarButton>& Ctrl, bool& CancelDefault) override {
        log->push_back(name + " " + com::toUtf8(Ctrl->Tag()) + (CancelDefault ? " in:True" : " in:False"));
        // Runs after the log line because the hook may delete the control, and Ctrl->Tag() would
        // then raise.
        if (also) also(Ctrl);
        // Sets the flag but never clears it, so a cancel from an earlier sink survives a sink
        // created with false.
        if (cancel) CancelDefault = true;
    }
};

std::shared_ptr<CommandBarPopup> popup(const std::shared_ptr<CommandBarControls>& in, const std::u16string& caption) {
    auto p = std::dynamic_pointer_cast<CommandBarPopup>(in->Add(msoControlPopup, {}, {}, {}, false));
    p->Caption(caption);
    return p;
}

std::shared_ptr<CommandBarButton> button(const std::shared_ptr<CommandBarControls>& in, const std::u16string& caption,
                                         const std::u16string& tag) {
    auto b = std::dynamic_pointer_cast<CommandBarButton>(in->Add(msoControlButton));
    b->Caption(caption);
    b->Tag(tag);
    b->Style(msoButtonIconAndCaption);
    return b;
}

struct CommandBarsFixture : ::testing::Test {
    // Members are initialised in declaration order, so bars has to stand before menuBar, which is
    // read from it.
    std::shared_ptr<CommandBars> bars = CommandBars::create();
    std::shared_ptr<CommandBar> menuBar = bars->Item(1);
    std::vector<std::string> log;
};

TEST_F(CommandBarsFixture, MenuBarByIndexOrNameAndAddedMenusGoLast) {
    EXPECT_EQ(bars->Item(u"worksheet menu bar"), menuBar);
    EXPECT_EQ(menuBar->Name(), u"Worksheet Menu Bar");
    // Read from the bar instead of written as a number, so the positions below hold if the
    // built-in menus change.
    long builtIns = menuBar->Controls()->Count();
    auto top = popup(menuBar->Controls(), u"Tally&vane");
    EXPECT_EQ(top->Index(), builtIns + 1);
    EXPECT_EQ(top->Parent(), menuBar);
    EXPECT_EQ(menuBar->Controls()->Item(u"Tally&vane"), top);
    EXPECT_EQ(menuBar->Controls()->Item(u"tallyvane"), top);  // case and "&" do not matter
    EXPECT_EQ(menuBar->Controls()->Item(builtIns + 1), top);

    // Inserting at position 1 pushes the other controls up, so top no longer sits at builtIns + 1
    // from here on.
    auto first = menuBar->Controls()->Add(msoControlButton, {}, {}, 1, true);
    EXPECT_EQ(first->Index(), 1);
    EXPECT_TRUE(first->Temporary());
    EXPECT_FALSE(top->Temporary());

    EXPECT_EQ(errorOf([&] { menuBar->Controls()->Item(u"No such menu"); }), com::errInvalidCall);
    EXPECT_EQ(errorOf([&] { menuBar->Controls()->Item(99); }), com::errSubscript);
    // Only 1 and 10 are accepted as control types.
    EXPECT_EQ(errorOf([&] { menuBar->Controls()->Add(4); }), com::errInvalidCall);
    EXPECT_EQ(errorOf([&] { bars->Item(u"Nope"); }), com::errInvalidCall);
    EXPECT_EQ(errorOf([&] { bars->Item(0); }), com::errSubscript);
}

TEST_F(CommandBarsFixture, ClickReachesEverySinkAndReturnsCancelDefault) {
    auto top = popup(menuBar->Controls(), u"Tally&vane");
    auto sub = popup(top->Controls(), u"&Count Tools");
    auto about = button(top->Controls(), u"&About Tallyvane", u"TLVN30_ABOUT");
    auto count = button(sub->Controls(), u"1. Count ActiveSheet", u"TLVN30_CT1");
    auto s1 = std::make_shared<Sink>(&log, "s1", false);
    // The only one of the three that cancels, and it sits in the middle, so the log can show the
    // flag before and after it.
    auto s2 = std::make_shared<Sink>(&log, "s2", true);
    auto s3 = std::make_shared<Sink>(&log, "s3", false);
    about->Advise(s1);
    about->Advise(s2);
    about->Advise(s2);  // bound once
    about->Advise(s3);
    count->Advise(s1);

    EXPECT_EQ(bars->FindControl({}, {}, u"TLVN30_CT1"), count);
    EXPECT_EQ(menuBar->FindControl({}, {}, u"TLVN30_CT1"), nullptr);  // not recursive by default
    EXPECT_EQ(menuBar->FindControl({}, {}, u"TLVN30_CT1", {}, true), count);
    EXPECT_EQ(bars->FindControl({}, {}, u"nothing"), nullptr);
    // 1.4 rounds to 1, the button type, so the fraction does not prevent a match.
    EXPECT_EQ(bars->FindControl(com::Variant(1.4), {}, u"TLVN30_CT1"), count);  // msoControlButton, as a Long
    try {
        bars->FindControl(com::Variant(1e300), {}, u"TLVN30_CT1");  // no Long: an overflow, not a guess
        ADD_FAILURE();
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errOverflow);
    }

    // s1 and s2 receive False; s2 sets the flag, so s3 receives True and the click returns True.
    // Each name appears once, which also shows that the second Advise of s2 added nothing.
    EXPECT_TRUE(bars->click(u"TLVN30_ABOUT"));
    EXPECT_EQ(log, (std::vector<std::string>{"s1 TLVN30_ABOUT in:False", "s2 TLVN30_ABOUT in:False",
                                             "s3 TLVN30_ABOUT in:True"}));
    log.clear();
    // No tag equals this text, so the caption path is followed, ignoring case and "&". Only s1 is
    // bound there and it does not cancel, hence False.
    EXPECT_FALSE(bars->click(u"Tallyvane/count tools/1. Count ActiveSheet"));
    EXPECT_EQ(log, (std::vector<std::string>{"s1 TLVN30_CT1 in:False"}));

    EXPECT_EQ(errorOf([&] { bars->click(u"TLVN30_NONE"); }), com::errInvalidCall);
    EXPECT_EQ(errorOf([&] { bars->click(u"Tally&vane"); }), com::errInvalidCall);  // a pop-up
    // Only the pop-up is disabled; the button's own flag stays True, so the error comes from the
    // check of its containers.
    sub->Enabled(false);
    EXPECT_EQ(errorOf([&] { bars->click(u"TLVN30_CT1"); }), com::errAppDefined);
    // Two spaces per level: the pop-up is at depth 1 and its button at depth 2. The button is not
    // marked disabled because the text shows each control's own flags.
    EXPECT_THAT(bars->describe(), HasSubstr("  popup \"&Count Tools\" disabled\n    button \"1. Count ActiveSheet\" "
                                            "tag=TLVN30_CT1\n"));
}

TEST_F(CommandBarsFixture, ReleasedSinksAreNotCalledAndDeleteUnbinds) {
    auto top = popup(menuBar->Controls(), u"Tally&vane");
    auto b = button(top->Controls(), u"E&xit Tallyvane", u"TLVN30_EXIT");
    auto kept = std::make_shared<Sink>(&log, "kept");
    {
        auto gone = std::make_shared<Sink>(&log, "gone");
        b->Advise(gone);
        b->Advise(kept);
    }
    // The binding of gone is still in the list, but its sink died with the block above, so it is
    // not counted.
    EXPECT_EQ(b->sinkCount(), 1);
    EXPECT_TRUE(bars->click(u"TLVN30_EXIT"));
    EXPECT_EQ(log, (std::vector<std::string>{"kept TLVN30_EXIT in:False"}));

    // A handler that deletes the whole menu: the button stays usable for the
    // rest of the event, later sinks are not called, and the menu is gone.
    log.clear();
    auto second = std::make_shared<Sink>(&log, "second");
    b->Advise(second);
    // Deletes the parent pop-up, not the button itself, so the button is reached through the
    // recursive marking.
    kept->also = [&](const std::shared_ptr<CommandBarButton>&) { menuBar->Controls()->Item(u"Tally&vane")->Delete(); };
    // Still True, because kept sets the flag after its hook has deleted the menu.
    EXPECT_TRUE(bars->click(u"TLVN30_EXIT"));
    // second was collected before the first handler ran, but its cookie had gone from the button
    // by its turn, so it was skipped.
    EXPECT_EQ(log, (std::vector<std::string>{"kept TLVN30_EXIT in:False"}));
    EXPECT_EQ(b->sinkCount(), 0);
    // The local pointer b keeps the object itself alive, so its deleted state can still be
    // examined.
    EXPECT_TRUE(b->deleted());
    EXPECT_EQ(errorOf([&] { b->Caption(); }), errControlDeleted);
    EXPECT_EQ(errorOf([&] { b->Execute(); }), errControlDeleted);
    EXPECT_EQ(bars->FindControl({}, {}, u"TLVN30_EXIT"), nullptr);
    EXPECT_EQ(errorOf([&] { menuBar->Controls()->Item(u"Tally&vane"); }), com::errInvalidCall);
}

}  // namespace
}  // namespace office
