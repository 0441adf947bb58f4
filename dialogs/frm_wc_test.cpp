// The about window as the user steps through it: the opening state, Prev and Next, text
// typed into the list, the version box and the banner.
#include "dialogs/frm_wc.h"

#include <gtest/gtest.h>

#include "dialogs/help_windows.h"
#include "addin/settings_store.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/scripted_agent.h"
#include "platform/win/registry.h"
#include "platform/win/resources.h"
#include "platform/win/shell.h"
#include "resources/builtin_resources.h"

namespace {

// The first name keeps the byte order mark, because resourceText passes the text through
// undecoded.
const std::u16string kNames[] = {u"\uFEFFTallyvane Utility >", u"1. Count ActiveSheet", u"2. Count all Worksheets",
                                 u"3. Count in Selected Cells", u"4. Count Duplicate Rows in Selection",
                                 u"5. Count Unique Rows in Selection"};
// The last entry ends in a real NUL. It is appended to a std::u16string because a string built
// from a literal stops before the terminator.
const std::u16string kDescriptions[] = {
    u"\uFEFFA collection of tools to show statistics of Workbook",
    u"This tool is used to show statistics of Current Active Sheet",
    u"This tool is used to show statistics of All Worksheets of Workbook",
    u"This tool is used to show statistics of Selected Cells",
    u"This tool is used to count duplicate rows in selection",
    std::u16string(u"This tool is used to count unique rows in selection") + u'\0',
};
// Must equal the text the constructor puts into txtDesc, character for character; only the line
// breaks in the source differ.
constexpr char16_t kDesignDescription[] =
    u"Tallyvane is an useful addin for Excel to Count words, characters and duplicate entries in Excel. It is fast & "
    u"Reliable and you can save your precious time & Money.";

class FrmWCTest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        forms::setUserAgent(&user);
        win::useMemoryHive();
        tv::ensureBuiltInResources();
        // Records the addresses handed to the shell, so tests can check what the banner would
        // open.
        win::setShellOpenHook([this](const std::u16string& a) { opened.push_back(a); });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the fixture is destroyed.
        win::setShellOpenHook({});
        forms::reset();
        // One test clears the resources; registering them again gives later tests the lists back.
        tv::registerBuiltInResources();
    }
    std::shared_ptr<frmWC> open() {
        auto f = frmWC::get();
        // Modeless, so Show returns and the test itself can click and type. The tests that go
        // through showAboutWindow queue a script instead.
        f->Show(forms::vbModeless);
        return f;
    }
    // Where the window stands: the selected position, the description, Prev and Next usable.
    struct Stand {
        // Compared as a whole, so a step that updates the position but forgets the description or
        // a button fails.
        long at;
        std::u16string description;
        bool prev, next;
        bool operator==(const Stand&) const = default;
    };
    static Stand stand(const frmWC& f) {
        return {f.cmbListOfTools->ListIndex(), f.txtDesc->Text(), f.cmdPrev->Enabled(), f.cmdNext->Enabled()};
    }

    forms::ScriptedAgent user;
    std::vector<std::u16string> opened;
};

TEST_F(FrmWCTest, OpensWithTheListFilledAndNothingSelected) {
    auto f = open();
    ASSERT_EQ(f->cmbListOfTools->ListCount(), 6);
    for (long i = 0; i < 6; ++i) EXPECT_EQ(f->cmbListOfTools->List(i), kNames[i]) << i;
    ASSERT_EQ(f->toolDescriptions.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f->toolDescriptions[i], kDescriptions[i]) << i;
    EXPECT_EQ(f->cmbListOfTools->Text(), u"About Tallyvane");
    // Position -1 with Prev off and Next on comes from the design, as no change event has set the
    // buttons yet.
    EXPECT_EQ(stand(*f), (Stand{-1, kDesignDescription, false, true}));
    const auto& version = f->txtVersion->Text();
    EXPECT_EQ(version.substr(0, version.find(u"\r\n")), u"Version: 3.0 | Edition: Premium");
    EXPECT_TRUE(f->txtVersion->Locked());
    EXPECT_DOUBLE_EQ(f->visibleWidth(), 456.75);
    EXPECT_DOUBLE_EQ(f->visibleHeight(), 291);
}

TEST_F(FrmWCTest, NextStepsThroughEveryEntryAndPrevStopsAtTheFirstTool) {
    auto f = open();
    // Prev is usable only where the position is above 1, so it is off in the first two rows; Next
    // is off only in the last, at 5.
    const Stand want[] = {
        {0, kDescriptions[0], false, true}, {1, kDescriptions[1], false, true}, {2, kDescriptions[2], true, true},
        {3, kDescriptions[3], true, true},  {4, kDescriptions[4], true, true},  {5, kDescriptions[5], true, false},
    };
    for (const auto& w : want) {
        // The first click goes from -1 to 0, so six clicks visit all six entries.
        forms::click(*f->cmdNext);
        EXPECT_EQ(stand(*f), w) << w.at;
    }
    EXPECT_THROW(forms::click(*f->cmdNext), forms::ActionRefused) << "Next is disabled at the last entry";

    // Four clicks lead from 5 through 4, 3 and 2 to 1.
    for (int i = 0; i < 4; ++i) forms::click(*f->cmdPrev);
    EXPECT_EQ(stand(*f), (Stand{1, kDescriptions[1], false, true})) << "Prev disables itself at the first tool";
    // Entry 0 is reached again only through the list.
    forms::type(*f->cmbListOfTools, kNames[0]);
    EXPECT_EQ(stand(*f), (Stand{0, kDescriptions[0], false, true}));
}

TEST_F(FrmWCTest, TextThatNamesNoEntryLeavesTheDescriptionAsItWas) {
    auto f = open();
    // Three clicks from -1 select position 2, whose description must survive the text typed next.
    forms::click(*f->cmdNext);
    forms::click(*f->cmdNext);
    forms::click(*f->cmdNext);
    forms::type(*f->cmbListOfTools, u"no such tool");
    // The selection is gone but the description of position 2 remains. Prev is off because -1 is
    // not above 1, and Next is on because -1 is not the last position.
    EXPECT_EQ(stand(*f), (Stand{-1, kDescriptions[2], false, true}));
    // Next goes on from there as from the opening state.
    forms::click(*f->cmdNext);
    EXPECT_EQ(stand(*f), (Stand{0, kDescriptions[0], false, true}));
    // Typing an entry's exact name selects it, here position 4, and the description and both
    // buttons follow.
    forms::type(*f->cmbListOfTools, kNames[4]);
    EXPECT_EQ(stand(*f), (Stand{4, kDescriptions[4], true, true}));
}

TEST_F(FrmWCTest, TheBannerOpensTheHomePageOnlyWhenItIsAWebAddress) {
    auto f = open();
    forms::click(*f->Frame4);
    EXPECT_EQ(opened, (std::vector<std::u16string>{tv::settings::kDefaultHomePageAddress}));

    tv::settings::setText(tv::settings::kHomePageAddressName, u"https://home.example/tallyvane");
    // The window stays open across the change, so this also shows that the address is read at
    // click time.
    forms::click(*f->Frame4);
    EXPECT_EQ(opened.back(), u"https://home.example/tallyvane");

    // A local file, a program path, a script and a scheme other than http or https: each must stop
    // before the shell is asked.
    for (const char16_t* bad : {u"file:///etc/passwd", u"C:\\Windows\\notepad.exe", u"javascript:alert(1)",
                                u"ftp://files.example/"}) {
        tv::settings::setText(tv::settings::kHomePageAddressName, bad);
        // Emptied in each round, so an address recorded earlier cannot hide or cause a failure.
        opened.clear();
        forms::click(*f->Frame4);
        EXPECT_TRUE(opened.empty()) << com::toUtf8(bad);
    }
}

TEST_F(FrmWCTest, ExitUnloadsAndTheNextOpeningStartsFromTheDesign) {
    // Two steps and Exit are queued before the window opens, leaving the first opening at position
    // 1 with another description for the second one to lose.
    user.click(u"frmWC", u"cmdNext").click(u"frmWC", u"cmdNext").click(u"frmWC", u"CommandButton3");
    showAboutWindow();
    EXPECT_FALSE(frmWC::loaded());
    // Stays empty if the scripted callback never runs, and an empty optional does not equal the
    // expected Stand.
    std::optional<Stand> seen;
    user.call([&] { seen = stand(*frmWC::get()); }).click(u"frmWC", u"CommandButton3");
    showAboutWindow();
    EXPECT_EQ(seen, (Stand{-1, kDesignDescription, false, true}));
}

TEST_F(FrmWCTest, WithoutItsListsTheWindowDoesNotOpen) {
    // Done after SetUp has registered the lists, so the window finds neither of them.
    win::clearResources();
    try {
        showAboutWindow();
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "the window opened";
    } catch (const com::Error& e) {
        // The number raised in resourceText, which has passed unchanged through
        // UserForm_Initialize and showAboutWindow.
        EXPECT_EQ(e.number(), 326);
    }
}

}  // namespace
