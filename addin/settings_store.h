#pragma once
// The add-in's one per-user setting (the UI language "lid") in the registry, each
// character stored as one byte whose decimal digits are the character's octal code.
#include <string>

namespace Module4 {

// The settings key every caller passes (below HKEY_CURRENT_USER).
constexpr char16_t kSettingsKey[] = u"software\\microsoft\\QVS_TLVNZR30";

// The decoded text of the REG_BINARY value, or "" (missing, another type, bad bytes). Never raises.
std::u16string getRegValue(const std::u16string& name, const std::u16string& key);
// Stores value as REG_BINARY; a character beyond the encoding raises 6 before anything is
// written, a registry failure raises 1004.
void saveRegValue(const std::u16string& value, const std::u16string& name, const std::u16string& key);

}  // namespace Module4
