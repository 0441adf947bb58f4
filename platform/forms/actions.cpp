// What a user does with the forms: each action checks that a user could do it, then raises
// the events a user's action raises.
#include <memory>

#include "platform/com/text.h"
#include "platform/forms/forms.h"
#include "platform/forms/toolkit.h"

namespace forms {

namespace {

std::string u8(std::u16string_view s) { return com::toUtf8(s); }

// Runs before an action raises its first event, so a refusal leaves no half-done press behind. An
// empty reason from unreachableReason() means the control can be reached.
void require(const Control& c, const char* action) {
    std::string why = c.unreachableReason();
    if (!why.empty())
        throw ActionRefused(std::string(action) + " " + u8(c.form().Name()) + "." + u8(c.Name()) + " refused: " + why);
}

// Accepts either of two kinds; a caller with just one passes it twice, as check() and choose() do.
// It must come before their static_casts, which are valid only for the right kind.
void requireKind(const Control& c, const char* action, Kind a, Kind b) {
    if (c.kind() != a && c.kind() != b)
        throw ActionRefused(std::string(action) + " " + u8(c.form().Name()) + "." + u8(c.Name()) +
                            " refused: it is a " + c.kindName());
}

// Raises events with a UserRaise alive for the whole call, so the toolkit treats them as the
// user's.
struct Access {
    static void raiseMouse(Control& c, const char* event, const MouseHandler& h, int button, double x, double y) {
        UserRaise user;
        // An unbound handler is passed on as an empty function; wrapping it in the lambda would
        // throw std::bad_function_call when called. The shift argument is always 0.
        Toolkit::raiseOn(c, event, h ? std::function<void()>([&] { h(button, 0, x, y); }) : nullptr);
    }
    static void raiseClick(Control& c) {
        UserRaise user;
        Toolkit::raiseClickOn(c);
    }
};

// The press and release of a click, then what the click does to the control.
void clickAt(Control& c) {
    // A handler may unload the form. This reference keeps the form, and the controls it owns,
    // alive so that c can still be used for the later checks.
    auto keep = c.form().shared_from_this();
    double x = c.Width() / 2, y = c.Height() / 2;
    Access::raiseMouse(c, "MouseDown", c.onMouseDown, fmButtonLeft, x, y);
    // The press handler may have unloaded the form; the release and the click are then dropped.
    if (!c.form().isLoaded()) return;
    Access::raiseMouse(c, "MouseUp", c.onMouseUp, fmButtonLeft, x, y);
    if (!c.form().isLoaded()) return;
    // For the two toggles, setValue raises Click itself when the value changes, so raiseClick is
    // left to the other kinds; calling both would raise Click twice.
    switch (c.kind()) {
        case Kind::CheckBox: {
            auto& box = static_cast<CheckBox&>(c);
            UserRaise user;
            box.setValue(!box.Value());
            break;
        }
        case Kind::OptionButton: {
            auto& option = static_cast<OptionButton&>(c);
            UserRaise user;
            option.setValue(true);
            break;
        }
        default: Access::raiseClick(c);
    }
}

}  // namespace

void click(Control& c) {
    require(c, "click");
    clickAt(c);
}

void type(Control& c, std::u16string_view text) {
    requireKind(c, "type", Kind::TextBox, Kind::ComboBox);
    require(c, "type");
    auto keep = c.form().shared_from_this();
    // A copy, because the view can't be shortened in place or moved into the control.
    std::u16string t(text);
    // TextBox and ComboBox each declare Locked, MaxLength and setText themselves, with no common
    // base for them, hence two like branches. A rule changed in one belongs in the other too.
    if (c.kind() == Kind::TextBox) {
        auto& box = static_cast<TextBox&>(c);
        if (box.Locked()) throw ActionRefused("type " + u8(c.form().Name()) + "." + u8(c.Name()) + " refused: it is locked");
        // Cuts the text as typing would: with MaxLength 3, "abcde" becomes "abc". Zero means no
        // limit. Lengths count UTF-16 units.
        if (box.MaxLength() > 0 && t.size() > static_cast<size_t>(box.MaxLength())) t.resize(box.MaxLength());
        // Must outlive setText, which raises Change.
        UserRaise user;
        box.setText(std::move(t));
    } else {
        auto& box = static_cast<ComboBox&>(c);
        if (box.Locked()) throw ActionRefused("type " + u8(c.form().Name()) + "." + u8(c.Name()) + " refused: it is locked");
        if (box.MaxLength() > 0 && t.size() > static_cast<size_t>(box.MaxLength())) t.resize(box.MaxLength());
        UserRaise user;
        box.setText(std::move(t));
    }
}

void check(Control& c, bool on) {
    requireKind(c, "check", Kind::CheckBox, Kind::CheckBox);
    require(c, "check");
    // A click toggles, so it is sent only when the state differs; a box already in the wanted
    // state gets no events at all.
    if (static_cast<CheckBox&>(c).Value() != on) clickAt(c);
}

void choose(Control& c) {
    requireKind(c, "choose", Kind::OptionButton, Kind::OptionButton);
    require(c, "choose");
    clickAt(c);
}

void drag(Control& c, double dx, double dy, int button) {
    require(c, "drag");
    auto keep = c.form().shared_from_this();
    // Starts from the middle: a 72 by 18 control is pressed at 36, 9, and with the default offsets
    // released at 48, 17.
    double x = c.Width() / 2, y = c.Height() / 2;
    // The offsets must be set before the press, because a move loop starts inside the MouseDown
    // handler.
    Toolkit::beginGesture(dx, dy);
    bool moved = false;
    try {
        Access::raiseMouse(c, "MouseDown", c.onMouseDown, button, x, y);
        moved = Toolkit::endGesture();
    } catch (...) {
        // Ends the gesture on failure too, so it isn't left open for the next action.
        Toolkit::endGesture();
        throw;
    }
    // The window's move loop takes the release; without one the control sees it.
    if (!moved && c.form().isLoaded()) Access::raiseMouse(c, "MouseUp", c.onMouseUp, button, x + dx, y + dy);
}

void mouseMove(Control& c, double x, double y) {
    require(c, "mouse-move");
    auto keep = c.form().shared_from_this();
    // Each coordinate falls back on its own: x -1 and y 5 on a control 72 wide give 36, 5.
    if (x < 0) x = c.Width() / 2;
    if (y < 0) y = c.Height() / 2;
    Access::raiseMouse(c, "MouseMove", c.onMouseMove, 0, x, y);
}

void mouseDown(Control& c, int button, double x, double y) {
    require(c, "mouse-down");
    auto keep = c.form().shared_from_this();
    Access::raiseMouse(c, "MouseDown", c.onMouseDown, button, x, y);
}

void mouseUp(Control& c, int button, double x, double y, bool clicks) {
    require(c, "mouse-up");
    auto keep = c.form().shared_from_this();
    Access::raiseMouse(c, "MouseUp", c.onMouseUp, button, x, y);
    // The caller says whether this release ends a press on the same control. Other buttons never
    // click, nor does a form its MouseUp handler unloaded.
    if (clicks && button == fmButtonLeft && c.form().isLoaded()) Access::raiseClick(c);
}

void close(UserForm& f) {
    std::string why = Toolkit::formBlocked(f);
    if (!why.empty()) throw ActionRefused("close " + u8(f.Name()) + " refused: " + why);
    auto keep = f.shared_from_this();
    // A false result stops here, before anything is unloaded.
    if (!Toolkit::queryClose(f, vbFormControlMenu, true)) return;
    Toolkit::finishUnload(f, true);
}

// ---------------------------------------------------------------- actions by name
Action Action::Click(std::u16string form, std::u16string control) {
    Action a;
    a.kind = Kind::Click;
    a.form = std::move(form);
    a.control = std::move(control);
    return a;
}

Action Action::Type(std::u16string form, std::u16string control, std::u16string text) {
    // Click fills in the two names; the kind is then replaced, and fields not set here keep their
    // defaults.
    Action a = Click(std::move(form), std::move(control));
    a.kind = Kind::Type;
    a.text = std::move(text);
    return a;
}

Action Action::Check(std::u16string form, std::u16string control, bool on) {
    Action a = Click(std::move(form), std::move(control));
    a.kind = Kind::Check;
    a.on = on;
    return a;
}

Action Action::Choose(std::u16string form, std::u16string control) {
    Action a = Click(std::move(form), std::move(control));
    a.kind = Kind::Choose;
    return a;
}

Action Action::Drag(std::u16string form, std::u16string control, double dx, double dy, int button) {
    Action a = Click(std::move(form), std::move(control));
    a.kind = Kind::Drag;
    a.dx = dx;
    a.dy = dy;
    a.button = button;
    return a;
}

Action Action::MouseMove(std::u16string form, std::u16string control) {
    Action a = Click(std::move(form), std::move(control));
    a.kind = Kind::MouseMove;
    return a;
}

Action Action::Close(std::u16string form) {
    Action a;
    a.kind = Kind::Close;
    a.form = std::move(form);
    return a;
}

Action Action::Call(std::function<void()> f) {
    Action a;
    a.kind = Kind::Call;
    a.call = std::move(f);
    return a;
}

std::string Action::describe() const {
    // An empty form name with control cmdYes gives "(top).cmdYes"; a Close action has no control
    // and gives the form name alone.
    std::string target = (form.empty() ? std::string("(top)") : u8(form)) + (control.empty() ? "" : "." + u8(control));
    switch (kind) {
        case Kind::Click: return "click " + target;
        case Kind::Type: return "type " + target + " \"" + escapeText(text) + "\"";
        case Kind::Check: return "check " + target + (on ? " on" : " off");
        case Kind::Choose: return "choose " + target;
        case Kind::Drag: return "drag " + target;
        case Kind::MouseMove: return "mouse-move " + target;
        case Kind::Close: return "close " + target;
        case Kind::Call: return "call";
    }
    return "?";
}

void perform(const Action& a) {
    // Handled before the form lookup, since a call needs no form and must work when none is shown.
    if (a.kind == Action::Kind::Call) {
        if (a.call) a.call();
        return;
    }
    // Holding the shared pointer keeps the form alive until the action returns.
    std::shared_ptr<UserForm> f = a.form.empty() ? topForm() : findForm(a.form);
    if (!f) throw ActionRefused(a.describe() + " refused: " + (a.form.empty() ? "no dialog is shown" : u8(a.form) + " is not loaded"));
    // Comes before the control lookup, because a Close action names no control.
    if (a.kind == Action::Kind::Close) return close(*f);
    Control& c = f->control(a.control);
    switch (a.kind) {
        case Action::Kind::Click: return click(c);
        case Action::Kind::Type: return type(c, a.text);
        case Action::Kind::Check: return check(c, a.on);
        case Action::Kind::Choose: return choose(c);
        case Action::Kind::Drag: return drag(c, a.dx, a.dy, a.button);
        case Action::Kind::MouseMove: return mouseMove(c);
        // Call and Close have already returned above.
        default: return;
    }
}

}  // namespace forms
