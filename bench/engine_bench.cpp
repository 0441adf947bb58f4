// The workbook engine on a sheet of a million text cells: the three count formulas,
// deleting rows one at a time from a walk over a held range, COUNTIF over a column.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using namespace excel;

constexpr int64_t kCells = 1000000;

struct Book {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr wb = engine->newWorkbook();
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

    void fill(int64_t n) {
        com::VArray a;
        a.rows = n;
        a.cols = 1;
        a.data.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) {
            com::Variant v(com::fromUtf8("word " + std::to_string(i % 5000) + "  and more text"));
            a.data.push_back(std::move(v));
        }
        ws->Range(u"A1:A" + com::fromUtf8(std::to_string(n)))->Value(a);
    }
};

Book& shared() {
    static Book book = [] {
        Book b;
        b.fill(kCells);
        return b;
    }();
    return book;
}

void BM_FillMillionTextCells(benchmark::State& state) {
    for (auto _ : state) {
        Book b;
        b.fill(kCells);
        benchmark::DoNotOptimize(b.ws->UsedRange()->Count());
    }
}
BENCHMARK(BM_FillMillionTextCells)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CountFormula(benchmark::State& state, const char* formula) {
    auto& b = shared();
    std::u16string f = com::fromUtf8(formula);
    for (auto _ : state) benchmark::DoNotOptimize(b.ws->Evaluate(f));
}
BENCHMARK_CAPTURE(BM_CountFormula, words,
                  "SUM(IF(LEN(TRIM($A$1:$A$1000000))=0,0,LEN(TRIM($A$1:$A$1000000))-"
                  "LEN(SUBSTITUTE($A$1:$A$1000000,\" \",\"\"))+1))")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountFormula, charsNoSpaces, "SUM(LEN(SUBSTITUTE($A$1:$A$1000000,\" \",\"\")))")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountFormula, charsWithSpaces, "SUM(LEN($A$1:$A$1000000))")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountFormula, wordsWholeColumn,
                  "SUM(IF(LEN(TRIM($A:$A))=0,0,LEN(TRIM($A:$A))-LEN(SUBSTITUTE($A:$A,\" \",\"\"))+1))")
    ->Unit(benchmark::kMillisecond);

void BM_CountIfWholeColumn(benchmark::State& state) {
    auto& b = shared();
    auto wf = b.engine->application()->WorksheetFunction();
    auto col = b.ws->Range(u"A:A");
    for (auto _ : state) benchmark::DoNotOptimize(wf->CountIf(col, u"word 42  and more text"));
}
BENCHMARK(BM_CountIfWholeColumn)->Unit(benchmark::kMillisecond);

void BM_CountAWholeSheet(benchmark::State& state) {
    auto& b = shared();
    auto wf = b.engine->application()->WorksheetFunction();
    auto all = b.ws->Cells();
    for (auto _ : state) benchmark::DoNotOptimize(wf->CountA(all));
}
BENCHMARK(BM_CountAWholeSheet)->Unit(benchmark::kMillisecond);

// Runs `work` on a book made by `setup`, timing the work only: making and dropping
// a book of millions of cells would swamp the deletions.
template <class Setup, class Work>
void onFreshBook(benchmark::State& state, Setup setup, Work work) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<Book>();
        setup(*b);
        state.ResumeTiming();
        work(*b, state);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}

// 100,000 deletions of one entire row each, walking a held range from the bottom up.
void BM_DeleteRowsFromLiveWalk(benchmark::State& state) {
    onFreshBook(
        state, [](Book& b) { b.fill(kCells); },
        [](Book& b, benchmark::State& st) {
            auto walk = b.ws->Range(u"A1:A1000000");
            for (int64_t i = kCells; i >= 1; i -= 10) walk->Item(i)->EntireRow()->Delete();
            if (walk->Count() != kCells - kCells / 10) st.SkipWithError("the walk lost its cells");
        });
    state.counters["deletes"] = kCells / 10;
}
BENCHMARK(BM_DeleteRowsFromLiveWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cells shifted up inside a column of 100,000 next to a second filled column.
void BM_DeleteCellsShiftUpFromLiveWalk(benchmark::State& state) {
    onFreshBook(
        state,
        [](Book& b) {
            b.fill(100000);
            b.ws->Range(u"C1:C100000")->Value(u"other");
        },
        [](Book& b, benchmark::State&) {
            auto walk = b.ws->Range(u"A1:A100000");
            for (int64_t i = 100000; i >= 1; i -= 100) walk->Item(i)->Delete(xlShiftUp);
            benchmark::DoNotOptimize(walk->Count());
        });
    state.counters["deletes"] = 1000;
}
BENCHMARK(BM_DeleteCellsShiftUpFromLiveWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 single cells shifted up inside a column of a million next to a second filled
// column, walking a held range from the bottom up (what removing duplicates or empty
// cells with "shift up" does).
void BM_DeleteCellsShiftUpMillionBesideColumn(benchmark::State& state) {
    onFreshBook(
        state,
        [](Book& b) {
            b.fill(kCells);
            b.ws->Range(u"C1:C1000000")->Value(u"other");
        },
        [](Book& b, benchmark::State& st) {
            auto walk = b.ws->Range(u"A1:A1000000");
            for (int64_t i = kCells; i >= 1; i -= 1000) walk->Item(i)->Delete(xlShiftUp);
            if (walk->Count() != kCells - 1000) st.SkipWithError("the walk lost its cells");
        });
    state.counters["deletes"] = 1000;
}
BENCHMARK(BM_DeleteCellsShiftUpMillionBesideColumn)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 entire rows deleted from two filled columns of a million.
void BM_DeleteEntireRowsTwoColumns(benchmark::State& state) {
    onFreshBook(
        state,
        [](Book& b) {
            b.fill(kCells);
            b.ws->Range(u"C1:C1000000")->Value(u"other");
        },
        [](Book& b, benchmark::State&) {
            auto walk = b.ws->Range(u"A1:A1000000");
            for (int64_t i = kCells; i >= 1; i -= 100) walk->Item(i)->EntireRow()->Delete();
            benchmark::DoNotOptimize(walk->Count());
        });
    state.counters["deletes"] = kCells / 100;
}
BENCHMARK(BM_DeleteEntireRowsTwoColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

void fillThreeColumns(Book& b) {
    b.fill(kCells);
    b.ws->Range(u"B1:B1000000")->Value(u"second");
    b.ws->Range(u"C1:C1000000")->Value(u"third");
}

// 1,000 single cells shifted left in rows of three filled columns of a million.
void BM_DeleteCellsShiftLeftThreeColumns(benchmark::State& state) {
    onFreshBook(state, fillThreeColumns, [](Book& b, benchmark::State&) {
        for (int64_t i = kCells; i >= 1; i -= 1000)
            b.ws->Range(u"B" + com::fromUtf8(std::to_string(i)))->Delete(xlShiftToLeft);
        benchmark::DoNotOptimize(b.ws->UsedRange()->Count());
    });
    state.counters["deletes"] = 1000;
}
BENCHMARK(BM_DeleteCellsShiftLeftThreeColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

// Half of a column of a million shifted left in one step, next to two filled columns.
void BM_DeleteTallBandShiftLeft(benchmark::State& state) {
    onFreshBook(state, fillThreeColumns, [](Book& b, benchmark::State&) {
        b.ws->Range(u"A1:A500000")->Delete(xlShiftToLeft);
        benchmark::DoNotOptimize(b.ws->UsedRange()->Count());
    });
}
BENCHMARK(BM_DeleteTallBandShiftLeft)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
