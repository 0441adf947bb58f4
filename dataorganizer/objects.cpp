// Removing drawing objects, comments, pictures or embedded charts from the active sheet or
// from every worksheet of the active workbook.
#include <string>
#include <vector>

#include "dataorganizer/compact_data.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

namespace {

struct Kinds {
    bool comments, pictures, charts;
};

// Removes the chosen kinds from one worksheet; returns how many went. A removal the host
// refuses (a protected sheet) is skipped and not counted.
int64_t removeKinds(const excel::WorksheetPtr& ws, const Kinds& k) {
    int64_t removed = 0;
    auto collection = [&](const std::shared_ptr<excel::DrawingObjects>& objects) {
        int64_t n = objects->Count();
        if (n > 0) {
            objects->Delete();
            removed += n;
        }
    };
    if (!k.comments && !k.pictures && !k.charts) com::tryStep([&] { collection(ws->DrawingObjects()); });
    if (k.comments) com::tryStep([&] {
        const int64_t n = ws->Comments()->Count();
        if (n > 0) {
            ws->Cells()->SpecialCells(excel::xlCellTypeComments)->ClearComments();
            removed += n;
        }
    });
    if (k.pictures) com::tryStep([&] { collection(ws->Pictures()); });
    if (k.charts) com::tryStep([&] { collection(ws->ChartObjects()); });
    return removed;
}

}  // namespace

void delObjects(GlobalVariableAndFunctions::ToolRun& run) {
    const PageOptions o = readPageOptions();
    // On this page the check boxes name the kinds: comments, embedded pictures, charts.
    const Kinds kinds{o.cleanWhiteSpaces, o.removeAS, o.chartObject};
    const bool allSheets = o.delEmptyCells;
    int64_t removed = 0;
    run.startStoppable();
    run.progressOn(&frmMain::lblDOHeader1to4, u"Removing...");
    try {
        auto book = app()->ActiveWorkbook();
        if (allSheets) {
            // The add-in's snapshot sheets are its own, not the user's: left as they are.
            std::vector<excel::WorksheetPtr> sheets;
            for (auto& s : book->Worksheets()->items())
                if (!isSnapshotSheet(s))
                    if (auto ws = std::dynamic_pointer_cast<excel::Worksheet>(s)) sheets.push_back(ws);
            const int64_t total = static_cast<int64_t>(sheets.size());
            int64_t counter = 0;
            for (const auto& ws : sheets) {
                if (run.stopped()) break;
                removed += removeKinds(ws, kinds);
                ++counter;
                run.yield();
                run.progress(counter, total);
            }
        } else {
            run.progressText(u"Removing...All Drawing Objects");
            // An active chart sheet is no worksheet: nothing to remove there.
            if (auto ws = std::dynamic_pointer_cast<excel::Worksheet>(book->ActiveSheet())) removed += removeKinds(ws, kinds);
        }
    } catch (const com::Error&) {
        // What was removed so far is reported.
    }
    run.finish(u"Total  " + decimal(removed) +
              (allSheets ? u"  Objects Removed from All Sheets!" : u"  Objects Removed from Active Sheet!"));
}

}  // namespace DataOrganizer_Module
