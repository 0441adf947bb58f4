/*
 * Runs the snapshot, undo and redo functions against an excel::Engine and compares the whole
 * workbook as a list of text lines. The fixture puts the engine's Application into the shared
 * add-in state, where the functions look for it, and opens a workbook with the sheets Data and
 * Other. Tests write to A1 in place of a tool, so the text after "=" tells which version of a
 * sheet stands where. The fault tests make chosen host calls fail, then check the sheets, the
 * active sheet and the host's settings.
 */
#include "addin/undo_redo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/office/ribbon.h"

namespace {

using GlobalVariableAndFunctions::kSnapshotFailed;
using GlobalVariableAndFunctions::kSnapshotNameTooLong;
using GlobalVariableAndFunctions::redoLastAction;
using GlobalVariableAndFunctions::saveUndoSnapshot;
using GlobalVariableAndFunctions::setUndoRedoState;
using GlobalVariableAndFunctions::undoLastAction;

class UndoRedoTest : public ::testing::Test {
protected:
    // Also called directly by the tests that loop over faults, to get a fresh engine and workbook
    // for each round. It therefore resets the state itself and does not rely on TearDown having
    // run.
    void SetUp() override {
        tv::resetState();
        engine = excel::Engine::create();
        app = engine->application();
        tv::state().xlApp = app;
        book = engine->newWorkbook();
        book->Sheets()->Item(1)->Name(u"Data");
        engine->addWorksheet(book, u"Other");
        write(u"Data", u"before");
        write(u"Other", u"other");
        // Snapshot, undo and redo all work on the active sheet, so the tests have to start on
        // Data.
        book->Sheets()->Item(u"Data")->Activate();
    }
    void TearDown() override { tv::resetState(); }

    excel::WorksheetPtr sheet(const std::u16string& name) {
        return std::dynamic_pointer_cast<excel::Worksheet>(book->Sheets()->Item(name));
    }
    void write(const std::u16string& name, const std::u16string& text) {
        sheet(name)->Range(u"A1")->Value(com::Variant(text));
    }
    // Each sheet in order as "name[ hidden]=A1".
    std::vector<std::string> layout() {
        // A hidden snapshot gives "Data_Undo hidden=before", a shown sheet "Data=before". The
        // order of the lines is the order of the sheets, so a copy put in the wrong place shows up
        // too.
        std::vector<std::string> out;
        for (auto& s : book->Sheets()->items()) {
            std::string line = com::toUtf8(s->Name());
            if (s->Visible() != excel::xlSheetVisible) line += " hidden";
            auto ws = std::dynamic_pointer_cast<excel::Worksheet>(s);
            // The cast result is used unchecked, so a test workbook may hold worksheets only.
            line += "=" + com::toUtf8(ws->Range(u"A1")->Value().toText());
            out.push_back(line);
        }
        return out;
    }
    std::u16string active() { return app->ActiveSheet()->Name(); }
    // Compares with fixed values, not with those before the call, because the code under test
    // switches to automatic calculation whatever was set. EnableCancelKey is not put back and
    // stays at xlErrorHandler.
    void expectHostOn() {
        EXPECT_EQ(app->Calculation(), excel::xlCalculationAutomatic);
        EXPECT_TRUE(app->ScreenUpdating());
        EXPECT_TRUE(app->DisplayAlerts());
        EXPECT_EQ(app->EnableCancelKey(), excel::xlErrorHandler);
    }
    std::u16string refusal() {
        try {
            saveUndoSnapshot();
        } catch (const com::Error& e) {
            return e.description();
        }
        // No message equals this text, so a snapshot that unexpectedly succeeds fails the caller's
        // comparison.
        return u"(no failure)";
    }

    std::shared_ptr<excel::Engine> engine;
    std::shared_ptr<excel::Application> app;
    excel::WorkbookPtr book;
};

using Layout = std::vector<std::string>;

TEST_F(UndoRedoTest, SnapshotIsAHiddenCopyBeforeTheSheet) {
    saveUndoSnapshot();
    EXPECT_EQ(layout(), (Layout{"Data_Undo hidden=before", "Data=before", "Other=other"}));
    EXPECT_EQ(active(), u"Data");
    expectHostOn();
}

TEST_F(UndoRedoTest, UndoRedoUndoAlternatesWithOneSnapshotAtATime) {
    saveUndoSnapshot();
    write(u"Data", u"after");  // the tool's change

    EXPECT_TRUE(undoLastAction());
    // The swap renames the sheets and leaves them in place: the former copy, still first, is now
    // Data, and the changed sheet after it is Data_Redo.
    EXPECT_EQ(layout(), (Layout{"Data=before", "Data_Redo hidden=after", "Other=other"}));
    EXPECT_EQ(active(), u"Data");
    EXPECT_EQ(app->StatusBar().toText(), u"Ready");

    EXPECT_TRUE(redoLastAction());
    EXPECT_EQ(layout(), (Layout{"Data_Undo hidden=before", "Data=after", "Other=other"}));
    EXPECT_EQ(active(), u"Data");

    EXPECT_TRUE(undoLastAction());
    EXPECT_EQ(layout(), (Layout{"Data=before", "Data_Redo hidden=after", "Other=other"}));
    expectHostOn();

    // Nothing further to undo: the sheet is only activated again.
    EXPECT_FALSE(undoLastAction());
    // The last undo used up the "_Undo" name and left only Data_Redo, which undo does not look
    // for. Nothing is renamed.
    EXPECT_EQ(layout(), (Layout{"Data=before", "Data_Redo hidden=after", "Other=other"}));
}

TEST_F(UndoRedoTest, EachProcedureSetsTheHostQuietThenBackInOrder) {
    // The order is that of QuietScope: its constructor writes the first five, its destructor the
    // last four. The snapshot runs without the status bar, so its own list has neither StatusBar
    // write.
    const std::vector<std::string> swapWrites = {
        "EnableCancelKey=2",  "StatusBar=Processing...!", "ScreenUpdating=False", "Calculation=-4135",
        "DisplayAlerts=False", "Calculation=-4105",       "StatusBar=Ready",      "ScreenUpdating=True",
        "DisplayAlerts=True"};
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> writes;
    };
    // The cases share one workbook and run in this order: undo swaps with the snapshot the first
    // case took, redo with the sheet that undo parked.
    const Case cases[] = {
        {"snapshot", [] { saveUndoSnapshot(); },
         {"EnableCancelKey=2", "ScreenUpdating=False", "Calculation=-4135", "DisplayAlerts=False",
          "Calculation=-4105", "ScreenUpdating=True", "DisplayAlerts=True"}},
        {"undo", [] { undoLastAction(); }, swapWrites},
        {"redo", [] { redoLastAction(); }, swapWrites},
        {"undo without snapshot", [] { undoLastAction(); }, swapWrites},
    };
    for (const Case& c : cases) {
        // Drops the writes of the case before, so that each list holds one procedure only.
        engine->clearPropertyWrites();
        c.run();
        std::vector<std::string> writes;
        for (auto& w : engine->propertyWrites())
            writes.push_back(w.name + "=" + (w.value.isBool() ? (w.value.asBool() ? "True" : "False")
                                                              : com::toUtf8(w.value.toText())));
        EXPECT_EQ(writes, c.writes) << c.name;
    }
}

// Every round has to end in the layout it began with, Data_Undo holding "before" and Data holding
// "after", because the next round starts from it.
TEST_F(UndoRedoTest, FailingSwapStepPutsBothSheetsBack) {
    // Each step of each swap in turn fails: the sheets are as before and the failure goes on.
    saveUndoSnapshot();
    write(u"Data", u"after");
    for (const char* member : {"Worksheet.Name", "Worksheet.Visible"}) {
        for (int k = 1; k <= 6; ++k) {
            for (bool undo : {true, false}) {
                // Redo needs a hidden Data_Redo, which a fault-free undo makes first. The fault is
                // set only after that, so its count starts with the redo.
                if (!undo) undoLastAction();
                const Layout before = layout();
                engine->injectFault(nullptr, member, k, com::errAppDefined);
                bool failed = false;
                try {
                    undo ? undoLastAction() : redoLastAction();
                } catch (const com::Error&) {
                    failed = true;
                }
                engine->clearFaults();
                // The swap can also complete, for instance when k is greater than the number of
                // calls it makes to that member. Then there is nothing to have been put back.
                if (failed) {
                    EXPECT_EQ(layout(), before) << member << " " << k << (undo ? " undo" : " redo");
                    EXPECT_EQ(active(), u"Data");
                }
                expectHostOn();
                // Takes back a swap that went through, which leads to the state before the attempt
                // in both directions.
                if (!failed) (undo ? redoLastAction() : undoLastAction());
                // For redo that state is still the undone one, so one more redo returns to the
                // common starting layout.
                if (!undo) redoLastAction();
                EXPECT_EQ(layout(), (Layout{"Data_Undo hidden=before", "Data=after", "Other=other"}))
                    << member << " " << k << (undo ? " undo" : " redo");
            }
        }
    }
}

TEST_F(UndoRedoTest, SecondRunKeepsOneSnapshotOfTheStateInBetween) {
    saveUndoSnapshot();
    write(u"Data", u"between");
    saveUndoSnapshot();
    write(u"Data", u"after");
    // The snapshot reads "between", not "before": there is one level of undo, and the second run
    // replaced the older copy.
    EXPECT_EQ(layout(), (Layout{"Data_Undo hidden=between", "Data=after", "Other=other"}));

    // A run after an undo replaces the redo sheet as well.
    undoLastAction();
    // The undo left Data with "between" and a hidden Data_Redo with "after". The new snapshot
    // copies "between" and deletes Data_Redo, since redoing past a new change would bring back a
    // stale sheet.
    saveUndoSnapshot();
    EXPECT_EQ(layout(), (Layout{"Data_Undo hidden=between", "Data=between", "Other=other"}));
}

// The names looked for are built from the active sheet. With Other active that is Other_Undo and
// Other_Redo, so Data's snapshot is not found.
TEST_F(UndoRedoTest, UndoOnAnotherSheetChangesNothing) {
    saveUndoSnapshot();
    write(u"Data", u"after");
    sheet(u"Other")->Activate();
    const Layout before = layout();
    EXPECT_FALSE(undoLastAction());
    EXPECT_FALSE(redoLastAction());
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(active(), u"Other");
    EXPECT_EQ(app->StatusBar().toText(), u"Ready");
}

TEST_F(UndoRedoTest, VisibleUserSheetsWithSnapshotNamesAreNeverTouched) {
    engine->addWorksheet(book, u"Data_Undo");
    write(u"Data_Undo", u"user's");
    // Makes Data the sheet to be copied, whichever sheet is active after the new one was added.
    sheet(u"Data")->Activate();
    const Layout before = layout();

    // The visible sheet is no snapshot of ours but still holds the name the copy needs. That is
    // found before anything is copied, so there is nothing to clean up.
    EXPECT_EQ(refusal(), u"A sheet named 'Data_Undo' already exists, so no Undo copy can be made. Please rename "
                         u"that sheet and try again. Nothing was changed.");
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(active(), u"Data");
    expectHostOn();

    // Nor does undo take the user's sheet for a snapshot.
    EXPECT_FALSE(undoLastAction());
    EXPECT_EQ(layout(), before);
}

TEST_F(UndoRedoTest, VisibleUserRedoSheetBlocksTheUndoSwap) {
    saveUndoSnapshot();
    write(u"Data", u"after");
    engine->addWorksheet(book, u"Data_Redo");
    write(u"Data_Redo", u"user's");
    sheet(u"Data")->Activate();
    const Layout before = layout();
    // Data_Undo is there to swap in, but the changed sheet would have to be parked as Data_Redo, a
    // name the user's sheet holds. The swap is given up before the first rename.
    EXPECT_FALSE(undoLastAction());
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(active(), u"Data");
}

TEST_F(UndoRedoTest, SnapshotNameLengthLimit) {
    // 26 characters and the five of "_Undo" make exactly the 31 a sheet name may have; one more
    // letter would make 32.
    const std::u16string n26 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    sheet(u"Data")->Name(n26);
    saveUndoSnapshot();
    EXPECT_EQ(layout(), (Layout{com::toUtf8(n26) + "_Undo hidden=before", com::toUtf8(n26) + "=before", "Other=other"}));

    const std::u16string n27 = n26 + u"a";
    sheet(u"Other")->Name(n27);
    sheet(n27)->Activate();
    const Layout before = layout();
    EXPECT_EQ(refusal(), kSnapshotNameTooLong);
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(active(), n27);
    expectHostOn();
}

TEST_F(UndoRedoTest, FailedSnapshotLeavesNoCopyAndKeepsTheOldOne) {
    saveUndoSnapshot();
    write(u"Data", u"after");
    const Layout before = layout();

    // The copy fails before the old snapshot has been parked or deleted. The search for a
    // half-made copy finds no new sheet, so nothing is discarded.
    engine->injectFault(nullptr, "Worksheet.Copy", 1, com::errAppDefined);
    EXPECT_EQ(refusal(), kSnapshotFailed);
    EXPECT_EQ(layout(), before);  // the older snapshot is still there to undo
    EXPECT_EQ(active(), u"Data");
    expectHostOn();
}

TEST_F(UndoRedoTest, CopyFailingHalfWayIsRemoved) {
    // Hiding the fresh copy is the first Visible call of a snapshot without older ones.
    const Layout before = layout();
    // The search for old snapshots asks for Visible only where the name matches, and here none
    // does. The fault therefore hits after Copy has made the sheet, and the failing step has to
    // delete it again.
    engine->injectFault(nullptr, "Worksheet.Visible", 1, com::errAppDefined);
    EXPECT_EQ(refusal(), kSnapshotFailed);
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(active(), u"Data");
    expectHostOn();
}

class RecordingRibbon : public office::IRibbonUI {
public:
    void Invalidate() override { calls.push_back(u"*"); }
    void InvalidateControl(const std::u16string& id) override {
        // Recorded before the error is raised, so a call that fails still shows in the list.
        calls.push_back(id);
        if (failing) com::raiseError(com::errAppDefined);
    }
    void InvalidateControlMso(const std::u16string&) override {}
    void ActivateTab(const std::u16string&) override {}
    std::vector<std::u16string> calls;
    bool failing = false;
};

TEST_F(UndoRedoTest, SetUndoRedoStateSetsFlagsAndInvalidatesBothButtons) {
    auto ribbon = std::make_shared<RecordingRibbon>();
    tv::state().ribbon = ribbon;
    setUndoRedoState(true, false);
    EXPECT_TRUE(tv::state().undoEnabled);
    EXPECT_FALSE(tv::state().redoEnabled);
    EXPECT_EQ(ribbon->calls, (std::vector<std::u16string>{u"btnUndo_02", u"btnRedo_03"}));

    // A failing invalidation is skipped; the next one is still asked.
    ribbon->failing = true;
    ribbon->calls.clear();
    // Each button is invalidated in a step of its own; in a shared one the first failure would
    // keep btnRedo_03 from being asked. The flags are set before either call.
    EXPECT_NO_THROW(setUndoRedoState(false, true));
    EXPECT_EQ(ribbon->calls, (std::vector<std::u16string>{u"btnUndo_02", u"btnRedo_03"}));
    EXPECT_FALSE(tv::state().undoEnabled);
    EXPECT_TRUE(tv::state().redoEnabled);

    // Without a ribbon (the legacy host) only the flags change.
    tv::state().ribbon = nullptr;
    // The null ribbon raises an error inside each step, where it is swallowed, so it does not
    // reach the caller.
    EXPECT_NO_THROW(setUndoRedoState(true, false));
    EXPECT_TRUE(tv::state().undoEnabled);
}

// Every object-model call of a snapshot, undo and redo failing in turn, once and for good:
// no copy is ever left visible or named otherwise, the old snapshot stays until a new one
// stands, the user's sheet stays active and the host's settings come back.
TEST_F(UndoRedoTest, NoFaultLeavesAStrayCopyOrTheHostSuspended) {
    for (const bool persistent : {false, true}) {
        // Moves the fault one host call further each round, with no upper bound here: the number
        // of calls a snapshot makes need not be known and may change.
        for (int k = 1;; ++k) {
            SCOPED_TRACE((persistent ? "persistent k=" : "once k=") + std::to_string(k));
            SetUp();
            saveUndoSnapshot();
            write(u"Data", u"after");
            const auto old = layout();
            // Set after the first snapshot and the write, so k counts only the calls of the second
            // snapshot, the one with an older copy to replace.
            engine->injectFault(nullptr, "*", k, com::errAppDefined, persistent);
            bool made = true;
            try {
                saveUndoSnapshot();
            } catch (const com::Error&) {
                made = false;
            }
            const bool fired = engine->faultsFired() > 0;
            // Cleared before the checks, because layout, active and expectHostOn call the host
            // themselves and would run into a lasting fault.
            engine->clearFaults();
            const std::vector<std::string> fresh{"Data_Undo hidden=after", "Data=after", "Other=other"};
            auto sheets = layout();
            // A host that keeps refusing to delete or rename sheets can leave the old snapshot
            // parked, hidden, beside the new one or instead of it; never anything visible.
            if (persistent) std::erase(sheets, "Data_Old hidden=before");
            if (made) {
                EXPECT_EQ(sheets, fresh);
            } else {
                // Not made, or made and the sheet then not shown again: either snapshot, whole.
                const std::vector<std::string> parkedOnly{"Data=after", "Other=other"};
                EXPECT_TRUE(sheets == old || sheets == fresh || (persistent && sheets == parkedOnly))
                    << ::testing::PrintToString(layout());
            }
            EXPECT_EQ(active(), u"Data");
            // A lasting fault also refuses the second try at switching the settings back, so only
            // a single fault can promise them restored.
            if (!persistent) expectHostOn();
            // A round in which nothing fired had k beyond the last call, so every call has had its
            // turn. That round has also checked a run without faults.
            if (!fired) break;
            ASSERT_LT(k, 200) << "the faults never stop firing";
        }
    }
}

TEST_F(UndoRedoTest, UndoAndRedoPutTheHostBackWhateverFails) {
    for (const bool undo : {true, false}) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE((undo ? "undo k=" : "redo k=") + std::to_string(k));
            SetUp();
            saveUndoSnapshot();
            write(u"Data", u"after");
            // Done before the fault is set, so that redo has a sheet to swap with and k counts the
            // calls of the redo alone.
            if (!undo) undoLastAction();
            engine->injectFault(nullptr, "*", k, com::errAppDefined);
            try {
                // Success and failure are both accepted, since a retried or skipped step can
                // absorb the fault. What counts is the state checked afterwards.
                undo ? undoLastAction() : redoLastAction();
            } catch (const com::Error&) {
            }
            const bool fired = engine->faultsFired() > 0;
            engine->clearFaults();
            expectHostOn();
            EXPECT_EQ(app->StatusBar().toText(), u"Ready");
            EXPECT_EQ(active(), u"Data");
            int visibleData = 0;
            // Only a visible sheet named exactly Data gives a line starting with "Data="; a hidden
            // one would read "Data hidden=". One such line means the user neither lost the sheet
            // nor sees it under a snapshot name.
            for (const auto& line : layout()) visibleData += line.rfind("Data=", 0) == 0;
            EXPECT_EQ(visibleData, 1);
            if (!fired) break;
            ASSERT_LT(k, 200);
        }
    }
}

}  // namespace
