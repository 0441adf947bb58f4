#pragma once
// frmRE: the feedback window, a web browser showing the feedback page and a button that
// closes the window.
#include <string>

#include "platform/forms/forms.h"

class frmRE : public forms::Form<frmRE> {
public:
    forms::WebBrowser* WebBrowser1 = nullptr;
    forms::CommandButton* CommandButton1 = nullptr;

    frmRE();

    // The next layout loads the page: each opening navigates once, and later layouts (the
    // window being moved) keep what the user typed into the page.
    void navigateAtNextLayout() { navigatePending_ = true; }

    void CommandButton1_Click();

protected:
    void UserForm_Layout() override;

private:
    bool navigatePending_ = true;
};
