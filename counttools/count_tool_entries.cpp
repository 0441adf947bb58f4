// The count tools' entries: check that there is something to count, lay out the count page
// of the tool dialog, store the tool key and show the dialog; the dialog counts by itself.
#include <memory>
#include <string>

#include "addin/connect.h"
#include "addin/state.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/forms/forms.h"

namespace CountTool_Module {

namespace {

constexpr double kCountPageHeight = 4725;  // twips: YES and NO lie below the visible area
constexpr char16_t kCountHeader[] = u"Tallyvane - Count Tool";
constexpr char16_t kPleaseWait[] = u"Please Wait.....!\r\n";

// Non-empty cells of the active sheet's used range. A chart sheet has no cells to count, so
// it counts as empty rather than failing.
double activeSheetCellCount(excel::Application& app) {
    auto sheet = app.ActiveSheet();
    if (!sheet) com::raiseError(com::errObjectVariable);
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(sheet);
    if (!ws) return 0;
    return app.WorksheetFunction()->CountA(ws->UsedRange()->Cells());
}

}  // namespace

void callCountTool(const std::u16string& action) {
    auto app = xlAppOrRaise();
    if (activeSheetCellCount(*app) == 0) {
        showAlert(kSheetEmpty, true);
        return;
    }
    showCountTool(action);
}

void showCountTool(const std::u16string& action) {
    // Each statement is skipped when it fails, so the dialog is shown whatever happens here.
    frmMain::EntryGuard entry;
    auto frm = frmMain::get();
    auto& st = tv::state();
    com::tryStep([&] {
        // The option's click counts nothing yet: the dialog is still being set up.
        if (action == u"countActiveSheet") frm->optActiveSheet->setValue(true);
        else if (action == u"countAllSheet") frm->optActiveWorkbook->setValue(true);
        else if (action == u"countSelectedCells") frm->optSelectedCells->setValue(true);
    });
    com::tryStep([&] { frm->setHeight(kCountPageHeight); });
    com::tryStep([&] { frm->frmCountTools->setVisible(true); });
    com::tryStep([&] { frm->frmCountTool1to3->setVisible(true); });
    com::tryStep([&] { frm->lblMainHeader->setCaption(kCountHeader); });
    com::tryStep([&] { frm->lblStatus->setCaption(u"Analayzing...Please Wait"); });
    st.countToolAction = u"CountTool1to3";
    frm.reset();
    com::tryStep([&] { entry.show(); });
    forms::DoEvents();
}

void callCountEntries(const std::u16string& action) {
    auto app = xlAppOrRaise();
    if (activeSheetCellCount(*app) == 0) {
        showAlert(kSheetEmpty, true);
        return;
    }
    // A selected shape holds no cells: nothing to count there either.
    auto selection = std::dynamic_pointer_cast<excel::Range>(app->Selection());
    if (!selection || app->WorksheetFunction()->CountA(selection) == 0) {
        showAlert(kSelectionEmpty, true);
        return;
    }
    frmMain::EntryGuard entry;
    auto frm = frmMain::get();
    auto& st = tv::state();
    if (action == u"countUniques") {
        frm->optCountUnique->setValue(true);
        frm->lblCT4to5Header->setCaption(std::u16string(kPleaseWait) + u"Counting Unique Entries");
        st.countToolAction = u"CountTool5";
    } else if (action == u"countDuplicates") {
        frm->optCountDuplicate->setValue(true);
        frm->lblCT4to5Header->setCaption(std::u16string(kPleaseWait) + u"Counting Duplicate Entries");
        st.countToolAction = u"CountTool4";
    }
    frm->setHeight(kCountPageHeight);
    frm->frmCountTools->setVisible(true);
    frm->lblMainHeader->setCaption(kCountHeader);
    frm->frmCountTool4to5->setVisible(true);
    frm.reset();
    entry.show();
}

}  // namespace CountTool_Module
