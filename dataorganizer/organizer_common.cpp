/*
 * Hands the data organizer's workers the host's objects, raising a COM error when one is missing
 * or of another type, and carries their progress text, stop flag and closing message. A stoppable
 * worker calls startStoppableRun first, then yieldToUser and stopRequested inside its loop, and
 * finishRun last. The flag lives in the add-in's state, so a STOP click handled during yieldToUser
 * is visible at the next stopRequested.
 */
#include "dataorganizer/organizer_common.h"

#include <string_view>

#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace DataOrganizer_Module {

std::shared_ptr<excel::Application> app() {
    auto a = tv::state().xlApp;
    if (!a) com::raiseError(com::errObjectRequired);
    return a;
}

excel::WorksheetPtr activeWorksheet() {
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(app()->ActiveSheet());
    if (!ws) com::raiseError(com::errAppDefined);
    return ws;
}

excel::RangePtr selectionRange() {
    auto r = std::dynamic_pointer_cast<excel::Range>(app()->Selection());
    if (!r) com::raiseError(com::errNotSupported);
    return r;
}

std::u16string decimal(int64_t n) { return com::fromUtf8(std::to_string(n)); }

long percent(int64_t done, int64_t total) {
    if (total <= 0) return 0;
    // Multiplying as double keeps a large count from overflowing int64_t; 1 of 6 gives 16.67 and
    // so 17.
    return com::roundToLong(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

void ProgressLine::show(int64_t done, int64_t total) { text(word_ + decimal(percent(done, total)) + u" %"); }

void ProgressLine::text(const std::u16string& t) {
    if (t == last_) return;
    // Remembered even when no dialog is loaded, so the same text is not written again if one
    // appears later.
    last_ = t;
    if (auto frm = frmMain::ifLoaded()) frm->lblDOHeader1to4->setCaption(t);
}

void finishRun(const std::u16string& message) {
    try {
        frmMain::unload();
    } catch (const std::exception&) {
        // A dialog that cannot be unloaded still lets the result be shown.
    }
    try {
        showAlert(message, false);
    } catch (const com::Error&) {
    }
}

void startStoppableRun() {
    tv::state().stopRequested = false;
    if (auto frm = frmMain::ifLoaded()) frm->cmdDO1to4Stop->setVisible(true);
}

bool stopRequested() { return tv::state().stopRequested; }

void yieldToUser() { forms::DoEvents(); }

}  // namespace DataOrganizer_Module
