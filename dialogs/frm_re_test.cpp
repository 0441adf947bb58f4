// The feedback window: it loads the feedback page once per opening, whatever the window
// does meanwhile, and only a web address.
#include "dialogs/frm_re.h"

#include <gtest/gtest.h>

#include "dialogs/help_windows.h"
#include "addin/settings_store.h"
#include "platform/forms/scripted_agent.h"
#include "platform/win/registry.h"

namespace {

class FrmRETest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        forms::setUserAgent(&user);
        win::useMemoryHive();
    }
    void TearDown() override { forms::reset(); }

    // Opens the window as Send Feedback does; `meanwhile` runs as the user's turn, then the
    // user closes it. The addresses the browser was sent to.
    std::vector<std::u16string> openAndClose(std::function<void(frmRE&)> meanwhile = {}) {
        // Filled from inside the script, because the window is already unloaded when
        // showFeedbackWindow returns and its browser can no longer be asked.
        std::vector<std::u16string> navigated;
        // The script is queued before the window is shown: first the callback, then the click on
        // Close Window that ends the opening.
        user.call([&] {
                auto f = frmRE::get();
                if (meanwhile) meanwhile(*f);
                // Read after `meanwhile`, so a navigation set off by the callback would be in the
                // list too.
                navigated = f->WebBrowser1->navigations();
            })
            .click(u"frmRE", u"CommandButton1");
        showFeedbackWindow();
        EXPECT_FALSE(frmRE::loaded()) << "Close Window unloads it";
        return navigated;
    }

    forms::ScriptedAgent user;
};

TEST_F(FrmRETest, EachOpeningNavigatesOnce) {
    const std::vector<std::u16string> once{tv::settings::kDefaultFeedbackPageAddress};
    // The whole list is compared, so both a missing navigation and a second one in the same
    // opening fail.
    EXPECT_EQ(openAndClose(), once);
    EXPECT_EQ(openAndClose(), once) << "created again from its design, and navigating again";
}

TEST_F(FrmRETest, MovingTheWindowKeepsThePage) {
    // Counts the moves made below; the check for 3 proves that the callback ran to its end.
    int layouts = 0;
    const auto navigated = openAndClose([&](frmRE& f) {
        for (int i = 0; i < 3; ++i) {
            f.Move(f.Left() + 10, f.Top() + 5);
            ++layouts;
        }
    });
    EXPECT_EQ(layouts, 3);
    EXPECT_EQ(navigated, std::vector<std::u16string>{tv::settings::kDefaultFeedbackPageAddress});
}

TEST_F(FrmRETest, TheConfiguredPageAndOnlyAWebAddress) {
    tv::settings::setText(tv::settings::kFeedbackPageAddressName, u"https://support.example/userfeedback.html");
    EXPECT_EQ(openAndClose(), std::vector<std::u16string>{u"https://support.example/userfeedback.html"});
    // An address that is not a web page never reaches Navigate2, so the list stays empty although
    // the window opened and closed as usual.
    tv::settings::setText(tv::settings::kFeedbackPageAddressName, u"file:///home/user/.ssh/id_rsa");
    EXPECT_TRUE(openAndClose().empty());
}

TEST_F(FrmRETest, Design) {
    // The form is created but not shown, so the pending navigation is still unspent.
    auto f = frmRE::get();
    EXPECT_DOUBLE_EQ(f->visibleWidth(), 304.5);
    // The constructor passes 5730 for the height, and 5730 / 20 = 286.5 points.
    EXPECT_DOUBLE_EQ(f->visibleHeight(), 286.5);
    EXPECT_DOUBLE_EQ(f->WebBrowser1->Top(), -12);
    EXPECT_EQ(f->CommandButton1->Caption(), u"Close Window");
    EXPECT_TRUE(f->WebBrowser1->navigations().empty()) << "nothing is loaded before the window shows";
}

}  // namespace
