// Typed numbers: the host's text-to-number rules, the conversion to a Long, the
// General format, and a value typed into a cell as a user types it. A number
// written in General format reads back as a number within its 15 digits.
#include <cmath>
#include <cstdint>
#include <string>

#include "host/script.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void checkGeneral(double d) {
    const std::u16string shown = com::formatGeneral(d);
    std::optional<double> back;
    try {
        back = com::parseNumber(shown);
    } catch (const com::Error&) {
    }
    tvfuzz::check(back.has_value(), "General format that is no number: " + com::toUtf8(shown));
    tvfuzz::check(*back == d || std::fabs(*back - d) <= std::fabs(d) * 1e-14,
                  "General format that reads back as another number: " + com::toUtf8(shown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = com::fromUtf8(tvfuzz::bytes(data, size));
    try {
        if (auto d = com::parseNumber(text)) {
            checkGeneral(*d);
            try {
                const long n = com::roundToLong(*d);
                tvfuzz::check(n >= -2147483648L && n <= 2147483647L, "a Long beyond 32 bits");
            } catch (const com::Error& e) {
                tvfuzz::check(e.number() == com::errOverflow, "a conversion failing with other than an overflow");
            }
        }
    } catch (const com::Error& e) {
        tvfuzz::check(e.number() == com::errOverflow, "a number failing with other than an overflow");
    }
    try {
        com::textToLong(text, 0);
    } catch (const com::Error& e) {
        tvfuzz::check(e.number() == com::errOverflow, "textToLong failing with other than an overflow");
    }
    if (auto v = host::parseValue(host::Token{text, false}); v && v->isNumber()) checkGeneral(v->asDouble());

    // Typed into a cell; a formula is the formula target's.
    if (!text.empty() && text[0] == u'=') return 0;
    static auto engine = excel::Engine::create();
    static auto wb = engine->newWorkbook();
    auto cell = engine->application()->Range(u"A1");
    engine->typeEntry(cell, text);
    const com::Variant v = cell->Value();
    if (v.isNumber()) checkGeneral(v.asDouble());
    return 0;
}
