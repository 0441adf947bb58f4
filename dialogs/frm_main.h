#pragma once
// frmMain: the one modal tool dialog of the four tool families.
//
// For the family entry procedures and workers
// -------------------------------------------
// - The shared instance: frmMain::get() (created from the design on first use, which runs
//   UserForm_Initialize), frmMain::loaded() / frmMain::ifLoaded() (never create),
//   frmMain::unload(). Every control is a public member under its design name:
//       auto frm = frmMain::get();
//       frm->lblDOHeader1to4->setCaption(u"...");
//       frm->setHeight(3840);                 // the dialog's height is in twips
// - An entry lays out its page and shows the dialog with tv::showPage (frm_main_pages.h),
//   from its page's data; a failure before the dialog is shown unloads frmMain there (its
//   EntryGuard), so the next command starts from the design again, not from a half-written
//   page.
// - Workers run inside cmdYes_Click with YES, NO and X disabled. They unload the dialog
//   before reporting (frmMain::unload(); then the alert). After unloading they must not touch
//   frmMain again (frmMain::get() would throw forms::FormUnloaded while YES still runs); use
//   frmMain::ifLoaded() when in doubt. Whatever a worker throws, YES re-enables its buttons
//   on the still-loaded dialog and keeps the failure from the host.
// - STOP: cmdStop (duplicate-count page) and cmdDO1to4Stop (confirmation page) set
//   tv::state().stopRequested. The nth-character page covers cmdDO1to4Stop; its own hidden
//   CommandButton9 (same place on that page) sets the flag too, so a cutting worker can show
//   that one instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/forms.h"

class frmMain : public forms::Form<frmMain> {
public:
    frmMain();
    ~frmMain() override;

    // ------------------------------------------------------------ dialog and header
    forms::Frame* Frame4 = nullptr;
    forms::Label* lblMainHeader = nullptr;
    forms::CommandButton* cmdExit = nullptr;
    forms::CommandButton* cmdYes = nullptr;
    forms::CommandButton* cmdNo = nullptr;
    forms::Frame* frmCountTools = nullptr;
    forms::Frame* frmDataOrganizer = nullptr;
    forms::Frame* frmTextCleaner = nullptr;

    // ------------------------------------------------------------ statistics page
    forms::Frame* frmCountTool1to3 = nullptr;
    forms::Label* lblStatus = nullptr;
    forms::Label* lblWordsCap = nullptr;
    forms::Label* lblCharsNoSpacesCap = nullptr;
    forms::Label* lblCharsWithSpacesCap = nullptr;
    forms::Label* ctrWords = nullptr;
    forms::Label* ctrChars = nullptr;
    forms::Label* ctrCharsSpaces = nullptr;
    forms::Label* lblSheetsCap = nullptr;
    forms::Label* lblSheetsHiddenCap = nullptr;
    forms::Label* ctrSheetsVisible = nullptr;
    forms::Label* ctrSheetsHidden = nullptr;
    forms::Frame* Frame12 = nullptr;  // help panel
    forms::Label* lblHelp12 = nullptr;
    forms::Label* lblTips = nullptr;
    forms::Frame* Frame7 = nullptr;  // scope
    forms::OptionButton* optActiveSheet = nullptr;
    forms::OptionButton* optActiveWorkbook = nullptr;
    forms::OptionButton* optSelectedCells = nullptr;
    forms::CheckBox* chkIncludeShapes = nullptr;
    forms::Frame* Frame9 = nullptr;  // out of sight, right of the page
    forms::CommandButton* btnCountManual = nullptr;
    forms::CheckBox* chkAllowAutoCount = nullptr;

    // ------------------------------------------------------------ duplicate-count page
    forms::Frame* frmCountTool4to5 = nullptr;
    forms::Label* lblCT4to5Header = nullptr;
    forms::CommandButton* cmdStop = nullptr;
    forms::Label* lblSelectedCellsCap = nullptr;
    forms::Label* lblSelectedCells = nullptr;
    forms::Label* lblUniqueCap = nullptr;
    forms::Label* lblUnique = nullptr;
    forms::Label* lblDistinctCap = nullptr;
    forms::Label* lblDistinct = nullptr;
    forms::Label* lblDuplicateCap = nullptr;
    forms::Label* lblDuplicate = nullptr;
    forms::Frame* frmOptions = nullptr;
    forms::OptionButton* optCountUnique = nullptr;
    forms::OptionButton* optCountDuplicate = nullptr;
    forms::Frame* Frame13 = nullptr;  // help panel
    forms::Label* lblHelp13 = nullptr;
    forms::Label* lblCT4to5Help = nullptr;
    forms::Frame* Frame10 = nullptr;  // copy of Frame9, out of sight
    forms::CommandButton* btnCountManual2 = nullptr;
    forms::CheckBox* chkAllowAutoCount2 = nullptr;

    // ------------------------------------------------------------ confirmation page
    forms::Frame* frmDO1to4 = nullptr;
    forms::Label* lblDOHeader1to4 = nullptr;
    forms::CommandButton* cmdDO1to4Stop = nullptr;
    forms::Label* Label44 = nullptr;
    forms::Label* lblDOSelCells = nullptr;
    forms::CheckBox* chkCleanWhiteSpaces = nullptr;
    forms::Label* lblCaseEx = nullptr;
    forms::CheckBox* chkRemoveAS = nullptr;
    forms::TextBox* txtUserDefinedChars = nullptr;
    forms::CheckBox* CheckBox5 = nullptr;
    forms::CheckBox* chkChartObject = nullptr;
    forms::Frame* frmDOOptions = nullptr;
    forms::OptionButton* optDelEntireIfBlank = nullptr;
    forms::OptionButton* optDelEmptyCells = nullptr;
    forms::OptionButton* optDelEntire = nullptr;
    forms::Frame* frmHelp = nullptr;
    forms::Label* lblHelpDO = nullptr;
    forms::Label* lblDO1to4Help = nullptr;
    forms::Frame* Frame11 = nullptr;  // copy of Frame9, out of sight
    forms::CommandButton* btnCountManual3 = nullptr;
    forms::CheckBox* chkAllowAutoCount3 = nullptr;
    forms::Frame* frmDOCENR = nullptr;  // colour panel
    forms::Label* lblColor = nullptr;
    forms::TextBox* txtNthRow = nullptr;
    forms::Label* lblCEN = nullptr;
    forms::Frame* Frame35 = nullptr;  // palette
    forms::Label* lblMainColor = nullptr;
    forms::Label* lblYellow = nullptr;
    forms::Label* lblLightGreen = nullptr;
    forms::Label* lblBrightGreen = nullptr;
    forms::Label* lblCyan = nullptr;
    forms::Label* lblPink = nullptr;
    forms::Label* lblLightOrange = nullptr;
    forms::Label* lblRed = nullptr;
    forms::Label* lblLavender = nullptr;
    forms::Label* lblGrey75 = nullptr;
    forms::Label* lblGrey25 = nullptr;
    forms::Label* lblLightYellow = nullptr;
    forms::Label* lblTeal = nullptr;
    forms::Label* lblDarkGreen = nullptr;
    forms::Label* lblBlue = nullptr;
    forms::Label* lblOrange = nullptr;
    forms::Label* lblBrown = nullptr;
    forms::Label* lblNavy = nullptr;
    forms::Label* lblTan = nullptr;
    forms::Label* lblWhite = nullptr;
    forms::Label* lblGrey50 = nullptr;
    forms::Frame* frmTransposeSample = nullptr;

    // ------------------------------------------------------------ nth-character page
    forms::Label* lblTextCleanerHD = nullptr;
    forms::CommandButton* CommandButton9 = nullptr;
    forms::Label* lblTCSelCap = nullptr;
    forms::Label* lblTCSel = nullptr;
    forms::Frame* frmRemoveChars = nullptr;
    forms::CheckBox* chkAllChars = nullptr;
    forms::Label* Label53 = nullptr;
    forms::TextBox* txtNoOfChars = nullptr;
    forms::OptionButton* optLeading = nullptr;
    forms::OptionButton* optTrailing = nullptr;
    forms::Frame* frmSearchChars = nullptr;
    forms::TextBox* txtNthChars = nullptr;
    forms::Label* lblStartPosCap = nullptr;
    forms::TextBox* txtStartPos = nullptr;
    forms::CheckBox* chkReplaceChars = nullptr;
    forms::Frame* frmReplaceChars = nullptr;
    forms::Label* lblReplaceWithCap = nullptr;
    forms::TextBox* txtReplaceChars = nullptr;

    // True after a press on the header; reset only when the dialog is initialised.
    bool dialogMoving = false;

    // ------------------------------------------------------------ public methods
    void changeCommands();
    void defineColor(forms::Label& swatch);
    void applyCountPageTexts();
    void showStatistics();
    void autoCountOnLayout();

    // ------------------------------------------------------------ event handlers
    void cmdYes_Click();
    void cmdNo_Click();
    void cmdExit_Click();
    void cmdStop_Click();
    void cmdDO1to4Stop_Click();
    void CommandButton9_Click();
    void Frame4_MouseDown(int Button, int Shift, double X, double Y);
    void lblMainHeader_MouseDown(int Button, int Shift, double X, double Y);

    // count page
    void optActiveSheet_Click();
    void optActiveWorkbook_Click();
    void optSelectedCells_Click();
    void chkIncludeShapes_Click();
    void optCountUnique_Click();
    void optCountDuplicate_Click();
    void frmCountTool1to3_MouseMove(int Button, int Shift, double X, double Y);
    void optActiveSheet_MouseMove(int Button, int Shift, double X, double Y);
    void optActiveWorkbook_MouseMove(int Button, int Shift, double X, double Y);
    void optSelectedCells_MouseMove(int Button, int Shift, double X, double Y);
    void chkIncludeShapes_MouseMove(int Button, int Shift, double X, double Y);

    // cleaning pages
    void chkAllChars_Click();
    void optLeading_Click();
    void optTrailing_Click();
    void chkReplaceChars_Click();
    void CheckBox5_Click();
    void optDelEntireIfBlank_Click();
    void optDelEmptyCells_Click();
    void optDelEntire_Click();
    void lblYellow_Click();
    void lblLightGreen_Click();
    void lblBrightGreen_Click();
    void lblCyan_Click();
    void lblPink_Click();
    void lblLightOrange_Click();
    void lblRed_Click();
    void lblLavender_Click();
    void lblGrey75_Click();
    void lblGrey25_Click();
    void lblLightYellow_Click();
    void lblTeal_Click();
    void lblDarkGreen_Click();
    void lblBlue_Click();
    void lblOrange_Click();
    void lblBrown_Click();
    void lblNavy_Click();
    void lblTan_Click();
    void lblWhite_Click();
    void lblGrey50_Click();

    // ------------------------------------------------------------ entries
    // Unloads frmMain when it goes out of scope unless show() (or dismiss()) was reached.
    class EntryGuard {
    public:
        EntryGuard() = default;
        ~EntryGuard() noexcept;
        EntryGuard(const EntryGuard&) = delete;
        EntryGuard& operator=(const EntryGuard&) = delete;
        void dismiss() noexcept { armed_ = false; }
        // Dismisses, then shows the shared instance modally.
        void show();

    private:
        bool armed_ = true;
    };
    // ------------------------------------------------------------ test seam
    // When set, YES calls it in place of each worker that its dispatch selects, with the
    // worker's name ("DataOrganizer_Module.changeCase") and its argument ("SC", "True", "").
    using WorkerHook = std::function<void(std::u16string_view worker, std::u16string_view argument)>;
    static WorkerHook& workerHook();

protected:
    void UserForm_Initialize() override;
    void UserForm_Layout() override;

private:
    void buildHeader();
    void buildCountPages();
    void buildConfirmationPage();
    void buildNthCharacterPage();
    void bindEvents();
    void startDrag();
};
