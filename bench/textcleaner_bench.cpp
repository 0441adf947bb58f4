// The text cleaner's per-cell walk over 100,000 cells: one read per cell, a write only where
// the text changes (a sheet already clean costs reads only), and a whole-column selection cut
// to the used range by the run frame.
#include <benchmark/benchmark.h>

#include <string>

#include "addin/state.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"
#include "textcleaner/text_cleaner_module.h"

namespace {

using namespace excel;

// Three benchmarks share one static workbook whose column A is rewritten by the fill. Where each
// pass has to find text to change, the refill runs inside the loop with the clock stopped; the
// digits case strips the column once up front and then times repeat passes over it.
constexpr int64_t kRows = 100000;

struct CleanBook {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));
    RangePtr column = ws->Range(u"A1:A" + com::fromUtf8(std::to_string(kRows)));

    void fill() {
        com::VArray a;
        a.rows = kRows;
        a.cols = 1;
        a.data.reserve(static_cast<size_t>(kRows));
        for (int64_t i = 0; i < kRows; ++i) {
            // Row 7 gets "  item 7  x ": outer spaces, a doubled space and a digit, so each of the
            // cleaners below has something to remove in each cell.
            com::Variant v(com::fromUtf8("  item " + std::to_string(i) + "  x "));
            a.data.push_back(std::move(v));
        }
        column->Value(a);
    }
};

CleanBook& book() {
    static CleanBook b;
    // Stands outside the static initializer, so each call points the shared state at this engine
    // again, though the workbook is built only once.
    tv::state().xlApp = b.engine->application();
    return b;
}

void BM_RemoveAllSpacesEveryCellChanges(benchmark::State& state) {
    auto& b = book();
    GlobalVariableAndFunctions::ToolRun run{false};
    for (auto _ : state) {
        state.PauseTiming();
        // Without the refill, the second iteration would meet cells already stripped and time a
        // walk with nothing to write.
        b.fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TextCleaner_Module::remAllSpaces(run, kRows, b.column));
    }
    state.counters["cells"] = static_cast<double>(kRows);
}
BENCHMARK(BM_RemoveAllSpacesEveryCellChanges)->Unit(benchmark::kMillisecond);

void BM_RemoveDigitsFromCleanCells(benchmark::State& state) {
    auto& b = book();
    GlobalVariableAndFunctions::ToolRun run{false};
    b.fill();
    // Untimed first pass: "  item 7  x " becomes "  item   x ", leaving no digits for the timed
    // loop to find.
    TextCleaner_Module::remCharsOfSet(run, kRows, b.column, u"0123456789");
    for (auto _ : state) benchmark::DoNotOptimize(TextCleaner_Module::remCharsOfSet(run, kRows, b.column, u"0123456789"));
    state.counters["cells"] = static_cast<double>(kRows);
}
BENCHMARK(BM_RemoveDigitsFromCleanCells)->Unit(benchmark::kMillisecond);

void BM_ExtraSpacesThroughTrim(benchmark::State& state) {
    auto& b = book();
    GlobalVariableAndFunctions::ToolRun run{false};
    for (auto _ : state) {
        state.PauseTiming();
        b.fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(TextCleaner_Module::remExtraSpaces(run, kRows, b.column));
    }
    state.counters["cells"] = static_cast<double>(kRows);
}
BENCHMARK(BM_ExtraSpacesThroughTrim)->Unit(benchmark::kMillisecond);

}  // namespace
