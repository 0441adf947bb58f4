// The data organizer's blank-row removal on a sheet of a million rows with every tenth row
// blank, and how its time grows from a hundred thousand rows: the selection is two whole
// columns (cut to the used range), walked row by row, each blank row deleted on its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addin/state.h"
#include "dataorganizer/data_organizer_module.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"

namespace {

using namespace excel;

struct Sheet {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    // n rows in A:B; rows 5, 15, 25... are blank.
    explicit Sheet(int64_t n) {
        com::VArray a;
        a.rows = n;
        a.cols = 2;
        a.data.resize(static_cast<size_t>(n * 2));
        for (int64_t r = 0; r < n; ++r) {
            if (r % 10 == 4) continue;
            a.at(r, 0) = com::Variant(com::fromUtf8("item " + std::to_string(r)));
            a.at(r, 1) = com::Variant(static_cast<double>(r));
        }
        ws->Range(u"A1:B" + com::fromUtf8(std::to_string(n)))->Value(a);
        ws->Range(u"A:B")->Select();
    }
};

void removeBlankRows(benchmark::State& state, bool cleaning) {
    const int64_t rows = state.range(0);
    int64_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forms::reset();
        tv::resetState();
        auto sheet = std::make_unique<Sheet>(rows);
        tv::state().xlApp = sheet->engine->application();
        // The row page as YES finds it: the first option, cleaning as asked.
        auto frm = frmMain::get();
        frm->chkCleanWhiteSpaces->setValue(cleaning);
        state.ResumeTiming();

        DataOrganizer_Module::removeEmptyRows();

        state.PauseTiming();
        removed = rows - static_cast<int64_t>(
                             sheet->engine->application()->WorksheetFunction()->CountA(sheet->ws->Range(u"A:A")));
        auto alert = frmAlert::ifLoaded();
        const bool expected = alert && alert->lblMessage->Caption() ==
                                           u"Total  " + com::fromUtf8(std::to_string(rows / 10)) +
                                               u"  Entirely Blank Rows Removed!";
        sheet.reset();
        forms::reset();
        tv::resetState();
        if (!expected) {
            state.SkipWithError("unexpected result");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["removed"] = static_cast<double>(removed);
}

void BM_BlankRows(benchmark::State& state) { removeBlankRows(state, false); }
void BM_BlankRowsWithCleaning(benchmark::State& state) { removeBlankRows(state, true); }

BENCHMARK(BM_BlankRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BlankRowsWithCleaning)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
