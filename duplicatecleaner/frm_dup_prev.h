#pragma once
// frmDupPrev: the duplicate preventer's small dialog. "Apply" puts the preventer's rule on the
// selected column or, with "Deactivate Preventer" selected, takes the column's rules off;
// the "X" labels and the hidden Cancel button close it. Every button unloads it, so each
// opening starts from the design.
//
// As designed, "Activate Preventer" (selected) and "Select Column" (ticked) lie outside the
// visible area: a user sees one choice, "Deactivate Preventer". Code may still set them.
#include "platform/forms/forms.h"

class frmDupPrev : public forms::Form<frmDupPrev> {
public:
    forms::Image* Shape3 = nullptr;  // white outline round the client area
    forms::Image* Shape1 = nullptr;  // header band
    forms::Label* Label1 = nullptr;
    forms::Label* Label4 = nullptr;
    forms::Label* Label2 = nullptr;
    forms::Label* Label3 = nullptr;
    forms::Image* Line1 = nullptr;
    forms::CommandButton* Command2 = nullptr;
    forms::OptionButton* optAct = nullptr;
    forms::OptionButton* optDeAct = nullptr;
    forms::CheckBox* chkSelCol = nullptr;
    forms::CommandButton* Command1 = nullptr;

    frmDupPrev();

    void Command1_Click();
    void Command2_Click();
    void Label2_Click();
    void Label3_Click();
};
