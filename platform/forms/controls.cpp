/*
 * Gives the form controls their behaviour: state changes that raise events, and the test of
 * whether a user could reach a control. Setters that raise events return early when nothing
 * changes, store the new state, then pass the handler to raise(), which drops it while the form is
 * being designed or is not loaded. Reachability is worked out as text: each helper returns the
 * first obstacle it finds, and an empty string means there is none. isSeen, isUsable and
 * unreachableReason combine those helpers.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/com/text.h"
#include "platform/forms/forms.h"
#include "platform/forms/toolkit.h"

namespace forms {

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Label: return "Label";
        case Kind::CommandButton: return "CommandButton";
        case Kind::OptionButton: return "OptionButton";
        case Kind::CheckBox: return "CheckBox";
        case Kind::TextBox: return "TextBox";
        case Kind::ComboBox: return "ComboBox";
        case Kind::Frame: return "Frame";
        case Kind::Image: return "Image";
        case Kind::WebBrowser: return "WebBrowser";
    }
    return "Control";
}

// Form and parent are kept as plain pointers and not owned, so both must outlive the control's use
// of them.
Control::Control(UserForm& form, Kind kind, std::u16string name, Frame* parent)
    : form_(&form), kind_(kind), name_(std::move(name)), parent_(parent) {}

Control::~Control() = default;

void Control::setCaption(std::u16string text) {
    if (text == caption_) return;
    // The old text is kept for the notification, which goes out after the store so that Caption()
    // already gives the new one.
    std::u16string before = std::exchange(caption_, std::move(text));
    if (!form_->designing() && form_->isLoaded()) Toolkit::notifyCaption(*this, before);
}

void Control::place(double left, double top, double width, double height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void Control::place(double left, double top) {
    left_ = left;
    top_ = top;
}

void Control::raise(const char* event, const std::function<void()>& call) {
    // Taken before the early return, so the flag is consumed even when no handler runs.
    bool fromUser = Toolkit::takeUserFlag();
    if (!call || form_->designing() || !form_->isLoaded()) return;
    // The event name joins control and event, so a Click on cmdYes is run as "cmdYes_Click".
    Toolkit::run(*form_, com::toUtf8(name_) + "_" + event, call, fromUser);
}

void Control::raiseClick() { raise("Click", onClick); }

// ---------------------------------------------------------------- where a user can reach it
namespace {

struct Rect {
    double l, t, r, b;
    // Strict comparisons make a rectangle of zero width or height empty, as well as the inverted
    // one that cut() yields for rectangles that do not meet.
    bool empty() const { return !(r > l && b > t); }
    Rect cut(const Rect& o) const { return {std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)}; }
    bool inside(const Rect& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
};

// Positions are relative to the container, so the offsets of the whole chain are added up. A label
// at (45, 6) in a frame at (4.5, 31.5) starts at (49.5, 37.5) on the form.
Rect absRect(const Control& c) {
    double x = c.Left(), y = c.Top();
    for (const Frame* p = c.container(); p; p = p->container()) {
        x += p->Left();
        y += p->Top();
    }
    return {x, y, x + c.Width(), y + c.Height()};
}

std::string nameOf(const Control& c) { return com::toUtf8(c.Name()); }
std::string nameOf(const UserForm& f) { return com::toUtf8(f.Name()); }

// The part of c that the form and its containers let show; empty with the reason when none.
Rect visibleRegion(const Control& c, std::string* why) {
    Rect r = absRect(c);
    for (const Frame* p = c.container(); p; p = p->container()) {
        r = r.cut(absRect(*p));
        if (r.empty()) {
            if (why) *why = nameOf(c) + " lies outside the visible area of " + nameOf(*p);
            return r;
        }
    }
    const UserForm& f = c.form();
    // Every rectangle here is in points from the form's corner, hence visibleHeight(): a Height of
    // 2145 twips cuts at 107.25.
    r = r.cut({0, 0, f.visibleWidth(), f.visibleHeight()});
    if (r.empty() && why) *why = nameOf(c) + " lies outside the visible area of the form " + nameOf(f);
    return r;
}

std::string hiddenReason(const Control& c) {
    if (!c.Visible()) return nameOf(c) + " is hidden";
    for (const Frame* p = c.container(); p; p = p->container())
        if (!p->Visible()) return nameOf(c) + " is inside " + nameOf(*p) + ", which is hidden";
    return {};
}

bool isAncestor(const Control& a, const Control& c) {
    for (const Frame* p = c.container(); p; p = p->container())
        if (p == &a) return true;
    return false;
}

// Whether f lies above c: compared where their chains of containers meet.
bool above(const Control& f, const Control& c) {
    // Walks outwards from c, so the first match is the innermost shared container; there a and b
    // are siblings, whose z values can be compared.
    for (const Control* a = &c; a; a = a->container())
        for (const Control* b = &f; b; b = b->container())
            if (a->container() == b->container())
                return Toolkit::zOf(*b) > Toolkit::zOf(*a);
    return false;
}

std::string coveredReason(const Control& c, const Rect& region) {
    for (Control* o : c.form().controls()) {
        if (o == &c || o->kind() != Kind::Frame) continue;
        // A frame does not cover what it contains, and a frame nested in c is part of c.
        if (isAncestor(*o, c) || isAncestor(c, *o)) continue;
        if (!hiddenReason(*o).empty()) continue;
        Rect fr = visibleRegion(*o, nullptr);
        if (fr.empty() || !above(*o, c)) continue;
        // One frame must contain the whole visible part; a control that is only partly overlapped
        // still counts as seen.
        if (region.inside(fr)) return nameOf(c) + " is covered by " + nameOf(*o);
    }
    return {};
}

// The checks run from the form inwards, and coverage comes last because it needs the non-empty
// region computed just before.
std::string unseenReason(const Control& c) {
    const UserForm& f = c.form();
    if (!f.isLoaded()) return nameOf(f) + " is not loaded";
    if (!f.isShown()) return nameOf(f) + " is not shown";
    std::string why = hiddenReason(c);
    if (!why.empty()) return why;
    Rect r = visibleRegion(c, &why);
    if (r.empty()) return why;
    return coveredReason(c, r);
}

std::string disabledReason(const Control& c) {
    if (!c.Enabled()) return nameOf(c) + " is disabled";
    for (const Frame* p = c.container(); p; p = p->container())
        if (!p->Enabled()) return nameOf(c) + " is inside " + nameOf(*p) + ", which is disabled";
    if (!c.form().Enabled()) return nameOf(c.form()) + " is disabled";
    return {};
}

}  // namespace

bool Control::isSeen() const { return unseenReason(*this).empty(); }

bool Control::isUsable() const { return isSeen() && disabledReason(*this).empty(); }

// Unlike isUsable(), this also asks whether the form itself is blocked; a disabled control on a
// blocked form reports the block first.
std::string Control::unreachableReason() const {
    std::string why = unseenReason(*this);
    if (why.empty()) why = Toolkit::formBlocked(*form_);
    if (why.empty()) why = disabledReason(*this);
    return why;
}

// ---------------------------------------------------------------- the kinds
Label::Label(UserForm& f, std::u16string name, Frame* parent) : Control(f, Kind::Label, std::move(name), parent) {}

CommandButton::CommandButton(UserForm& f, std::u16string name, Frame* parent)
    : Control(f, Kind::CommandButton, std::move(name), parent) {
    width_ = 72;
    height_ = 24;
}

CheckBox::CheckBox(UserForm& f, std::u16string name, Frame* parent)
    : ToggleControl(f, Kind::CheckBox, std::move(name), parent) {
    width_ = 108;
}

void CheckBox::setValue(bool v) {
    if (v == value_) return;
    // Stored before Click, so the handler reads the new value, and setting that same value again
    // inside it ends at the check above.
    value_ = v;
    raiseClick();
}

OptionButton::OptionButton(UserForm& f, std::u16string name, Frame* parent)
    : ToggleControl(f, Kind::OptionButton, std::move(name), parent) {
    width_ = 108;
}

// Containers matter only when both names are empty. Equal names group buttons across different
// frames, while a named and an unnamed button never share a group.
bool OptionButton::sameGroup(const OptionButton& o) const {
    if (group_.empty() && o.group_.empty()) return parent_ == o.parent_;
    return group_ == o.group_;
}

void OptionButton::setValue(bool v) {
    if (v == value_) return;
    value_ = v;
    if (!v) return;
    for (Control* c : form_->controls())
        if (c != this && c->kind() == Kind::OptionButton) {
            auto* o = static_cast<OptionButton*>(c);
            // Writes the field directly because setValue() would be a separate change; the group
            // is cleared before Click, so the handler finds a single selected button.
            if (sameGroup(*o)) o->value_ = false;
        }
    raiseClick();
}

TextBox::TextBox(UserForm& f, std::u16string name, Frame* parent) : Control(f, Kind::TextBox, std::move(name), parent) {}

// MaxLength and Locked are not consulted here, so code can set a text of any length.
void TextBox::setText(std::u16string t) {
    if (t == text_) return;
    text_ = std::move(t);
    raise("Change", onChange);
}

ComboBox::ComboBox(UserForm& f, std::u16string name, Frame* parent)
    : Control(f, Kind::ComboBox, std::move(name), parent) {}

void ComboBox::AddItem(std::u16string item, long index) {
    // An index equal to ListCount() is accepted and inserts at the end.
    if (index < -1 || index > ListCount()) com::raiseError(com::errInvalidCall);
    if (index == -1) {
        items_.push_back(std::move(item));
        return;
    }
    items_.insert(items_.begin() + index, std::move(item));
    // Keeps the same entry selected: with entry 2 selected, inserting at 1 makes it 3. With no
    // selection, -1 is below any index that gets here.
    if (listIndex_ >= index) ++listIndex_;
}

void ComboBox::RemoveItem(long index) {
    if (index < 0 || index >= ListCount()) com::raiseError(com::errInvalidCall);
    items_.erase(items_.begin() + index);
    if (listIndex_ == index)
        update(text_, -1);
    else if (listIndex_ > index)
        --listIndex_;
}

void ComboBox::Clear() {
    // Emptied first, so a Change handler already sees a list without entries.
    items_.clear();
    update(u"", -1);
}

// The reference points into the list and may dangle once entries are added or removed.
const std::u16string& ComboBox::List(long index) const {
    if (index < 0 || index >= ListCount()) com::raiseError(com::errInvalidCall);
    return items_[static_cast<size_t>(index)];
}

void ComboBox::setListIndex(long index) {
    if (index == -1) return update(text_, -1);
    if (index < 0 || index >= ListCount()) com::raiseError(380, u"Invalid property value");
    // Text and position go in together, so picking an entry raises one Change rather than two.
    update(items_[static_cast<size_t>(index)], index);
}

void ComboBox::setText(std::u16string t) {
    // The search must precede the move of t. With entries "a", "b", "b", setting "b" selects
    // position 1 even if 2 was selected, and that shift alone raises Change.
    auto it = std::find(items_.begin(), items_.end(), t);
    long index = it == items_.end() ? -1 : static_cast<long>(it - items_.begin());
    update(std::move(t), index);
}

// Both fields are stored before the event, so a handler never sees a new text with an old
// position.
void ComboBox::update(std::u16string text, long index) {
    if (text == text_ && index == listIndex_) return;
    text_ = std::move(text);
    listIndex_ = index;
    raise("Change", onChange);
}

Frame::Frame(UserForm& f, std::u16string name, Frame* parent) : Control(f, Kind::Frame, std::move(name), parent) {
    // Replaces the 18 point default of Control; the width stays at 72.
    height_ = 72;
}

Image::Image(UserForm& f, std::u16string name, Frame* parent) : Control(f, Kind::Image, std::move(name), parent) {
    height_ = 72;
}

WebBrowser::WebBrowser(UserForm& f, std::u16string name, Frame* parent)
    : Control(f, Kind::WebBrowser, std::move(name), parent) {
    width_ = 300;
    height_ = 150;
}

void WebBrowser::Navigate(std::u16string url) {
    // Copied before the move below, which may leave url without its text; repeated addresses are
    // recorded again.
    location_ = url;
    history_.push_back(std::move(url));
}

}  // namespace forms
