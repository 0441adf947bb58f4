// The count pages of frmMain count by themselves: at the first layout, and again whenever the
// user changes the scope, the shapes box or the unique/duplicate option. Two flags keep them
// from counting at the wrong moment: dialogInitialising while the dialog is being set up, and
// dialogMoving once its header has been pressed (the moves' layout events count nothing).
#include <string>

#include "addin/state.h"
#include "addin/tool_table.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"

namespace {

// The statistics page's captions come from the language table (entries 73 to 83). Without a
// table (the legacy path) there is no entry and the control keeps its design caption.
const std::u16string& entryAt(std::size_t n) {
    const auto& entries = tv::state().languageEntries;
    if (n >= entries.size()) com::raiseError(com::errSubscript);
    return entries[n];
}

// The family's counting, as the module's top installed it.
const tv::CountWork& counts() { return tv::addinParts().counts; }

}  // namespace

void frmMain::applyCountPageTexts() {
    tv::state().dialogInitialising = true;
    dialogMoving = false;
    struct Item {
        std::size_t entry;
        forms::Control* control;
    };
    const Item items[] = {
        {73, lblWordsCap},        {74, lblCharsNoSpacesCap}, {75, lblCharsWithSpacesCap},
        {76, lblSheetsCap},       {77, lblSheetsHiddenCap},  {78, optActiveSheet},
        {79, optActiveWorkbook},  {80, optSelectedCells},    {81, chkIncludeShapes},
        {82, chkAllowAutoCount},  {83, btnCountManual},
    };
    for (const Item& it : items) com::tryStep([&] { it.control->setCaption(entryAt(it.entry)); });
}

void frmMain::autoCountOnLayout() {
    if (dialogMoving) return;
    if (!chkAllowAutoCount->Value()) return;
    if (optActiveSheet->Value()) counts().activeSheet();
    if (optActiveWorkbook->Value()) counts().allSheets();
    if (optSelectedCells->Value()) counts().selectedCells();
    showStatistics();
}

void frmMain::showStatistics() {
    const auto& st = tv::state();
    ctrWords->setCaption(com::formatGeneral(st.wordTotal));
    ctrChars->setCaption(com::formatGeneral(st.charNoSpaceTotal));
    ctrCharsSpaces->setCaption(com::formatGeneral(st.charWithSpaceTotal));
    ctrSheetsHidden->setCaption(com::formatGeneral(st.hiddenSheetCount));
    ctrSheetsVisible->setCaption(com::formatGeneral(st.visibleSheetCount));
}

// ---------------------------------------------------------------- recounts

void frmMain::optActiveSheet_Click() {
    if (!chkAllowAutoCount->Value() || tv::state().dialogInitialising) return;
    counts().activeSheet();
    showStatistics();
}

void frmMain::optActiveWorkbook_Click() {
    if (!chkAllowAutoCount->Value() || tv::state().dialogInitialising) return;
    counts().allSheets();
    showStatistics();
}

void frmMain::optSelectedCells_Click() {
    if (!chkAllowAutoCount->Value() || tv::state().dialogInitialising) return;
    counts().selectedCells();
    showStatistics();
}

void frmMain::chkIncludeShapes_Click() {
    // Ticking or unticking the box recounts the selected scope at once.
    if (optActiveSheet->Value()) counts().activeSheet();
    if (optActiveWorkbook->Value()) counts().allSheets();
    if (optSelectedCells->Value()) counts().selectedCells();
    showStatistics();
}

void frmMain::optCountUnique_Click() {
    if (!tv::state().dialogInitialising) counts().entries(true);
}

void frmMain::optCountDuplicate_Click() {
    if (!tv::state().dialogInitialising) counts().entries(false);
}

// ---------------------------------------------------------------- tips

namespace {

void tip(forms::Label* tips, double size, const char16_t* text) {
    tips->Font().Size = size;
    tips->setCaption(text);
}

}  // namespace

void frmMain::frmCountTool1to3_MouseMove(int, int, double, double) {
    tip(lblTips, 10, u"Click on Radio Buttons & Check Box to Start Count Process Automatically.");
}

void frmMain::optActiveSheet_MouseMove(int, int, double, double) {
    tip(lblTips, 10, u"Click 'Active Sheet' Radio Button to Show only Current Sheet Statistics");
}

void frmMain::optActiveWorkbook_MouseMove(int, int, double, double) {
    tip(lblTips, 10, u"Click 'Active Workbook' Radio Button to Show All Sheets Statistics");
}

void frmMain::optSelectedCells_MouseMove(int, int, double, double) {
    tip(lblTips, 10, u"Click 'Selected Cells' Radio Button to Show only  Statistics of Selection");
}

void frmMain::chkIncludeShapes_MouseMove(int, int, double, double) {
    if (chkIncludeShapes->Value()) {
        tip(lblTips, 10, u"Uncheck it to Exclude TextFrames, AutoShapes & Word Art Statistics");
    } else {
        tip(lblTips, 8,
            u"Select a Blank Cell & 'Selected Cells' and Checked it on to Show only TextFrames, AutoShapes.., "
            u"Statistics");
    }
}
