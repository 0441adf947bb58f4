#pragma once
// A dialog page as a file: a shown form's design and state (every control with its place,
// texts, values, colours, fonts, visible and enabled states). The add-in's run on Linux
// writes one per page it showed; the Windows page shower builds the same form from it and
// shows it through the forms' Windows backend.
#include <memory>
#include <string>

#include "platform/forms/forms.h"

namespace pages {

std::string write(const forms::UserForm& f);  // JSON text
// A message box as a page: {"msgbox": {"prompt", "buttons", "title"}}.
std::string writeMessageBox(const std::u16string& prompt, int buttons, const std::u16string& title);

// The form of a page file, loaded as the toolkit loads a form (its shared instance).
// Throws std::runtime_error on a file that is not a page.
std::shared_ptr<forms::UserForm> read(const std::string& json);

}  // namespace pages
