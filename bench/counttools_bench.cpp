// The count tools over a sheet of a million cells: the statistics of the active sheet and of
// whole selected columns (three sheet evaluations each, whatever the range's size), the
// public WordCount of a range, and the duplicate/unique tally (one lookup per cell).
#include <benchmark/benchmark.h>

#include <string>

#include "addin/state.h"
#include "counttools/count_tool_module.h"
#include "counttools/public_count_methods.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"

namespace {

using namespace excel;

// The tally benchmark selects exactly this block, so the row count also sets how many lookups one
// of its runs makes.
constexpr int64_t kRows = 100000;
constexpr int64_t kCols = 10;  // a million cells

// The fields initialise in declaration order, and each is made from the one above it, so they
// can't be reordered. By the time the constructor body runs, ws is ready to take the values.
struct CountBook {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    CountBook() {
        com::VArray a;
        a.rows = kRows;
        a.cols = kCols;
        a.data.reserve(static_cast<size_t>(kRows * kCols));
        for (int64_t i = 0; i < kRows * kCols; ++i) {
            // Every seventh value is a number and the rest are text, so the tools meet both kinds.
            // A text such as " word 1  and more" has a leading and a doubled space but only four
            // words.
            if (i % 7 == 0) {
                a.data.emplace_back(static_cast<double>(i));
            } else {
                a.data.emplace_back(com::fromUtf8(" word " + std::to_string(i % 5000) + "  and more"));
            }
        }
        ws->Range(u"A1:J" + com::fromUtf8(std::to_string(kRows)))->Value(a);
        engine->addShape(ws, {u"TextBox 1", msoTextBox, u"Hello  World", true, {}});
    }
};

// The book is built on the first call and shared by the benchmarks here. xlApp is set again on
// each call, so the tools work on this engine's application whatever the state held before.
CountBook& book() {
    static CountBook b;
    tv::state().xlApp = b.engine->application();
    return b;
}

void BM_StatisticsActiveSheet(benchmark::State& state) {
    auto& b = book();
    b.ws->Activate();
    for (auto _ : state) {
        CountTool_Module::countStatsActiveSheet();
        benchmark::DoNotOptimize(tv::state().wordTotal);
    }
    state.counters["cells"] = static_cast<double>(kRows * kCols);
}
BENCHMARK(BM_StatisticsActiveSheet)->Unit(benchmark::kMillisecond);

void BM_StatisticsSelectedWholeColumns(benchmark::State& state) {
    auto& b = book();
    b.ws->Activate();
    // Two areas that leave out column F: nine of the ten filled columns, or 900,000 filled cells.
    b.ws->Range(u"A:E,G:J")->Select();
    for (auto _ : state) {
        CountTool_Module::countStatsSelectedCells();
        benchmark::DoNotOptimize(tv::state().charWithSpaceTotal);
    }
}
BENCHMARK(BM_StatisticsSelectedWholeColumns)->Unit(benchmark::kMillisecond);

void BM_WordCountOfAColumn(benchmark::State& state) {
    auto& b = book();
    // The argument is built once before the loop, so only the WordCount call is timed.
    com::Variant column(b.ws->Range(u"$A:$A"));
    for (auto _ : state) benchmark::DoNotOptimize(CountTool_PublicMethods::WordCount(column));
}
BENCHMARK(BM_WordCountOfAColumn)->Unit(benchmark::kMillisecond);

void BM_TallyEntries(benchmark::State& state) {
    auto& b = book();
    b.ws->Activate();
    b.ws->Range(u"A1:J" + com::fromUtf8(std::to_string(kRows)))->Select();
    for (auto _ : state) {
        CountTool_Module::countEntries(true);
        benchmark::DoNotOptimize(tv::state().uniqueCount);
    }
}
// One fixed iteration replaces the library's own choice of repeat count.
BENCHMARK(BM_TallyEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
