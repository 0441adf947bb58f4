// Module4: the settings value store over the registry class, and the address settings.
#include "addin/settings_store.h"

#include <vector>

#include "addin/registry_class.h"
#include "platform/com/error.h"

namespace Module4 {

unsigned char encodeCharacter(char16_t c) {
    // Octal 255 is the largest that still reads as a byte.
    if (c > 0255) com::raiseError(com::errOverflow);
    unsigned decimal = 0, place = 1;
    for (unsigned v = c; v; v /= 8, place *= 10) decimal += (v % 8) * place;
    return static_cast<unsigned char>(decimal);
}

bool decodeByte(unsigned char b, char16_t& out) {
    unsigned value = 0, place = 1;
    for (unsigned v = b; v; v /= 10, place *= 8) {
        if (v % 10 > 7) return false;
        value += (v % 10) * place;
    }
    out = static_cast<char16_t>(value);
    return true;
}

void saveRegValue(const std::u16string& value, const std::u16string& name, const std::u16string& key) {
    // Two spare bytes beyond the characters: the registry class writes two fewer than the array holds.
    cRegistry::ByteArray bytes{0, std::vector<std::uint8_t>(value.size() + 2, 0)};
    for (std::size_t i = 0; i < value.size(); ++i) bytes.data[i] = encodeCharacter(value[i]);
    cRegistry reg;
    reg.ClassKey(cRegistry::kHkeyCurrentUser);
    reg.SectionKey(key);
    reg.ValueKey(name);
    reg.ValueType(cRegistry::kRegBinary);
    reg.Value(bytes);
}

std::u16string getRegValue(const std::u16string& name, const std::u16string& key) {
    try {
        cRegistry reg;
        reg.ClassKey(cRegistry::kHkeyCurrentUser);
        reg.SectionKey(key);
        reg.ValueKey(name);
        const auto value = reg.Value();
        // Only data read as bytes decodes; a text or a number (or nothing) gives "".
        const auto* bytes = std::get_if<cRegistry::ByteArray>(&value);
        if (!bytes) return {};
        std::u16string result;
        for (auto b : bytes->data) {
            if (b == 0) continue;  // zero bytes are skipped wherever they stand
            char16_t c;
            if (!decodeByte(b, c)) return {};
            result.push_back(c);
        }
        return result;
    } catch (const com::Error&) {
        return {};
    }
}

}  // namespace Module4

namespace tv::settings {

namespace {

std::u16string textSetting(const char16_t* name, const char16_t* fallback) {
    try {
        cRegistry reg;
        reg.ClassKey(cRegistry::kHkeyCurrentUser);
        reg.SectionKey(Module4::kSettingsKey);
        reg.ValueKey(name);
        const auto value = reg.Value();
        if (const auto* s = std::get_if<std::u16string>(&value); s && !s->empty()) return *s;
    } catch (const com::Error&) {
    }
    return fallback;
}

}  // namespace

std::u16string languageListAddress() { return textSetting(kLanguageListAddressName, kDefaultLanguageListAddress); }
std::u16string homePageAddress() { return textSetting(kHomePageAddressName, kDefaultHomePageAddress); }
std::u16string feedbackPageAddress() { return textSetting(kFeedbackPageAddressName, kDefaultFeedbackPageAddress); }

void setText(const std::u16string& name, const std::u16string& value) {
    cRegistry reg;
    reg.ClassKey(cRegistry::kHkeyCurrentUser);
    reg.SectionKey(Module4::kSettingsKey);
    reg.ValueKey(name);
    reg.ValueType(cRegistry::kRegSz);
    reg.Value(value);
}

}  // namespace tv::settings
