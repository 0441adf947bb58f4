#pragma once
// frmAlert: the add-in's message window, a heading, an information icon, one message
// and OK. Callers set the message on the shared instance, then show it modally (they
// wait for OK) or without waiting:
//
//     frmAlert::get()->lblMessage->setCaption(u"Done");
//     frmAlert::get()->Show(forms::vbModeless);
//
// or, the same in one call, showAlert(u"Done", false). A message for a window that is
// already open goes into that window. OK (or the close box) unloads it, so the next
// message starts from the design again (the heading "Tallyvane").
#include <string>

#include "platform/forms/forms.h"

class frmAlert : public forms::Form<frmAlert> {
public:
    forms::Frame* Frame1 = nullptr;
    forms::Frame* Frame2 = nullptr;
    forms::Label* lblMessage = nullptr;
    forms::CommandButton* CommandButton1 = nullptr;
    forms::Image* Image1 = nullptr;
    forms::Frame* Frame3 = nullptr;
    forms::Label* lblMessageHeading = nullptr;

    frmAlert();

    void CommandButton1_Click();
};

// Sets the message of the shared window and shows it: modal waits until it is closed.
// Asked to wait while the window is already open without waiting, it reuses that window,
// shows the new text and waits.
void showAlert(const std::u16string& message, bool modal);
