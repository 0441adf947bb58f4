// The transcript forms of texts and dialogs.
#include <cstdio>

#include "platform/com/text.h"
#include "platform/forms/forms.h"

namespace forms {

std::string escapeText(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [&](unsigned v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%X}", v);
        out += buf;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        switch (c) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
        }
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += com::toUtf8(s.substr(i, 2));
            ++i;
        } else if (high || low || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFEFF || c == 0x2028 || c == 0x2029) {
            hex(c);  // invisible or line-breaking characters stay readable on one line
        } else {
            out += com::toUtf8(s.substr(i, 1));
        }
    }
    return out;
}

namespace {
bool enabledChain(const Control& c) {
    if (!c.Enabled() || !c.form().Enabled()) return false;
    for (const Frame* p = c.container(); p; p = p->container())
        if (!p->Enabled()) return false;
    return true;
}
}  // namespace

std::string renderControl(const Control& c) {
    std::string line = com::toUtf8(c.Name()) + " " + c.kindName() + " \"";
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
    for (const Control* c : f.controls())
        if (c->isSeen()) out += renderControl(*c) + "\n";
    return out;
}

}  // namespace forms
