// The toolkit's one copy of its state (shared by the host and the add-in module) and the
// steps of the forms' lifecycle.
#include "platform/forms/toolkit.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/com/text.h"
#include "platform/forms/window_drag.h"

namespace forms {

namespace {

// One loaded form under its key. The list owns the form, so erasing an entry destroys it unless
// another holder, such as the guard of a running handler, still has a share.
struct Instance {
    std::string key;
    std::shared_ptr<UserForm> form;
};

// Lives from beginGesture to endGesture. The first move loop inside it sets used and takes the
// offset; a second one in the same gesture moves nothing.
struct Gesture {
    bool active = false;
    bool used = false;
    double dx = 0, dy = 0;
};

// The lists shown and modal hold plain pointers and keep no form alive. A form must therefore
// leave shown through hideWindow, and modal through the guard in Show, before its last owner lets
// go.
struct State {
    std::vector<Instance> instances;                              // creation order
    std::map<std::string, std::weak_ptr<UserForm>> unloadedBusy;  // unloaded inside its own handler
    std::vector<std::string> creating;
    std::vector<UserForm*> shown;  // order of showing
    std::vector<UserForm*> modal;  // modal loops, innermost last
    UserAgent* agent = nullptr;
    std::vector<Observer*> observers;
    long long turn = 0;
    std::intptr_t nextHandle = 0x10010;
    bool userFlag = false;
    Gesture gesture;
};

State& state() {
    static State s;
    return s;
}

std::string u8(const std::u16string& s) { return com::toUtf8(s); }

template <class F>
void each(F&& f) {
    auto list = state().observers;  // an observer may remove itself
    for (Observer* o : list) f(*o);
}

// The destructor body runs before the members are destroyed, so the count, which lies inside the
// form, goes down while keep still holds the form. This matters when a handler unloads its own
// form.
struct Running {
    UserForm& f;
    int& count;
    std::shared_ptr<UserForm> keep;
    ~Running() { --count; }
};

}  // namespace

// ---------------------------------------------------------------- handlers
bool Toolkit::takeUserFlag() { return std::exchange(state().userFlag, false); }
void Toolkit::setUserFlag(bool v) { state().userFlag = v; }

// Code that raises an event gets the handler's error back as an exception. A user has no caller to
// catch it, so for user events a com::Error ends here and goes to the observers, or to stderr when
// there are none. Exceptions of other types pass through in both cases.
void Toolkit::run(UserForm& f, const std::string& event, const std::function<void()>& call, bool fromUser) {
    ++f.runningHandlers_;
    Running guard{f, f.runningHandlers_, f.weak_from_this().lock()};
    if (!fromUser) {
        call();
        return;
    }
    try {
        call();
    } catch (const com::Error& e) {
        if (state().observers.empty())
            std::fprintf(stderr, "forms: error %ld in %s.%s: %s\n", e.number(), u8(f.Name()).c_str(), event.c_str(),
                         u8(e.description()).c_str());
        each([&](Observer& o) { o.handlerFailed(f, event, e); });
    }
}

void Toolkit::raiseLayout(UserForm& f, bool fromUser) {
    if (!f.loaded_) return;
    run(f, "UserForm_Layout", [&f] { f.UserForm_Layout(); }, fromUser);
}

// The handler gets cancel by reference, and any value but 0 keeps the form open. If a user-raised
// handler fails, cancel keeps what it held at that moment, so a failure before it was set still
// lets the form close.
bool Toolkit::queryClose(UserForm& f, int closeMode, bool fromUser) {
    int cancel = 0;
    run(f, "UserForm_QueryClose", [&] { f.UserForm_QueryClose(cancel, closeMode); }, fromUser);
    return cancel == 0;
}

// The order matters: observers drop the window first, and loaded_ is cleared before Terminate, so
// an Unload called from that handler returns at once instead of starting over.
void Toolkit::finishUnload(UserForm& f, bool fromUser) {
    if (!f.loaded_) return;
    auto keep = f.weak_from_this().lock();
    hideWindow(f);
    f.loaded_ = false;
    run(f, "UserForm_Terminate", [&f] { f.UserForm_Terminate(); }, fromUser);
    auto& list = state().instances;
    auto it = std::find_if(list.begin(), list.end(), [&](const Instance& i) { return i.form.get() == &f; });
    if (it == list.end()) return;
    // The guard for Terminate has already counted down, so a count above 0 means an outer handler
    // of this form, such as the click that unloaded it, is still on the stack. The weak pointer
    // lets obtain notice this without prolonging the form's life.
    if (f.runningHandlers_ > 0) state().unloadedBusy[it->key] = it->form;
    list.erase(it);
}

// The form joins the shown list before observers hear of it, so shownForms already includes it
// during formShown. Layout comes last, when the observers have reacted. Showing a shown form again
// neither reorders it nor raises a layout.
void Toolkit::showWindow(UserForm& f) {
    if (f.shown_) return;
    f.shown_ = true;
    state().shown.push_back(&f);
    notifyShown(f);
    raiseLayout(f, false);
}

void Toolkit::hideWindow(UserForm& f) {
    if (!f.shown_) return;
    f.shown_ = false;
    auto& v = state().shown;
    v.erase(std::remove(v.begin(), v.end(), &f), v.end());
    notifyClosed(f);
}

std::string Toolkit::formBlocked(const UserForm& f) {
    if (!f.loaded_) return u8(f.Name()) + " is not loaded";
    if (!f.shown_) return u8(f.Name()) + " is not shown";
    auto& s = state();
    if (s.modal.empty()) return {};
    UserForm* top = s.modal.back();
    if (top == &f) return {};
    // The place in the showing order stands for height on the screen. With A, B, C shown in that
    // order and B modal, A (0 < 1) is blocked, while C (2), opened above the dialog, can still be
    // used.
    auto pos = [&](const UserForm* x) { return std::find(s.shown.begin(), s.shown.end(), x) - s.shown.begin(); };
    if (pos(&f) < pos(top)) return u8(f.Name()) + " lies below the modal dialog " + u8(top->Name());
    return {};
}

// ---------------------------------------------------------------- observers
void Toolkit::notifyCaption(const Control& c, const std::u16string& before) {
    each([&](Observer& o) { o.captionChanged(c, before); });
}
void Toolkit::notifyShown(const UserForm& f) {
    each([&](Observer& o) { o.formShown(f); });
}
void Toolkit::notifyClosed(const UserForm& f) {
    each([&](Observer& o) { o.formClosed(f); });
}

void addObserver(Observer* o) {
    auto& v = state().observers;
    if (o && std::find(v.begin(), v.end(), o) == v.end()) v.push_back(o);
}

void removeObserver(Observer* o) {
    auto& v = state().observers;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

// ---------------------------------------------------------------- the shared instances
namespace detail {

// Compares the text of the key and not its address, so equal names written in different modules
// lead to the same instance.
std::shared_ptr<UserForm> existing(const char* key) {
    for (auto& i : state().instances)
        if (i.key == key) return i.form;
    return nullptr;
}

std::shared_ptr<UserForm> obtain(const char* key, Factory make) { return Toolkit::obtain(key, make); }

void keyClash(const char* key) {
    throw FormsError(std::string("two form classes are registered under the name ") + key);
}

}  // namespace detail

// Returns the loaded instance or builds one in a fixed order: design step, handle, entry in the
// list, then Initialize. Each failure takes back what was recorded so far, so a later call can try
// again.
std::shared_ptr<UserForm> Toolkit::obtain(const char* key, detail::Factory make) {
    if (auto f = detail::existing(key)) return f;
    auto& s = state();
    auto busy = s.unloadedBusy.find(key);
    if (busy != s.unloadedBusy.end()) {
        auto old = busy->second.lock();
        if (old && old->runningHandlers_ > 0)
            throw FormUnloaded(u8(old->Name()) +
                               " was unloaded while its own handler still runs; it is not re-created behind it");
        s.unloadedBusy.erase(busy);
    }
    // A design step that asks for its own form would recurse without end, since the form enters
    // the instance list only after make returns.
    if (std::find(s.creating.begin(), s.creating.end(), key) != s.creating.end())
        throw FormsError(std::string("form ") + key + " is used by its own design step");
    s.creating.push_back(key);
    std::shared_ptr<UserForm> f;
    try {
        f = make();
    } catch (...) {
        s.creating.pop_back();
        throw;
    }
    s.creating.pop_back();
    f->designing_ = false;
    f->loaded_ = true;
    f->hwnd_ = s.nextHandle;
    s.nextHandle += 0x10;
    // Recorded before Initialize runs, so a handler that refers to its own form by key finds this
    // instance and does not build a second one.
    s.instances.push_back({key, f});
    try {
        run(*f, "UserForm_Initialize", [&f] { f->UserForm_Initialize(); }, false);
    } catch (...) {
        // A form whose initialiser fails does not load.
        f->loaded_ = false;
        // Searched by pointer because Initialize may itself have loaded or unloaded other forms,
        // so the entry need not be the last one.
        auto& list = s.instances;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Instance& i) { return i.form == f; }),
                   list.end());
        throw;
    }
    return f;
}

std::vector<std::shared_ptr<UserForm>> loadedForms() {
    std::vector<std::shared_ptr<UserForm>> out;
    for (auto& i : state().instances) out.push_back(i.form);
    return out;
}

std::shared_ptr<UserForm> topForm() {
    auto& v = state().shown;
    return v.empty() ? nullptr : v.back()->shared_from_this();
}

std::shared_ptr<UserForm> modalForm() {
    auto& v = state().modal;
    return v.empty() ? nullptr : v.back()->shared_from_this();
}

std::vector<std::shared_ptr<UserForm>> shownForms() {
    std::vector<std::shared_ptr<UserForm>> out;
    for (UserForm* f : state().shown) out.push_back(f->shared_from_this());
    return out;
}

std::shared_ptr<UserForm> findForm(std::u16string_view name) {
    for (auto& i : state().instances)
        if (i.form->Name() == name) return i.form;
    return nullptr;
}

std::shared_ptr<UserForm> formByHandle(std::intptr_t hwnd) {
    for (auto& i : state().instances)
        if (i.form->hWnd() == hwnd) return i.form;
    return nullptr;
}

// ---------------------------------------------------------------- showing
void UserForm::Show(int modal) {
    if (!loaded_) throw FormUnloaded(u8(name_) + " was unloaded; this instance cannot be shown again");
    // A handler inside the modal loop may unload the form and drop the shared instance. This share
    // keeps the members read by the loop and by Pop valid until Show returns.
    auto keep = shared_from_this();
    if (modal && modalDepth_ > 0) com::raiseError(400, u"Form already displayed; can't show modally");
    Toolkit::showWindow(*this);
    if (!modal) return;
    auto& s = state();
    ++modalDepth_;
    s.modal.push_back(this);
    // Takes the form off the modal list on every way out, exceptions included. It searches for the
    // form instead of popping the last entry, and finds one entry at most because a second modal
    // Show is refused above.
    struct Pop {
        UserForm& f;
        ~Pop() {
            --f.modalDepth_;
            auto& m = state().modal;
            m.erase(std::find(m.begin(), m.end(), &f));
        }
    } pop{*this};
    // Runs one user action per turn until a handler hides or unloads the form. The agent is read
    // anew each time, so replacing it during the loop takes effect on the next turn.
    while (loaded_ && shown_) {
        UserAgent* agent = s.agent;
        if (!agent)
            throw NoUserAction(u8(name_) + " is shown modally and waits for the user, but no user agent is installed");
        if (!agent->nextAction(*this))
            throw NoUserAction(u8(name_) + " is shown modally and waits for the user, but the user agent has no action");
    }
}

void UserForm::Hide() { Toolkit::hideWindow(*this); }

// The handler of QueryClose may itself hide or unload the form; keep holds it through that, and
// finishUnload then finds loaded_ cleared and does nothing more.
void UserForm::Unload() {
    if (!loaded_) return;
    auto keep = weak_from_this().lock();
    if (!Toolkit::queryClose(*this, vbFormCode, false)) return;
    Toolkit::finishUnload(*this, false);
}

// ---------------------------------------------------------------- agent, DoEvents, message box
void setUserAgent(UserAgent* agent) { state().agent = agent; }
UserAgent* userAgent() { return state().agent; }

void DoEvents() {
    auto& s = state();
    ++s.turn;
    if (s.agent) s.agent->onDoEvents(s.turn);
}

long long doEventsTurn() { return state().turn; }

const char* answerName(int answer) {
    switch (answer) {
        case vbOK: return "OK";
        case vbCancel: return "Cancel";
        case vbAbort: return "Abort";
        case vbRetry: return "Retry";
        case vbIgnore: return "Ignore";
        case vbYes: return "Yes";
        case vbNo: return "No";
    }
    return "?";
}

namespace {
// The low four bits select the button set and higher bits carry icons and other options. For
// example 36 is 32 (question icon) plus 4, and 36 & 0xF gives 4, the Yes and No pair.
std::vector<int> offered(int buttons) {
    switch (buttons & 0xF) {
        case vbOKCancel: return {vbOK, vbCancel};
        case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
        case vbYesNo: return {vbYes, vbNo};
        case vbRetryCancel: return {vbRetry, vbCancel};
        default: return {vbOK};
    }
}
}  // namespace

// Observers hear the question before the agent is asked, but the answer only after it has passed
// the check against the offered buttons. A missing agent, a missing answer or a wrong one throws
// and reports no answer.
int MsgBox(const std::u16string& prompt, int buttons, const std::u16string& title) {
    each([&](Observer& o) { o.messageBoxAsked(prompt, buttons, title); });
    UserAgent* agent = state().agent;
    std::string what = "a message box asks \"" + escapeText(prompt) + "\"";
    if (!agent) throw NoUserAction(what + " and no user agent is installed");
    std::optional<int> answer = agent->answerMessageBox(prompt, buttons, title);
    if (!answer) throw NoUserAction(what + " and the user agent has no answer");
    auto ok = offered(buttons);
    if (std::find(ok.begin(), ok.end(), *answer) == ok.end())
        throw NoUserAction(what + " and the answer " + answerName(*answer) + " is not one of its buttons");
    each([&](Observer& o) { o.messageBoxAnswered(*answer); });
    return *answer;
}

// ---------------------------------------------------------------- window moves
long ReleaseCapture() { return 1; }

std::intptr_t SendMessageW(std::intptr_t hwnd, unsigned msg, std::intptr_t wParam, std::intptr_t) {
    if (msg != kWmNcLButtonDown || wParam != kHtCaption) return 0;
    auto f = formByHandle(hwnd);
    if (f && f->isShown()) Toolkit::moveLoop(*f);
    return 0;
}

void Toolkit::moveLoop(UserForm& f) {
    auto& s = state();
    std::vector<std::pair<double, double>> moves;
    // An open gesture takes precedence over the agent. With a gesture of (12, 8), a form at Left
    // 100, Top 50 ends at 112, 58 after one layout event.
    if (s.gesture.active) {
        if (!s.gesture.used) moves.push_back({s.gesture.dx, s.gesture.dy});
        s.gesture.used = true;
    } else if (s.agent) {
        moves = s.agent->moveLoop(f);
    }
    for (auto [dx, dy] : moves) {
        // The layout handler of the previous step may have hidden or unloaded the form, and the
        // remaining steps then no longer apply.
        if (!f.loaded_ || !f.shown_) break;
        if (dx == 0 && dy == 0) continue;
        f.left_ += dx;
        f.top_ += dy;
        raiseLayout(f, true);
    }
}

void UserForm::setLeft(double v) { Move(v, top_); }
void UserForm::setTop(double v) { Move(left_, v); }
void UserForm::Move(double left, double top) {
    // A layout handler that sets the same position again ends here, which stops the events from
    // recursing. Otherwise both coordinates are stored before the single layout event.
    if (left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    if (shown_) Toolkit::raiseLayout(*this, false);
}

// ---------------------------------------------------------------- reset
void Toolkit::beginGesture(double dx, double dy) { state().gesture = {true, false, dx, dy}; }

bool Toolkit::endGesture() {
    bool used = state().gesture.used;
    state().gesture = {};
    return used;
}

// Drops everything without running Terminate handlers or telling observers, and forgets the agent
// and the observers too. Forms still held elsewhere are marked unloaded, so showing one of them
// throws. Handles start again at 0x10010.
void Toolkit::resetAll() {
    auto& s = state();
    auto dropped = std::move(s.instances);  // destroyed after the state is clean
    s = State{};
    for (auto& i : dropped) {
        i.form->loaded_ = false;
        i.form->shown_ = false;
    }
}

void reset() { Toolkit::resetAll(); }

}  // namespace forms
