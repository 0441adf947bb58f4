// Removing the empty worksheets of the active workbook or of every open workbook.
#include <string>
#include <vector>

#include "dataorganizer/compact_data.h"
#include "dataorganizer/data_organizer_module.h"
#include "dataorganizer/organizer_common.h"
#include "dialogs/frm_main.h"
#include "platform/com/error.h"

namespace DataOrganizer_Module {

namespace {

// Empty means nothing to lose: no value or formula, no shape or chart, no comment and no
// formatting. There is no undo for this tool, so a sheet whose emptiness cannot be read stays.
bool sheetIsEmpty(const excel::WorksheetPtr& ws) {
    try {
        if (app()->WorksheetFunction()->CountA(ws->Cells()) != 0) return false;
        if (ws->Shapes()->Count() != 0) return false;
        if (ws->Comments()->Count() != 0) return false;
        // Formatted cells widen the used range; a lone formatted A1 shows in its colour.
        if (ws->UsedRange()->Address() != u"$A$1") return false;
        const com::Variant colour = ws->Range(u"A1")->Interior()->ColorIndex();
        if (!(colour.isNumber() && colour.asDouble() == static_cast<double>(excel::xlColorIndexNone))) return false;
        return true;
    } catch (const com::Error&) {
        return false;
    }
}

}  // namespace

void delEmptySheets(GlobalVariableAndFunctions::ToolRun& run) {
    const PageOptions o = readPageOptions();
    const bool allBooks = o.delEmptyCells;
    const bool hiddenToo = o.cleanWhiteSpaces;  // " Remove Hidden Empty Sheets!" on this page
    int64_t removed = 0;
    run.startStoppable();
    try {
        std::vector<excel::WorkbookPtr> books;
        if (allBooks) {
            auto list = app()->Workbooks();
            const int64_t n = list->Count();
            for (int64_t i = 1; i <= n; ++i) com::tryStep([&] { books.push_back(list->Item(i)); });
        } else {
            books.push_back(app()->ActiveWorkbook());
        }
        bool stopped = false;
        for (const auto& book : books) {
            if (stopped || !book) break;
            std::u16string bookName = com::orNothing([&] { return book->Name(); });
            // A snapshot of the sheets: deleting one never skips the next. The add-in's own
            // snapshot sheets are left alone and not counted.
            std::vector<excel::WorksheetPtr> sheets;
            com::tryStep([&] {
                for (auto& s : book->Worksheets()->items())
                    if (!isSnapshotSheet(s))
                        if (auto ws = std::dynamic_pointer_cast<excel::Worksheet>(s)) sheets.push_back(ws);
            });
            const int64_t total = static_cast<int64_t>(sheets.size());
            run.progressOn(&frmMain::lblDOHeader1to4,
                           allBooks ? u"Removing from " + bookName + u"...\r\n" : std::u16string(u"Removing..."));
            int64_t left = total;  // the workbook's own worksheets still there
            int64_t counter = 0;
            for (const auto& ws : sheets) {
                if (run.stopped()) {
                    stopped = true;
                    break;
                }
                if (sheetIsEmpty(ws)) {
                    if (left <= 1) break;  // a workbook keeps its last worksheet
                    long visible = excel::xlSheetVeryHidden;
                    com::tryStep([&] { visible = ws->Visible(); });
                    const bool remove = visible == excel::xlSheetVisible || (visible == excel::xlSheetHidden && hiddenToo);
                    // A refused deletion (the last visible sheet, a protected workbook) is skipped.
                    if (remove && com::tryStep([&] { ws->Delete(); })) {
                        ++removed;
                        --left;
                    }
                }
                ++counter;
                run.yield();
                run.progress(counter, total);
            }
            if (run.stopped()) stopped = true;
        }
    } catch (const com::Error&) {
        // What was deleted so far is reported.
    }
    run.finish(u"Total  " + decimal(removed) +
              (allBooks ? u"  Empty Sheets Removed from All Open Workbook!" : u"  Empty Sheets Removed from Active Workbook!"));
}

}  // namespace DataOrganizer_Module
