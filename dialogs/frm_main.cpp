/*
 * Builds the add-in's main dialog in code and runs the selected tool when YES is clicked. The
 * constructor creates the page frames, fills them with controls and binds the events last, because
 * both later steps use the control pointers set before them. The pages start hidden and share one
 * place. YES locks the closing buttons, takes an undo snapshot where the tool needs one, runs the
 * worker and reports a failure in the alert window. The STOP buttons only raise a flag in the
 * shared state, so a running worker ends at its own next check. An entry holds an EntryGuard that
 * unloads the dialog again unless it got as far as being shown.
 */
#include "dialogs/frm_main.h"

#include <string>

#include "addin/state.h"
#include "addin/tool_table.h"
#include "addin/undo_redo.h"
#include "dialogs/frm_alert.h"
#include "platform/com/error.h"
#include "platform/forms/window_drag.h"

namespace {

// Design fonts.
constexpr const char16_t* kLabelFont = u"Verdana";
constexpr double kLabelSize = 9.75;
constexpr const char16_t* kControlFont = u"Tahoma";
constexpr double kControlSize = 8.25;
constexpr const char16_t* kPromptFont = u"Trebuchet MS";

// Bold is written on every call, so calling this again without the last argument takes away a bold
// set before. Other font properties keep their values.
void setFont(forms::Control* c, const char16_t* name, double size, bool bold = false) {
    c->Font().Name = name;
    c->Font().Size = size;
    c->Font().Bold = bold;
}

const char16_t* const kToolFailed = u"The tool stopped because of an unexpected error.";
// Chosen only once the snapshot has been saved, because it promises that Undo can bring the sheet
// back.
const char16_t* const kToolFailedUndo =
    u"The tool stopped because of an unexpected error. Undo restores the sheet as it was before.";

}  // namespace

// ============================================================== design

frmMain::frmMain() : Form(u"frmMain") {
    setCaption(u"");
    setWidth(338.25);
    // Unlike the width, the height is in twentieths of a point: 5340 / 20 = 267 points inside. YES
    // and NO end at 238.5 + 21.75 = 260.25, so they fit.
    setHeight(5340);
    // Has to come first: it creates the three page frames that the next builders pass as parents.
    buildHeader();
    buildCountPages();
    buildConfirmationPage();
    buildNthCharacterPage();
    // Has to come last, since it dereferences the controls the builders created. It also means
    // that values set during the design find no handler.
    bindEvents();
}

frmMain::~frmMain() = default;

void frmMain::buildHeader() {
    // The three pages lie at one place, stacked from bottom to top; the header and the two
    // buttons come after them so that they lie above.
    frmCountTools = add<forms::Frame>(u"frmCountTools");
    // All three pages use this same rectangle, so a visible page covers those below it. It ends at
    // 39 + 190.5 = 229.5, above the buttons at 238.5.
    frmCountTools->place(6, 39, 327, 190.5);
    frmCountTools->setVisible(false);
    frmDataOrganizer = add<forms::Frame>(u"frmDataOrganizer");
    frmDataOrganizer->place(6, 39, 327, 190.5);
    frmDataOrganizer->setVisible(false);
    frmTextCleaner = add<forms::Frame>(u"frmTextCleaner");
    frmTextCleaner->place(6, 39, 327, 190.5);
    frmTextCleaner->setVisible(false);

    // Besides carrying the title and X, this band is the handle by which the window is dragged.
    Frame4 = add<forms::Frame>(u"Frame4");
    Frame4->place(6, 6, 327, 31.5);
    lblMainHeader = add<forms::Label>(u"lblMainHeader", Frame4);
    lblMainHeader->place(7.5, 6, 271.5, 18);
    lblMainHeader->setCaption(u"Tallyvane");
    setFont(lblMainHeader, u"Calibri", 14.25);
    cmdExit = add<forms::CommandButton>(u"cmdExit", Frame4);
    cmdExit->place(294, 4.5, 27, 21.75);
    cmdExit->setCaption(u"X");
    setFont(cmdExit, kControlFont, kControlSize, true);

    cmdYes = add<forms::CommandButton>(u"cmdYes");
    cmdYes->place(270, 238.5, 63, 21.75);
    cmdYes->setCaption(u"YES");
    setFont(cmdYes, kControlFont, kControlSize, true);
    cmdNo = add<forms::CommandButton>(u"cmdNo");
    cmdNo->place(6, 238.5, 63, 21.75);
    cmdNo->setCaption(u"NO");
    setFont(cmdNo, kControlFont, kControlSize, true);
}

namespace {

// Small design helpers: create, place, caption, design font.
template <class Form>
forms::Label* label(Form& f, const char16_t* name, forms::Frame* parent, double l, double t, double w, double h,
                    std::u16string caption) {
    // The word `template` is needed because Form is a template parameter; without it the compiler
    // would read the `<` as a comparison.
    auto* c = f.template add<forms::Label>(name, parent);
    c->place(l, t, w, h);
    c->setCaption(std::move(caption));
    setFont(c, kLabelFont, kLabelSize);
    return c;
}

// Left and top count from the parent's corner. A page frame at (3, 3) and 319.5 wide therefore
// fits into its 327 wide parent.
template <class Form>
forms::Frame* frame(Form& f, const char16_t* name, forms::Frame* parent, double l, double t, double w, double h,
                    bool visible = true) {
    auto* c = f.template add<forms::Frame>(name, parent);
    c->place(l, t, w, h);
    c->setVisible(visible);
    setFont(c, kControlFont, kControlSize);
    return c;
}

template <class Form>
forms::CommandButton* button(Form& f, const char16_t* name, forms::Frame* parent, double l, double t, double w,
                             double h, std::u16string caption) {
    auto* c = f.template add<forms::CommandButton>(name, parent);
    c->place(l, t, w, h);
    c->setCaption(std::move(caption));
    setFont(c, kControlFont, kControlSize, true);
    return c;
}

// Toggle stands first among the template parameters so that a call names only the control type,
// check box or option button, and Form is deduced.
template <class Toggle, class Form>
Toggle* toggle(Form& f, const char16_t* name, forms::Frame* parent, double l, double t, double w, double h,
               std::u16string caption, bool value) {
    auto* c = f.template add<Toggle>(name, parent);
    c->place(l, t, w, h);
    c->setCaption(std::move(caption));
    setFont(c, kControlFont, kControlSize);
    c->setValue(value);  // no event while designing
    return c;
}

// The default length of 0 is for fields that set no limit of their own, such as txtNthRow.
template <class Form>
forms::TextBox* textBox(Form& f, const char16_t* name, forms::Frame* parent, double l, double t, double w, double h,
                        std::u16string text, long maxLength = 0) {
    auto* c = f.template add<forms::TextBox>(name, parent);
    c->place(l, t, w, h);
    c->setText(std::move(text));
    c->setMaxLength(maxLength);
    setFont(c, kControlFont, kControlSize);
    return c;
}

// The out-of-sight frame of the count pages: a disabled "Count" and a ticked "Allow Auto Count".
template <class Form>
forms::Frame* autoCountFrame(Form& f, const char16_t* frameName, const char16_t* buttonName,
                             const char16_t* checkName, forms::Frame* parent, forms::CommandButton*& btn,
                             forms::CheckBox*& chk) {
    // Left 420 is beyond the right edge of the 319.5 wide pages, which is what keeps this frame
    // out of sight although it is visible.
    auto* fr = frame(f, frameName, parent, 420, 75, 235.5, 30);
    // `btn` and `chk` are references to the caller's members, so the controls are stored in the
    // form as they are created. The frame is the return value.
    btn = button(f, buttonName, fr, 115.5, 4.5, 63, 21.75, u"Count");
    btn->setEnabled(false);
    chk = toggle<forms::CheckBox>(f, checkName, fr, 4.5, 9, 105, 15, u"Allow Auto Count", true);
    return fr;
}

}  // namespace

// Both inner pages lie at the same place in frmCountTools and start hidden. To show one, the outer
// frame and that inner frame must both be made visible.
void frmMain::buildCountPages() {
    // Statistics page.
    frmCountTool1to3 = frame(*this, u"frmCountTool1to3", frmCountTools, 3, 3, 319.5, 181.5, false);
    lblStatus = label(*this, u"lblStatus", frmCountTool1to3, 4.5, 7.5, 231, 12, u"#");
    // Replaces only the size label() has just set; the typeface stays.
    lblStatus->Font().Size = 9;
    lblStatus->setForeColor(forms::rgb(128, 128, 128));
    lblWordsCap = label(*this, u"lblWordsCap", frmCountTool1to3, 6, 33, 150, 12, u"Words :");
    lblCharsNoSpacesCap =
        label(*this, u"lblCharsNoSpacesCap", frmCountTool1to3, 6, 51, 150, 12, u"Characters (no spaces) :");
    lblCharsWithSpacesCap =
        label(*this, u"lblCharsWithSpacesCap", frmCountTool1to3, 6, 69, 150, 12, u"Characters (with spaces) :");
    ctrWords = label(*this, u"ctrWords", frmCountTool1to3, 160, 36, 70.5, 12, u"#");
    ctrChars = label(*this, u"ctrChars", frmCountTool1to3, 160, 54, 70.5, 12, u"#");
    ctrCharsSpaces = label(*this, u"ctrCharsSpaces", frmCountTool1to3, 160, 72, 70.5, 12, u"#");
    lblSheetsCap = label(*this, u"lblSheetsCap", frmCountTool1to3, 4.5, 94.5, 150, 12, u"Sheets (Visible) :");
    lblSheetsHiddenCap =
        label(*this, u"lblSheetsHiddenCap", frmCountTool1to3, 4.5, 112.5, 150, 12, u"Sheets (Hidden) :");
    ctrSheetsVisible = label(*this, u"ctrSheetsVisible", frmCountTool1to3, 160, 94.5, 49.5, 12, u"#");
    ctrSheetsHidden = label(*this, u"ctrSheetsHidden", frmCountTool1to3, 160, 112.5, 49.5, 12, u"#");
    Frame12 = frame(*this, u"Frame12", frmCountTool1to3, 238.5, 4.5, 75, 123);
    lblHelp12 = label(*this, u"lblHelp12", Frame12, 24, 4.5, 45, 15, u"Help");
    lblTips = label(*this, u"lblTips", Frame12, 3, 24, 64.5, 97.5,
                    u"Click on Radio Buttons & Check Box to Start Count Process Automatically.");
    setFont(lblTips, kPromptFont, 9.75);
    Frame7 = frame(*this, u"Frame7", frmCountTool1to3, 1.5, 132, 313.5, 43.5);
    // Exactly one of the three scopes starts selected. A change of default has to move the `true`,
    // not add a second one.
    optActiveSheet = toggle<forms::OptionButton>(*this, u"optActiveSheet", Frame7, 4.5, 3, 96, 15.75,
                                                 u"Active Sheet", true);
    optActiveWorkbook = toggle<forms::OptionButton>(*this, u"optActiveWorkbook", Frame7, 103.5, 3, 99, 15.75,
                                                    u"Active Workbook", false);
    optSelectedCells = toggle<forms::OptionButton>(*this, u"optSelectedCells", Frame7, 205.5, 4.5, 102, 14.25,
                                                   u"Selected Cells", false);
    chkIncludeShapes = toggle<forms::CheckBox>(*this, u"chkIncludeShapes", Frame7, 4.5, 22.5, 302.25, 14.25,
                                               u"Include Text Frames, WordArt and Auto Shapes", false);
    Frame9 = autoCountFrame(*this, u"Frame9", u"btnCountManual", u"chkAllowAutoCount", frmCountTool1to3,
                            btnCountManual, chkAllowAutoCount);

    // Duplicate-count page.
    frmCountTool4to5 = frame(*this, u"frmCountTool4to5", frmCountTools, 3, 3, 319.5, 181.5, false);
    lblCT4to5Header = label(*this, u"lblCT4to5Header", frmCountTool4to5, 5, 3, 164.5, 37.5,
                            u"Counting Unique Entries in your Selected Cells");
    setFont(lblCT4to5Header, kPromptFont, 12);
    // The header label reaches to 5 + 164.5 = 169.5 and so runs under this button, which starts at
    // 157.5. Being added later, the button lies above it.
    cmdStop = button(*this, u"cmdStop", frmCountTool4to5, 157.5, 4.5, 55.5, 19.5, u"STOP");
    cmdStop->setVisible(false);
    lblSelectedCellsCap = label(*this, u"lblSelectedCellsCap", frmCountTool4to5, 6, 45, 150, 12, u"Selected Cells :");
    lblSelectedCells = label(*this, u"lblSelectedCells", frmCountTool4to5, 160, 45, 70.5, 12, u"0");
    lblUniqueCap = label(*this, u"lblUniqueCap", frmCountTool4to5, 6, 75, 150, 12, u"Unique Entries Found :");
    lblUnique = label(*this, u"lblUnique", frmCountTool4to5, 161.5, 75, 70.5, 12, u"0");
    lblDistinctCap = label(*this, u"lblDistinctCap", frmCountTool4to5, 6, 100, 150, 12, u"Distinct Entries Found :");
    lblDistinct = label(*this, u"lblDistinct", frmCountTool4to5, 161.5, 100, 70.5, 12, u"0");
    lblDuplicateCap =
        label(*this, u"lblDuplicateCap", frmCountTool4to5, 6, 125, 150, 12, u"Duplicate Entries Found :");
    lblDuplicate = label(*this, u"lblDuplicate", frmCountTool4to5, 161.5, 125, 70.5, 12, u"0");
    frmOptions = frame(*this, u"frmOptions", frmCountTool4to5, 3, 145.5, 313.5, 21);
    optCountUnique = toggle<forms::OptionButton>(*this, u"optCountUnique", frmOptions, 4.5, 0, 112.5, 15.75,
                                                 u"Count Unique Entries", true);
    optCountDuplicate = toggle<forms::OptionButton>(*this, u"optCountDuplicate", frmOptions, 120, 0, 120, 15.75,
                                                    u"Count Duplicate Entries", false);
    Frame13 = frame(*this, u"Frame13", frmCountTool4to5, 238.5, 4.5, 75, 135);
    lblHelp13 = label(*this, u"lblHelp13", Frame13, 24, 4.5, 45, 15, u"Help");
    lblCT4to5Help = label(*this, u"lblCT4to5Help", Frame13, 3, 24, 64.5, 106.5,
                          u"Checked on 'Header Row' Checkbox if your Selection First Row is a Header Row");
    setFont(lblCT4to5Help, kPromptFont, 9.75);
    Frame10 = autoCountFrame(*this, u"Frame10", u"btnCountManual2", u"chkAllowAutoCount2", frmCountTool4to5,
                             btnCountManual2, chkAllowAutoCount2);
}

namespace {

// One palette entry. The pointer to member lets a single constant table serve every instance of
// the form, each filling its own label members. The r, g and b values only paint the swatch; the
// index for the sheet travels separately as text in the tag.
struct Swatch {
    forms::Label* frmMain::*member;
    const char16_t* name;
    const char16_t* tag;  // the host's ColorIndex
    const char16_t* tip;
    int r, g, b;
    double left, top;
};

// Two rows of ten swatches, at top 1 and 16.5. A new colour needs a label member, an entry here
// and a click binding in bindEvents. A label that is bound but has no entry here would have no
// control for the binding to use.
const Swatch kPalette[] = {
    {&frmMain::lblYellow, u"lblYellow", u"6", u"Yellow", 255, 255, 0, 39, 1},
    {&frmMain::lblLightGreen, u"lblLightGreen", u"35", u"Light Green", 192, 255, 192, 58, 1},
    {&frmMain::lblBrightGreen, u"lblBrightGreen", u"4", u"Bright Green", 0, 255, 0, 76.5, 1},
    {&frmMain::lblCyan, u"lblCyan", u"8", u"Cyan", 0, 255, 255, 95, 1},
    {&frmMain::lblPink, u"lblPink", u"7", u"Pink", 255, 0, 255, 114, 1},
    {&frmMain::lblLightOrange, u"lblLightOrange", u"44", u"Light Orange", 255, 192, 128, 132, 1},
    {&frmMain::lblRed, u"lblRed", u"3", u"Red", 255, 0, 0, 151.2, 1},
    {&frmMain::lblLavender, u"lblLavender", u"39", u"Lavender", 153, 148, 248, 170.25, 1},
    {&frmMain::lblGrey75, u"lblGrey75", u"16", u"Grey 75 %", 128, 128, 128, 189.3, 1},
    {&frmMain::lblGrey25, u"lblGrey25", u"15", u"Grey 25 %", 199, 199, 199, 208, 1},
    {&frmMain::lblLightYellow, u"lblLightYellow", u"36", u"Light Yellow", 255, 255, 192, 39, 16.5},
    {&frmMain::lblTeal, u"lblTeal", u"42", u"Teal", 0, 192, 192, 58, 16.5},
    {&frmMain::lblDarkGreen, u"lblDarkGreen", u"43", u"Dark Green", 135, 167, 10, 76.5, 16.5},
    {&frmMain::lblBlue, u"lblBlue", u"41", u"Blue", 0, 0, 255, 94.5, 16.5},
    {&frmMain::lblOrange, u"lblOrange", u"46", u"Orange", 255, 128, 0, 114, 16.5},
    {&frmMain::lblBrown, u"lblBrown", u"53", u"Brown", 192, 0, 0, 132, 16.5},
    {&frmMain::lblNavy, u"lblNavy", u"11", u"Navy", 0, 0, 128, 151.5, 16.5},
    {&frmMain::lblTan, u"lblTan", u"40", u"Tan", 255, 224, 192, 170.25, 16.5},
    {&frmMain::lblWhite, u"lblWhite", u"2", u"White", 255, 255, 255, 189, 16.5},
    {&frmMain::lblGrey50, u"lblGrey50", u"48", u"Grey 50 %", 147, 147, 147, 208, 16.5},
};

// The character set the user-defined remover starts with.
constexpr const char16_t* kDefaultUserChars = u"[{#_!@#$\u20AC\u00A3%^&*)(=+.,/?\\|`~;:'<>-}]";

}  // namespace

// One page shared by several tools, so some controls lie over each other and the alternatives
// start hidden. For example, chkRemoveAS at top 84 and txtUserDefinedChars at top 85 take the same
// strip, and only one of them can sensibly be visible. Check the overlaps before moving or showing
// a control here.
void frmMain::buildConfirmationPage() {
    frmDO1to4 = frame(*this, u"frmDO1to4", frmDataOrganizer, 3, 3, 319.5, 189, false);
    // A running worker may use this label for its progress: transposeColToTable hands it to
    // progressOn, which replaces the question.
    lblDOHeader1to4 = label(*this, u"lblDOHeader1to4", frmDO1to4, 6.5, 1.5, 182.5, 37.5,
                            u"Do you want to Remove all Empty Rows in Selection ?");
    setFont(lblDOHeader1to4, kPromptFont, 12);
    cmdDO1to4Stop = button(*this, u"cmdDO1to4Stop", frmDO1to4, 171, 6, 63, 21.75, u"STOP");
    cmdDO1to4Stop->setVisible(false);
    Label44 = label(*this, u"Label44", frmDO1to4, 7.5, 46.5, 97.5, 12, u"Selected Cells :");
    lblDOSelCells = label(*this, u"lblDOSelCells", frmDO1to4, 136.5, 46.5, 75.5, 12, u"0");
    chkCleanWhiteSpaces = toggle<forms::CheckBox>(*this, u"chkCleanWhiteSpaces", frmDO1to4, 7.5, 66, 225.75, 16.5,
                                                  u" Clean white spaces Before Deletion", true);
    // Spans 69 to 117 and so crosses the check boxes at 66, 84 and 100.5; it can be read only when
    // those give way.
    lblCaseEx = label(*this, u"lblCaseEx", frmDO1to4, 7.5, 69, 220.5, 48, u"");
    setFont(lblCaseEx, u"Tahoma", 8.25);
    lblCaseEx->setVisible(false);
    chkRemoveAS = toggle<forms::CheckBox>(*this, u"chkRemoveAS", frmDO1to4, 7.5, 84, 221.25, 16.5,
                                          u" Remove from ActiveSheet (Discard Selection)", false);
    txtUserDefinedChars = textBox(*this, u"txtUserDefinedChars", frmDO1to4, 7, 85, 226.5, 14.25, kDefaultUserChars);
    txtUserDefinedChars->setVisible(false);
    CheckBox5 = toggle<forms::CheckBox>(*this, u"CheckBox5", frmDO1to4, 7, 100, 222, 17.25,
                                        u"Remove Non-Printable Characters", false);
    CheckBox5->setVisible(false);
    chkChartObject = toggle<forms::CheckBox>(*this, u"chkChartObject", frmDO1to4, 7.5, 100.5, 221.25, 16.5,
                                             u" Remove Only Chart Objects", false);
    chkChartObject->setVisible(false);
    frmDOOptions = frame(*this, u"frmDOOptions", frmDO1to4, 3, 120, 313.5, 61.5);
    optDelEntireIfBlank = toggle<forms::OptionButton>(*this, u"optDelEntireIfBlank", frmDOOptions, 4.5, 3, 303.75, 15,
                                                      u"Delete Entire Row (If a Row is Completely Blank)", true);
    optDelEmptyCells = toggle<forms::OptionButton>(*this, u"optDelEmptyCells", frmDOOptions, 4.5, 22.5, 303.75, 15,
                                                   u"Delete Only Empty Cells (Shift Cells Up)", false);
    optDelEntire = toggle<forms::OptionButton>(*this, u"optDelEntire", frmDOOptions, 4.5, 42, 303.75, 15,
                                               u"Delete Entire Row (If an Empty Cell found)", false);
    frmHelp = frame(*this, u"frmHelp", frmDO1to4, 241.5, 4.5, 75, 114);
    lblHelpDO = label(*this, u"lblHelpDO", frmHelp, 24, 4.5, 45, 15, u"Help");
    lblDO1to4Help = label(*this, u"lblDO1to4Help", frmHelp, 3, 24, 64.5, 97.5,
                          u"Press 'YES' button to Remove Empty Rows, Cols or Cells in Selection");
    setFont(lblDO1to4Help, kPromptFont, 9.75);
    Frame11 = autoCountFrame(*this, u"Frame11", u"btnCountManual3", u"chkAllowAutoCount3", frmDO1to4,
                             btnCountManual3, chkAllowAutoCount3);

    // The colour panel lies above the check boxes it takes the place of; the transpose sample
    // lies above the palette.
    frmDOCENR = frame(*this, u"frmDOCENR", frmDO1to4, 3, 66, 232.5, 52.5, false);
    lblColor = label(*this, u"lblColor", frmDOCENR, 3, 4.5, 54, 12, u"Color Each");
    // This field also gives the block size for transposing, which accepts only whole numbers of 2
    // or more. The text is free, so each tool that reads it has to check it.
    txtNthRow = textBox(*this, u"txtNthRow", frmDOCENR, 58.5, 1.5, 34.5, 15.75, u"2");
    lblCEN = label(*this, u"lblCEN", frmDOCENR, 99, 4.5, 130.5, 12, u"Row in your selection.");
    Frame35 = frame(*this, u"Frame35", frmDOCENR, 0, 19.5, 226.5, 33);
    lblMainColor = label(*this, u"lblMainColor", Frame35, 1.5, 1, 36, 29, u"");
    // Tag, tip and colour repeat the palette's yellow entry. The three have to agree, or the
    // preview would show one colour and carry the index of another.
    lblMainColor->setTag(u"6");
    lblMainColor->setControlTipText(u"Yellow");
    lblMainColor->setBackColor(forms::rgb(255, 255, 0));
    for (const Swatch& s : kPalette) {
        forms::Label* sw = label(*this, s.name, Frame35, s.left, s.top, 16.5, 13.5, u"");
        sw->setTag(s.tag);
        sw->setControlTipText(s.tip);
        sw->setBackColor(forms::rgb(s.r, s.g, s.b));
        // Stores the label in the member its table entry points to; bindEvents relies on that
        // pointer.
        this->*(s.member) = sw;
    }
    // Starts exactly where the palette does, at 66 + 19.5 = 85.5, so the row field above it stays
    // visible. It ends at 181.5, level with the options frame, which it covers too.
    frmTransposeSample = frame(*this, u"frmTransposeSample", frmDO1to4, 3, 85.5, 313.5, 96, false);
}

// These controls sit directly in frmTextCleaner with no inner page frame, so making that one frame
// visible is enough to show them.
void frmMain::buildNthCharacterPage() {
    lblTextCleanerHD = label(*this, u"lblTextCleanerHD", frmTextCleaner, 6, 6, 231, 37.5,
                             u"Do you want to Remove all Empty Rows in Selection ?");
    setFont(lblTextCleanerHD, kPromptFont, 12);
    CommandButton9 = button(*this, u"CommandButton9", frmTextCleaner, 250.5, 18, 63, 21.75, u"STOP");
    CommandButton9->setVisible(false);
    lblTCSelCap = label(*this, u"lblTCSelCap", frmTextCleaner, 7.5, 48, 97.5, 12, u"Selected Cells :");
    lblTCSel = label(*this, u"lblTCSel", frmTextCleaner, 135, 48, 75.5, 12, u"0");

    frmRemoveChars = frame(*this, u"frmRemoveChars", frmTextCleaner, 6, 72, 153, 91.5);
    frmRemoveChars->setCaption(u"Replace");
    // Starts ticked, which is why the label and the number field below start disabled. Changing
    // one of these defaults means changing all three.
    chkAllChars = toggle<forms::CheckBox>(*this, u"chkAllChars", frmRemoveChars, 4.5, 12, 95.25, 15,
                                          u" All Characters", true);
    chkAllChars->setControlTipText(u"Check it for all chars or type no. of chars in box");
    Label53 = label(*this, u"Label53", frmRemoveChars, 6, 28.5, 109.5, 12, u"Number of Characters");
    Label53->setEnabled(false);
    // Five characters allow numbers up to 99999. The limit does not keep letters out, so the text
    // still needs checking where it is read.
    txtNoOfChars = textBox(*this, u"txtNoOfChars", frmRemoveChars, 108, 25.5, 40.5, 16.5, u"1", 5);
    txtNoOfChars->setEnabled(false);
    txtNoOfChars->setControlTipText(u"Type No. of Characters");
    optLeading = toggle<forms::OptionButton>(*this, u"optLeading", frmRemoveChars, 4.5, 49.5, 142.5, 15,
                                             u"Leading Characters", true);
    optTrailing = toggle<forms::OptionButton>(*this, u"optTrailing", frmRemoveChars, 4.5, 66, 142.5, 15,
                                              u"Trailing Characters", false);

    frmSearchChars = frame(*this, u"frmSearchChars", frmTextCleaner, 165, 72, 153, 91.5);
    frmSearchChars->setCaption(u"Search Characters");
    txtNthChars = textBox(*this, u"txtNthChars", frmSearchChars, 7.5, 10.5, 136.5, 25.5, u":", 253);
    lblStartPosCap = label(*this, u"lblStartPosCap", frmSearchChars, 7.5, 44.25, 66, 12, u"Start Position");
    txtStartPos = textBox(*this, u"txtStartPos", frmSearchChars, 75, 42, 69, 15.75, u"1", 5);
    // Starts ticked to match frmReplaceChars below, which starts visible.
    chkReplaceChars = toggle<forms::CheckBox>(*this, u"chkReplaceChars", frmSearchChars, 6, 66, 136.5, 15,
                                              u" Replace Characters", true);
    chkReplaceChars->setControlTipText(u"Check it for all chars or type no. of chars in box");

    frmReplaceChars = frame(*this, u"frmReplaceChars", frmTextCleaner, 6, 166.5, 312, 19.5);
    lblReplaceWithCap = label(*this, u"lblReplaceWithCap", frmReplaceChars, 3, 3, 66, 12, u"Replace With");
    txtReplaceChars = textBox(*this, u"txtReplaceChars", frmReplaceChars, 70.5, 1.5, 238.5, 15.75, u"Mobile", 255);
}

// The stored handlers hold a plain `this` and do not keep the form alive. A handler during which
// the form may be unloaded has to hold its own reference, as cmdYes_Click does.
void frmMain::bindEvents() {
    auto click = [this](forms::Control* c, void (frmMain::*handler)()) { c->onClick = [this, handler] { (this->*handler)(); }; };
    using Mouse = void (frmMain::*)(int, int, double, double);
    // Takes the slot itself by reference, so the same helper binds both presses and moves.
    auto mouse = [this](forms::MouseHandler& slot, Mouse handler) {
        slot = [this, handler](int b, int s, double x, double y) { (this->*handler)(b, s, x, y); };
    };

    click(cmdYes, &frmMain::cmdYes_Click);
    click(cmdNo, &frmMain::cmdNo_Click);
    click(cmdExit, &frmMain::cmdExit_Click);
    // Each of the three pages has its own STOP button, and all of them raise the same flag.
    click(cmdStop, &frmMain::cmdStop_Click);
    click(cmdDO1to4Stop, &frmMain::cmdDO1to4Stop_Click);
    click(CommandButton9, &frmMain::CommandButton9_Click);
    mouse(Frame4->onMouseDown, &frmMain::Frame4_MouseDown);
    // The label covers most of the header band and receives the presses made on it, so it needs a
    // binding of its own; otherwise only the rim of the band would drag the window.
    mouse(lblMainHeader->onMouseDown, &frmMain::lblMainHeader_MouseDown);

    click(optActiveSheet, &frmMain::optActiveSheet_Click);
    click(optActiveWorkbook, &frmMain::optActiveWorkbook_Click);
    click(optSelectedCells, &frmMain::optSelectedCells_Click);
    click(chkIncludeShapes, &frmMain::chkIncludeShapes_Click);
    click(optCountUnique, &frmMain::optCountUnique_Click);
    click(optCountDuplicate, &frmMain::optCountDuplicate_Click);
    mouse(frmCountTool1to3->onMouseMove, &frmMain::frmCountTool1to3_MouseMove);
    mouse(optActiveSheet->onMouseMove, &frmMain::optActiveSheet_MouseMove);
    mouse(optActiveWorkbook->onMouseMove, &frmMain::optActiveWorkbook_MouseMove);
    mouse(optSelectedCells->onMouseMove, &frmMain::optSelectedCells_MouseMove);
    mouse(chkIncludeShapes->onMouseMove, &frmMain::chkIncludeShapes_MouseMove);

    click(chkAllChars, &frmMain::chkAllChars_Click);
    click(optLeading, &frmMain::optLeading_Click);
    click(optTrailing, &frmMain::optTrailing_Click);
    click(chkReplaceChars, &frmMain::chkReplaceChars_Click);
    click(CheckBox5, &frmMain::CheckBox5_Click);
    click(optDelEntireIfBlank, &frmMain::optDelEntireIfBlank_Click);
    click(optDelEmptyCells, &frmMain::optDelEmptyCells_Click);
    click(optDelEntire, &frmMain::optDelEntire_Click);

    click(lblYellow, &frmMain::lblYellow_Click);
    click(lblLightGreen, &frmMain::lblLightGreen_Click);
    click(lblBrightGreen, &frmMain::lblBrightGreen_Click);
    click(lblCyan, &frmMain::lblCyan_Click);
    click(lblPink, &frmMain::lblPink_Click);
    click(lblLightOrange, &frmMain::lblLightOrange_Click);
    click(lblRed, &frmMain::lblRed_Click);
    click(lblLavender, &frmMain::lblLavender_Click);
    click(lblGrey75, &frmMain::lblGrey75_Click);
    click(lblGrey25, &frmMain::lblGrey25_Click);
    click(lblLightYellow, &frmMain::lblLightYellow_Click);
    click(lblTeal, &frmMain::lblTeal_Click);
    click(lblDarkGreen, &frmMain::lblDarkGreen_Click);
    click(lblBlue, &frmMain::lblBlue_Click);
    click(lblOrange, &frmMain::lblOrange_Click);
    click(lblBrown, &frmMain::lblBrown_Click);
    click(lblNavy, &frmMain::lblNavy_Click);
    click(lblTan, &frmMain::lblTan_Click);
    click(lblWhite, &frmMain::lblWhite_Click);
    click(lblGrey50, &frmMain::lblGrey50_Click);
}

// ============================================================== lifecycle

void frmMain::UserForm_Initialize() {
    // Only com::Error is held back here; an exception of another type would still pass through.
    try {
        applyCountPageTexts();
    } catch (const com::Error&) {
        // Its statements skip their own failures; nothing of it may reach the host.
    }
}

void frmMain::UserForm_Layout() {
    // Each part runs in its own step, so a failure in the automatic count does not keep the entry
    // count page from being laid out.
    com::tryStep([&] {
        if (tv::toolOnPage(tv::ToolPage::Statistics)) autoCountOnLayout();
    });
    // startDrag sets this flag, so a layout caused by moving the window does not run the tool's
    // layout hook again.
    if (!dialogMoving) {
        com::tryStep([&] {
            const tv::Tool* t = tv::toolOnPage(tv::ToolPage::EntryCount);
            // There may be no tool on this page, and a tool need not have a layout hook.
            if (t && t->onLayout) t->onLayout();
        });
    }
    // Cleared only after both steps, so whatever they call can still see that the dialog is being
    // set up. Failures absorbed by the steps do not prevent it.
    tv::state().dialogInitialising = false;
}

// ============================================================== YES, NO, X, STOP

frmMain::WorkerHook& frmMain::workerHook() {
    // A static inside the function gives one hook for all instances, created on first use. The
    // caller gets a reference and can assign it; while it is empty, the real workers run.
    static WorkerHook hook;
    return hook;
}

namespace {

// Runs a worker that YES selected, or the test seam in its place.
void run(std::u16string_view worker, std::u16string_view argument, const std::function<void()>& body) {
    // With a hook set, `body` is not called at all: the hook sees only the worker's name and
    // argument. It stays in force for later clicks until it is assigned again.
    if (auto& hook = frmMain::workerHook()) {
        hook(worker, argument);
        return;
    }
    body();
}

}  // namespace

// Runs the tool behind YES. The possible ends are: the worker finishes, the snapshot fails and
// nothing runs, the worker fails and an alert says so, or a FormsError passes on to the caller. In
// each case ReEnable unlocks the buttons if the dialog is still loaded.
void frmMain::cmdYes_Click() {
    // Keeps this instance alive to the end, also when a worker unloads it.
    auto self = shared_from_this();
    auto buttons = [this](bool on) {
        // STOP is deliberately absent from this set, as it has to stay clickable while a worker
        // runs.
        cmdExit->setEnabled(on);
        cmdNo->setEnabled(on);
        cmdYes->setEnabled(on);
    };
    // Only the instance still loaded gets its buttons back; an unloaded one stays closed.
    struct ReEnable {
        // The destructor also runs on the early return and when an exception passes through.
        // Locals are destroyed in reverse order, so `self`, declared before it, still holds the
        // form and this reference stays valid.
        frmMain& f;
        std::function<void(bool)> set;
        ~ReEnable() {
            if (f.isLoaded()) set(true);
        }
    } reEnable{*this, buttons};

    // Workers let events through while they run, as transposing does after each block. Without the
    // lock a second YES could start a worker inside the first, or NO could unload the dialog under
    // it.
    buttons(false);
    bool snapshotTaken = false;
    // Called from catch blocks, so a com::Error from the alert window itself is swallowed here
    // instead of replacing the failure being reported.
    auto tell = [](const std::u16string& message) {
        try {
            showAlert(message, true);
        } catch (const com::Error&) {
        }
    };
    // The tool whose key the entry left; YES runs its worker, after the snapshot where it
    // takes one. With no such tool there is only the snapshot.
    const tv::Tool* tool = tv::toolForYes();
    // Dereferences `tool`, so it may be called only when there is one. The reference captured in
    // the inner lambda is fine because run() calls it before returning.
    auto runWorker = [tool] {
        const tv::ToolWorker& w = tool->worker;
        run(w.name, w.argument, [&w] { w.run(w.argument); });
    };
    try {
        // Without a tool the first branch is taken, so the other one can call runWorker without a
        // test for null.
        if (!tool || tool->snapshot == tv::Snapshot::Taken) {
            try {
                GlobalVariableAndFunctions::saveUndoSnapshot();
            } catch (const com::Error& e) {
                // No snapshot, no run: the sheet stays as it is and the dialog closable.
                buttons(true);
                // The alert is modal, so waiting for ReEnable would leave the dialog locked behind
                // it until OK; that is why the buttons come back first. The error's own text is
                // preferred, and the general one is used only when that is empty.
                tell(e.description().empty() ? std::u16string(GlobalVariableAndFunctions::kSnapshotFailed)
                                             : e.description());
                // Leaves before setUndoRedoState, so a failed snapshot does not change which of
                // Undo and Redo is offered.
                return;
            }
            // From here on a failure message may mention Undo.
            snapshotTaken = true;
            // Done before the worker starts, so that Undo is already available when the worker
            // fails halfway through its changes.
            GlobalVariableAndFunctions::setUndoRedoState(true, false);
            if (tool) runWorker();
        } else {
            runWorker();
        }
    } catch (const forms::FormsError&) {
        // This clause stands before the one for std::exception because clauses are tried in order,
        // and the general one must not turn such a fault into an alert.
        throw;  // the run itself cannot go on (a test or script fault)
    } catch (const std::exception&) {
        // The worker may have unloaded the dialog before it failed; a closed instance must not be
        // touched.
        if (isLoaded()) buttons(true);
        tell(snapshotTaken ? kToolFailedUndo : kToolFailed);
    }
}

// NO and X do the same thing. Both are disabled while YES is at work, so neither can close the
// form in the middle of a run.
void frmMain::cmdNo_Click() { Unload(); }

void frmMain::cmdExit_Click() { Unload(); }

// Nothing is interrupted here. The click gets through when the worker lets events run, and the
// worker finishes its current piece first: transposing asks after each block.
void frmMain::cmdStop_Click() { tv::state().stopRequested = true; }

void frmMain::cmdDO1to4Stop_Click() { tv::state().stopRequested = true; }

void frmMain::CommandButton9_Click() { tv::state().stopRequested = true; }

// ============================================================== drag by the header

void frmMain::startDrag() {
    // Set before the message is sent, because Windows handles the whole move inside that call and
    // layouts during it have to see the flag.
    dialogMoving = true;
    try {
        // The pressed button has given the mouse capture to this window. Unless it is released
        // first, the system's own move loop does not get the mouse.
        forms::ReleaseCapture();
        // Tells the window that its caption was pressed, so Windows moves it as if it had a title
        // bar.
        forms::SendMessageW(hWnd(), forms::kWmNcLButtonDown, forms::kHtCaption, 0);
    } catch (const com::Error&) {
        // A window that cannot be moved stays where it is.
    }
}

void frmMain::Frame4_MouseDown(int, int, double, double) { startDrag(); }

void frmMain::lblMainHeader_MouseDown(int, int, double, double) { startDrag(); }

// ============================================================== entries

frmMain::EntryGuard::~EntryGuard() noexcept {
    // Still armed means the entry left early, by a return or an exception, without showing the
    // dialog. The destructor is noexcept, so an exception that escaped the block below would end
    // the process.
    if (!armed_) return;
    try {
        frmMain::unload();
    } catch (...) {
        // Unloading a half-laid-out dialog has nothing left to report.
    }
}

void frmMain::EntryGuard::show() {
    // Comes before Show because a modal Show returns only after the dialog has closed. A guard
    // still armed then would unload the form a second time when the entry ends.
    dismiss();
    frmMain::get()->Show(forms::vbModal);
}
