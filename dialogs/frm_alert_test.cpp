// The message window as its callers use it: waiting for OK or not, a second message
// into the window already open, a fresh design after every close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/frm_alert.h"
#include "platform/com/text.h"
#include "platform/forms/scripted_agent.h"

namespace {

// Records shows and closes in the order they happen, which lets a test tell a reused window from
// one that was closed and opened again.
class Shown : public forms::Observer {
public:
    std::vector<std::string> events;
    void formShown(const forms::UserForm& f) override { events.push_back("shown " + com::toUtf8(f.Name())); }
    void formClosed(const forms::UserForm& f) override { events.push_back("closed " + com::toUtf8(f.Name())); }
};

class FrmAlertTest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        forms::setUserAgent(&user);
        forms::addObserver(&shown);
    }
    // Runs before the fixture's members are destroyed, while the pointers handed to setUserAgent
    // and addObserver are still valid.
    void TearDown() override { forms::reset(); }

    forms::ScriptedAgent user;
    Shown shown;
};

TEST_F(FrmAlertTest, DesignAsTheWindowShowsIt) {
    auto f = frmAlert::get();
    EXPECT_EQ(f->Caption(), u"");
    EXPECT_DOUBLE_EQ(f->visibleWidth(), 234.0);
    // The form sets its height as 2145 twentieths of a point, and 2145 / 20 = 107.25.
    EXPECT_DOUBLE_EQ(f->visibleHeight(), 107.25);
    f->Show(forms::vbModeless);
    // Controls are listed in the order the constructor adds them, so moving an add call there
    // changes this text.
    EXPECT_EQ(forms::renderDialog(*f),
              "dialog frmAlert\n"
              "Frame1 Frame \"\"\n"
              "Frame2 Frame \"\"\n"
              "lblMessage Label \"#\"\n"
              "CommandButton1 CommandButton \"OK\"\n"
              "Image1 Image \"\"\n"
              "Frame3 Frame \"\"\n"
              "lblMessageHeading Label \"Tallyvane\"\n");
    // A long message wraps inside its label, and OK lies clear of it.
    EXPECT_TRUE(f->lblMessage->WordWrap());
    EXPECT_DOUBLE_EQ(f->lblMessage->Width(), 177.0);
    // The label starts at 6 and so ends at 42, three points above the OK button's top at 45.
    EXPECT_DOUBLE_EQ(f->lblMessage->Height(), 36.0);
    EXPECT_TRUE(f->CommandButton1->isUsable());
    EXPECT_TRUE(f->lblMessageHeading->isSeen());
    EXPECT_FALSE(f->CommandButton1->TakeFocusOnClick());
}

TEST_F(FrmAlertTest, ModalShowWaitsForOk) {
    bool openWhileWaiting = false;
    // The actions are queued before showAlert because a modal show returns only after the window
    // is closed; the flag is therefore set from inside the wait.
    user.call([&] { openWhileWaiting = frmAlert::loaded() && frmAlert::get()->isShown(); })
        .click(u"frmAlert", u"CommandButton1");
    showAlert(u"Done", true);
    EXPECT_TRUE(openWhileWaiting);
    EXPECT_FALSE(frmAlert::loaded()) << "OK unloads it";
    EXPECT_EQ(shown.events, (std::vector<std::string>{"shown frmAlert", "closed frmAlert"}));
}

// Showing a window that is already open raises no second shown event, and the new caption simply
// replaces the old one.
TEST_F(FrmAlertTest, TwoMessagesWithoutWaitingShareOneWindow) {
    showAlert(u"first", false);
    frmAlert::get()->lblMessage->setCaption(u"second");
    frmAlert::get()->Show(forms::vbModeless);
    EXPECT_EQ(frmAlert::get()->lblMessage->Caption(), u"second");
    EXPECT_EQ(shown.events, (std::vector<std::string>{"shown frmAlert"}));
    int alerts = 0;
    // Adds 1 for each loaded form of that name, so a second instance would give 2.
    for (const auto& f : forms::loadedForms()) alerts += f->Name() == u"frmAlert";
    EXPECT_EQ(alerts, 1);
}

// The caption is set before the modal Show, so the wait begins with the new text already in the
// window. One shown and one closed event prove that the open window was kept instead of being
// replaced.
TEST_F(FrmAlertTest, WaitingForAWindowAlreadyOpenReusesIt) {
    showAlert(u"Removed 3 rows", false);
    std::u16string textWhileWaiting;
    user.call([&] { textWhileWaiting = frmAlert::get()->lblMessage->Caption(); })
        .click(u"frmAlert", u"CommandButton1");
    showAlert(u"Please Add a Workbook or Open a File", true);
    EXPECT_EQ(textWhileWaiting, u"Please Add a Workbook or Open a File");
    EXPECT_FALSE(frmAlert::loaded());
    EXPECT_EQ(shown.events, (std::vector<std::string>{"shown frmAlert", "closed frmAlert"}));
}

// Unloading discards the changed instance, and the next get() builds one from the constructor. A
// caller that changes the heading must therefore set it again for each new window.
TEST_F(FrmAlertTest, EveryCloseReturnsToTheDesign) {
    auto f = frmAlert::get();
    f->lblMessageHeading->setCaption(u"Statistics");
    f->lblMessage->setCaption(u"List is Updated");
    // Leaves by the close box, a path that does not go through CommandButton1_Click.
    user.close(u"frmAlert");
    f->Show(forms::vbModal);
    EXPECT_FALSE(frmAlert::loaded()) << "the close box unloads it too";
    showAlert(u"next", false);
    EXPECT_EQ(frmAlert::get()->lblMessageHeading->Caption(), u"Tallyvane");
    EXPECT_EQ(frmAlert::get()->lblMessage->Caption(), u"next");
}

}  // namespace
