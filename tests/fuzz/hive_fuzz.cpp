// The registry hive file: what parses exports, and the export parses back to the
// same tree (compared through a second export); what does not parse leaves
// nothing behind.
#include <cstdint>
#include <string>

#include "platform/win/hive_format.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string fileBytes(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace win::hive;
    Tree tree;
    std::string error;
    if (!parse(std::string(tvfuzz::bytes(data, size)), tree, error)) {
        tvfuzz::check(error.rfind("line ", 0) == 0 || error == "not a registry file", "error without its line: " + error);
        tvfuzz::check(tree.user->children.empty() && tree.user->values.empty() && tree.machine->children.empty(),
                      "a refused file left keys behind");
        return 0;
    }
    const std::u16string text = exportText(tree);
    Tree again;
    if (!parse(fileBytes(text), again, error)) tvfuzz::broken("the export does not parse: " + error);
    tvfuzz::check(exportText(again) == text, "the export parses to another tree");
    return 0;
}
