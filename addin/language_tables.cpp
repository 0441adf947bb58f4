// The label, screen-tip and super-tip tables built into the module, and the ribbon
// callbacks that look a control's texts up by the entry number ending its id.
#include <optional>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "addin/settings_store.h"
#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/win/resources.h"

namespace {

constexpr int kScreenTipsResource = 102;
constexpr int kSuperTipsResource = 103;
constexpr int kLanguageResource = 106;

// A table resource as text: its bytes taken two at a time as UTF-16 code units, nothing
// decoded (the byte-order mark and a final NUL stay in the text).
std::optional<std::u16string> tableText(int id) {
    auto bytes = win::findResource(u"CUSTOM", id, win::kLangEnUs);
    if (!bytes) return std::nullopt;
    std::u16string text;
    text.reserve(bytes->size() / 2);
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        text.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
    return text;
}

std::vector<std::u16string> split(const std::u16string& text, std::u16string_view sep) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(sep, start);
        if (at == std::u16string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

std::u16string element(const std::vector<std::u16string>& table, long n) {
    if (n < 0 || static_cast<std::size_t>(n) >= table.size()) return {};
    return table[static_cast<std::size_t>(n)];
}

// The table's first language line, English: what the labels fall back to.
std::vector<std::u16string> englishLine() {
    auto text = tableText(kLanguageResource);
    if (!text) return {};
    auto lines = split(*text, u"\r\n");
    if (lines.size() < 2) return {};
    return split(lines[1], u";");
}

}  // namespace

long Connect::entryNumber(const std::u16string& controlId) {
    if (controlId.size() < 2) return 0;
    auto n = com::parseNumber(std::u16string_view(controlId).substr(controlId.size() - 2));
    if (!n) return 0;
    try {
        return com::roundToLong(*n);
    } catch (const com::Error&) {
        return 0;
    }
}

void Connect::loadLanguage(const std::u16string& code) {
    auto& s = tv::state();
    s.currentLanguage = code;
    auto text = tableText(kLanguageResource);
    if (!text) return;
    auto lines = split(*text, u"\r\n");
    s.availableLanguages = split(lines[0], u";");
    if (lines.size() > 1) s.languageEntries = split(lines[1], u";");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() >= 2 && lines[i].compare(0, 2, s.currentLanguage) == 0) {
            s.languageEntries = split(lines[i], u";");
            // Remember the choice; a failing store does not stop the language from loading.
            com::tryStep([&] { Module4::saveRegValue(lines[i].substr(0, 2), u"lid", Module4::kSettingsKey); });
            break;
        }
    }
    s.msgNoWorkbook = element(s.languageEntries, 69);
    s.msgListUpdated = element(s.languageEntries, 71);
}

void Connect::loadScreenTips() {
    if (auto text = tableText(kScreenTipsResource)) tv::state().screenTips = split(*text, u";");
}

void Connect::loadSuperTips() {
    if (auto text = tableText(kSuperTipsResource)) tv::state().superTips = split(*text, u";");
}

std::u16string Connect::setDefaultLanguage(const std::u16string& controlId) {
    auto& s = tv::state();
    // No table loaded (the legacy path, or a table that could not be read): the English
    // line of the table, numbered like the control ids, so every label stays right.
    if (s.languageEntries.empty() || s.languageEntries[0].empty()) s.languageEntries = englishLine();
    return element(s.languageEntries, entryNumber(controlId));
}

std::u16string Connect::GetTitle(const std::u16string& controlId) {
    return element(tv::state().languageEntries, entryNumber(controlId));
}

std::u16string Connect::getScreenTip(const std::u16string& controlId) {
    return element(tv::state().screenTips, entryNumber(controlId));
}

std::u16string Connect::getSuperTip(const std::u16string& controlId) {
    return element(tv::state().superTips, entryNumber(controlId));
}

bool Connect::chkLangAvailableOrNot(const std::u16string& controlId) {
    // The code is the 4th and 5th characters of the id ("btnAr_63" gives "Ar").
    const std::u16string code = controlId.size() >= 3 ? controlId.substr(3, 2) : std::u16string();
    // An id too short to name a code names no language (the list ends in an empty element).
    if (code.size() != 2) return false;
    for (const auto& available : tv::state().availableLanguages)
        if (available == code) return true;
    return false;
}
