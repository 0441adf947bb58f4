// The count tools' entries: check that there is something to count, lay out the count page
// of the tool dialog, store the tool key and show the dialog; the dialog counts by itself.
#include <memory>
#include <string>

#include "addin/connect.h"
#include "addin/tool_table.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main_pages.h"
#include "platform/com/error.h"
#include "platform/forms/forms.h"

namespace CountTool_Module {

using namespace tv::page;

namespace {

using tv::PageWrite;
using F = frmMain;

constexpr double kCountPageHeight = 4725;  // twips: YES and NO lie below the visible area
constexpr char16_t kCountHeader[] = u"Tallyvane - Count Tool";

// Non-empty cells of the active sheet's used range. A chart sheet has no cells to count, so
// it counts as empty rather than failing.
double activeSheetCellCount(excel::Application& app) {
    auto sheet = app.ActiveSheet();
    if (!sheet) com::raiseError(com::errObjectVariable);
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(sheet);
    if (!ws) return 0;
    return app.WorksheetFunction()->CountA(ws->UsedRange()->Cells());
}

const PageWrite kStatisticsClosing[] = {
    dialogHeight(kCountPageHeight),
    visible(&F::frmCountTools, true),
    visible(&F::frmCountTool1to3, true),
    caption(&F::lblMainHeader, kCountHeader),
    caption(&F::lblStatus, u"Analayzing...Please Wait"),
};
const tv::FamilyPage kStatisticsPages{{}, kStatisticsClosing};

const PageWrite kEntriesClosing[] = {
    dialogHeight(kCountPageHeight),
    visible(&F::frmCountTools, true),
    caption(&F::lblMainHeader, kCountHeader),
    visible(&F::frmCountTool4to5, true),
};
const tv::FamilyPage kEntriesPages{{}, kEntriesClosing};

}  // namespace

// The option's click counts nothing yet: the dialog is still being set up.
const tv::PageLayout kActiveSheetPage{{value(&F::optActiveSheet, true)}};
const tv::PageLayout kAllSheetsPage{{value(&F::optActiveWorkbook, true)}};
const tv::PageLayout kSelectedCellsPage{{value(&F::optSelectedCells, true)}};
const tv::PageLayout kDuplicatesPage{{
    value(&F::optCountDuplicate, true),
    caption(&F::lblCT4to5Header, u"Please Wait.....!\r\nCounting Duplicate Entries"),
}};
const tv::PageLayout kUniquesPage{{
    value(&F::optCountUnique, true),
    caption(&F::lblCT4to5Header, u"Please Wait.....!\r\nCounting Unique Entries"),
}};

void callCountTool(const std::u16string& action) {
    auto app = xlAppOrRaise();
    if (activeSheetCellCount(*app) == 0) {
        showAlert(kSheetEmpty, true);
        return;
    }
    showCountTool(action);
}

void showCountTool(const std::u16string& action) {
    // The dialog is shown whatever fails while it is laid out.
    com::tryStep([&] { tv::showPage(kStatisticsPages, tv::toolOfEntry(callCountTool, action)); });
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
    tv::showPage(kEntriesPages, tv::toolOfEntry(callCountEntries, action));
}

}  // namespace CountTool_Module
