#pragma once
// The action vocabulary shared by the two dispatchers: every command's ribbon id,
// menu tag and what it runs.
#include <string>

namespace tv {

// The no-workbook message of the current language; the English text when no
// table was loaded (the legacy path), so the message is never empty.
std::u16string noWorkbookMessage();

// Runs the command (and then the help command) named by a ribbon id or a menu tag.
// ribbon: the ribbon dispatcher's rules (no-workbook message, the undo/redo state
// set after undo and redo, a failure ending the dispatch); otherwise the menu's.
void dispatchRibbonCommand(const std::u16string& id);
void dispatchMenuCommand(const std::u16string& tag);

}  // namespace tv
