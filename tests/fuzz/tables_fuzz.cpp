// The label, screen-tip and super-tip tables: whatever the resources hold, the
// add-in loads them and every lookup answers a text. The input is the label
// table, then (after a NUL byte) the screen tips, then the super tips, each in
// UTF-8 here and stored as the module stores them (UTF-16LE).
#include <cstdint>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "addin/state.h"
#include "platform/com/text.h"
#include "platform/win/registry.h"
#include "platform/win/resources.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::vector<std::uint8_t> resourceBytes(std::string_view utf8) {
    std::vector<std::uint8_t> out;
    for (char16_t c : com::fromUtf8(utf8)) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

std::string_view field(std::string_view& rest) {
    const auto cut = rest.find('\0');
    std::string_view f = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        win::useMemoryHive();
        return true;
    }();
    (void)once;
    std::string_view rest = tvfuzz::bytes(data, size);
    const int ids[] = {106, 102, 103};
    for (int id : ids) win::registerResource(u"CUSTOM", id, win::kLangEnUs, resourceBytes(field(rest)));

    tv::resetState();
    for (const char16_t* code : {u"En", u"Hi", u"Fr", u"", u"X"}) {
        Connect::loadLanguage(code);
        Connect::loadScreenTips();
        Connect::loadSuperTips();
        for (const char16_t* id : {u"btnCountActiveSheet_49", u"grpHelp_54", u"btnHi_62", u"x", u"", u"btn_99",
                                   u"btnAr_-1", u"mnu_1e", u"tab_00"}) {
            Connect::setDefaultLanguage(id);
            Connect::GetTitle(id);
            Connect::getScreenTip(id);
            Connect::getSuperTip(id);
            Connect::chkLangAvailableOrNot(id);
        }
    }
    return 0;
}
