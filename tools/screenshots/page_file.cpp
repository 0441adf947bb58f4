/*
 * Turns a form into JSON text and builds an equal form back from such text. Writing walks the
 * form's controls into one flat array, where each control names its container. Reading parses the
 * text, leaves a pointer to it in g_building and lets the constructor of Page replay the values
 * through the form's setters. The keys written by control() and those read by addControl() have to
 * match, since a key missing on reading throws.
 */
#include "tools/screenshots/page_file.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/com/text.h"

namespace pages {
namespace {

using nlohmann::json;

std::string u8(const std::u16string& s) { return com::toUtf8(s); }
std::u16string u16(const json& j) { return com::fromUtf8(j.get<std::string>()); }

json font(const forms::FontInfo& f) { return {{"name", u8(f.Name)}, {"size", f.Size}, {"bold", f.Bold}, {"italic", f.Italic}}; }

json control(const forms::Control& c) {
    json j = {{"kind", c.kindName()},  {"name", u8(c.Name())},       {"left", c.Left()},
              {"top", c.Top()},        {"width", c.Width()},         {"height", c.Height()},
              {"caption", u8(c.Caption())}, {"visible", c.Visible()}, {"enabled", c.Enabled()},
              {"back", c.BackColor()}, {"fore", c.ForeColor()},      {"font", font(c.Font())}};
    // Nesting is kept by name only: a control inside fraPage gets "parent": "fraPage", one lying
    // directly on the form gets null.
    j["parent"] = c.container() ? json(u8(c.container()->Name())) : json(nullptr);
    switch (c.kind()) {
        case forms::Kind::Label: j["wordWrap"] = static_cast<const forms::Label&>(c).WordWrap(); break;
        case forms::Kind::CommandButton: {
            auto& b = static_cast<const forms::CommandButton&>(c);
            j["default"] = b.Default();
            j["cancel"] = b.Cancel();
            break;
        }
        case forms::Kind::CheckBox:
        case forms::Kind::OptionButton: j["value"] = static_cast<const forms::ToggleControl&>(c).Value(); break;
        case forms::Kind::TextBox: {
            auto& t = static_cast<const forms::TextBox&>(c);
            j["text"] = u8(t.Text());
            j["multiLine"] = t.MultiLine();
            j["wordWrap"] = t.WordWrap();
            j["locked"] = t.Locked();
            break;
        }
        case forms::Kind::ComboBox: {
            auto& b = static_cast<const forms::ComboBox&>(c);
            json items = json::array();
            for (long i = 0; i < b.ListCount(); ++i) items.push_back(u8(b.List(i)));
            j["items"] = items;
            j["index"] = b.ListIndex();
            j["text"] = u8(b.Text());
            break;
        }
        // Kinds without a case, such as Frame and Image, have no state beyond the common keys;
        // addControl() has the same default.
        default: break;
    }
    return j;
}

// The form a page file describes; built in its design step like any form.
const json* g_building = nullptr;

class Page : public forms::Form<Page> {
public:
    // The constructor takes no arguments, so its input comes through g_building, which must be set
    // before Page::get() builds the form. The name is read in the initializer list because the
    // base class needs it first.
    Page() : Form(u16(g_building->at("name"))) {
        const json& j = *g_building;
        setCaption(u16(j.at("caption")));
        setWidth(j.at("width").get<double>());
        setHeight(j.at("height").get<double>());
        setBackColor(j.at("back").get<long>());
        // File order matters: frame() finds only controls already added, so a frame has to precede
        // what lies in it.
        for (const json& c : j.at("controls")) addControl(c);
    }

private:
    forms::Frame* frame(const json& parent) {
        if (parent.is_null()) return nullptr;
        // The cast also gives null when the name belongs to a control that is not a Frame, so that
        // ends in the same error.
        auto* p = dynamic_cast<forms::Frame*>(find(u16(parent)));
        if (!p) throw std::runtime_error("a page control lies in a frame that comes later or is missing");
        return p;
    }
    // The strings are compared exactly with what kindName() wrote. A new kind needs a branch here,
    // and a case in both switches if it has state of its own.
    forms::Control* make(const std::string& kind, std::u16string name, forms::Frame* parent) {
        if (kind == "Label") return add<forms::Label>(std::move(name), parent);
        if (kind == "CommandButton") return add<forms::CommandButton>(std::move(name), parent);
        if (kind == "OptionButton") return add<forms::OptionButton>(std::move(name), parent);
        if (kind == "CheckBox") return add<forms::CheckBox>(std::move(name), parent);
        if (kind == "TextBox") return add<forms::TextBox>(std::move(name), parent);
        if (kind == "ComboBox") return add<forms::ComboBox>(std::move(name), parent);
        if (kind == "Frame") return add<forms::Frame>(std::move(name), parent);
        if (kind == "Image") return add<forms::Image>(std::move(name), parent);
        if (kind == "WebBrowser") return add<forms::WebBrowser>(std::move(name), parent);
        throw std::runtime_error("a page control of unknown kind " + kind);
    }
    void addControl(const json& j) {
        // All arguments are evaluated before make() runs, so a missing key or an unresolved parent
        // throws before any control is added.
        forms::Control* c = make(j.at("kind").get<std::string>(), u16(j.at("name")), frame(j.at("parent")));
        // The JSON values convert implicitly to the parameter types; a string in place of a number
        // throws a json exception, which read() translates.
        c->place(j.at("left"), j.at("top"), j.at("width"), j.at("height"));
        c->setCaption(u16(j.at("caption")));
        c->setVisible(j.at("visible"));
        c->setEnabled(j.at("enabled"));
        c->setBackColor(j.at("back"));
        c->setForeColor(j.at("fore"));
        const json& f = j.at("font");
        c->Font() = {u16(f.at("name")), f.at("size"), f.at("bold"), f.at("italic")};
        switch (c->kind()) {
            case forms::Kind::Label: static_cast<forms::Label*>(c)->setWordWrap(j.at("wordWrap")); break;
            case forms::Kind::CommandButton: {
                auto* b = static_cast<forms::CommandButton*>(c);
                b->setDefault(j.at("default"));
                b->setCancel(j.at("cancel"));
                break;
            }
            case forms::Kind::CheckBox:
            case forms::Kind::OptionButton: static_cast<forms::ToggleControl*>(c)->setValue(j.at("value")); break;
            case forms::Kind::TextBox: {
                auto* t = static_cast<forms::TextBox*>(c);
                t->setText(u16(j.at("text")));
                t->setMultiLine(j.at("multiLine"));
                t->setWordWrap(j.at("wordWrap"));
                t->setLocked(j.at("locked"));
                break;
            }
            case forms::Kind::ComboBox: {
                auto* b = static_cast<forms::ComboBox*>(c);
                for (const json& i : j.at("items")) b->AddItem(u16(i));
                // The items go in first because the index refers to them. A negative index means
                // no row is chosen and is skipped. The text is set last, so the stored text stands
                // whatever choosing a row did to it.
                if (long index = j.at("index"); index >= 0) b->setListIndex(index);
                b->setText(u16(j.at("text")));
                break;
            }
            default: break;
        }
    }
};

}  // namespace

std::string write(const forms::UserForm& f) {
    json controls = json::array();
    for (const forms::Control* c : f.controls()) controls.push_back(control(*c));
    json j = {{"name", u8(f.Name())},     {"caption", u8(f.Caption())}, {"width", f.Width()},
              {"height", f.Height()},     {"back", f.BackColor()},      {"controls", controls}};
    // Indents by one space. The library's default object type sorts its keys, so equal forms give
    // equal text.
    return j.dump(1);
}

// The result has no "name" key, so read() refuses it; a caller has to look for "msgbox" first.
std::string writeMessageBox(const std::u16string& prompt, int buttons, const std::u16string& title) {
    return json{{"msgbox", {{"prompt", u8(prompt)}, {"buttons", buttons}, {"title", u8(title)}}}}.dump(1);
}

std::shared_ptr<forms::UserForm> read(const std::string& text) {
    struct Building {
        // Runs on return and on a throw alike, so g_building never keeps pointing at the local j
        // after the call.
        ~Building() { g_building = nullptr; }
    } done;
    try {
        json j = json::parse(text);
        g_building = &j;
        return Page::get();
    } catch (const json::exception& e) {
        // json::exception does not derive from std::runtime_error, so it is rewrapped to keep the
        // header's promise. The runtime_errors from frame() and make() pass through unchanged.
        throw std::runtime_error(std::string("not a page file: ") + e.what());
    }
}

}  // namespace pages
