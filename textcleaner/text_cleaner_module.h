#pragma once
// Text cleaner: the entry procedure and the workers that YES runs.
#include <string>

namespace TextCleaner_Module {
void callTextCleaner(const std::u16string& action);
void cleanSelectedCells(const std::u16string& code);  // tool keys "TC1to8_...."
void cutAroundNthChars(const std::u16string& code);   // tool keys "TC9to14_...."
}  // namespace TextCleaner_Module
