// Duplicate and unique colouring of a column of 1,000,000 cells, whole column selected: one
// pass counts the entries in a hash map, a second colours the cells (with a progress line
// and a yield per cell), so a run grows with the column's length, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "addin/state.h"
#include "dataorganizer/data_organizer_module.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"

namespace {

using namespace excel;

constexpr int64_t kRows = 1000000;
// Entries i and i + kDistinct are the same text (in another case), so 2 * (kRows - kDistinct)
// cells are duplicates and the rest unique.
constexpr int64_t kDistinct = 600000;

struct ColorBook {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));
    RangePtr column = ws->Range(u"A1:A" + com::fromUtf8(std::to_string(kRows)));

    ColorBook() {
        com::VArray a;
        a.rows = kRows;
        a.cols = 1;
        a.data.resize(static_cast<size_t>(kRows));
        for (int64_t i = 0; i < kRows; ++i) {
            std::string text = i < kDistinct ? "Entry " : " ENTRY  ";
            text += std::to_string(i % kDistinct);
            a.data[static_cast<size_t>(i)] = com::Variant(com::fromUtf8(text));
        }
        column->Value(a);
    }

    // The state YES leaves before the worker: the dialog loaded, the whole column selected.
    void prepare() {
        column->Interior()->ColorIndex(xlColorIndexNone);
        ws->Range(u"A:A")->Select();
        frmMain::get();
    }
};

ColorBook& book() {
    static ColorBook b;
    tv::state().xlApp = b.engine->application();
    return b;
}

void BM_ColorDuplicatesOfAMillionCells(benchmark::State& state) {
    auto& b = book();
    for (auto _ : state) {
        state.PauseTiming();
        b.prepare();
        state.ResumeTiming();
        DataOrganizer_Module::colorDupCells();
    }
    // Entry 0 occurs twice ("Entry 0", " ENTRY  0"): a run that coloured nothing measured nothing.
    if (!(b.ws->Range(u"A1")->Interior()->ColorIndex() == com::Variant(6))) state.SkipWithError("A1 was not colored");
    state.counters["cells"] = static_cast<double>(kRows);
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ColorDuplicatesOfAMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColorUniquesOfAMillionCells(benchmark::State& state) {
    auto& b = book();
    for (auto _ : state) {
        state.PauseTiming();
        b.prepare();
        state.ResumeTiming();
        DataOrganizer_Module::colorUnqCells();
    }
    const std::u16string lastUnique = u"A" + com::fromUtf8(std::to_string(kDistinct));
    if (!(b.ws->Range(lastUnique)->Interior()->ColorIndex() == com::Variant(6))) state.SkipWithError("no unique was colored");
    state.counters["cells"] = static_cast<double>(kRows);
}
BENCHMARK(BM_ColorUniquesOfAMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
