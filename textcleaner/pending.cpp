// Entries of a tool family not built yet: reached, but they do nothing.
#include "textcleaner/text_cleaner_module.h"

namespace TextCleaner_Module {
void callTextCleaner(const std::u16string&) {}
void cleanSelectedCells(const std::u16string&) {}
void cutAroundNthChars(const std::u16string&) {}
}  // namespace TextCleaner_Module
