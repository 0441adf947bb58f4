#include "dialogs/frm_alert.h"

using forms::rgb;

frmAlert::frmAlert() : Form(u"frmAlert") {
    setCaption(u"");
    setWidth(234.0);
    setHeight(2145);  // 107.25 points inside
    setBackColor(rgb(214, 200, 253));

    // Design order follows the tab order: the message area before the heading band.
    // (The frames' gradient picture and the icon's image are drawn by the window only.)
    Frame1 = add<forms::Frame>(u"Frame1");
    Frame1->place(0, 0, 234.0, 107.0);
    Frame1->setBackColor(rgb(152, 219, 228));
    Frame1->Font() = {u"MS Sans Serif", 8.25, false, false};

    Frame2 = add<forms::Frame>(u"Frame2", Frame1);
    Frame2->place(4.5, 31.5, 225.0, 70.5);
    Frame2->setBackColor(rgb(224, 224, 224));

    lblMessage = add<forms::Label>(u"lblMessage", Frame2);
    lblMessage->place(45.0, 6.0, 177.0, 36.0);
    lblMessage->setCaption(u"#");
    lblMessage->Font() = {u"Verdana", 8.25, false, false};
    lblMessage->setWordWrap(true);

    CommandButton1 = add<forms::CommandButton>(u"CommandButton1", Frame2);
    CommandButton1->place(175.5, 45.0, 43.5, 21.75);
    CommandButton1->setCaption(u"OK");
    CommandButton1->Font() = {u"MS Sans Serif", 8.25, true, false};
    CommandButton1->setForeColor(rgb(0, 128, 128));
    CommandButton1->setBackColor(rgb(255, 255, 255));
    CommandButton1->setTakeFocusOnClick(false);
    CommandButton1->onClick = [this] { CommandButton1_Click(); };

    Image1 = add<forms::Image>(u"Image1", Frame2);
    Image1->place(4.5, 3.0, 24.0, 24.0);

    Frame3 = add<forms::Frame>(u"Frame3", Frame1);
    Frame3->place(4.5, 4.5, 225.0, 22.5);
    Frame3->setBackColor(rgb(213, 215, 240));

    lblMessageHeading = add<forms::Label>(u"lblMessageHeading", Frame3);
    lblMessageHeading->place(4.5, 3.0, 214.5, 15.0);
    lblMessageHeading->setCaption(u"Tallyvane");
    lblMessageHeading->setForeColor(rgb(0, 0, 128));
    lblMessageHeading->Font() = {u"Calibri", 12, false, false};
}

void frmAlert::CommandButton1_Click() { Unload(); }

void showAlert(const std::u16string& message, bool modal) {
    auto f = frmAlert::get();
    f->lblMessage->setCaption(message);
    // A window already open without waiting becomes the one waited for; it is not opened twice.
    f->Show(modal ? forms::vbModal : forms::vbModeless);
}
