// Formulas: parsed and evaluated on a small sheet, as Evaluate and as cell
// formulas that refer to each other; an input must finish within the run's
// time budget per input (-timeout) and never throw.
#include <cstdint>
#include <string>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2000) return 0;  // long formulas cost time, not coverage
    const std::u16string text = com::fromUtf8(tvfuzz::bytes(data, size));
    auto engine = excel::Engine::create();
    auto wb = engine->newWorkbook();
    auto app = engine->application();
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(app->ActiveSheet());
    tvfuzz::check(ws != nullptr, "no worksheet");
    const char16_t* cells[][2] = {{u"A1", u"apple"}, {u"A2", u"12.5"}, {u"A3", u"TRUE"}, {u"A4", u"#N/A"},
                                  {u"B1", u"  two  words "}, {u"B2", u"-3"}, {u"C5", u"x*y?"}};
    for (const auto& c : cells) engine->typeEntry(ws->Range(c[0]), c[1]);
    ws->Evaluate(text);
    // The formula in cells that the others refer to: chains and cycles.
    const std::u16string formula = text.empty() || text[0] != u'=' ? u"=" + text : text;
    for (const char16_t* at : {u"D1", u"D2", u"E1"}) {
        try {
            ws->Range(at)->Formula(formula);
        } catch (const com::Error&) {
        }
    }
    for (const char16_t* at : {u"D1", u"D2", u"E1"}) ws->Range(at)->Value();
    ws->Evaluate(u"SUM(D1:E2)");
    return 0;
}
