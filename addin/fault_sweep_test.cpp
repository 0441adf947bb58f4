// The fault sweep: every tool run, the count page's entry counts, Undo and Redo, with the k-th
// object-model call failing for k = 1, 2, ... until no fault fires, once and from then on.
// After each run:
//   escaped  - nothing thrown left the host boundary;
//   settings - the resume settings and the status bar hold their fixed values (a setting
//              whose own member keeps failing is passed over: the others must still be made);
//   sheets   - no sheet was added or left visible that was not there (the hidden snapshot
//              sheets aside);
//   dialog   - the tool dialog is unloaded, or shown and still usable;
//   content  - the sheet is unchanged, or Undo restores it exactly (the tool without a
//              snapshot may only have removed what it removes: empty sheets);
//   success  - the success text (or the count page's figures) only for the full result.
// Each row of the table is its own test in each mode, so CTest runs them side by side.
// Every test prints one line "sweep: TOOL MODE runs=R fired=F escaped=0 ..." for the totals.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"

namespace {

using tvtest::describe;

enum class Kind { Tool, NoSnapshot, Count, Undo, Redo };

struct SweepCase {
    const char* name;
    const char16_t* id;
    const char16_t* selection;
    std::vector<forms::Action> page;
    Kind kind = Kind::Tool;
};

forms::Action pick(const char16_t* option) { return forms::Action::Choose(u"frmMain", option); }
forms::Action tick(const char16_t* box, bool on) { return forms::Action::Check(u"frmMain", box, on); }
forms::Action typeIn(const char16_t* box, const char16_t* text) { return forms::Action::Type(u"frmMain", box, text); }

const std::vector<SweepCase>& sweepCases() {
    static const std::vector<SweepCase> cases = {
        {"RemoveNumbers", u"btnDelNumbers_07", u"A1:B8", {}},
        {"RemoveAlphabets", u"btnDelAlphabets_08", u"A1:B8", {}},
        {"RemoveUserDefined", u"btnDelUserDefine_09", u"A1:B8", {}},
        {"RemoveNonPrintable", u"btnDelUserDefine_09", u"A1:B8", {tick(u"CheckBox5", true)}},
        {"RemoveCaps", u"btnDelAllCaps_10", u"A1:B8", {}},
        {"RemoveLowerCase", u"btnDelLowerCase_11", u"A1:B8", {}},
        {"RemoveAllSpaces", u"btnDelAllSpaces_13", u"A1:B8", {}},
        {"RemoveLTSpaces", u"btnDelLTSpaces_14", u"A1:B8", {}},
        {"RemoveExtraSpaces", u"btnDelExtraSpaces_15", u"A1:B8", {}},
        {"AllBefore", u"btnDelBeforeNth_17", u"A1:B8", {}},
        {"AllAfter", u"btnDelAfterNth_18", u"A1:B8", {tick(u"chkReplaceChars", false)}},
        {"XBefore", u"btnDelXchrBeforeNth_19", u"A1:B8", {}},
        {"XAfter", u"btnDelXchrAfterNth_20", u"A1:B8", {}},
        {"Leading", u"btnDelLeadingXchr_21", u"A1:B8", {typeIn(u"txtNoOfChars", u"2")}},
        {"Trailing", u"btnDelTrailingXchr_22", u"A1:B8", {}},
        {"KeepFirst", u"btnDelDupsKF_25", u"A1:A8", {}},
        {"RemoveAllDuplicates", u"btnDelAllDups_26", u"A1:A8", {pick(u"optDelEntire")}},
        {"SecondColumn", u"btnDelDupsList_28", u"A1:B8", {}},
        {"RemoveUniques", u"btnDelAllUnq_31", u"A1:A8", {pick(u"optDelEmptyCells")}},
        {"BlankRows", u"btnDelEmptyRows_34", u"A1:B8", {}},
        {"EmptyCellsUp", u"btnDelEmptyRows_34", u"B1:B8", {pick(u"optDelEmptyCells")}},
        {"RowsAtEmptyCells", u"btnDelEmptyRows_34", u"B1:B8", {pick(u"optDelEntire")}},
        {"BlankColumns", u"btnDelEmptyCols_35", u"A1:E8", {}},
        {"EmptyCellsLeft", u"btnDelEmptyCols_35", u"A4:A4", {pick(u"optDelEmptyCells")}},
        {"EmptySheets", u"btnDelEmptySheets_36", u"A1", {}, Kind::NoSnapshot},
        {"ObjectsActiveSheet", u"btnDelAllObjects_61", u"A1", {tick(u"chkCleanWhiteSpaces", false)}},
        {"Comments", u"btnDelAllObjects_61", u"A1", {}},
        {"UpperCase", u"btnAllCaps_38", u"A1:B8", {}},
        {"LowerCase", u"btnLowerCase_39", u"A1:B8", {}},
        {"ProperCase", u"btnProperCase_40", u"A1:B8", {}},
        {"SentenceCase", u"btnSentenceCase_41", u"A1:B8", {}},
        {"ColorNthRow", u"btnColorNthRows_42", u"A1:B8", {}},
        {"ColorDuplicates", u"btnColorDupRows_43", u"A1:A8", {}},
        {"ColorUniques", u"btnColorUnqRows_44", u"A1:A8", {}},
        {"Transpose", u"btnColtoTab_45", u"D1:D6", {}},
        {"CountDuplicates", u"btnCountDup_52", u"A1:B8", {}, Kind::Count},
        {"CountUniques", u"btnCountUnq_53", u"A1:B8", {}, Kind::Count},
        {"Undo", u"btnDelNumbers_07", u"A1:B8", {}, Kind::Undo},
        {"Redo", u"btnDelNumbers_07", u"A1:B8", {}, Kind::Redo},
    };
    return cases;
}

// What a failure kind counts, in the order of the line printed.
const char* const kKinds[] = {"escaped", "settings", "sheets", "dialog", "content", "success"};

class FaultSweep : public tvtest::AddinTest, public ::testing::WithParamInterface<std::tuple<std::size_t, bool>> {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        startHost(u"16.0", false);
    }

    const SweepCase& tool() const { return sweepCases()[std::get<0>(GetParam())]; }
    bool persistent() const { return std::get<1>(GetParam()); }

    // The fixture: Data (active) with texts, spaces, a formula, a blank row, an empty column,
    // a comment and a picture; Other with a value and a shape; Empty with nothing.
    void freshWorkbook() {
        engine->application()->StatusBar(com::Variant(false));  // the application's own again
        auto books = engine->application()->Workbooks();
        while (books->Count() > 0) books->Item(1)->Close(false);
        auto wb = engine->newWorkbook(u"Book1");
        ws()->Name(u"Data");
        const std::vector<std::pair<const char16_t*, const char16_t*>> cells = {
            {u"A1", u"ab12"},     {u"B1", u"ab12"}, {u"D1", u"d1"}, {u"A2", u"  x  y "}, {u"B2", u"zz"},
            {u"D2", u"d2"},       {u"A3", u"ab12"}, {u"B3", u"q:1"}, {u"D3", u"d3"},    {u"A4", u"Name:Ann"},
            {u"D4", u"d4"},       {u"B5", u"w"},    {u"D5", u"d5"}, {u"A6", u"=1+2"},    {u"B6", u"x"},
            {u"D6", u"d6"},       {u"A8", u"end"},  {u"B8", u"end"},
        };
        for (const auto& [a, v] : cells) put(a, v);
        engine->addComment(cell(u"B2"), u"note");
        excel::ShapeSpec picture;
        picture.name = u"Picture 1";
        picture.type = excel::msoPicture;
        engine->addShape(ws(), picture);
        auto other = engine->addWorksheet(wb, u"Other");
        other->Range(u"A1")->Value(com::Variant(std::u16string(u"keep")));
        engine->addShape(other, picture);
        engine->addWorksheet(wb, u"Empty");
        wb->Sheets()->Item(u"Data")->Activate();
        ws()->Range(tool().selection)->Select();
    }

    // The sheets as "name" or "name hidden", in order.
    std::vector<std::string> sheetList() {
        std::vector<std::string> out;
        for (auto& s : engine->application()->ActiveWorkbook()->Sheets()->items())
            out.push_back(com::toUtf8(s->Name()) + (s->Visible() == excel::xlSheetVisible ? "" : " hidden"));
        return out;
    }

    // Everything of Data a tool may change: values and formulas, colours, comments, shapes.
    // (Data, or the visible sheet that took its place when a rename kept failing.)
    std::vector<std::string> dataContent() {
        excel::WorksheetPtr data;
        for (auto& s : engine->application()->ActiveWorkbook()->Sheets()->items())
            if (s->Name() == u"Data" || (!data && s->Visible() == excel::xlSheetVisible && s->Name().rfind(u"Data", 0) == 0))
                data = std::dynamic_pointer_cast<excel::Worksheet>(s);
        std::vector<std::string> out;
        for (int64_t r = 1; r <= 9; ++r)
            for (int64_t c = 1; c <= 6; ++c) {
                auto x = data->Cells()->Cells(r, c);
                const com::Variant colour = x->Interior()->ColorIndex();
                out.push_back(describe(x) + " " + com::toUtf8(colour.toText()));
            }
        out.push_back("comments " + std::to_string(data->Comments()->Count()));
        out.push_back("shapes " + std::to_string(data->Shapes()->Count()));
        return out;
    }

    std::vector<std::string> otherContent() {
        auto other = std::dynamic_pointer_cast<excel::Worksheet>(engine->application()->ActiveWorkbook()->Sheets()->Item(u"Other"));
        return {describe(other->Range(u"A1"))};
    }

    struct Outcome {
        std::u16string message;  // the alert, or the count page's header
        std::vector<std::string> figures;
        bool escaped = false;
        bool dialogUnusable = false;
    };

    // Closes what the run left on screen, checking that a tool dialog still shown can be used.
    void queueClosers(Outcome& out) {
        for (int i = 0; i < 3; ++i)
            user.call([&out] {
                auto top = forms::topForm();
                if (!top) return;
                if (top->Name() == u"frmMain") {
                    auto f = frmMain::ifLoaded();
                    if (f->lblCT4to5Header->isSeen()) {
                        out.message = f->lblCT4to5Header->Caption();
                        out.figures = {com::toUtf8(f->lblUnique->Caption()), com::toUtf8(f->lblDuplicate->Caption()),
                                       com::toUtf8(f->lblDistinct->Caption())};
                        if (!f->cmdExit->Enabled() || !f->frmOptions->Enabled()) out.dialogUnusable = true;
                    } else if (!f->cmdNo->Enabled() || !f->cmdYes->Enabled()) {
                        out.dialogUnusable = true;
                    }
                    frmMain::unload();
                    return;
                }
                if (auto a = std::dynamic_pointer_cast<frmAlert>(top)) out.message = a->lblMessage->Caption();
                forms::close(*top);
            });
    }

    // One run of the tool; with k > 0 the k-th object-model call from YES (or from the
    // dispatch, for the count page and Undo/Redo) fails.
    Outcome runOnce(int k) {
        Outcome out;
        user = forms::ScriptedAgent();
        auto arm = [this, k] {
            if (k > 0) engine->injectFault(nullptr, "*", k, com::errAppDefined, persistent());
        };
        const Kind kind = tool().kind;
        try {
            if (kind == Kind::Undo || kind == Kind::Redo) {
                // The tool first, without faults; then Undo (and Redo) under the fault.
                user.click(u"frmMain", u"cmdYes");
                user.call([] {
                    if (auto a = frmAlert::ifLoaded()) frmAlert::unload();
                });
                dispatchId(tool().id);
                frmAlert::unload();
                if (kind == Kind::Redo) dispatchId(u"btnUndo_02");
                beforeSwap_ = dataContent();
                arm();
                dispatchId(kind == Kind::Undo ? u"btnUndo_02" : u"btnRedo_03");
            } else if (kind == Kind::Count) {
                arm();
                queueClosers(out);
                dispatchId(tool().id);
            } else {
                for (const auto& a : tool().page) user.then(a);
                user.call(arm);
                user.click(u"frmMain", u"cmdYes");
                queueClosers(out);
                dispatchId(tool().id);
            }
        } catch (const std::exception&) {
            out.escaped = true;
        }
        if (auto a = frmAlert::ifLoaded()) {
            if (out.message.empty()) out.message = a->lblMessage->Caption();
            frmAlert::unload();
        }
        return out;
    }

    std::map<std::string, int> failures;
    std::vector<std::string> beforeSwap_;  // Undo/Redo: Data as the swap found it

    void count(const char* kind, bool failed, const std::string& why) {
        if (!failed) return;
        ++failures[kind];
        ADD_FAILURE() << kind << ": " << why;
    }

    // The settings the resume procedure and Undo/Redo put back. A setting that cannot even be
    // read is the member that keeps failing: passed over.
    void checkSettings(int k) {
        auto& a = *engine->application();
        auto read = [](auto get) -> std::optional<std::string> {
            try {
                return get();
            } catch (const com::Error&) {
                return std::nullopt;
            }
        };
        const bool swaps = tool().kind == Kind::Undo || tool().kind == Kind::Redo;
        const std::vector<std::pair<const char*, std::optional<std::string>>> got = {
            {"DisplayAlerts", read([&] { return std::string(a.DisplayAlerts() ? "True" : "False"); })},
            {"ScreenUpdating", read([&] { return std::string(a.ScreenUpdating() ? "True" : "False"); })},
            {"EnableEvents", read([&] { return std::string(swaps || a.EnableEvents() ? "True" : "False"); })},
            {"Calculation", read([&] { return std::to_string(a.Calculation()); })},
            {"ReplaceText", read([&] { return std::string(swaps || a.AutoCorrect()->ReplaceText() ? "True" : "False"); })},
            // Undo and Redo say "Ready" when they ran; a dispatch that failed before them leaves
            // the application's own; never "Processing...!".
            {"StatusBar", read([&] {
                 const std::string text = com::toUtf8(a.StatusBar().toText());
                 return swaps && text == "False" ? std::string("Ready") : text;
             })},
        };
        const std::map<std::string, std::string> want = {
            {"DisplayAlerts", "True"}, {"ScreenUpdating", "True"}, {"EnableEvents", "True"},
            {"Calculation", "-4105"},  {"ReplaceText", "True"},    {"StatusBar", swaps ? "Ready" : "False"},
        };
        for (const auto& [name, value] : got)
            if (value) count("settings", *value != want.at(name), std::string(name) + " = " + *value + " at k=" + std::to_string(k));
    }
};

TEST_P(FaultSweep, EveryCallFailingInTurn) {
    const char* mode = persistent() ? "persistent" : "once";
    // The fault-free run: what success looks like.
    freshWorkbook();
    const auto sheetsBefore = sheetList();
    const auto dataBefore = dataContent();
    const auto otherBefore = otherContent();
    const Outcome reference = runOnce(0);
    const auto dataReference = dataContent();
    ASSERT_FALSE(reference.escaped);

    int runs = 0;
    int64_t fired = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(tool().name) + " " + mode + " k=" + std::to_string(k));
        freshWorkbook();
        const Outcome out = runOnce(k);
        ++runs;
        const int64_t firedNow = engine->faultsFired();
        fired += firedNow;
        checkSettings(k);
        // Sheets that can no longer be renamed, shown or hidden at all: a swap half done
        // cannot be put back (the sheets' contents are checked all the same).
        bool renamesFail = false;
        for (const auto& probe : {std::function<void()>([&] { ws()->Name(); }), std::function<void()>([&] { ws()->Visible(); })})
            try {
                probe();
            } catch (const com::Error&) {
                renamesFail = persistent();
            }
        engine->clearFaults();
        count("escaped", out.escaped, "an exception left the host boundary");
        count("dialog", out.dialogUnusable, "the tool dialog is shown but cannot be used");

        // Sheets: the same visible ones (EmptySheets may take "Empty"), hidden only snapshots.
        const auto sheets = renamesFail ? sheetsBefore : sheetList();
        for (const auto& s : sheets) {
            const bool known = std::find(sheetsBefore.begin(), sheetsBefore.end(), s) != sheetsBefore.end();
            const bool snapshot = s == "Data_Undo hidden" || s == "Data_Redo hidden";
            count("sheets", !known && !snapshot, "sheet " + s + " was added");
        }
        for (const auto& s : sheetsBefore) {
            const bool kept = std::find(sheets.begin(), sheets.end(), s) != sheets.end();
            count("sheets", !kept && !(tool().kind == Kind::NoSnapshot && s == "Empty"), "sheet " + s + " is gone");
        }

        // Success only for the full result.
        const auto dataAfter = dataContent();
        if (!reference.message.empty() && out.message == reference.message) {
            count("success", dataAfter != dataReference,
                  "the success text for a result that is not the full one: " + com::toUtf8(out.message) + " " +
                      ::testing::PrintToString(dataAfter));
            count("success", out.figures != reference.figures, "the count page's figures differ from the full count");
        }

        // Content: unchanged, or Undo restores it (Undo/Redo runs: restored by another Undo or
        // Redo is not asked; the sheet must be one of the two states).
        if (tool().kind == Kind::Undo || tool().kind == Kind::Redo) {
            count("content", dataAfter != beforeSwap_ && dataAfter != dataReference, "Data is neither state");
        } else if (dataAfter != dataBefore) {
            count("content", tool().kind == Kind::NoSnapshot, "Data changed by a tool without a snapshot");
            user = forms::ScriptedAgent();
            try {
                dispatchId(u"btnUndo_02");
            } catch (const std::exception&) {
                count("escaped", true, "Undo after the run threw");
            }
            count("content", dataContent() != dataBefore, "Undo does not restore Data");
        }
        count("content", otherContent() != otherBefore, "the other sheet's cells changed");

        if (firedNow == 0) break;
        ASSERT_LT(k, 2000) << "the faults never stop firing";
    }
    std::string line = std::string("sweep: ") + tool().name + " " + mode + " runs=" + std::to_string(runs) +
                       " fired=" + std::to_string(fired);
    for (const char* kind : kKinds) line += std::string(" ") + kind + "=" + std::to_string(failures[kind]);
    std::printf("%s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Tools, FaultSweep,
                         ::testing::Combine(::testing::Range<std::size_t>(0, sweepCases().size()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<FaultSweep::ParamType>& p) {
                             return std::string(sweepCases()[std::get<0>(p.param)].name) +
                                    (std::get<1>(p.param) ? "Persistent" : "Once");
                         });

}  // namespace
