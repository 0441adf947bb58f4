// The transcript forms of texts and dialogs.
#include <cstdio>

#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace forms {

std::string escapeText(std::u16string_view s) { return com::transcriptText(s); }

namespace {
// A control counts as enabled only if its form and the whole chain of frames around it are enabled
// too, so a button whose own Enabled is true still renders as disabled inside a disabled frame.
bool enabledChain(const Control& c) {
    if (!c.Enabled() || !c.form().Enabled()) return false;
    for (const Frame* p = c.container(); p; p = p->container())
        if (!p->Enabled()) return false;
    return true;
}
}  // namespace

std::string renderControl(const Control& c) {
    std::string line = com::toUtf8(c.Name()) + " " + c.kindName() + " \"";
    // static_cast checks nothing, so kind() must match the object's real class. A kind with no
    // case of its own shows its Caption.
    switch (c.kind()) {
        case Kind::TextBox: line += escapeText(static_cast<const TextBox&>(c).Text()); break;
        case Kind::ComboBox: line += escapeText(static_cast<const ComboBox&>(c).Text()); break;
        case Kind::WebBrowser: line += escapeText(static_cast<const WebBrowser&>(c).LocationURL()); break;
        default: line += escapeText(c.Caption()); break;
    }
    line += "\"";
    if (c.kind() == Kind::OptionButton || c.kind() == Kind::CheckBox)
        line += static_cast<const ToggleControl&>(c).Value() ? " True" : " False";
    if (!enabledChain(c)) line += " disabled";
    return line;
}

std::string renderDialog(const UserForm& f) {
    std::string out = "dialog " + com::toUtf8(f.Name()) + "\n";
    // Lines follow the order of controls(), and unseen controls leave no line at all, so hiding
    // one changes the transcript.
    for (const Control* c : f.controls())
        if (c->isSeen()) out += renderControl(*c) + "\n";
    return out;
}

}  // namespace forms
