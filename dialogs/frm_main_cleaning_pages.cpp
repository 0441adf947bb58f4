// frmMain: what the cleaning pages do before YES. The nth-character page's mode (prompt and
// tool key), the replacement row, the non-printable switch, the delete options and the
// colour palette.
#include <string>

#include "addin/state.h"
#include "dialogs/frm_main.h"

// ============================================================== nth-character page

void frmMain::changeCommands() {
    const bool leading = optLeading->Value();
    const char16_t* prompt;
    const char16_t* key;
    if (!chkAllChars->Value() && chkAllChars->Enabled()) {
        Label53->setEnabled(true);
        txtNoOfChars->setEnabled(true);
        prompt = leading ? u"Do you want to Remove/Replace X nos. of Character(s) BEFORE nth Character(s)"
                         : u"Do you want to Remove/Replace X nos. of Character(s) AFTER nth Character(s)";
        key = leading ? u"TC9to14_RXLC" : u"TC9to14_RXTC";
    } else if (chkAllChars->Enabled()) {
        Label53->setEnabled(false);
        txtNoOfChars->setEnabled(false);
        prompt = leading ? u"Do you want to Remove/Replace All Text BEFORE nth Character(s)"
                         : u"Do you want to Remove/Replace All Text AFTER nth Character(s)";
        key = leading ? u"TC9to14_RALC" : u"TC9to14_RATC";
    } else {
        // Opened for the leading or trailing X characters: only those two modes.
        prompt = leading ? u"Do you want to Remove/Replace X nos. of Leading Character(s)"
                         : u"Do you want to Remove/Replace X nos. of Trailing Character(s)";
        key = leading ? u"TC9to14_RLXC" : u"TC9to14_RTXC";
    }
    lblTextCleanerHD->setCaption(prompt);
    tv::state().textCleanerAction = key;
}

void frmMain::chkAllChars_Click() { changeCommands(); }
void frmMain::optLeading_Click() { changeCommands(); }
void frmMain::optTrailing_Click() { changeCommands(); }

void frmMain::chkReplaceChars_Click() {
    if (chkReplaceChars->Value()) {
        frmReplaceChars->setVisible(true);
        frmRemoveChars->setCaption(u"Replace");
    } else {
        frmReplaceChars->setVisible(false);
        frmRemoveChars->setCaption(u"Remove");
    }
}

// ============================================================== confirmation page

void frmMain::CheckBox5_Click() {
    // Non-printable mode ignores the typed set: show that by greying it.
    txtUserDefinedChars->setEnabled(!CheckBox5->Value());
}

namespace {

// chkRemoveAS means "the whole sheet" only on the empty-row and empty-column pages; elsewhere
// (sheets, objects, duplicates) the options mean other things and the box is not theirs.
bool onRowOrColumnPage() {
    const auto& key = tv::state().dataOrganizerAction;
    return key == u"DataOrganizer1" || key == u"DataOrganizer2";
}

}  // namespace

void frmMain::optDelEmptyCells_Click() {
    if (!onRowOrColumnPage()) return;
    chkRemoveAS->setVisible(false);
}

void frmMain::optDelEntireIfBlank_Click() {
    if (!onRowOrColumnPage()) return;
    chkRemoveAS->setCaption(u" Remove From Active Sheet");
}

void frmMain::optDelEntire_Click() {
    if (!onRowOrColumnPage()) return;
    chkRemoveAS->setCaption(chkRemoveAS->Visible() ? u"False" : u"True");
    // Its worker walks the selection only, so the box has nothing to offer here.
    chkRemoveAS->setVisible(false);
}

// ============================================================== colour palette

void frmMain::defineColor(forms::Label& swatch) {
    lblMainColor->setTag(swatch.Tag());
    lblMainColor->setBackColor(swatch.BackColor());
    lblMainColor->setControlTipText(swatch.ControlTipText());
}

void frmMain::lblYellow_Click() { defineColor(*lblYellow); }
void frmMain::lblLightGreen_Click() { defineColor(*lblLightGreen); }
void frmMain::lblBrightGreen_Click() { defineColor(*lblBrightGreen); }
void frmMain::lblCyan_Click() { defineColor(*lblCyan); }
void frmMain::lblPink_Click() { defineColor(*lblPink); }
void frmMain::lblLightOrange_Click() { defineColor(*lblLightOrange); }
void frmMain::lblRed_Click() { defineColor(*lblRed); }
void frmMain::lblLavender_Click() { defineColor(*lblLavender); }
void frmMain::lblGrey75_Click() { defineColor(*lblGrey75); }
void frmMain::lblGrey25_Click() { defineColor(*lblGrey25); }
void frmMain::lblLightYellow_Click() { defineColor(*lblLightYellow); }
void frmMain::lblTeal_Click() { defineColor(*lblTeal); }
void frmMain::lblDarkGreen_Click() { defineColor(*lblDarkGreen); }
void frmMain::lblBlue_Click() { defineColor(*lblBlue); }
void frmMain::lblOrange_Click() { defineColor(*lblOrange); }
void frmMain::lblBrown_Click() { defineColor(*lblBrown); }
void frmMain::lblNavy_Click() { defineColor(*lblNavy); }
void frmMain::lblTan_Click() { defineColor(*lblTan); }
void frmMain::lblWhite_Click() { defineColor(*lblWhite); }
void frmMain::lblGrey50_Click() { defineColor(*lblGrey50); }
