// The duplicate cleaner's keep-first run on a column of N rows (100,000 or a million) of which
// half are duplicates, scattered: one pass to count the entries, then the bottom-up walk
// deleting N/2 entire rows (or clearing N/2 cells) with the counts kept up to date.
//
// Row r (0-based) holds "item " + ((r * 999983) mod N) mod N/2: every item occurs exactly
// twice, at rows far apart. The same lines for a comparison with other tools:
//     awk 'BEGIN { for (r = 0; r < 1000000; r++) print "item " ((r * 999983) % 1000000) % 500000 }'
#include <benchmark/benchmark.h>

#include <string>

#include "addin/state.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"

namespace {

using namespace excel;

int64_t itemOf(int64_t r, int64_t rows) { return (r * 999983) % rows % (rows / 2); }

struct DupBook {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    void fill(int64_t rows) {
        ws->Cells()->ClearContents();
        com::VArray a;
        a.rows = rows;
        a.cols = 1;
        a.data.reserve(static_cast<size_t>(rows));
        for (int64_t r = 0; r < rows; ++r) {
            com::Variant v(com::fromUtf8("item " + std::to_string(itemOf(r, rows))));
            a.data.push_back(std::move(v));
        }
        ws->Range(u"A1:A" + com::fromUtf8(std::to_string(rows)))->Value(a);
        ws->Range(u"A:A")->Select();  // a whole column, cut to the used range by the worker
    }
};

DupBook& book() {
    static DupBook b;
    tv::state().xlApp = b.engine->application();
    return b;
}

// The page as YES leaves it: frmMain loaded with its removal option chosen.
void prepare(DupBook& b, int64_t rows, bool entireRows) {
    b.fill(rows);
    auto f = frmMain::get();
    if (entireRows)
        f->optDelEntireIfBlank->setValue(true);
    else
        f->optDelEntire->setValue(true);
}

void keepFirst(benchmark::State& state, bool entireRows) {
    auto& b = book();
    for (auto _ : state) {
        state.PauseTiming();
        prepare(b, state.range(0), entireRows);
        state.ResumeTiming();
        DuplicateCleaner_Module::removeDuplicateEntries(false);
    }
    forms::reset();
    state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_KeepFirstEntireRows(benchmark::State& state) { keepFirst(state, true); }
BENCHMARK(BM_KeepFirstEntireRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_KeepFirstContents(benchmark::State& state) { keepFirst(state, false); }
BENCHMARK(BM_KeepFirstContents)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
