#pragma once
// The add-in's per-user settings in the registry, below HKEY_CURRENT_USER\kSettingsKey:
// the UI language "lid", each character stored as one byte whose decimal digits are the
// character's octal code, and the web addresses the add-in uses.
#include <string>

namespace Module4 {

// The settings key every caller passes (below HKEY_CURRENT_USER).
constexpr char16_t kSettingsKey[] = u"software\\microsoft\\QVS_TLVNZR30";

// The decoded text of the REG_BINARY value, or "" (missing, another type, bad bytes). Never raises.
std::u16string getRegValue(const std::u16string& name, const std::u16string& key);
// Stores value as REG_BINARY, one byte per character. A character beyond the encoding (codes
// above 173) raises 6 before anything is written; registry failures raise the registry
// class's errors (26001, or -2147194455 for a write that fails).
void saveRegValue(const std::u16string& value, const std::u16string& name, const std::u16string& key);

// The byte that stands for the character (error 6 when it has none), and back (false when
// the byte's digits are not octal).
unsigned char encodeCharacter(char16_t c);
bool decodeByte(unsigned char b, char16_t& out);

}  // namespace Module4

namespace tv::settings {

// Text values (REG_SZ) under the settings key naming the web addresses; a missing or
// non-text value gives the placeholder default.
constexpr char16_t kLanguageListAddressName[] = u"LanguageListAddress";
constexpr char16_t kHomePageAddressName[] = u"HomePageAddress";
constexpr char16_t kFeedbackPageAddressName[] = u"FeedbackPageAddress";
constexpr char16_t kDefaultLanguageListAddress[] = u"http://lists.example.invalid/TVZ2.txt";
constexpr char16_t kDefaultHomePageAddress[] = u"https://www.example.invalid/";
constexpr char16_t kDefaultFeedbackPageAddress[] = u"https://www.example.invalid/userfeedback.html";

std::u16string languageListAddress();
std::u16string homePageAddress();
std::u16string feedbackPageAddress();

// Tests and set-up tools: stores a text setting (REG_SZ).
void setText(const std::u16string& name, const std::u16string& value);

}  // namespace tv::settings
