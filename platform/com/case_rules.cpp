/*
 * Folds text for comparison without regard to case, over a different range of letters for each
 * kind of name. Character helpers map one UTF-16 code unit to one, and the string functions apply
 * such a mapping along a copy, so a key has as many units as its text. equalsNoCase gives the
 * answer that comparing two asciiLower keys would, without building them.
 */
#include "platform/com/case_rules.h"

namespace com {

namespace {

char16_t asciiLowerChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

char16_t registryUpperChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    // 0xF7 is left out because 0xF7 - 0x20 is 0xD7: the division sign would match the
    // multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

}  // namespace

std::u16string asciiLower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = asciiLowerChar(c);
    return out;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLowerChar(a[i]) != asciiLowerChar(b[i])) return false;
    return true;
}

std::u16string registryNameKey(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out) c = registryUpperChar(c);
    return out;
}

char16_t criteriaFold(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F) {
        // Must come before the even test, which would turn 0x130 into 0x131, the dotless i.
        if (c == 0x130) return u'i';
        if (c == 0x178) return 0xFF;
        // Capitals sit on even codes in some runs and on odd codes in others, the small letter
        // following: 0x100 gives 0x101, 0x139 gives 0x13A.
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && c % 2 == 0) return static_cast<char16_t>(c + 1);
        if (oddUpper && c % 2 == 1) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

std::u16string resourceNameKey(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
    return out;
}

}  // namespace com
