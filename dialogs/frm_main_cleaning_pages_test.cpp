// frmMain's cleaning pages as the user works them before YES: the nth-character modes, the
// replacement row, the non-printable switch, the delete options and the colour palette.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addin/state.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/forms/scripted_agent.h"

namespace {

using forms::Action;

// Plays a scripted user against frmMain and checks, after every single action, what the Click
// handlers did to the controls and to tv::state(). Most tests go through onPage, which lays the
// page out, queues the actions with a check behind each, and shows the dialog modally until NO
// closes it. Expected results sit in tables whose index is the step number, so a table and its
// action list must stay the same length and order. The forms and the add-in state are global,
// which is why both are reset around each test.
class CleaningPages : public ::testing::Test {
protected:
    // The agent is registered by address and after the resets, so every test starts with its own
    // scripted user on a fresh form and state.
    void SetUp() override {
        forms::reset();
        tv::resetState();
        forms::setUserAgent(&user);
    }
    // Runs before the fixture's members are destroyed, so the forms are reset while the agent
    // still exists.
    void TearDown() override {
        forms::reset();
        tv::resetState();
    }

    // Shows frmMain with the pages the layout function opens, lets the user do `steps` (each
    // followed by `look` on the dialog), then closes it with NO.
    void onPage(const std::function<void(frmMain&)>& layOut, const std::vector<Action>& steps,
                const std::function<void(frmMain&, std::size_t step)>& look) {
        auto f = frmMain::get();
        layOut(*f);
        // A modal Show does not return until the dialog closes, so the whole script is queued
        // beforehand. Two steps give: step 0, look 0, step 1, look 1, NO.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            user.then(steps[i]);
            // The index is captured by value because the loop variable moves on before the call
            // runs; look can be a reference because it outlives Show.
            user.then(Action::Call([i, &look] { look(*frmMain::get(), i); }));
        }
        user.click(u"frmMain", u"cmdNo");
        f->Show(forms::vbModal);
        // The checks live inside queued calls, so a script that stopped early would skip them
        // silently. An empty queue shows that each one ran.
        EXPECT_EQ(user.pendingActions(), 0u);
    }

    static void nthPage(frmMain& f) { f.frmTextCleaner->setVisible(true); }
    static void confirmationPage(frmMain& f) {
        f.frmDataOrganizer->setVisible(true);
        f.frmDO1to4->setVisible(true);
    }

    forms::ScriptedAgent user;
};

// One action and the state expected right after it; xEnabled holds for both Label53 and
// txtNoOfChars, which changeCommands switches together.
struct ModeStep {
    Action action;
    const char16_t* prompt;
    const char16_t* key;
    bool xEnabled;
};

// Each step changes one control and keeps the rest, so the order matters. The first expects BEFORE
// without choosing optLeading, which relies on leading being the starting option; the four steps
// then visit RXLC, RXTC, RATC and RALC.
TEST_F(CleaningPages, AllCharactersAndLeadingTrailingChooseAmongTheFourSearchModes) {
    const std::vector<ModeStep> steps = {
        {Action::Check(u"frmMain", u"chkAllChars", false),
         u"Do you want to Remove/Replace X nos. of Character(s) BEFORE nth Character(s)", u"TC9to14_RXLC", true},
        {Action::Choose(u"frmMain", u"optTrailing"),
         u"Do you want to Remove/Replace X nos. of Character(s) AFTER nth Character(s)", u"TC9to14_RXTC", true},
        {Action::Check(u"frmMain", u"chkAllChars", true), u"Do you want to Remove/Replace All Text AFTER nth Character(s)",
         u"TC9to14_RATC", false},
        {Action::Choose(u"frmMain", u"optLeading"), u"Do you want to Remove/Replace All Text BEFORE nth Character(s)",
         u"TC9to14_RALC", false},
    };
    std::vector<Action> actions;
    for (const auto& s : steps) actions.push_back(s.action);
    onPage(nthPage, actions, [&](frmMain& f, std::size_t i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.lblTextCleanerHD->Caption(), steps[i].prompt);
        EXPECT_EQ(tv::state().textCleanerAction, steps[i].key);
        EXPECT_EQ(f.Label53->Enabled(), steps[i].xEnabled);
        EXPECT_EQ(f.txtNoOfChars->Enabled(), steps[i].xEnabled);
    });
}

// With chkAllChars disabled, changeCommands falls through to its last branch whatever the box's
// value. Trailing is chosen first because leading is already on, and choosing it again would
// change nothing.
TEST_F(CleaningPages, WithAllCharactersGreyedOnlyLeadingAndTrailingXRemain) {
    auto layOut = [](frmMain& f) {
        f.frmTextCleaner->setVisible(true);
        f.chkAllChars->setEnabled(false);
        // The branch under test does not touch the X label and field, so the layout has to enable
        // them for the later checks to mean anything.
        f.Label53->setEnabled(true);
        f.txtNoOfChars->setEnabled(true);
    };
    const std::vector<ModeStep> steps = {
        {Action::Choose(u"frmMain", u"optTrailing"), u"Do you want to Remove/Replace X nos. of Trailing Character(s)",
         u"TC9to14_RTXC", true},
        {Action::Choose(u"frmMain", u"optLeading"), u"Do you want to Remove/Replace X nos. of Leading Character(s)",
         u"TC9to14_RLXC", true},
    };
    std::vector<Action> actions;
    for (const auto& s : steps) actions.push_back(s.action);
    onPage(layOut, actions, [&](frmMain& f, std::size_t i) {
        EXPECT_EQ(f.lblTextCleanerHD->Caption(), steps[i].prompt);
        EXPECT_EQ(tv::state().textCleanerAction, steps[i].key);
        EXPECT_TRUE(f.Label53->Enabled());  // left as the entry set it
        EXPECT_TRUE(f.txtNoOfChars->Enabled());
        // The box is still ticked, so it is the greyed state and not the value that selected the
        // X-character mode.
        EXPECT_TRUE(f.chkAllChars->Value());
    });
}

// No dialog is shown and no script runs: setValue alone must trigger the Click handlers. Trailing
// with the box still ticked gives RATC, and unticking it then gives RXTC and opens the number
// field.
TEST_F(CleaningPages, CodeChangingTheModeControlsRunsTheModeToo) {
    auto f = frmMain::get();
    f->optTrailing->setValue(true);
    EXPECT_EQ(tv::state().textCleanerAction, u"TC9to14_RATC");
    f->chkAllChars->setValue(false);
    EXPECT_EQ(tv::state().textCleanerAction, u"TC9to14_RXTC");
    EXPECT_TRUE(f->txtNoOfChars->Enabled());
}

TEST_F(CleaningPages, ReplaceCharactersShowsOrHidesTheReplacementRow) {
    onPage(nthPage, {Action::Check(u"frmMain", u"chkReplaceChars", false), Action::Check(u"frmMain", u"chkReplaceChars", true)},
           [](frmMain& f, std::size_t i) {
               const bool replacing = i == 1;
               EXPECT_EQ(f.frmReplaceChars->Visible(), replacing);
               // The handler toggles only the surrounding frame, so isSeen is what tells whether
               // the field inside it appears and disappears too.
               EXPECT_EQ(f.txtReplaceChars->isSeen(), replacing);
               EXPECT_EQ(f.frmRemoveChars->Caption(), replacing ? u"Replace" : u"Remove");
           });
}

TEST_F(CleaningPages, NonPrintableGreysTheUserDefinedSet) {
    auto layOut = [](frmMain& f) {
        confirmationPage(f);
        f.txtUserDefinedChars->setVisible(true);
        f.CheckBox5->setVisible(true);
    };
    // Step 0 ticks the box and must grey the field; step 1 unticks it and must enable the field
    // again.
    onPage(layOut, {Action::Check(u"frmMain", u"CheckBox5", true), Action::Check(u"frmMain", u"CheckBox5", false)},
           [](frmMain& f, std::size_t i) { EXPECT_EQ(f.txtUserDefinedChars->Enabled(), i == 1); });
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The steps and the expected states run in parallel: after[i] is read once steps[i] is done.
struct DeleteOptionsCase {
    const char* name;
    const char16_t* organizerKey;
    const char16_t* duplicateKey;
    std::vector<Action> steps;
    // chkRemoveAS after each step: visible, caption
    std::vector<std::pair<bool, std::u16string>> after;
};

class DeleteOptions : public CleaningPages, public ::testing::WithParamInterface<DeleteOptionsCase> {};

TEST_P(DeleteOptions, ShowHideOrRelabelRemoveFromActiveSheetOnlyWhereItMeansTheWholeSheet) {
    const auto& c = GetParam();
    // The option handlers read this key when they are clicked, so it must be in place before the
    // dialog is shown.
    tv::state().dataOrganizerAction = c.organizerKey;
    tv::state().duplicateCleanerAction = c.duplicateKey;
    onPage(confirmationPage, c.steps, [&](frmMain& f, std::size_t i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.chkRemoveAS->Visible(), c.after[i].first);
        EXPECT_EQ(f.chkRemoveAS->Caption(), c.after[i].second);
        // Hiding or relabelling the box must not tick it as a side effect.
        EXPECT_FALSE(f.chkRemoveAS->Value());
    });
}

// The caption the box has before any handler changes it; seeing it after a step means that step
// left the text alone.
const std::u16string kDesignCaption = u" Remove from ActiveSheet (Discard Selection)";
const std::u16string kActiveSheet = u" Remove From Active Sheet";

INSTANTIATE_TEST_SUITE_P(
    Pages, DeleteOptions,
    ::testing::Values(
        DeleteOptionsCase{"RowsEmptyCellsThenBlank",
                          u"DataOrganizer1",
                          u"",
                          {Action::Choose(u"frmMain", u"optDelEmptyCells"), Action::Choose(u"frmMain", u"optDelEntireIfBlank")},
                          {{false, kDesignCaption}, {false, kActiveSheet}}},
        DeleteOptionsCase{"RowsEntireIfEmptyCell",
                          u"DataOrganizer1",
                          u"",
                          {Action::Choose(u"frmMain", u"optDelEntire")},
                          {{false, u"False"}}},
        DeleteOptionsCase{"ColumnsEmptyCells",
                          u"DataOrganizer2",
                          u"",
                          {Action::Choose(u"frmMain", u"optDelEmptyCells"), Action::Choose(u"frmMain", u"optDelEntireIfBlank")},
                          {{false, kDesignCaption}, {false, kActiveSheet}}},
        // On the objects page the box offers "embedded objects only" for both scopes.
        DeleteOptionsCase{"ObjectsAllSheets",
                          u"DataOrganizer4",
                          u"",
                          {Action::Choose(u"frmMain", u"optDelEmptyCells"), Action::Choose(u"frmMain", u"optDelEntireIfBlank")},
                          {{true, kDesignCaption}, {true, kDesignCaption}}},
        DeleteOptionsCase{"DuplicateCleaner",
                          u"",
                          u"DuplicateCleaner1",
                          {Action::Choose(u"frmMain", u"optDelEntire"), Action::Choose(u"frmMain", u"optDelEmptyCells")},
                          {{true, kDesignCaption}, {true, kDesignCaption}}}),
    [](const ::testing::TestParamInfo<DeleteOptionsCase>& p) { return p.param.name; });

// The name is the control to click; the remaining fields are what defineColor must copy to
// lblMainColor, with r, g and b joined by forms::RGB.
struct SwatchRow {
    const char16_t* name;
    const char16_t* tag;
    const char16_t* tip;
    int r, g, b;
};

// The order matters in one place: the colour test takes the lblNavy row by its index, 16, so
// adding or moving rows above it means changing that index too.
const SwatchRow kSwatches[] = {
    {u"lblYellow", u"6", u"Yellow", 255, 255, 0},
    {u"lblLightGreen", u"35", u"Light Green", 192, 255, 192},
    {u"lblBrightGreen", u"4", u"Bright Green", 0, 255, 0},
    {u"lblCyan", u"8", u"Cyan", 0, 255, 255},
    {u"lblPink", u"7", u"Pink", 255, 0, 255},
    {u"lblLightOrange", u"44", u"Light Orange", 255, 192, 128},
    {u"lblRed", u"3", u"Red", 255, 0, 0},
    {u"lblLavender", u"39", u"Lavender", 153, 148, 248},
    {u"lblGrey75", u"16", u"Grey 75 %", 128, 128, 128},
    {u"lblGrey25", u"15", u"Grey 25 %", 199, 199, 199},
    {u"lblLightYellow", u"36", u"Light Yellow", 255, 255, 192},
    {u"lblTeal", u"42", u"Teal", 0, 192, 192},
    {u"lblDarkGreen", u"43", u"Dark Green", 135, 167, 10},
    {u"lblBlue", u"41", u"Blue", 0, 0, 255},
    {u"lblOrange", u"46", u"Orange", 255, 128, 0},
    {u"lblBrown", u"53", u"Brown", 192, 0, 0},
    {u"lblNavy", u"11", u"Navy", 0, 0, 128},
    {u"lblTan", u"40", u"Tan", 255, 224, 192},
    {u"lblWhite", u"2", u"White", 255, 255, 255},
    {u"lblGrey50", u"48", u"Grey 50 %", 147, 147, 147},
};

TEST_F(CleaningPages, EverySwatchBecomesTheChosenColour) {
    auto layOut = [](frmMain& f) {
        confirmationPage(f);
        f.frmDOCENR->setVisible(true);
        // Until a swatch is clicked the colouring tools get yellow.
        EXPECT_EQ(f.lblMainColor->Tag(), u"6");
        EXPECT_EQ(f.lblMainColor->ControlTipText(), u"Yellow");
    };
    // Navy first, then every swatch in turn, so that each click visibly changes the choice.
    std::vector<Action> clicks = {Action::Click(u"frmMain", u"lblNavy")};
    for (const auto& s : kSwatches) clicks.push_back(Action::Click(u"frmMain", s.name));
    onPage(layOut, clicks, [&](frmMain& f, std::size_t i) {
        const SwatchRow& s = i == 0 ? kSwatches[16] : kSwatches[i - 1];
        SCOPED_TRACE(com::toUtf8(s.name));
        EXPECT_EQ(f.lblMainColor->Tag(), s.tag);
        EXPECT_EQ(f.lblMainColor->ControlTipText(), s.tip);
        EXPECT_EQ(f.lblMainColor->BackColor(), forms::rgb(s.r, s.g, s.b));
    });
}

}  // namespace
