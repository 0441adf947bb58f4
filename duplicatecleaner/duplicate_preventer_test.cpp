// The duplicate preventer: frmDupPrev's Apply puts the rule on the column (or takes it off),
// and the rule then refuses typed duplicates.
#include "duplicatecleaner/duplicate_cleaner_test_support.h"

namespace {

using namespace tvtest;

constexpr char16_t kActivated[] = u"Duplicate Preventer is Activated for Selected Column";
constexpr char16_t kDeactivated[] = u"Duplicate Preventer is Deactivated for Selected Column";

forms::Action apply() { return forms::Action::Click(u"frmDupPrev", u"Command1"); }

// The rule is checked from two sides: by typing into cells, and by reading the validation back.
class PreventerTest : public DuplicateCleanerTest {
protected:
    // Goes through the engine's typed entry, so the result tells whether the rule accepted the
    // text and which error message it gave.
    excel::EntryResult enter(const std::u16string& address, const std::u16string& typed) {
        return engine->typeEntry(cell(address), typed);
    }
    // A cell without validation raises an error when its Type is read, so the failed step is the
    // answer "no rule"; the value itself is dropped.
    bool hasRule(const std::u16string& address) {
        return com::tryStep([&] { (void)cell(address)->Validation()->Type(); });
    }
};

TEST_F(PreventerTest, ApplyPutsTheRuleOnTheWholeColumn) {
    column(u"B", {u"apple", u"pear"});
    select(u"B2:B10");
    EXPECT_EQ(runPreventer({apply()}), kActivated);
    EXPECT_EQ(selection(), u"$B:$B");

    auto v = cell(u"B7")->Validation();
    EXPECT_EQ(v->Type(), excel::xlValidateCustom);
    EXPECT_EQ(v->AlertStyle(), excel::xlValidAlertStop);
    EXPECT_EQ(v->Operator(), excel::xlBetween);
    // The counted range is absolute and the compared cell relative, so each cell counts its own
    // value: B5 is judged by =CountIf($B:$B,B5)=1. The text reads B1 although it is fetched
    // through B7.
    EXPECT_EQ(v->Formula1(), u"=CountIf($B:$B,B1)=1");
    EXPECT_TRUE(v->IgnoreBlank());
    EXPECT_TRUE(v->InCellDropdown());
    EXPECT_EQ(v->InputTitle(), u"Duplicate");
    EXPECT_EQ(v->ErrorTitle(), u"");
    EXPECT_EQ(v->InputMessage(), u"");
    EXPECT_EQ(v->ErrorMessage(), u"Duplicate Entry!");
    EXPECT_TRUE(v->ShowError());
    EXPECT_FALSE(hasRule(u"A1"));
    EXPECT_FALSE(hasRule(u"C1"));

    struct Typed {
        const char16_t* cell;
        const char16_t* text;
        bool accepted;
    };
    // Order matters, as accepted entries stay for the later rows. "plum" goes into B5, so "Plum"
    // in B6 makes the count 2 and is refused. "p*" in B8 matches pear, plum and itself, a count of
    // 3.
    const Typed typed[] = {
        {u"B5", u"apple", false},  // already in B
        {u"B5", u"PEAR", false},   // case ignored
        {u"B5", u"", true},        // blank accepted
        {u"B1", u"apple", true},   // a cell's own value again
        {u"B5", u"plum", true},
        {u"B6", u"Plum", false},   // the entry just accepted counts
        {u"C1", u"apple", true},   // other columns are free
        // The rule is the host's COUNTIF: a typed pattern counts the entries it matches.
        {u"B8", u"p*", false},
        {u"B8", u" apple", true},  // and cells are compared untrimmed
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(com::toUtf8(t.cell) + " " + com::toUtf8(t.text));
        // Taken before typing, because a refused entry must leave the cell as it was, blank or
        // filled.
        const std::string before = describe(cell(t.cell));
        auto r = enter(t.cell, t.text);
        EXPECT_EQ(r.accepted, t.accepted);
        if (!t.accepted) {
            EXPECT_EQ(r.errorMessage, u"Duplicate Entry!");
            EXPECT_EQ(describe(cell(t.cell)), before);
        }
    }
    EXPECT_EQ(describe(cell(u"B5")), "'plum'");
}

TEST_F(PreventerTest, WithoutSelectColumnOnlyTheSelectedCellsGetTheRule) {
    column(u"B", {u"apple", u"pear"});
    select(u"B2:B10");
    // The check box is hidden on the form, so its value is set directly. This has to run before
    // Apply, which reads the choice.
    auto untick = forms::Action::Call([] { frmDupPrev::get()->chkSelCol->setValue(false); });
    EXPECT_EQ(runPreventer({untick, apply()}), kActivated);
    EXPECT_EQ(selection(), u"$B$2:$B$10");
    EXPECT_EQ(cell(u"B2")->Validation()->Formula1(), u"=CountIf($B$2:$B$10,B2)=1");
    EXPECT_FALSE(hasRule(u"B1"));
    EXPECT_FALSE(hasRule(u"B11"));
    // Within B2:B10 "apple" then occurs once, in B3 itself; "Pear" in B4 joins the pear in B2,
    // which makes 2.
    EXPECT_TRUE(enter(u"B3", u"apple").accepted);  // B1 lies outside the counted range
    EXPECT_FALSE(enter(u"B4", u"Pear").accepted);
    EXPECT_TRUE(enter(u"B11", u"pear").accepted);
}

TEST_F(PreventerTest, DeactivateTakesEveryRuleOffTheColumn) {
    select(u"B3");
    runPreventer({apply()});
    EXPECT_TRUE(hasRule(u"B100"));
    // Apply left the whole column selected. Going back to one cell shows that deactivating also
    // widens to the column.
    select(u"B3");
    EXPECT_EQ(runPreventer({forms::Action::Choose(u"frmDupPrev", u"optDeAct"), apply()}), kDeactivated);
    EXPECT_FALSE(hasRule(u"B1"));
    EXPECT_FALSE(hasRule(u"B100"));
    EXPECT_EQ(selection(), u"$B:$B");
    EXPECT_TRUE(enter(u"B1", u"x").accepted);
    // With the rule still on, this second "x" would count 2 and be refused.
    EXPECT_TRUE(enter(u"B2", u"x").accepted);
}

TEST_F(PreventerTest, MoreThanOneColumnIsRefused) {
    // The second selection stays in column B but has two areas, and the third has areas one column
    // wide each; both are refused like two adjacent columns.
    for (const auto* range : {u"B1:C4", u"B1:B3,B5:B6", u"B1,D1"}) {
        SCOPED_TRACE(com::toUtf8(range));
        select(range);
        EXPECT_EQ(runPreventer({apply()}), u"Please Select Single Column!");
        EXPECT_FALSE(hasRule(u"B1"));
        EXPECT_FALSE(hasRule(u"C1"));
        EXPECT_FALSE(hasRule(u"D1"));
    }
}

TEST_F(PreventerTest, ARuleThatCannotBeAddedIsNotReportedAsActivated) {
    select(u"B1");
    engine->setProtected(ws(), true);
    const std::u16string m = runPreventer({apply()});
    EXPECT_EQ(m, u"Duplicate Preventer could not be Activated: "
                 u"The cell or chart that you are trying to change is on a protected sheet.");
    engine->setProtected(ws(), false);
    EXPECT_FALSE(hasRule(u"B1"));

    // A rule whose message cannot be written is taken off again.
    select(u"B1");
    engine->injectFault(nullptr, "Validation.ErrorMessage", 1, com::errAppDefined);
    // rfind from position 0 tests only the start of the message, leaving the host's reason open.
    EXPECT_EQ(runPreventer({apply()}).rfind(u"Duplicate Preventer could not be Activated: ", 0), 0u);
    EXPECT_FALSE(hasRule(u"B1"));
    engine->clearFaults();

    // Needs the fault cleared first: this run puts a real rule on, which the refused deactivation
    // below must leave in place.
    runPreventer({apply()});
    engine->setProtected(ws(), true);
    EXPECT_EQ(runPreventer({forms::Action::Choose(u"frmDupPrev", u"optDeAct"), apply()}).rfind(
                  u"Duplicate Preventer could not be Deactivated: ", 0),
              0u);
    engine->setProtected(ws(), false);
    EXPECT_TRUE(hasRule(u"B1"));
}

TEST_F(PreventerTest, TheCloseLabelsChangeNothing) {
    select(u"B1");
    for (const auto* closer : {u"Label2", u"Label3"}) {
        EXPECT_EQ(runPreventer({forms::Action::Click(u"frmDupPrev", closer)}), u"(no alert)");
        EXPECT_FALSE(hasRule(u"B1"));
    }
}

TEST_F(PreventerTest, TheDialogShowsOneChoiceAndApply) {
    // Queued before the dialog is opened below, and followed by the click that closes it.
    user.call([] {
        auto f = frmDupPrev::get();
        EXPECT_TRUE(f->optDeAct->isUsable());
        EXPECT_FALSE(f->optDeAct->Value());
        EXPECT_TRUE(f->Command1->isUsable());
        EXPECT_EQ(f->Command1->Caption(), u"&Apply");
        EXPECT_TRUE(f->Label2->isUsable());
        // Out of sight as designed, with their design values.
        EXPECT_FALSE(f->optAct->isSeen());
        // With this hidden option preset, Apply activates unless optDeAct is chosen.
        EXPECT_TRUE(f->optAct->Value());
        EXPECT_FALSE(f->chkSelCol->isSeen());
        EXPECT_TRUE(f->chkSelCol->Value());
        EXPECT_FALSE(f->Command2->isSeen());
        EXPECT_TRUE(f->Command2->Cancel());
    });
    user.click(u"frmDupPrev", u"Label3");
    dispatchId(kPreventer);
    // An empty queue proves the checks above really ran; expectations in a call that never ran
    // could not fail.
    EXPECT_EQ(user.pendingActions(), 0u);
    EXPECT_FALSE(frmDupPrev::loaded());
}

}  // namespace
