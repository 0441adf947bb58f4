// Word and character statistics of the active sheet, of all worksheets or of the selected
// cells, with the texts of text boxes, AutoShapes and SmartArt when asked, and the workbook's
// visible and hidden sheets. The cells are counted by the sheet's formula evaluator; the only
// loops here are over sheets, shapes and SmartArt items.
#include <memory>
#include <optional>
#include <string>

#include "addin/connect.h"
#include "addin/state.h"
#include "counttools/count_formulas.h"
#include "counttools/count_tool_module.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace CountTool_Module {

namespace {

enum class Scope { ActiveSheet, AllSheets, SelectedCells };

// A write to the statistics page; skipped when it fails or when the dialog is not loaded (the
// workers never create it).
template <class F>
void onDialog(F&& f) {
    com::tryStep([&] {
        if (auto d = frmMain::ifLoaded()) f(*d);
    });
}

void setStatus(const std::u16string& text) {
    onDialog([&](frmMain& d) { d.lblStatus->setCaption(text); });
}

bool includeShapes() {
    bool on = false;
    onDialog([&](frmMain& d) { on = d.chkIncludeShapes->Value(); });
    return on;
}

void setControlsEnabled(bool on) {
    onDialog([&](frmMain& d) { d.Frame7->setEnabled(on); });
    onDialog([&](frmMain& d) { d.cmdExit->setEnabled(on); });
}

// Whatever ends a run, the scope options and X are usable again afterwards.
struct ControlsBack {
    bool done = false;
    void now() {
        if (!done) setControlsEnabled(true);
        done = true;
    }
    ~ControlsBack() {
        try {
            now();
        } catch (...) {
        }
    }
};

void addCells(const excel::RangePtr& r) {
    auto& st = tv::state();
    com::tryStep([&] {
        if (auto v = measureRange(r, Measure::Words)) st.wordTotal += *v;
    });
    const std::u16string words = com::formatGeneral(st.wordTotal);
    if (!words.empty() && words[0] == u'-') st.wordTotal = 0;
    com::tryStep([&] {
        if (auto v = measureRange(r, Measure::CharsNoSpace)) st.charNoSpaceTotal += *v;
    });
    com::tryStep([&] {
        if (auto v = measureRange(r, Measure::CharsWithSpace)) st.charWithSpaceTotal += *v;
    });
}

// The three additions of one shape text; each reads the text anew and is skipped alone when
// the read fails (a shape without a text frame).
template <class Read>
void addText(Read&& read) {
    auto& st = tv::state();
    com::tryStep([&] { st.wordTotal += wordsOf(read()); });
    com::tryStep([&] { st.charNoSpaceTotal += charsWithoutSpaces(read()); });
    com::tryStep([&] { st.charWithSpaceTotal += charsWithSpaces(read()); });
}

void addShapeTexts(const excel::WorksheetPtr& ws) {
    std::vector<std::shared_ptr<excel::Shape>> shapes;
    if (!com::tryStep([&] { shapes = ws->Shapes()->items(); })) return;
    for (const auto& shape : shapes) {
        long type = 0;
        if (!com::tryStep([&] { type = shape->Type(); })) continue;
        if (type == excel::msoAutoShape || type == excel::msoTextBox)
            addText([&] { return shape->TextFrame()->Characters()->Text(); });
        // Only SmartArt graphics are opened up: the items of ordinary groups add nothing.
        if (type == excel::msoSmartArt) {
            com::tryStep([&] {
                auto items = shape->GroupItems();
                const int64_t n = items->Count();
                for (int64_t i = 1; i <= n; ++i) addText([&] { return items->Item(i)->TextEffect()->Text(); });
            });
        }
    }
}

// One sheet of the scope: status, a yield, its used range, then its shapes when asked. Each
// read of the sheet that fails is passed over on its own.
void countSheet(const excel::WorksheetPtr& ws) {
    excel::RangePtr range;
    std::u16string label;
    com::tryStep([&] {
        if (ws) label = ws->Name();
    });
    com::tryStep([&] {
        if (ws) range = ws->UsedRange()->Cells();
    });
    if (ws) setStatus(u"Analayzing..." + label);
    forms::DoEvents();
    if (!ws) return;
    addCells(range);
    if (includeShapes()) addShapeTexts(ws);
}

void runStatistics(Scope scope) {
    ControlsBack back;
    setControlsEnabled(false);
    resetStatistics();

    std::shared_ptr<excel::Application> app = com::orNothing([&] { return xlAppOrRaise(); });
    if (app) {
        switch (scope) {
        case Scope::ActiveSheet: {
            excel::WorksheetPtr ws =
                com::orNothing([&] { return std::dynamic_pointer_cast<excel::Worksheet>(app->ActiveSheet()); });
            countSheet(ws);
            break;
        }
        case Scope::AllSheets: {
            int64_t n = com::orNothing([&] { return app->ActiveWorkbook()->Worksheets()->Count(); });
            for (int64_t i = 1; i <= n; ++i) {
                excel::WorksheetPtr ws = com::orNothing(
                    [&] { return std::dynamic_pointer_cast<excel::Worksheet>(app->Worksheets()->Item(i)); });
                // The add-in's own snapshots are not the user's text.
                if (ws && com::metOnError([&] { return isSnapshotSheet(ws); })) continue;
                countSheet(ws);
            }
            break;
        }
        case Scope::SelectedCells: {
            excel::WorksheetPtr ws =
                com::orNothing([&] { return std::dynamic_pointer_cast<excel::Worksheet>(app->ActiveSheet()); });
            excel::RangePtr range;
            std::u16string address;
            com::tryStep([&] {
                auto selection = std::dynamic_pointer_cast<excel::Range>(app->Selection());
                if (ws && selection) range = app->Intersect(selection, ws->UsedRange());
            });
            com::tryStep([&] {
                if (range) address = range->Address();
            });
            // The status shows the address even where there is no sheet to count on.
            setStatus(u"Analayzing..." + address);
            forms::DoEvents();
            if (ws) {
                addCells(range);
                // Every shape of the sheet, wherever it lies.
                if (includeShapes()) addShapeTexts(ws);
            }
            break;
        }
        }
    }

    setStatus(u"Counting...Sheets");
    if (scope != Scope::ActiveSheet) forms::DoEvents();
    countSheets();
    back.now();

    const bool shapes = includeShapes();
    const char16_t* text = nullptr;
    switch (scope) {
    case Scope::ActiveSheet:
        text = shapes ? u"Statistics: Active Sheet and TextFrames..." : u"Statistics: Active Sheet...";
        break;
    case Scope::AllSheets:
        text = shapes ? u"Statistics: All Sheets and TextFrames..." : u"Statistics: All Sheets...";
        break;
    case Scope::SelectedCells:
        text = shapes ? u"Statistics: Selected Cells and TextFrames..." : u"Statistics: Selected Cells...";
        break;
    }
    setStatus(text);
}

}  // namespace

void resetStatistics() {
    auto& st = tv::state();
    st.wordTotal = 0;
    st.charNoSpaceTotal = 0;
    st.charWithSpaceTotal = 0;
    st.visibleSheetCount = 0;
    st.hiddenSheetCount = 0;
}

void countSheets() {
    auto& st = tv::state();
    std::shared_ptr<excel::Application> app;
    if (!com::tryStep([&] { app = xlAppOrRaise(); })) return;
    int64_t n = com::orNothing([&] { return app->Sheets()->Count(); });
    for (int64_t i = 1; i <= n; ++i) {
        excel::SheetPtr sheet = com::orNothing([&] { return app->Sheets()->Item(i); });
        if (sheet && com::metOnError([&] { return isSnapshotSheet(sheet); })) continue;
        if (com::metOnError([&] {
                if (!sheet) com::raiseError(com::errObjectVariable);
                return sheet->Visible() == excel::xlSheetHidden;
            })) {
            setStatus(u"Counting Hidden Sheets..." + com::formatGeneral(st.hiddenSheetCount));
            forms::DoEvents();
            ++st.hiddenSheetCount;
        } else {
            // Visible and very hidden sheets alike.
            setStatus(u"Counting Visible Sheets..." + com::formatGeneral(st.visibleSheetCount));
            forms::DoEvents();
            ++st.visibleSheetCount;
        }
    }
}

void countStatsActiveSheet() { runStatistics(Scope::ActiveSheet); }

void countStatsAllSheets() { runStatistics(Scope::AllSheets); }

void countStatsSelectedCells() { runStatistics(Scope::SelectedCells); }

}  // namespace CountTool_Module
