// The duplicate cleaner's keep-first run on a column of a million rows of which half are
// duplicates, scattered: one pass to count the entries, then the bottom-up walk deleting
// 500,000 entire rows (or clearing 500,000 cells) with the counts kept up to date.
//
// Row r (0-based) holds "item " + ((r * 999983) mod 1000000) mod 500000: every item occurs
// exactly twice, at rows far apart. The same lines for a comparison with other tools:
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

constexpr int64_t kRows = 1000000;

int64_t itemOf(int64_t r) { return (r * 999983) % kRows % (kRows / 2); }

struct DupBook {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    void fill() {
        ws->Cells()->ClearContents();
        com::VArray a;
        a.rows = kRows;
        a.cols = 1;
        a.data.reserve(static_cast<size_t>(kRows));
        for (int64_t r = 0; r < kRows; ++r) {
            com::Variant v(com::fromUtf8("item " + std::to_string(itemOf(r))));
            a.data.push_back(std::move(v));
        }
        ws->Range(u"A1:A" + com::fromUtf8(std::to_string(kRows)))->Value(a);
        ws->Range(u"A:A")->Select();  // a whole column, cut to the used range by the worker
    }
};

DupBook& book() {
    static DupBook b;
    tv::state().xlApp = b.engine->application();
    return b;
}

// The page as YES leaves it: frmMain loaded with its removal option chosen.
void prepare(DupBook& b, bool entireRows) {
    b.fill();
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
        prepare(b, entireRows);
        state.ResumeTiming();
        DuplicateCleaner_Module::removeDuplicateEntries(false);
    }
    forms::reset();
    state.counters["rows"] = static_cast<double>(kRows);
}

void BM_KeepFirstMillionRowsEntireRows(benchmark::State& state) { keepFirst(state, true); }
BENCHMARK(BM_KeepFirstMillionRowsEntireRows)->Unit(benchmark::kMillisecond);

void BM_KeepFirstMillionRowsContents(benchmark::State& state) { keepFirst(state, false); }
BENCHMARK(BM_KeepFirstMillionRowsContents)->Unit(benchmark::kMillisecond);

}  // namespace
