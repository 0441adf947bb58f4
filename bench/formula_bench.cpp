// The count tools' formulas over a column of a million texts: the cost must follow the stored
// cells, whatever the size of the range the formula names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/excel/formula.h"

namespace {

using com::Variant;
using namespace excel::formula;

// Holds n texts in column 1 and treats every other cell as empty. Rows and columns count from 1,
// while values_ counts from 0.
class ColumnSource : public CellSource {
public:
    explicit ColumnSource(int64_t n) {
        // The texts repeat in a cycle of four and hold 4, 1, 4 and 0 words, so a million cells
        // hold 2,250,000 words. The last one, all spaces, takes the formula's zero branch.
        const char16_t* words[] = {u" the quick  brown fox ", u"jumps", u"over   the lazy dog", u"   "};
        values_.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) values_.emplace_back(std::u16string(words[i % 4]));
    }
    // A position outside the stored column gives an empty Variant, so a range may reach past the
    // data.
    Variant value(int64_t row, int64_t col) override {
        return (col == 1 && row >= 1 && row <= static_cast<int64_t>(values_.size())) ? values_[row - 1] : Variant();
    }
    void forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                       const std::function<void(int64_t, int64_t, const Variant&)>& fn) override {
        // A block that doesn't include column 1 has nothing stored in it.
        if (c1 > 1 || c2 < 1) return;
        // Both ends are clamped to the stored rows: a request for rows 1 to 1048576 over a million
        // texts makes a million calls.
        int64_t last = std::min<int64_t>(r2, static_cast<int64_t>(values_.size()));
        for (int64_t r = std::max<int64_t>(r1, 1); r <= last; ++r) fn(r, 1, values_[r - 1]);
    }

private:
    std::vector<Variant> values_;
};

std::u16string wordsFormula(const std::u16string& a) {
    return u"SUM(IF(LEN(TRIM(" + a + u"))=0,0,LEN(TRIM(" + a + u"))-LEN(SUBSTITUTE(" + a +
           u",\" \",\"\"))+1))";
}

void BM_WordCountMillionTexts(benchmark::State& state) {
    ColumnSource src(1000000);
    // Argument 0 names column A and argument 1 the whole sheet. Both cover the same million stored
    // cells, so their times can be compared directly.
    const std::u16string f = wordsFormula(state.range(0) == 0 ? u"$A:$A" : u"$A$1:$XFD$1048576");
    for (auto _ : state) benchmark::DoNotOptimize(evaluate(f, src));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_WordCountMillionTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CharCountMillionTexts(benchmark::State& state) {
    ColumnSource src(1000000);
    const std::u16string f = u"SUM(LEN($A:$A))";
    for (auto _ : state) benchmark::DoNotOptimize(evaluate(f, src));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_CharCountMillionTexts)->Unit(benchmark::kMillisecond);

void BM_CountIfMillionTexts(benchmark::State& state) {
    ColumnSource src(1000000);
    // In COUNTIF terms the trailing * matches any ending, so "jumps" qualifies: one cell in four,
    // 250,000 in all.
    for (auto _ : state) benchmark::DoNotOptimize(countIf(src, 1, 1, kMaxRows, 1, Variant(u"jump*")));
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_CountIfMillionTexts)->Unit(benchmark::kMillisecond);

}  // namespace
