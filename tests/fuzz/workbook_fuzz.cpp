// Workbook files: a file that loads saves, the saved file loads, and saving
// that again gives the same text. A file that does not load is refused with
// an error, never half-loaded.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/excel/engine.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto engine = excel::Engine::create();
    auto app = engine->application();
    excel::WorkbookPtr wb;
    try {
        wb = engine->loadWorkbookJson(std::string(tvfuzz::bytes(data, size)), "fuzz.json");
    } catch (const std::exception&) {
        tvfuzz::check(app->Workbooks()->Count() == 0, "a refused file left a workbook open");
        return 0;
    }
    const std::string saved = engine->saveWorkbookJson(wb);
    excel::WorkbookPtr again;
    try {
        again = engine->loadWorkbookJson(saved, "saved.json");
    } catch (const std::exception& e) {
        tvfuzz::broken(std::string("a saved file does not load: ") + e.what() + "\n" + saved);
    }
    tvfuzz::check(engine->saveWorkbookJson(again) == saved, "a saved file loads as another workbook:\n" + saved);
    return 0;
}
