// Workbook files and memory at scale: loading and saving N cells (100,000 and a million, for
// the growth between them), filling a column with N short texts and copying that sheet as
// the undo snapshot does (run alone under /usr/bin/time -v for the peak memory; bench/ratios.sh
// does).
//
// The file holds one worksheet "Data" whose column A row r (1-based) holds "word " + r mod 1000,
// the same as
//     python3 -c 'import json; json.dump({"sheets": [{"name": "Data", "cells":
//         {f"A{r}": f"word {r % 1000}" for r in range(1, N + 1)}}]}, open("book.json", "w"))'
#include <benchmark/benchmark.h>

#include <string>

#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using namespace excel;

std::string bookJson(int64_t n) {
    std::string out = R"({"sheets": [{"name": "Data", "cells": {)";
    for (int64_t r = 1; r <= n; ++r) {
        if (r > 1) out += ", ";
        out += "\"A" + std::to_string(r) + "\": \"word " + std::to_string(r % 1000) + "\"";
    }
    out += "}}]}";
    return out;
}

void BM_LoadWorkbook(benchmark::State& state) {
    const std::string text = bookJson(state.range(0));
    auto engine = Engine::create();
    for (auto _ : state) benchmark::DoNotOptimize(engine->loadWorkbookJson(text, "book.json"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadWorkbook)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SaveWorkbook(benchmark::State& state) {
    auto engine = Engine::create();
    auto book = engine->loadWorkbookJson(bookJson(state.range(0)), "book.json");
    for (auto _ : state) benchmark::DoNotOptimize(engine->saveWorkbookJson(book));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveWorkbook)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The sheet gets n texts of four characters, "t" + r mod 1000 in three digits, a million a
// column from A on, a block at a time so that nothing but the cells grows with n.
void fillShortTexts(const WorksheetPtr& ws, int64_t n) {
    constexpr int64_t kBlock = 10000, kPerColumn = 1000000;
    for (int64_t first = 0; first < n; first += kBlock) {
        int64_t count = std::min(kBlock, n - first);
        int64_t col = 1 + first / kPerColumn, row = 1 + first % kPerColumn;
        com::VArray a;
        a.rows = count;
        a.cols = 1;
        for (int64_t r = row; r < row + count; ++r) {
            std::string t = std::to_string(1000 + r % 1000);
            t[0] = 't';
            a.data.emplace_back(com::fromUtf8(t));
        }
        ws->Cells()->Cells(row, col)->Resize(count, 1)->Value(a);
    }
}

void BM_FillShortTexts(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = Engine::create();
        auto book = engine->newWorkbook();
        auto ws = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));
        fillShortTexts(ws, state.range(0));
        benchmark::DoNotOptimize(ws->UsedRange()->Count());
    }
}
BENCHMARK(BM_FillShortTexts)->Arg(0)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fill, then a copy of the sheet that stays unchanged beside it.
void BM_FillShortTextsAndCopySheet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = Engine::create();
        auto book = engine->newWorkbook();
        auto ws = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));
        fillShortTexts(ws, state.range(0));
        state.ResumeTiming();
        ws->Copy(nullptr);
        benchmark::DoNotOptimize(book->Sheets()->Count());
    }
}
BENCHMARK(BM_FillShortTextsAndCopySheet)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
