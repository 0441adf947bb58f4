// The text cleaner's entry: each of the fourteen commands opens its page of frmMain with its
// tool key, texts, enabling and the selected-cell count.
#include <gtest/gtest.h>

#include "addin/state.h"
#include "textcleaner/text_cleaner_module.h"
#include "textcleaner/text_cleaner_test_support.h"

namespace {

using namespace tvtest;

// One row per tool of the confirmation page: the id is what the test dispatches, the key is what
// must then stand in tv::state().textCleanerAction, and the three texts are compared whole with
// the captions of the open page.
struct ConfirmationRow {
    const char16_t* id;
    const char16_t* key;
    const char16_t* example;
    const char16_t* help;
    const char16_t* question;
};

// The texts must match the entry's page layouts character for character, with their \r\n and runs
// of spaces: the all-spaces example has one space after the @, the two examples after it have two.
const ConfirmationRow kConfirmationPages[] = {
    {kNumbers, u"TC1to8_RNUM", u"Example : \r\n'ZUBver5@39' >>>> 'ZUBver@'",
     u"Press Yes Button to Remove Numeric from Selected Cells", u"Do you want to Remove Numbers from Selected Cells ?"},
    {kAlphabets, u"TC1to8_RALP", u"Example : \r\n'ZUBver5@39' >>>> '5@39'",
     u"Press Yes Button to Remove Alphabet from Selected Cells", u"Do you want to Remove Alphabet from Selected Cells ?"},
    {kUserDefined, u"TC1to8_RUSD", u"Enter Characters Below to Remove from Selected Cells:",
     u"Press Yes Button to Remove User Defined Chars from Selected Cells",
     u"Do you want to Remove User Defined Characters ?"},
    {kCaps, u"TC1to8_RCAP", u"Example : 'ZUBver5@39' >>> 'ver5@39'\r\nEnter Characters Below :",
     u"Press Yes Button to Remove All Caps Characters from Selected Cells",
     u"Do you want to Remove All Caps Characters ?"},
    {kLower, u"TC1to8_RLOC", u"Example : 'ZUBver5@39' >>> 'ZUB5@39'", u"Press Yes Button to Remove Lower Case Characters",
     u"Do you want to Remove Lower Case Characters ?"},
    {kAllSpaces, u"TC1to8_RALS", u"Example : '(  ZUB ver  5  @ 39   )' >>> '(ZUBver5@39)'",
     u"Press Yes Button to Remove All Spaces from Selected Cells",
     u"Do you want to Remove All Spaces from Selected Cells ?"},
    {kLTSpaces, u"TC1to8_RLTS", u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver  5  @  39)'",
     u"Press Yes Button to Remove Leading Trailing Spaces", u"Do you want to Remove Leading and Trailing Spaces ?"},
    {kExtraSpaces, u"TC1to8_RAES", u"Example : '(  ZUB ver  5  @  39   )' >>> '(ZUB ver 5 @ 39)'",
     u"Press Yes Button to Remove All Extra Spaces", u"Do you want to Remove All Extra Spaces ?"},
};

// The shortened layout that the eight confirmation pages share.
void expectShortenedLayout(frmMain& f) {
    // The nth-character pages stay at 5340 with cmdYes at 238.5, so a page that opens without
    // being shortened fails on these first numbers.
    EXPECT_EQ(f.Height(), 3840);
    EXPECT_EQ(f.cmdYes->Top(), 167.5);
    EXPECT_EQ(f.cmdNo->Top(), 167.5);
    EXPECT_EQ(f.frmDataOrganizer->Height(), 124.5);
    EXPECT_TRUE(f.frmDataOrganizer->Visible());
    EXPECT_TRUE(f.frmDO1to4->Visible());
    // This frame holds the nth-character page and would cover the confirmation page if it were
    // left visible.
    EXPECT_FALSE(f.frmTextCleaner->Visible());
    EXPECT_EQ(f.lblMainHeader->Caption(), u"Tallyvane - Tallyvane");
    // The casts give the braced list one element type, which the loop needs to deduce it; the
    // streamed name tells which control failed.
    for (auto* hidden : {static_cast<forms::Control*>(f.frmDOOptions), static_cast<forms::Control*>(f.chkChartObject),
                         static_cast<forms::Control*>(f.chkRemoveAS),
                         static_cast<forms::Control*>(f.chkCleanWhiteSpaces)})
        EXPECT_FALSE(hidden->Visible()) << com::toUtf8(hidden->Name());
    EXPECT_TRUE(f.cmdYes->isUsable());
    EXPECT_FALSE(f.cmdDO1to4Stop->Visible());
}

void expectConfirmationTexts(frmMain& f, const ConfirmationRow& row) {
    EXPECT_TRUE(f.lblCaseEx->Visible());
    EXPECT_EQ(f.lblCaseEx->Caption(), row.example);
    EXPECT_EQ(f.lblDO1to4Help->Caption(), row.help);
    EXPECT_EQ(f.lblDOHeader1to4->Caption(), row.question);
    // The caller selects B2:D5, 3 columns by 4 rows, and the page's readSelectedCells step must
    // have turned that into the text 12 before the dialog shows.
    EXPECT_EQ(f.lblDOSelCells->Caption(), u"12");
}

// Only the user-defined tool shows its characters, filled from the design.
void expectUserDefinedInputs(frmMain& f, bool shown) {
    // Checked for all eight tools, so a page that shows these two controls without being the
    // user-defined one fails as well.
    EXPECT_EQ(f.txtUserDefinedChars->isSeen(), shown);
    EXPECT_EQ(f.CheckBox5->isSeen(), shown);
    if (!shown) return;
    EXPECT_EQ(f.txtUserDefinedChars->Text(), TextCleaner_Module::kDefaultUserDefinedChars);
    // The comparison above follows the constant wherever it goes; the fixed length also catches an
    // accidental change to the constant itself.
    EXPECT_EQ(f.txtUserDefinedChars->Text().size(), 34u);
    EXPECT_FALSE(f.CheckBox5->Value());
}

// The parameter comes in as a separate interface because TextCleanerTest is also used as a plain
// fixture by the TEST_F cases below.
class ConfirmationPage : public TextCleanerTest, public ::testing::WithParamInterface<ConfirmationRow> {};

// The user's actions are queued first, then dispatchId opens the page, which works through them:
// the call inspects the open form, the click on cmdNo closes it. Queued after the dispatch, they
// would come too late for the dialog.
TEST_P(ConfirmationPage, OpensShortenedWithItsTextsKeyAndSelectedCount) {
    const ConfirmationRow& row = GetParam();
    ws()->Range(u"B2:D5")->Select();  // 12 cells
    bool inspected = false;
    user.then(forms::Action::Call([&] {
        auto f = frmMain::get();
        inspected = true;
        EXPECT_EQ(tv::state().textCleanerAction, row.key);
        expectShortenedLayout(*f);
        expectConfirmationTexts(*f, row);
        // The u16string makes this a comparison of text; two bare char16_t pointers would compare
        // addresses.
        expectUserDefinedInputs(*f, row.key == std::u16string(u"TC1to8_RUSD"));
    }));
    user.click(u"frmMain", u"cmdNo");
    dispatchId(row.id);
    // Without this flag a page that never opened would pass, since the expectations inside the
    // call would not have run.
    EXPECT_TRUE(inspected);
    EXPECT_FALSE(frmMain::loaded());
}

INSTANTIATE_TEST_SUITE_P(Tools1to8, ConfirmationPage, ::testing::ValuesIn(kConfirmationPages));

struct NthRow {
    const char16_t* id;
    const char16_t* key;
    const char16_t* prompt;
    // xEnabled stands for Label53 and txtNoOfChars together, searchEnabled for txtNthChars and
    // txtStartPos, and leading for both option buttons, which must be opposite.
    bool allTicked, allEnabled, xEnabled, searchEnabled, leading;
};

// The last two rows expect chkAllChars ticked but disabled: their layouts only disable it and
// never write its value, so the tick is the one already there. In the first four rows the layout
// writes the tick itself, and the enabling follows from that change.
const NthRow kNthPages[] = {
    {kAllBefore, u"TC9to14_RALC", u"Do you want to Remove/Replace all text before nth Character(s)", true, true, false,
     true, true},
    {kAllAfter, u"TC9to14_RATC", u"Do you want to Remove/Replace all text after nth Character(s)", true, true, false,
     true, false},
    {kXBefore, u"TC9to14_RXLC", u"Do you want to Remove/Replace X nos. of Character(s) before nth Character(s)", false,
     true, true, true, true},
    {kXAfter, u"TC9to14_RXTC", u"Do you want to Remove/Replace X nos. of Character(s) after nth Character(s)", false,
     true, true, true, false},
    {kLeading, u"TC9to14_RLXC", u"Do you want to Remove/Replace X nos. of Leading Character(s)", true, false, true,
     false, true},
    {kTrailing, u"TC9to14_RTXC", u"Do you want to Remove/Replace X nos. of Trailing Character(s)", true, false, true,
     false, false},
};

// Which inputs the tool's mode offers, and where it counts from.
void expectNthMode(frmMain& f, const NthRow& row) {
    EXPECT_EQ(f.chkAllChars->Value(), row.allTicked);
    EXPECT_EQ(f.chkAllChars->Enabled(), row.allEnabled);
    EXPECT_EQ(f.Label53->Enabled(), row.xEnabled);
    EXPECT_EQ(f.txtNoOfChars->Enabled(), row.xEnabled);
    EXPECT_EQ(f.txtNthChars->Enabled(), row.searchEnabled);
    EXPECT_EQ(f.txtStartPos->Enabled(), row.searchEnabled);
    EXPECT_EQ(f.optLeading->Value(), row.leading);
    EXPECT_EQ(f.optTrailing->Value(), !row.leading);
}

// The design's inputs; the count is written only by the run.
void expectNthDesignInputs(frmMain& f) {
    EXPECT_EQ(f.txtNthChars->Text(), u":");
    EXPECT_EQ(f.txtStartPos->Text(), u"1");
    EXPECT_EQ(f.txtNoOfChars->Text(), u"1");
    EXPECT_TRUE(f.chkReplaceChars->Value());
    EXPECT_EQ(f.txtReplaceChars->Text(), u"Mobile");
    // Still 0 although 12 cells are selected: unlike confirmationPage, nthCharacterPage gives its
    // layout no step that reads the selection.
    EXPECT_EQ(f.lblTCSel->Caption(), u"0");
    EXPECT_FALSE(f.CommandButton9->Visible());
}

// A fixture of its own, because the row type differs from that of the confirmation pages.
class NthCharacterPage : public TextCleanerTest, public ::testing::WithParamInterface<NthRow> {};

TEST_P(NthCharacterPage, OpensAtDesignHeightWithItsModeAndDefaults) {
    const NthRow& row = GetParam();
    ws()->Range(u"B2:D5")->Select();
    bool inspected = false;
    user.then(forms::Action::Call([&] {
        auto f = frmMain::get();
        inspected = true;
        EXPECT_EQ(tv::state().textCleanerAction, row.key);
        // Fails if the entry's prompt were written before the mode controls, whose change handler
        // writes a prompt too.
        EXPECT_EQ(f->lblTextCleanerHD->Caption(), row.prompt);
        EXPECT_EQ(f->Height(), 5340);
        EXPECT_EQ(f->cmdYes->Top(), 238.5);
        EXPECT_TRUE(f->frmTextCleaner->Visible());
        EXPECT_TRUE(f->cmdYes->isUsable());
        expectNthMode(*f, row);
        expectNthDesignInputs(*f);
    }));
    // Closes with cmdExit where the confirmation test uses cmdNo, so both ways out are shown to
    // unload the form.
    user.click(u"frmMain", u"cmdExit");
    dispatchId(row.id);
    EXPECT_TRUE(inspected);
    EXPECT_FALSE(frmMain::loaded());
}

INSTANTIATE_TEST_SUITE_P(Tools9to14, NthCharacterPage, ::testing::ValuesIn(kNthPages));

TEST_F(TextCleanerTest, ConfirmationPageIsNotShownWhenTheSelectionIsNoRange) {
    cell(u"A1")->Value(com::Variant(u"abc"));
    auto shape = engine->addShape(ws(), excel::ShapeSpec{u"Box 1", excel::msoTextBox, u"t", true, {}});
    engine->selectShape(shape);
    // Either outcome is accepted, a com::Error that arrives here or one handled on the way; an
    // exception of another type still fails the test.
    try {
        dispatchId(kNumbers);
    } catch (const com::Error&) {
        // The ribbon dispatcher may hand the failure back to the host.
    }
    EXPECT_FALSE(frmMain::loaded());
    // A dialog that was shown and closed again would also count as not loaded, so the recorded
    // events must be free of it too.
    for (const auto& e : seen.events) EXPECT_NE(e, "shown frmMain");
}

// The first dispatch uses up the three edits and the click on cmdNo; the second gets the
// inspecting call and its own click. The replace text and its tick are the real proof, as this
// tool's layout does not write them, while it sets chkAllChars to true on each opening.
TEST_F(TextCleanerTest, EveryRunStartsFromTheDesign) {
    // Change the page, close with NO, open it again.
    user.then(typeIn(u"txtReplaceChars", u"other"));
    user.then(tick(u"chkReplaceChars", false));
    user.then(tick(u"chkAllChars", false));
    user.click(u"frmMain", u"cmdNo");
    dispatchId(kAllBefore);
    user.then(forms::Action::Call([&] {
        auto f = frmMain::get();
        EXPECT_EQ(f->txtReplaceChars->Text(), u"Mobile");
        EXPECT_TRUE(f->chkReplaceChars->Value());
        EXPECT_TRUE(f->frmReplaceChars->Visible());
        EXPECT_TRUE(f->chkAllChars->Value());
        EXPECT_EQ(tv::state().textCleanerAction, u"TC9to14_RALC");
    }));
    user.click(u"frmMain", u"cmdNo");
    dispatchId(kAllBefore);
    // An empty queue shows that the second dialog opened and the inspecting call ran, which takes
    // the place of an inspected flag.
    EXPECT_EQ(user.pendingActions(), 0u);
}

}  // namespace
