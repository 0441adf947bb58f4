// The about/help window and the feedback window, each one shared instance shown modally.
#include "dialogs/help_windows.h"

#include "dialogs/frm_re.h"
#include "dialogs/frm_wc.h"

void showAboutWindow() { frmWC::get()->Show(forms::vbModal); }

void showFeedbackWindow() {
    auto f = frmRE::get();
    f->navigateAtNextLayout();
    f->Show(forms::vbModal);
}
