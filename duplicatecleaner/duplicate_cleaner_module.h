#pragma once
// Duplicate cleaner: the entry procedure and the workers that YES runs.
#include <string>

namespace DuplicateCleaner_Module {
void callDuplicateCleaner(const std::u16string& action);
void removeDuplicateEntries(bool removeAll);  // "DuplicateCleaner1" / "DuplicateCleaner2"
void removeEntriesOf2ndColumn();              // "DuplicateCleaner3"
void removeUniqueEntries();                   // "DuplicateCleaner5"
}  // namespace DuplicateCleaner_Module

// The duplicate preventer's own dialog, shown modally by the dispatchers.
void showDupPreventer();
