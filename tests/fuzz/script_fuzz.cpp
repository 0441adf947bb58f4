// Host script lines: the tokenizer, values and references. A quoted text
// written back as the transcript writes it reads back the same; a reference's
// address reads back as the same areas; a failing line's message is one line.
#include <cstdint>
#include <string>

#include "host/script.h"
#include "platform/com/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

void checkMessage(std::string_view line) {
    const std::string shown = host::lineForMessage(line);
    for (unsigned char c : shown) tvfuzz::check(c >= 0x20 && c != 0x7F, "a control byte in a message");
    tvfuzz::check(com::toUtf8(com::fromUtf8(shown)) == shown, "a message that is not UTF-8");
}

void checkReference(const std::u16string& text) {
    auto ref = host::parseReference(text);
    if (!ref) return;
    tvfuzz::check(ref->cellCount() > 0, "a reference without cells");
    auto again = host::parseReference(ref->address());
    tvfuzz::check(again && again->areas == ref->areas, "an address reads back as other areas: " + com::toUtf8(ref->address()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line = tvfuzz::bytes(data, size);
    checkMessage(line);
    std::vector<host::Token> tokens;
    try {
        tokens = host::tokenize(line);
    } catch (const host::ScriptError&) {
        return 0;
    }
    for (const auto& t : tokens) {
        if (auto v = host::parseValue(t)) host::formatValue(*v);
        checkReference(t.text);
        if (!t.quoted) continue;
        const std::string written = host::formatValue(com::Variant(t.text));
        std::vector<host::Token> back;
        try {
            back = host::tokenize(written);
        } catch (const host::ScriptError& e) {
            tvfuzz::broken("a written text does not read back: " + written + ": " + e.what());
        }
        tvfuzz::check(back.size() == 1 && back[0] == t, "a written text reads back as another: " + written);
    }
    return 0;
}
