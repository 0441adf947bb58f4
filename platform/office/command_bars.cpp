/*
 * Models an application's menu bars in memory and plays the user's clicks on them. Ownership runs
 * downward through shared pointers, from the set to its bars, their control collections and nested
 * pop-ups, while the links back up are weak. A click searches by tag, then by caption path, checks
 * that the button and its containers are usable, and raises Click on the bound sinks. Deleting a
 * control takes it out of its collection first and then marks it and its contents as deleted,
 * which also cuts short a click in progress.
 */
#include "platform/office/command_bars.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/host_call.h"

namespace office {

using com::Variant;

// Static helpers that the classes befriend, so they read private fields directly. That bypasses
// check() and the virtual accessors, so nothing here raises errControlDeleted.
struct CommandBarsImpl {
    // Captions compare as the host's menus do: case and accelerator marks ignored.
    static std::u16string captionKey(std::u16string_view s) {
        std::u16string out;
        // Every "&" is dropped, wherever it stands, so "F&ormat" and "format" give the same key.
        for (char16_t c : s)
            if (c != u'&') out += c;
        return com::asciiLower(out);
    }

    // The owner holds this collection strongly, so owner_ is weak; a strong link back would form a
    // cycle that never frees. The owner must already be held by a shared_ptr.
    static std::shared_ptr<CommandBarControls> newControls(const std::shared_ptr<com::Object>& owner) {
        auto c = std::make_shared<CommandBarControls>();
        c->owner_ = owner;
        return c;
    }

    static std::shared_ptr<CommandBarPopup> builtInPopup(const std::shared_ptr<CommandBarControls>& parent,
                                                         const std::u16string& caption, long id) {
        auto p = std::make_shared<CommandBarPopup>();
        // The field defaults to msoControlButton, and describe() and matches() go by type_, not by
        // the C++ class.
        p->type_ = msoControlPopup;
        p->id_ = id;
        p->caption_ = caption;
        p->parent_ = parent;
        // Needed before the pop-up is reachable: find(), describe() and markDeleted() dereference
        // controls_ without a null test.
        p->controls_ = newControls(p);
        parent->items_.push_back(p);
        return p;
    }

    // Works downward only; taking c out of its own parent is left to Delete. Children are flagged
    // before the list is cleared, so a caller still holding one gets errControlDeleted from its
    // accessors.
    static void markDeleted(CommandBarControl& c) {
        c.deleted_ = true;
        // An Execute in progress looks in sinks_ before each call, so clearing it stops the
        // remaining handlers.
        if (auto* b = dynamic_cast<CommandBarButton*>(&c)) b->sinks_.clear();
        if (auto* p = dynamic_cast<CommandBarPopup*>(&c)) {
            for (auto& child : p->controls_->items_) markDeleted(*child);
            p->controls_->items_.clear();
        }
    }

    // An empty Variant means the criterion was not given. Tests stop at the first mismatch, so a
    // later criterion is converted, and can raise, only for a control that passed the earlier
    // ones.
    static bool matches(const CommandBarControl& c, const Variant& Type, const Variant& Id, const Variant& Tag,
                        const Variant& Visible) {
        // As Longs: rounded, and a number beyond the range raises 6 (overflow) as the host does.
        if (!Type.isEmpty() && c.type_ != com::roundToLong(Type.toNumber())) return false;
        if (!Id.isEmpty() && c.id_ != com::roundToLong(Id.toNumber())) return false;
        if (!Tag.isEmpty() && c.tag_ != Tag.toText()) return false;
        // Only True narrows the search; False accepts hidden and visible controls alike.
        if (!Visible.isEmpty() && Visible.toBool() && !c.visible_) return false;
        return true;
    }

    // Depth first: a pop-up is tested before its contents, and its contents before its next
    // sibling. The first match wins, so duplicates further on are not reported.
    static CommandBarControlPtr find(const CommandBarControls& in, const Variant& Type, const Variant& Id,
                                     const Variant& Tag, const Variant& Visible, bool recursive) {
        for (const auto& c : in.items_) {
            if (matches(*c, Type, Id, Tag, Visible)) return c;
            if (!recursive) continue;
            if (auto* p = dynamic_cast<CommandBarPopup*>(c.get())) {
                // Controls inside a hidden pop-up keep their own visible_ flag, so the whole
                // branch has to be skipped here.
                if (!Visible.isEmpty() && Visible.toBool() && !p->visible_) continue;
                if (auto r = find(*p->controls_, Type, Id, Tag, Visible, true)) return r;
            }
        }
        return nullptr;
    }

    // The control and every container up to its bar can be used.
    static bool clickable(const CommandBarControl& c) {
        // Climbs from control to collection to owner, repeating for each pop-up until it meets a
        // bar. A visible, enabled button in a disabled pop-up therefore fails, and so does one
        // whose parent or owner no longer exists.
        if (c.deleted_ || !c.visible_ || !c.enabled_) return false;
        auto parent = c.parent_.lock();
        if (!parent) return false;
        auto owner = parent->owner_.lock();
        if (auto* bar = dynamic_cast<CommandBar*>(owner.get())) return bar->visible_ && bar->enabled_;
        if (auto* pop = dynamic_cast<CommandBarControl*>(owner.get())) return clickable(*pop);
        return false;
    }

    static void describe(const CommandBarControls& in, int depth, std::string& out) {
        for (const auto& c : in.items_) {
            out += std::string(static_cast<size_t>(depth) * 2, ' ');
            out += c->type_ == msoControlPopup ? "popup" : "button";
            out += " \"" + com::toUtf8(c->caption_) + "\"";
            if (!c->tag_.empty()) out += " tag=" + com::toUtf8(c->tag_);
            // Hidden takes precedence: a control that is both hidden and disabled is listed as
            // hidden only. Its contents are still listed below it.
            if (!c->visible_)
                out += " hidden";
            else if (!c->enabled_)
                out += " disabled";
            out += "\n";
            if (auto* p = dynamic_cast<CommandBarPopup*>(c.get())) describe(*p->controls_, depth + 1, out);
        }
    }
};

// ---- CommandBarControls -------------------------------------------------------

long CommandBarControls::Count() const { return static_cast<long>(items_.size()); }

CommandBarControlPtr CommandBarControls::Item(const Variant& index) const {
    // A string is always taken as a caption, so "2" looks for a control captioned 2, not for the
    // second one. With equal captions the first is returned.
    if (index.isString()) {
        auto key = CommandBarsImpl::captionKey(index.asString());
        for (const auto& c : items_)
            if (CommandBarsImpl::captionKey(c->caption_) == key) return c;
        com::raiseError(com::errInvalidCall);
    }
    double n = index.toNumber();
    long i = com::roundToLong(n);
    // Positions start at 1, so 1 reads items_[0]. In an empty collection every number fails here.
    if (i < 1 || i > Count()) com::raiseError(com::errSubscript);
    return items_[static_cast<size_t>(i - 1)];
}

CommandBarControlPtr CommandBarControls::Add(const Variant& Type, const Variant& Id, const Variant& Parameter,
                                             const Variant& Before, const Variant& Temporary) {
    long type = Type.isEmpty() ? msoControlButton : com::roundToLong(Type.toNumber());
    CommandBarControlPtr c;
    if (type == msoControlButton) {
        c = std::make_shared<CommandBarButton>();
    } else if (type == msoControlPopup) {
        auto p = std::make_shared<CommandBarPopup>();
        // The collection needs a weak link to its pop-up, so the pop-up is created first and its
        // controls are attached afterwards.
        p->controls_ = CommandBarsImpl::newControls(p);
        c = p;
    } else {
        com::raiseError(com::errInvalidCall);
    }
    size_t pos = items_.size();
    if (!Before.isEmpty()) {
        long b = com::roundToLong(Before.toNumber());
        // One past the end is allowed and means append: with 9 controls, Before 10 gives pos 9,
        // which is items_.size(), while 11 raises.
        if (b < 1 || b > Count() + 1) com::raiseError(com::errInvalidCall);
        pos = static_cast<size_t>(b - 1);
    }
    c->type_ = type;
    if (!Id.isEmpty()) c->id_ = com::roundToLong(Id.toNumber());
    if (!Parameter.isEmpty()) c->parameter_ = Parameter.toText();
    c->temporary_ = !Temporary.isEmpty() && Temporary.toBool();
    c->parent_ = std::static_pointer_cast<CommandBarControls>(shared_from_this());
    // Inserted last, after every conversion that can raise, so a bad argument leaves the
    // collection as it was. Controls from pos onward move up by one.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), c);
    return c;
}

// ---- CommandBarControl --------------------------------------------------------

void CommandBarControl::check() const {
    // Accessors call this before touching their field. Type(), Id() and deleted() do not, so they
    // still answer after Delete.
    if (deleted_) com::raiseError(errControlDeleted, u"Automation error: the control was deleted");
}

// In these accessors the comma operator runs check() first; when it raises, the field is neither
// read nor written.
std::u16string CommandBarControl::Caption() const { return check(), caption_; }
void CommandBarControl::Caption(const std::u16string& v) { check(), caption_ = v; }
std::u16string CommandBarControl::Tag() const { return check(), tag_; }
void CommandBarControl::Tag(const std::u16string& v) { check(), tag_ = v; }
std::u16string CommandBarControl::Parameter() const { return check(), parameter_; }
void CommandBarControl::Parameter(const std::u16string& v) { check(), parameter_ = v; }
std::u16string CommandBarControl::TooltipText() const { return check(), tooltip_; }
void CommandBarControl::TooltipText(const std::u16string& v) { check(), tooltip_ = v; }
std::u16string CommandBarControl::OnAction() const { return check(), onAction_; }
void CommandBarControl::OnAction(const std::u16string& v) { check(), onAction_ = v; }
bool CommandBarControl::Visible() const { return check(), visible_; }
void CommandBarControl::Visible(bool v) { check(), visible_ = v; }
bool CommandBarControl::Enabled() const { return check(), enabled_; }
void CommandBarControl::Enabled(bool v) { check(), enabled_ = v; }
bool CommandBarControl::BeginGroup() const { return check(), beginGroup_; }
void CommandBarControl::BeginGroup(bool v) { check(), beginGroup_ = v; }
bool CommandBarControl::Temporary() const { return check(), temporary_; }

long CommandBarControl::Index() const {
    check();
    auto p = parent_.lock();
    if (!p) return 0;
    // Searched afresh on each call instead of stored, because Add with Before and Delete shift the
    // positions of the siblings. A control with no living parent reports 0.
    for (size_t i = 0; i < p->items_.size(); ++i)
        if (p->items_[i].get() == this) return static_cast<long>(i + 1);
    return 0;
}

com::ObjectPtr CommandBarControl::Parent() const {
    check();
    auto p = parent_.lock();
    // Two weak links are followed, first to the collection and then to its owner; if either has
    // gone the result is null.
    return p ? p->owner_.lock() : nullptr;
}

// The argument is ignored. A second Delete on the same control raises errControlDeleted through
// check().
void CommandBarControl::Delete(const Variant&) {
    check();
    auto self = shared_from_this();  // the parent's reference goes below
    if (auto p = parent_.lock()) {
        auto& v = p->items_;
        v.erase(std::remove_if(v.begin(), v.end(), [&](const CommandBarControlPtr& c) { return c.get() == this; }),
                v.end());
    }
    // The object is no longer in the parent's list at this point, so self may be the last
    // reference keeping it alive for this call.
    CommandBarsImpl::markDeleted(*this);
}

// ---- CommandBarButton ---------------------------------------------------------

long CommandBarButton::FaceId() const { return check(), faceId_; }
void CommandBarButton::FaceId(long v) { check(), faceId_ = v; }
long CommandBarButton::Style() const { return check(), style_; }
void CommandBarButton::Style(long v) { check(), style_ = v; }

long CommandBarButton::Advise(const std::shared_ptr<CommandBarButtonEvents>& sink) {
    check();
    if (!sink) com::raiseError(com::errObjectRequired);
    // A binding whose sink has died locks to null and cannot equal the non-null sink, so it never
    // lends its cookie to a new one.
    for (const auto& b : sinks_)
        if (b.sink.lock() == sink) return b.cookie;
    sinks_.push_back({nextCookie_, sink});
    // Returns the cookie just stored, then advances. Numbers start at 1 and are not reused after
    // Unadvise, which lets Execute recognise a binding by its cookie alone.
    return nextCookie_++;
}

// An unknown cookie changes nothing. There is no check() here, so a sink can still unbind after
// the button was deleted, when sinks_ is already empty.
void CommandBarButton::Unadvise(long cookie) {
    sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(), [&](const Binding& b) { return b.cookie == cookie; }),
                 sinks_.end());
}

long CommandBarButton::sinkCount() const {
    // Bindings of released sinks stay in the list until Unadvise or Delete removes them, so size()
    // could be too high.
    return static_cast<long>(std::count_if(sinks_.begin(), sinks_.end(), [](const Binding& b) { return !b.sink.expired(); }));
}

bool CommandBarButton::Execute() {
    check();
    HostCall call;  // an add-in disconnected by its own handler stays alive until the click returns
    auto self = std::static_pointer_cast<CommandBarButton>(shared_from_this());
    // Take the live sinks first: a handler may unbind, delete or release sinks.
    std::vector<std::pair<long, std::shared_ptr<CommandBarButtonEvents>>> live;
    // The strong references keep each sink alive until the loop ends, even if a handler drops its
    // last outside reference. Sinks bound during the event are not in this copy and wait for the
    // next click.
    for (const auto& b : sinks_)
        if (auto s = b.sink.lock()) live.emplace_back(b.cookie, std::move(s));
    bool cancel = false;
    for (const auto& [cookie, sink] : live) {
        // Captured by value: clang 14 cannot capture a structured binding.
        bool stillBound =
            std::any_of(sinks_.begin(), sinks_.end(), [id = cookie](const Binding& b) { return b.cookie == id; });
        if (!stillBound) continue;
        // One flag is shared by all handlers, so each sees what the previous ones left and may
        // change it again; the last value is returned.
        sink->Click(self, cancel);
    }
    return cancel;
}

// ---- CommandBarPopup / CommandBar ---------------------------------------------

std::shared_ptr<CommandBarControls> CommandBarPopup::Controls() const { return check(), controls_; }

CommandBarControlPtr CommandBar::FindControl(const Variant& Type, const Variant& Id, const Variant& Tag,
                                             const Variant& Visible, const Variant& Recursive) const {
    // Without Recursive True only the bar's top level is searched, unlike
    // CommandBars::FindControl, which always descends into pop-ups.
    bool rec = !Recursive.isEmpty() && Recursive.toBool();
    return CommandBarsImpl::find(*controls_, Type, Id, Tag, Visible, rec);
}

// ---- CommandBars --------------------------------------------------------------

std::shared_ptr<CommandBars> CommandBars::create() {
    auto bars = std::make_shared<CommandBars>();
    const char16_t* names[] = {u"Worksheet Menu Bar", u"Chart Menu Bar", u"Standard", u"Formatting", u"Cell"};
    long index = 1;
    // The order of names fixes both index_ and the place in bars_, and the two must agree: Item(1)
    // reads bars_[0], whose index_ is 1. click() and describe() also rely on the worksheet menu
    // bar being first.
    for (const char16_t* name : names) {
        auto bar = std::make_shared<CommandBar>();
        bar->name_ = name;
        bar->index_ = index++;
        bar->controls_ = CommandBarsImpl::newControls(bar);
        bars->bars_.push_back(bar);
    }
    // The worksheet menu bar's own menus, so that added menus come after them.
    struct Builtin {
        const char16_t* caption;
        long id;
    };
    const Builtin menus[] = {{u"&File", 30002}, {u"&Edit", 30003},  {u"&View", 30004},
                             {u"&Insert", 30005}, {u"F&ormat", 30006}, {u"&Tools", 30007},
                             {u"&Data", 30011}, {u"&Window", 30009}, {u"&Help", 30010}};
    // Menus appear in table order, not by id. The nine entries take positions 1 to 9, so the first
    // menu appended later gets Index 10.
    for (const auto& m : menus) CommandBarsImpl::builtInPopup(bars->bars_[0]->controls_, m.caption, m.id);
    return bars;
}

long CommandBars::Count() const { return static_cast<long>(bars_.size()); }

std::shared_ptr<CommandBar> CommandBars::Item(const Variant& index) const {
    if (index.isString()) {
        for (const auto& b : bars_)
            if (com::equalsNoCase(b->name_, index.asString())) return b;
        com::raiseError(com::errInvalidCall);
    }
    long i = com::roundToLong(index.toNumber());
    if (i < 1 || i > Count()) com::raiseError(com::errSubscript);
    return bars_[static_cast<size_t>(i - 1)];
}

CommandBarControlPtr CommandBars::FindControl(const Variant& Type, const Variant& Id, const Variant& Tag,
                                              const Variant& Visible) const {
    // Bars are searched in index order, so a match on an earlier bar hides one on a later bar. A
    // bar's own visibility plays no part.
    for (const auto& b : bars_)
        if (auto c = CommandBarsImpl::find(*b->controls_, Type, Id, Tag, Visible, true)) return c;
    return nullptr;
}

bool CommandBars::click(std::u16string_view tagOrCaptionPath) {
    std::u16string what(tagOrCaptionPath);
    // A tag match on any bar settles the choice: if it is a pop-up the click fails below, and the
    // caption path is not tried.
    CommandBarControlPtr c = FindControl({}, {}, Variant(what));
    if (!c) {
        // A caption path from the worksheet menu bar.
        auto controls = bars_[0]->controls_;
        size_t start = 0;
        // Each pass resolves one part of the path. For "Tallyvane/count tools/1. Count
        // ActiveSheet" the first slash is at 9, so the next part starts at 10; the second is at
        // 21, so the last starts at 22. A caption that itself contains a slash cannot be matched
        // this way.
        while (controls) {
            size_t slash = what.find(u'/', start);
            std::u16string part = what.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
            auto key = CommandBarsImpl::captionKey(part);
            CommandBarControlPtr found;
            for (const auto& item : controls->items_)
                if (CommandBarsImpl::captionKey(item->caption_) == key) {
                    // The first control with this caption is taken, with no return to a later one
                    // of the same caption if the rest of the path fails.
                    found = item;
                    break;
                }
            if (!found) break;
            if (slash == std::u16string::npos) {
                c = found;
                break;
            }
            auto* p = dynamic_cast<CommandBarPopup*>(found.get());
            // A button in the middle of a path has nothing to descend into; the null ends the loop
            // with c still unset.
            controls = p ? p->controls_ : nullptr;
            start = slash + 1;
        }
    }
    auto button = std::dynamic_pointer_cast<CommandBarButton>(c);
    // The cast gives null both when nothing was found and when the match is a pop-up, so the two
    // cases raise the same error.
    if (!button) com::raiseError(com::errInvalidCall, u"There is no menu button \"" + what + u"\"");
    if (!CommandBarsImpl::clickable(*button))
        com::raiseError(com::errAppDefined, u"The menu button \"" + what + u"\" is hidden or disabled");
    return button->Execute();
}

std::string CommandBars::describe() const {
    std::string out;
    CommandBarsImpl::describe(*bars_[0]->controls_, 0, out);
    return out;
}

}  // namespace office
