// Entries of a tool family not built yet: reached, but they do nothing.
#include "duplicatecleaner/duplicate_cleaner_module.h"

namespace DuplicateCleaner_Module {
void callDuplicateCleaner(const std::u16string&) {}
void removeDuplicateEntries(bool) {}
void removeEntriesOf2ndColumn() {}
void removeUniqueEntries() {}
}  // namespace DuplicateCleaner_Module

void showDupPreventer() {}
