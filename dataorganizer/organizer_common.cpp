/*
 * Gives the workers their way to the host, the active sheet and the selection, and raises a COM
 * error where a cast or lookup yields nothing, so callers need no null checks. The opening check
 * instead turns such errors into a message for the user. An empty optional there means the run may
 * go on.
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


std::optional<std::u16string> checkActiveSheet(GlobalVariableAndFunctions::ToolRun& run, excel::WorksheetPtr& ws) {
    try {
        ws = std::dynamic_pointer_cast<excel::Worksheet>(com::must(app()->ActiveWorkbook())->ActiveSheet());
        if (!ws) return u"Active Sheet is totally Empty!";
        if (com::must(app()->WorksheetFunction())->CountA(ws->Cells()) == 0) return u"Active Sheet is totally Empty!";
    } catch (const com::Error& e) {
        // The failure is recorded first, so that result() gives the read-failure message despite
        // its empty text and zero counts.
        run.readFailed(e);
        return run.result(u"", 0, 0);
    }
    return std::nullopt;
}

}  // namespace DataOrganizer_Module
