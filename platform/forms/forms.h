#pragma once
// Headless forms toolkit: user forms built from a design, their controls and events,
// modal and modeless show, DoEvents, the message box, and the user agent that drives them.
//
// Defining a form: derive from forms::Form<T>, give the name to the base, and build the
// design in the constructor, in design order (events are not raised while designing):
//
//     class frmAlert : public forms::Form<frmAlert> {
//     public:
//         forms::Frame* Frame2 = nullptr;
//         forms::Label* lblMessage = nullptr;
//         forms::CommandButton* CommandButton1 = nullptr;
//         frmAlert() : Form(u"frmAlert") {
//             setWidth(234);  setHeight(2145);             // width in points, height in twips
//             Frame2 = add<forms::Frame>(u"Frame2");       // parent omitted: the form itself
//             Frame2->place(4.5, 31.5, 225, 70.5);
//             lblMessage = add<forms::Label>(u"lblMessage", Frame2);
//             lblMessage->place(45, 6, 177, 36);
//             lblMessage->setCaption(u"#");
//             CommandButton1 = add<forms::CommandButton>(u"CommandButton1", Frame2);
//             CommandButton1->onClick = [this] { Unload(); };
//         }
//     protected:
//         void UserForm_Initialize() override {}           // also _Layout, _QueryClose, _Terminate
//     };
//
// Using it: frmAlert::get() returns the one shared instance, creating it from the design on
// first use (then UserForm_Initialize runs); frmAlert::loaded() asks without creating;
// frmAlert::unload() or form.Unload() destroys it (the next get() starts from the design).
// form.Show(vbModal) runs a loop taking user actions from the installed UserAgent until the
// form is unloaded or hidden; Show(vbModeless) returns at once.
//
// Driving it from a test: install a forms::ScriptedAgent (scripted_agent.h) with
// forms::setUserAgent, queue actions ("click frmAlert CommandButton1", "answer Yes", "click
// STOP on the 3rd DoEvents"), then call the code that shows the form. The public user
// actions below (click, type, check, choose, drag, close) are what any agent uses; they
// check that the control can be reached as a user would and raise its events.
// Call forms::reset() between tests.
//
// The host prints its transcript through an Observer (addObserver): forms shown and closed,
// caption changes, message boxes asked and answered, handler errors; renderDialog() gives the
// `dialog` listing. A user reaches a control only when it and its containers are visible and
// enabled, it lies inside the visible area of its containers and of the form (Width points
// by Height/20 points), and no frame above it in design order covers it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/com/error.h"

namespace forms {

class UserForm;
class Frame;

// ---------------------------------------------------------------- constants
enum : int { vbModeless = 0, vbModal = 1 };
enum : int { vbFormControlMenu = 0, vbFormCode = 1 };  // QueryClose CloseMode
enum : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
};
enum : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
enum : int { fmButtonLeft = 1, fmButtonRight = 2, fmButtonMiddle = 4 };
enum : int { StartUpManual = 0, StartUpCenterOwner = 1, StartUpCenterScreen = 2, StartUpWindowsDefault = 3 };

// Colours are stored as the host keeps them: red in the low byte.
constexpr long rgb(int r, int g, int b) { return long(r & 0xFF) | (long(g & 0xFF) << 8) | (long(b & 0xFF) << 16); }

// ---------------------------------------------------------------- failures of the toolkit itself
// These are not com::Error: they mean the run cannot go on as a user would (a test or script
// fault), so no error-skipping helper swallows them.
class FormsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A modal loop (or a message box) waits and the installed agent has nothing to do.
class NoUserAction : public FormsError {
public:
    using FormsError::FormsError;
};
// A user action that a user could not do (hidden, disabled, out of sight, covered, blocked).
class ActionRefused : public FormsError {
public:
    using FormsError::FormsError;
};
// Code reached for a form class whose instance was unloaded while one of its own handlers
// still runs; re-creating it there would leave a hidden copy behind.
class FormUnloaded : public FormsError {
public:
    using FormsError::FormsError;
};

// ---------------------------------------------------------------- controls
enum class Kind { Label, CommandButton, OptionButton, CheckBox, TextBox, ComboBox, Frame, Image, WebBrowser };
const char* kindName(Kind k);  // "Label", "CommandButton", ...

struct FontInfo {
    std::u16string Name;
    double Size = 8.25;
    bool Bold = false;
    bool Italic = false;
};

using MouseHandler = std::function<void(int button, int shift, double x, double y)>;

// Properties are plain stores unless said otherwise; positions and sizes are in points,
// relative to the container's inner area. Captions are kept verbatim ("&" is not special).
class Control {
public:
    Control(UserForm& form, Kind kind, std::u16string name, Frame* parent);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }
    const char* kindName() const { return forms::kindName(kind_); }
    const std::u16string& Name() const { return name_; }
    UserForm& form() const { return *form_; }
    Frame* container() const { return parent_; }  // nullptr: the form itself

    // Caption changes are reported to the observers (when the text differs).
    const std::u16string& Caption() const { return caption_; }
    void setCaption(std::u16string text);

    bool Visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }
    const std::u16string& Tag() const { return tag_; }
    void setTag(std::u16string t) { tag_ = std::move(t); }
    const std::u16string& ControlTipText() const { return tip_; }
    void setControlTipText(std::u16string t) { tip_ = std::move(t); }

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void setLeft(double v) { left_ = v; }
    void setTop(double v) { top_ = v; }
    void setWidth(double v) { width_ = v; }
    void setHeight(double v) { height_ = v; }
    void place(double left, double top, double width, double height);
    void place(double left, double top);  // keeps the size

    long BackColor() const { return backColor_; }
    void setBackColor(long c) { backColor_ = c; }
    long ForeColor() const { return foreColor_; }
    void setForeColor(long c) { foreColor_ = c; }
    FontInfo& Font() { return font_; }
    const FontInfo& Font() const { return font_; }

    // Events. Bound by the form's design; raised by user actions and, where said, by code.
    std::function<void()> onClick;
    MouseHandler onMouseDown;
    MouseHandler onMouseUp;
    MouseHandler onMouseMove;

    // True when this control and its containers (and the form) are visible and it lies
    // inside the visible area of each of them and is not covered by a frame above it.
    bool isSeen() const;
    // isSeen() and this control, its containers and the form enabled.
    bool isUsable() const;
    // Empty when a user can act on it; otherwise why not (including its form lying below a
    // modal form shown after it).
    std::string unreachableReason() const;

protected:
    friend class UserForm;
    friend struct Toolkit;
    // Runs a handler of this control as the toolkit does (keeps the form alive; a com::Error
    // escaping a user-raised event is reported, one raised by code propagates).
    void raise(const char* event, const std::function<void()>& call);
    void raiseClick();

    UserForm* form_;
    Kind kind_;
    std::u16string name_;
    Frame* parent_;
    std::u16string caption_;
    bool visible_ = true;
    bool enabled_ = true;
    std::u16string tag_;
    std::u16string tip_;
    double left_ = 0, top_ = 0, width_ = 72, height_ = 18;
    long backColor_ = 0x8000000F;
    long foreColor_ = 0x80000012;
    FontInfo font_;
    int z_ = 0;  // stacking among siblings: later in design order lies above
};

class Label : public Control {
public:
    Label(UserForm& f, std::u16string name, Frame* parent);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { wordWrap_ = v; }

private:
    bool wordWrap_ = true;
};

class CommandButton : public Control {
public:
    CommandButton(UserForm& f, std::u16string name, Frame* parent);
    bool Default() const { return default_; }
    void setDefault(bool v) { default_ = v; }
    bool Cancel() const { return cancel_; }  // Esc clicks it
    void setCancel(bool v) { cancel_ = v; }
    bool TakeFocusOnClick() const { return takeFocus_; }
    void setTakeFocusOnClick(bool v) { takeFocus_ = v; }

private:
    bool default_ = false, cancel_ = false, takeFocus_ = true;
};

// Check boxes and option buttons: setting Value from code raises Click when it changes.
class ToggleControl : public Control {
public:
    using Control::Control;
    bool Value() const { return value_; }
    virtual void setValue(bool v) = 0;

protected:
    bool value_ = false;
};

class CheckBox : public ToggleControl {
public:
    CheckBox(UserForm& f, std::u16string name, Frame* parent);
    void setValue(bool v) override;  // Click when the value changes
};

// Option buttons of one container (or of one GroupName, when set) form a group: selecting one
// clears the others without raising their Click. Click is raised when a button becomes
// selected; clearing one from code raises nothing.
class OptionButton : public ToggleControl {
public:
    OptionButton(UserForm& f, std::u16string name, Frame* parent);
    void setValue(bool v) override;
    const std::u16string& GroupName() const { return group_; }
    void setGroupName(std::u16string g) { group_ = std::move(g); }
    bool sameGroup(const OptionButton& other) const;

private:
    std::u16string group_;
};

class TextBox : public Control {
public:
    TextBox(UserForm& f, std::u16string name, Frame* parent);
    const std::u16string& Text() const { return text_; }
    void setText(std::u16string t);  // Change when the text differs
    const std::u16string& Value() const { return text_; }
    void setValue(std::u16string t) { setText(std::move(t)); }
    long MaxLength() const { return maxLength_; }  // 0: no limit; limits what the user types
    void setMaxLength(long n) { maxLength_ = n; }
    bool Locked() const { return locked_; }  // the user cannot change the text
    void setLocked(bool v) { locked_ = v; }
    bool MultiLine() const { return multiLine_; }
    void setMultiLine(bool v) { multiLine_ = v; }
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool v) { wordWrap_ = v; }

    std::function<void()> onChange;

private:
    std::u16string text_;
    long maxLength_ = 0;
    bool locked_ = false, multiLine_ = false, wordWrap_ = true;
};

// A drop-down list with an editable text. ListIndex is -1 when no entry is selected.
// Change is raised when the text or the selected position changes (by code or by the user).
class ComboBox : public Control {
public:
    ComboBox(UserForm& f, std::u16string name, Frame* parent);
    // index -1 appends; an index beyond ListCount raises error 5.
    void AddItem(std::u16string item, long index = -1);
    void RemoveItem(long index);  // error 5 when out of range
    void Clear();
    long ListCount() const { return static_cast<long>(items_.size()); }
    const std::u16string& List(long index) const;  // error 5 when out of range
    long ListIndex() const { return listIndex_; }
    // -1 clears the selection (the text stays); other values outside the list raise error 380.
    void setListIndex(long index);
    const std::u16string& Text() const { return text_; }
    // Selects the first entry equal to the text, or none.
    void setText(std::u16string t);
    const std::u16string& Value() const { return text_; }
    void setValue(std::u16string t) { setText(std::move(t)); }
    long MaxLength() const { return maxLength_; }
    void setMaxLength(long n) { maxLength_ = n; }
    bool Locked() const { return locked_; }
    void setLocked(bool v) { locked_ = v; }

    std::function<void()> onChange;

private:
    void update(std::u16string text, long index);
    std::vector<std::u16string> items_;
    long listIndex_ = -1;
    std::u16string text_;
    long maxLength_ = 0;
    bool locked_ = false;
};

// A container: its children's positions are relative to it and it clips them.
class Frame : public Control {
public:
    Frame(UserForm& f, std::u16string name, Frame* parent);
    const std::vector<Control*>& children() const { return children_; }

private:
    friend class UserForm;
    std::vector<Control*> children_;
};

class Image : public Control {
public:
    Image(UserForm& f, std::u16string name, Frame* parent);
};

// Records the addresses it is asked to show; nothing is fetched.
class WebBrowser : public Control {
public:
    WebBrowser(UserForm& f, std::u16string name, Frame* parent);
    void Navigate(std::u16string url);
    void Navigate2(std::u16string url) { Navigate(std::move(url)); }
    const std::u16string& LocationURL() const { return location_; }
    const std::vector<std::u16string>& navigations() const { return history_; }

private:
    std::u16string location_;
    std::vector<std::u16string> history_;
};

// ---------------------------------------------------------------- forms
class UserForm : public std::enable_shared_from_this<UserForm> {
public:
    explicit UserForm(std::u16string name);
    virtual ~UserForm();
    UserForm(const UserForm&) = delete;
    UserForm& operator=(const UserForm&) = delete;

    const std::u16string& Name() const { return name_; }
    const std::u16string& Caption() const { return caption_; }
    void setCaption(std::u16string c) { caption_ = std::move(c); }

    // Window position in points; moving a shown window raises Layout.
    double Left() const { return left_; }
    double Top() const { return top_; }
    void setLeft(double v);
    void setTop(double v);
    void Move(double left, double top);
    // Width in points; Height in twips (1/20 point), as the design and the entries set it.
    double Width() const { return width_; }
    void setWidth(double points) { width_ = points; }
    double Height() const { return heightTwips_; }
    void setHeight(double twips) { heightTwips_ = twips; }
    double visibleWidth() const { return width_; }               // points
    double visibleHeight() const { return heightTwips_ / 20.0; }  // points
    int StartUpPosition() const { return startUp_; }
    void setStartUpPosition(int v) { startUp_ = v; }
    long BackColor() const { return backColor_; }
    void setBackColor(long c) { backColor_ = c; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }

    // Any integer handle the toolkit gives; forms::SendMessage finds the form by it.
    std::intptr_t hWnd() const { return hwnd_; }

    bool isLoaded() const { return loaded_; }  // false once unloaded (the object may live on)
    bool Visible() const { return shown_; }
    bool isShown() const { return shown_; }
    bool isModal() const { return modalDepth_ > 0; }

    // Shows the form (first display of a hidden form raises Layout). Modal: returns when the
    // form is unloaded or hidden. A form already shown modeless becomes modal without being
    // shown again. Showing an unloaded instance throws FormUnloaded.
    void Show(int modal = vbModal);
    void Hide();
    // QueryClose (CloseMode vbFormCode) may cancel; then the window closes, Terminate runs and
    // the shared instance is dropped. Does nothing on an instance already unloaded.
    void Unload();

    // Controls in design order.
    const std::vector<Control*>& controls() const { return order_; }
    Control* find(std::u16string_view name) const;  // nullptr when there is none
    Control& control(std::u16string_view name) const;  // throws ActionRefused when there is none

    // Design step: create a control (in design order) inside parent (nullptr: the form).
    template <class C>
    C* add(std::u16string name, Frame* parent = nullptr) {
        auto owned = std::make_unique<C>(*this, std::move(name), parent);
        C* raw = owned.get();
        adopt(std::move(owned));
        return raw;
    }

    // True while the design step (the constructor) runs: no events, no notifications.
    bool designing() const { return designing_; }

protected:
    virtual void UserForm_Initialize() {}
    virtual void UserForm_Layout() {}
    virtual void UserForm_QueryClose(int& Cancel, int CloseMode) {}
    virtual void UserForm_Terminate() {}

private:
    friend class Control;
    friend struct Toolkit;
    void adopt(std::unique_ptr<Control> c);

    std::u16string name_;
    std::u16string caption_;
    double left_ = 0, top_ = 0, width_ = 240, heightTwips_ = 3600;
    int startUp_ = StartUpCenterOwner;
    long backColor_ = 0x8000000F;
    bool enabled_ = true;
    std::intptr_t hwnd_ = 0;
    bool designing_ = true;
    bool loaded_ = false;
    bool shown_ = false;
    int modalDepth_ = 0;
    int runningHandlers_ = 0;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<Control*> order_;
};

// ---------------------------------------------------------------- the shared instances
namespace detail {
using Factory = std::shared_ptr<UserForm> (*)();
std::shared_ptr<UserForm> obtain(const char* key, Factory make);  // creates on first use
std::shared_ptr<UserForm> existing(const char* key);              // nullptr when not loaded
template <class T>
std::shared_ptr<UserForm> make() {
    return std::make_shared<T>();
}

[[noreturn]] void keyClash(const char* key);  // two form classes of one name

// The shared instance of form class T, created from its design on first use.
template <class T>
std::shared_ptr<T> instance() {
    auto f = std::dynamic_pointer_cast<T>(obtain(typeid(T).name(), &make<T>));
    if (!f) keyClash(typeid(T).name());
    return f;
}
template <class T>
std::shared_ptr<T> loadedInstance() {
    auto any = existing(typeid(T).name());
    auto f = std::dynamic_pointer_cast<T>(any);
    if (any && !f) keyClash(typeid(T).name());
    return f;
}
}  // namespace detail

// The shared instance of form class T, created from its design on first use. Form classes
// are told apart by their type's name: give each its own (not one per anonymous namespace).
template <class T>
std::shared_ptr<T> instance() {
    return detail::instance<T>();
}
// The shared instance if it is loaded, else nullptr; never creates.
template <class T>
std::shared_ptr<T> loadedInstance() {
    return detail::loadedInstance<T>();
}
template <class T>
bool isLoaded() {
    return loadedInstance<T>() != nullptr;
}
// Unloads the shared instance if it is loaded; does not create one to unload it.
template <class T>
void unload() {
    if (auto f = loadedInstance<T>()) f->Unload();
}

// Base of the add-in's dialogs: frmMain::get(), frmMain::loaded(), frmMain::ifLoaded(),
// frmMain::unload().
template <class T>
class Form : public UserForm {
public:
    using UserForm::UserForm;
    static std::shared_ptr<T> get() { return instance<T>(); }
    static std::shared_ptr<T> ifLoaded() { return loadedInstance<T>(); }
    static bool loaded() { return forms::isLoaded<T>(); }
    static void unload() { forms::unload<T>(); }
};

// Loaded forms, in creation order; the shown form on top (last shown, still shown), or nullptr.
std::vector<std::shared_ptr<UserForm>> loadedForms();
std::shared_ptr<UserForm> topForm();
std::shared_ptr<UserForm> modalForm();                // the innermost modal loop's form, or nullptr
std::vector<std::shared_ptr<UserForm>> shownForms();  // in the order they were shown
std::shared_ptr<UserForm> findForm(std::u16string_view name);  // loaded forms only
std::shared_ptr<UserForm> formByHandle(std::intptr_t hwnd);

// ---------------------------------------------------------------- user actions
// Each checks that a user could do it (the form is shown and not below a modal form shown
// after it; the control isUsable) and throws ActionRefused with the reason otherwise. Events
// are raised as for a user: MouseDown, MouseUp, then the change and Click. A com::Error
// escaping a handler is reported to the observers and the action goes on.
void click(Control& c);                             // a check box toggles, an option is chosen
void type(Control& c, std::u16string_view text);    // TextBox / ComboBox: replaces the text
void check(Control& c, bool on);                    // CheckBox: clicks it when it differs
void choose(Control& c);                            // OptionButton: clicks it unless selected
// Presses the mouse on the control; a move loop it starts (ReleaseCapture + SendMessage)
// moves the window by dx, dy and raises Layout.
void drag(Control& c, double dx = 12, double dy = 8, int button = fmButtonLeft);
void mouseMove(Control& c, double x = -1, double y = -1);  // -1: the control's middle
// A pointer's press and release on the control, at x, y (points inside it), as a window
// system reports them one by one. A release that ends a press on the same control clicks
// it (MouseUp, then Click), so a full press and release raises what click() raises.
void mouseDown(Control& c, int button, double x, double y);
void mouseUp(Control& c, int button, double x, double y, bool clicks);
// The window's close box: QueryClose (vbFormControlMenu) may cancel, else unloads.
void close(UserForm& f);

// An action by names, as scripts write it. An empty form name means the form on top.
struct Action {
    enum class Kind { Click, Type, Check, Choose, Drag, MouseMove, Close, Call };
    Kind kind = Kind::Click;
    std::u16string form;
    std::u16string control;
    std::u16string text;  // Type
    bool on = false;      // Check
    double dx = 12, dy = 8;
    int button = fmButtonLeft;
    std::function<void()> call;  // Call: any code, run as the user's turn

    static Action Click(std::u16string form, std::u16string control);
    static Action Type(std::u16string form, std::u16string control, std::u16string text);
    static Action Check(std::u16string form, std::u16string control, bool on);
    static Action Choose(std::u16string form, std::u16string control);
    static Action Drag(std::u16string form, std::u16string control, double dx = 12, double dy = 8,
                       int button = fmButtonLeft);
    static Action MouseMove(std::u16string form, std::u16string control);
    static Action Close(std::u16string form);
    static Action Call(std::function<void()> f);
    std::string describe() const;  // "click frmMain.cmdYes"
};
// Resolves the names (throws ActionRefused when the form is not shown or the control is
// missing) and performs the action.
void perform(const Action& a);

// ---------------------------------------------------------------- agent, DoEvents, message box
class UserAgent {
public:
    virtual ~UserAgent() = default;
    // A modal loop of `waiting` needs the user: perform one action (through the user actions
    // above) and return true, or return false when there is none to give.
    virtual bool nextAction(UserForm& waiting) = 0;
    // One DoEvents turn (turn counts from 1 since reset()). Must be O(1) when idle.
    virtual void onDoEvents(long long turn) {}
    // A message box asks; the answer code (vbYes, vbNo, vbOK...) or nullopt when there is none.
    virtual std::optional<int> answerMessageBox(const std::u16string& prompt, int buttons,
                                                const std::u16string& title) = 0;
    // A window move loop started outside a drag action: the moves to make (none by default).
    virtual std::vector<std::pair<double, double>> moveLoop(UserForm& form) { return {}; }
};
void setUserAgent(UserAgent* agent);  // not owned; nullptr removes it
UserAgent* userAgent();

// Lets the agent take one turn (pending window messages); O(1) when it has nothing to do.
void DoEvents();
long long doEventsTurn();  // the number of DoEvents turns so far

// Asks the agent; returns vbOK, vbYes, vbNo... An answer the buttons do not offer, or no
// answer, throws NoUserAction.
int MsgBox(const std::u16string& prompt, int buttons = vbOKOnly, const std::u16string& title = u"");
const char* answerName(int answer);  // "OK", "Yes", "No", "Cancel", ...

// ---------------------------------------------------------------- observers
class Observer {
public:
    virtual ~Observer() = default;
    virtual void formShown(const UserForm& f) {}
    virtual void formClosed(const UserForm& f) {}  // hidden or unloaded while shown
    // A control's caption now differs from `before` (the new text is c.Caption()).
    virtual void captionChanged(const Control& c, const std::u16string& before) {}
    virtual void messageBoxAsked(const std::u16string& prompt, int buttons, const std::u16string& title) {}
    virtual void messageBoxAnswered(int answer) {}
    // A com::Error escaped a handler raised by the user (`event` like "cmdYes_Click").
    virtual void handlerFailed(const UserForm& f, const std::string& event, const com::Error& e) {}
};
void addObserver(Observer* o);  // not owned
void removeObserver(Observer* o);

// ---------------------------------------------------------------- transcript helpers
// A text with \" \\ \n \r \t escaped and other control characters as \u{HEX}, in UTF-8.
std::string escapeText(std::u16string_view s);
// "dialog NAME" then one line per seen control in design order (see the host contract),
// lines ended by "\n".
std::string renderDialog(const UserForm& f);
std::string renderControl(const Control& c);  // one line, without "\n"

// Drops every form (no events), the agent, the observers and the DoEvents count.
void reset();

}  // namespace forms
