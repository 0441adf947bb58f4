#include "addin/undo_redo.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "addin/excel_suspend.h"
#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/office/ribbon.h"

namespace GlobalVariableAndFunctions {

const char16_t* const kSnapshotNameTooLong =
    u"Undo needs a sheet name of at most 26 characters. Please rename the sheet and try again. "
    u"Nothing was changed.";
const char16_t* const kSnapshotNameTaken =
    u"A sheet named '%s' already exists, so no Undo copy can be made. Please rename that sheet "
    u"and try again. Nothing was changed.";
const char16_t* const kSnapshotFailed =
    u"The Undo copy of the active sheet could not be made. Nothing was changed.";

namespace {

const std::u16string kUndo = u"_Undo";
const std::u16string kRedo = u"_Redo";

excel::Application& app() {
    auto& a = tv::state().xlApp;
    if (!a) com::raiseError(com::errObjectVariable);
    return *a;
}

excel::SheetPtr activeSheet() {
    auto s = app().ActiveSheet();
    if (!s) com::raiseError(com::errObjectVariable);
    return s;
}

// Runs every step even when one fails.
void each(std::initializer_list<std::function<void()>> steps) {
    for (auto& s : steps) com::tryStep(s);
}

// The host's quiet settings for the snapshot and the swaps, switched back on when the scope
// ends, on every path (EnableCancelKey stays 2, as after the tools). A refused setting only
// costs speed, so it is skipped rather than stopping the undo work.
class QuietScope {
public:
    explicit QuietScope(bool statusBar) : statusBar_(statusBar) {
        each({[] { app().EnableCancelKey(excel::xlErrorHandler); },
              [this] {
                  if (statusBar_) app().StatusBar(com::Variant(std::u16string(u"Processing...!")));
              },
              [] { app().ScreenUpdating(false); }, [] { app().Calculation(excel::xlCalculationManual); },
              [] { app().DisplayAlerts(false); }});
    }
    // Each put on its own and tried again once: none of them is left switched off, and the
    // status bar never keeps "Processing...!".
    ~QuietScope() {
        putSetting([] { app().Calculation(excel::xlCalculationAutomatic); });
        if (statusBar_) putSetting([] { app().StatusBar(com::Variant(std::u16string(u"Ready"))); });
        putSetting([] { app().ScreenUpdating(true); });
        putSetting([] { app().DisplayAlerts(true); });
    }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    bool statusBar_;
};

// A snapshot that is refused for a reason the user can mend; the text is the message.
class Refused : public com::Error {
public:
    explicit Refused(std::u16string message) : com::Error(com::errAppDefined, std::move(message)) {}
};

bool isHidden(const excel::SheetPtr& s) { return s->Visible() == excel::xlSheetHidden; }

// The first hidden sheet of exactly this name, or nothing.
excel::SheetPtr hiddenSheetNamed(const std::u16string& name) {
    for (auto& s : app().Sheets()->items())
        if (s->Name() == name && isHidden(s)) return s;
    return nullptr;
}

// The sheet the host would find under this name (its names ignore case), or nothing.
excel::SheetPtr sheetTakingName(const std::u16string& name) {
    try {
        return app().Sheets()->Item(name);
    } catch (const com::Error& e) {
        if (e.number() == com::errSubscript) return nullptr;
        throw;
    }
}

bool sameSheet(const excel::SheetPtr& a, const excel::SheetPtr& b) {
    if (!a || !b) return false;
    if (a == b) return true;
    return a->Name() == b->Name();
}

std::u16string withName(const char16_t* pattern, const std::u16string& name) {
    std::u16string text = pattern;
    auto at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, name);
    return text;
}

// Deletes a sheet the snapshot made, trying twice: a half-made copy never stays behind.
void discard(const excel::SheetPtr& copy) {
    for (int attempt = 0; attempt < 2; ++attempt)
        if (com::tryStep([&] { copy->Delete(); })) return;
}

std::vector<std::u16string> sheetNames() {
    std::vector<std::u16string> names;
    for (auto& s : app().Sheets()->items()) names.push_back(s->Name());
    return names;
}

// The copy that Copy placed before the sheet, found by the sheets' positions (it stands where
// the sheet stood, the sheet one further on), never by what happens to be active; failing
// that, the one sheet whose name was not there before. The sheets are reached through the
// application and through the sheet's workbook, each way tried twice. Nothing when no copy
// can be found. Never throws.
excel::SheetPtr findCopy(const excel::SheetPtr& sheet, int64_t at, int64_t before, const std::vector<std::u16string>& names) {
    const std::function<std::shared_ptr<excel::Sheets>()> lists[] = {
        [] { return app().Sheets(); },
        [&sheet] { return com::must(sheet->Parent())->Sheets(); },
        [&sheet] { return com::must(sheet->Parent())->Worksheets(); },
    };
    excel::SheetPtr copy;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const auto& list : lists) {
            com::tryStep([&] {
                auto sheets = com::must(list());
                if (sheets->Count() == before + 1 && sheet->Index() == at + 1) copy = sheets->Item(at);
            });
            if (copy) return copy;
            com::tryStep([&] {
                for (auto& s : com::must(list())->items())
                    if (std::find(names.begin(), names.end(), s->Name()) == names.end()) copy = s;
            });
            if (copy) return copy;
        }
    }
    return nullptr;
}

// A free name to park the old snapshot under while the new one takes its name; empty when
// none is free.
std::u16string parkingName(const std::u16string& n) {
    for (const char16_t* suffix : {u"_Old", u"_Ol2", u"_Ol3"}) {
        const std::u16string name = n + suffix;
        if (!sheetTakingName(name)) return name;
    }
    return {};
}

// The copy hidden and named; the old snapshots go only once the new one stands. A failing
// step deletes the copy and leaves the old snapshot as it was.
void settleCopy(const excel::SheetPtr& copy, const std::u16string& undoName, const excel::SheetPtr& oldUndo,
                const excel::SheetPtr& oldRedo, const std::u16string& n) {
    bool parked = false;
    try {
        copy->Visible(excel::xlSheetHidden);
        if (oldUndo) {
            const std::u16string parking = parkingName(n);
            if (parking.empty()) {
                oldUndo->Delete();  // no name to park it under: the old way, delete first
            } else {
                oldUndo->Name(parking);
                parked = true;
            }
        }
        copy->Name(undoName);
    } catch (const com::Error&) {
        discard(copy);
        if (parked) putSetting([&] { oldUndo->Name(undoName); });
        throw;
    }
    if (parked) discard(oldUndo);
    if (oldRedo) discard(oldRedo);
}

void takeSnapshot() {
    excel::SheetPtr sheet = activeSheet();
    const std::u16string n = sheet->Name();
    if (n.size() > kMaxSnapshotSheetName) throw Refused(kSnapshotNameTooLong);
    const std::u16string undoName = n + kUndo;
    const std::u16string redoName = n + kRedo;

    // The name the copy will take must be free once our own old snapshots are gone.
    auto oldUndo = hiddenSheetNamed(undoName);
    auto oldRedo = hiddenSheetNamed(redoName);
    if (auto holder = sheetTakingName(undoName); holder && !sameSheet(holder, oldUndo))
        throw Refused(withName(kSnapshotNameTaken, holder->Name()));

    const int64_t before = app().Sheets()->Count();
    const int64_t at = sheet->Index();
    const std::vector<std::u16string> names = sheetNames();
    try {
        sheet->Copy(sheet);
    } catch (const com::Error&) {
        if (auto copy = findCopy(sheet, at, before, names)) discard(copy);
        com::tryStep([&] { sheet->Activate(); });
        throw;
    }
    try {
        excel::SheetPtr copy = findCopy(sheet, at, before, names);
        if (!copy) com::raiseError(com::errAppDefined);
        settleCopy(copy, undoName, oldUndo, oldRedo, n);
    } catch (const com::Error&) {
        com::tryStep([&] { sheet->Activate(); });
        throw;
    }
    // The tool must run on the user's sheet: without it active there is no run.
    std::optional<com::Error> failed;
    if (!putSetting([&] { sheet->Activate(); }, &failed)) throw *failed;
}

// Swaps `sheet` (named n) with the hidden `stored`; the shown sheet becomes the hidden
// `parkedName`. Undo renames first, then shows and hides; redo shows and hides first, then
// renames. Either way one sheet is made visible before the other is hidden, so the workbook
// keeps a visible one. A failing step puts back what was done.
void swap(const excel::SheetPtr& sheet, const std::u16string& n, const excel::SheetPtr& stored,
          const std::u16string& parkedName, bool showFirst) {
    const std::u16string storedName = stored->Name();
    auto rename = [&] {
        sheet->Name(parkedName);
        stored->Name(n);
    };
    auto showStored = [&] {
        stored->Visible(excel::xlSheetVisible);
        sheet->Visible(excel::xlSheetHidden);
    };
    try {
        if (showFirst) {
            showStored();
            rename();
        } else {
            rename();
            showStored();
        }
    } catch (const com::Error&) {
        // Every step of the way back is a no-op where its step was not reached.
        // Hiding the active sheet moved the host to another one: the user's sheet comes back.
        each({[&] { sheet->Visible(excel::xlSheetVisible); }, [&] { stored->Visible(excel::xlSheetHidden); },
              [&] { stored->Name(storedName); }, [&] { sheet->Name(n); }, [&] { sheet->Activate(); }});
        throw;
    }
}

bool swapWith(const std::u16string& storedSuffix, const std::u16string& parkedSuffix, bool showFirst) {
    excel::SheetPtr sheet = activeSheet();
    const std::u16string n = sheet->Name();
    excel::SheetPtr shown = sheet;
    bool swapped = false;
    if (auto stored = hiddenSheetNamed(n + storedSuffix)) {
        const std::u16string parked = n + parkedSuffix;
        auto holder = sheetTakingName(parked);
        // Another sheet holding the parking name (a user's visible "Data_Redo") blocks the swap.
        if (!holder || sameSheet(holder, sheet)) {
            swap(sheet, n, stored, parked, showFirst);
            shown = stored;
            swapped = true;
        }
    }
    // The user's sheet is shown again, also when hiding the other one moved the host away.
    std::optional<com::Error> failed;
    if (!putSetting([&] { shown->Activate(); }, &failed)) throw *failed;
    return swapped;
}

}  // namespace

void saveUndoSnapshot() {
    QuietScope quiet(false);
    try {
        takeSnapshot();
    } catch (const Refused& r) {
        throw com::Error(r.number(), r.description());
    } catch (const com::Error& e) {
        throw com::Error(e.number(), kSnapshotFailed);
    }
}

bool undoLastAction() {
    QuietScope quiet(true);
    return swapWith(kUndo, kRedo, false);
}

bool redoLastAction() {
    QuietScope quiet(true);
    return swapWith(kRedo, kUndo, true);
}

void setUndoRedoState(bool undo, bool redo) {
    auto& st = tv::state();
    st.undoEnabled = undo;
    st.redoEnabled = redo;
    auto ribbon = std::dynamic_pointer_cast<office::IRibbonUI>(st.ribbon);
    com::tryStep([&] {
        if (!ribbon) com::raiseError(com::errObjectVariable);
        ribbon->InvalidateControl(u"btnUndo_02");
    });
    com::tryStep([&] {
        if (!ribbon) com::raiseError(com::errObjectVariable);
        ribbon->InvalidateControl(u"btnRedo_03");
    });
}

bool isSnapshotSheet(const excel::SheetPtr& sheet) {
    if (!sheet) return false;
    bool snapshot = false;
    com::tryStep([&] {
        if (sheet->Type() != excel::xlWorksheet || !isHidden(sheet)) return;
        const std::u16string name = sheet->Name();
        auto endsWith = [&](std::u16string_view suffix) {
            return name.size() > suffix.size() &&
                   std::u16string_view(name).substr(name.size() - suffix.size()) == suffix;
        };
        snapshot = endsWith(u"_Undo") || endsWith(u"_Redo");
    });
    return snapshot;
}

}  // namespace GlobalVariableAndFunctions
