#pragma once
// frmWC: the about and help window. A drop-down list of the count tools with the chosen
// tool's description, Prev and Next through the list, the version box, and a banner that
// opens the home page in the browser.
#include <string>
#include <vector>

#include "platform/forms/forms.h"

class frmWC : public forms::Form<frmWC> {
public:
    forms::Frame* Frame4 = nullptr;  // the banner
    forms::Frame* Frame5 = nullptr;
    forms::Label* Label1 = nullptr;
    forms::ComboBox* cmbListOfTools = nullptr;
    forms::TextBox* txtDesc = nullptr;
    forms::Frame* Frame6 = nullptr;
    forms::Image* Image1 = nullptr;
    forms::Label* lblMainHeader = nullptr;
    forms::Frame* Frame7 = nullptr;
    forms::Label* Label2 = nullptr;
    forms::TextBox* txtVersion = nullptr;
    forms::Frame* Frame8 = nullptr;
    forms::CommandButton* cmdPrev = nullptr;
    forms::CommandButton* cmdNext = nullptr;
    forms::CommandButton* CommandButton3 = nullptr;

    // The description list, indexed by the list's selected position.
    std::vector<std::u16string> toolDescriptions;

    static constexpr char16_t kVersionLine[] = u"Version: 3.0 | Edition: Premium";

    frmWC();

    void cmbListOfTools_Change();
    void cmdNext_Click();
    void cmdPrev_Click();
    void CommandButton3_Click();
    void Frame4_Click();

protected:
    void UserForm_Initialize() override;

private:
    // Hands a web address to the shell; anything but an http or https address is not
    // handed on. True when the shell was asked.
    bool openWebPage(const std::u16string& url);
};
