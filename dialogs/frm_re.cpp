#include "dialogs/frm_re.h"

#include "addin/settings_store.h"
#include "platform/win/shell.h"

using forms::rgb;

frmRE::frmRE() : Form(u"frmRE") {
    setCaption(u"Send Feedback");
    setWidth(304.5);
    setHeight(5730);  // 286.5 points
    setBackColor(rgb(255, 241, 215));

    // Placed 12 points above the window's top edge, so that its own top border is hidden.
    WebBrowser1 = add<forms::WebBrowser>(u"WebBrowser1");
    WebBrowser1->place(0, -12, 300, 253.5);

    CommandButton1 = add<forms::CommandButton>(u"CommandButton1");
    CommandButton1->place(90, 250.5, 109.5, 19.5);
    CommandButton1->setCaption(u"Close Window");
    CommandButton1->Font() = {u"Verdana", 9, true, false};
    CommandButton1->setForeColor(rgb(64, 64, 64));
    CommandButton1->onClick = [this] { CommandButton1_Click(); };
}

void frmRE::UserForm_Layout() {
    if (!navigatePending_) return;
    navigatePending_ = false;
    // Only a web page is shown; any other address leaves the browser blank.
    const auto address = tv::settings::feedbackPageAddress();
    if (win::isOpenableWebAddress(address)) WebBrowser1->Navigate2(address);
}

void frmRE::CommandButton1_Click() { Unload(); }
