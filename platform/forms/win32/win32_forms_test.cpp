// The forms as real windows: a person's clicks, typing and choices on the windows become
// the toolkit's events, and what code changes in the toolkit shows on the windows.
#include "platform/forms/win32/win32_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/com/text.h"
#include "platform/forms/window_drag.h"

namespace {

using namespace forms;

// Fixture form with one or more of each control kind the tests need. Its handlers write to `log`,
// so a test compares the exact order of events. Tests hold it by shared_ptr, which keeps the
// controls and the log readable after Unload.
class frmProbe : public Form<frmProbe> {
public:
    Label* lblHeader = nullptr;
    Frame* fraOptions = nullptr;
    OptionButton* optFirst = nullptr;
    OptionButton* optSecond = nullptr;
    CheckBox* chkShapes = nullptr;
    TextBox* txtName = nullptr;
    TextBox* txtLocked = nullptr;
    ComboBox* cmbTools = nullptr;
    CommandButton* cmdOK = nullptr;
    CommandButton* cmdCancel = nullptr;
    CommandButton* cmdUnder = nullptr;
    Frame* fraCover = nullptr;
    Image* imgIcon = nullptr;
    std::vector<std::string> log;
    // How many of the coming close requests UserForm_QueryClose refuses. It counts down, so 1
    // refuses the first request and lets the second through.
    int closeCancels = 0;
    std::function<void()> onLayout;

    // No caption is set in this constructor. The tests for the missing caption bar and for
    // dragging by the header rely on that.
    frmProbe() : Form(u"frmProbe") {
        setWidth(300);
        // Form height is given in twentieths of a point, while width is in points: 4000 / 20 =
        // 200. Control places below are all in points.
        setHeight(4000);  // 200 points
        setBackColor(rgb(214, 200, 253));
        lblHeader = add<Label>(u"lblHeader");
        lblHeader->place(6, 6, 200, 15);
        lblHeader->setCaption(u"Header");
        lblHeader->Font() = {u"Calibri", 12, false, false};
        fraOptions = add<Frame>(u"fraOptions");
        fraOptions->place(6, 24, 150, 60);
        fraOptions->setBackColor(rgb(224, 224, 224));
        // Passing the frame makes it the container, so the place that follows is measured from the
        // frame's corner and not from the form's. The two options share this container and exclude
        // each other.
        optFirst = add<OptionButton>(u"optFirst", fraOptions);
        optFirst->place(4.5, 4.5, 120, 15);
        optFirst->setCaption(u"First");
        optSecond = add<OptionButton>(u"optSecond", fraOptions);
        optSecond->place(4.5, 24, 120, 15);
        optSecond->setCaption(u"Second");
        chkShapes = add<CheckBox>(u"chkShapes");
        chkShapes->place(162, 24, 120, 15);
        chkShapes->setCaption(u"Shapes");
        txtName = add<TextBox>(u"txtName");
        txtName->place(162, 45, 120, 18);
        txtName->setMaxLength(5);
        txtLocked = add<TextBox>(u"txtLocked");
        txtLocked->place(162, 66, 120, 18);
        txtLocked->setText(u"fixed");
        txtLocked->setLocked(true);
        cmbTools = add<ComboBox>(u"cmbTools");
        cmbTools->place(6, 90, 150, 18);
        cmdOK = add<CommandButton>(u"cmdOK");
        cmdOK->place(162, 120, 60, 21);
        cmdOK->setCaption(u"OK");
        cmdOK->setDefault(true);
        cmdCancel = add<CommandButton>(u"cmdCancel");
        cmdCancel->place(228, 120, 60, 21);
        cmdCancel->setCaption(u"Cancel");
        cmdCancel->setCancel(true);
        cmdUnder = add<CommandButton>(u"cmdUnder");
        cmdUnder->place(6, 150, 60, 21);
        cmdUnder->setCaption(u"Under");
        fraCover = add<Frame>(u"fraCover");  // later in design order: lies above cmdUnder
        fraCover->place(0, 145, 100, 40);
        imgIcon = add<Image>(u"imgIcon");
        imgIcon->place(270, 4, 24, 24);

        // Takes the handler by reference and overwrites it. The inner lambda copies `c` and
        // `what`, which stay valid after the constructor returns because the control belongs to
        // the form and `what` points to a string literal.
        auto mouse = [this](Control* c, MouseHandler& h, const char* what) {
            h = [this, c, what](int button, int, double x, double y) {
                log.push_back(com::toUtf8(c->Name()) + "_" + what + " " + std::to_string(button));
            };
        };
        // Has to run after the last add, or later controls would log nothing. The assignments
        // after the loop replace the plain click logging of cmdOK and cmdCancel.
        for (Control* c : controls()) {
            mouse(c, c->onMouseDown, "MouseDown");
            mouse(c, c->onMouseUp, "MouseUp");
            c->onClick = [this, c] { log.push_back(com::toUtf8(c->Name()) + "_Click"); };
        }
        // Logs the text as it stands when the event fires, so the entry also shows that the
        // toolkit's value was updated before the handler ran: typing a, then b gives "a", then
        // "ab".
        txtName->onChange = [this] { log.push_back("txtName_Change " + com::toUtf8(txtName->Text())); };
        cmbTools->onChange = [this] {
            log.push_back("cmbTools_Change " + std::to_string(cmbTools->ListIndex()));
        };
        // OK unloads the form while Cancel merely hides it. The Enter and Esc test tells the two
        // apart by isLoaded() after Show returns.
        cmdOK->onClick = [this] {
            log.push_back("cmdOK_Click");
            Unload();
        };
        cmdCancel->onClick = [this] {
            log.push_back("cmdCancel_Click");
            Hide();
        };
    }

protected:
    void UserForm_Layout() override {
        // The hook is empty unless a test sets it, and calling an empty std::function throws,
        // hence the check.
        if (onLayout) onLayout();
    }
    // Setting Cancel to a nonzero value keeps the form loaded. The request is logged before that
    // choice, so refused closes appear in the log too.
    void UserForm_QueryClose(int& Cancel, int CloseMode) override {
        log.push_back("QueryClose " + std::to_string(CloseMode));
        if (closeCancels > 0) {
            --closeCancels;
            Cancel = 1;
        }
    }
};

// A second dialog, opened modally from the first.
class frmInner : public Form<frmInner> {
public:
    CommandButton* cmdClose = nullptr;
    frmInner() : Form(u"frmInner") {
        setCaption(u"Inner");
        setWidth(120);
        // 1200 / 20 = 60 points, enough for the button, which ends at 20 + 21 = 41.
        setHeight(1200);
        cmdClose = add<CommandButton>(u"cmdClose");
        cmdClose->place(30, 20, 60, 21);
        cmdClose->setCaption(u"Close");
        cmdClose->onClick = [this] { Unload(); };
    }
};

// Reads at most 255 characters plus the terminator; longer text comes back cut. The cast works
// because wchar_t is 16 bits wide on Windows, the same as char16_t.
std::u16string textOf(HWND h) {
    wchar_t buf[256] = {};
    GetWindowTextW(h, buf, 256);
    return reinterpret_cast<const char16_t*>(buf);
}

// A turn of the add-in's DoEvents with input pending, as there is whenever a person acts.
void turn(const UserForm& f) {
    // WM_NULL does nothing when it is dispatched, so it puts a message in the queue without
    // raising an event that could disturb a test's log.
    PostMessageW(win32::windowOf(f), WM_NULL, 0, 0);
    DoEvents();
}

// Packs a position in points as mouse messages carry it: pixels, x in the low word and y in the
// high word. At 96 dots per inch, at(30, 6) holds 40 and 8.
LPARAM at(double x, double y) { return MAKELPARAM(win32::pixels(x), win32::pixels(y)); }

// A person at the screen: each step runs from a timer while the add-in waits in its modal
// loop (or in a message box), one step per tick.
class Person {
public:
    // Steps have to be queued before a modal Show or a MsgBox, since those calls do not return
    // until a step has ended them. Steps capture test locals by reference, so declare the Person
    // after those locals; it is then destroyed first.
    Person& then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    void start() {
        // A timer callback gets no user pointer, so the running Person is found through this
        // static. One Person can therefore be active at a time.
        current_ = this;
        // Without a window the timer's messages go to this thread's queue, and tick runs when some
        // loop dispatches them: the modal Show's or the message box's. The returned id is needed
        // to stop the timer.
        timer_ = SetTimer(nullptr, 0, 1, &Person::tick);
    }
    ~Person() {
        if (timer_) KillTimer(nullptr, timer_);
        // A tick may still be in the queue after KillTimer; with current_ cleared it returns
        // without touching the destroyed object.
        current_ = nullptr;
    }
    // True once the last step has been taken off the queue, which happens just before that step
    // runs.
    bool done() const { return steps_.empty(); }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!current_ || current_->steps_.empty()) return;
        // The step leaves the queue before it runs because it may itself open a modal loop, in
        // which the timer goes on ticking. In the nested form test the first step is still inside
        // Show when the second one runs; were it still queued, it would be run again.
        auto step = std::move(current_->steps_.front());
        current_->steps_.pop_front();
        step();
    }
    static inline Person* current_ = nullptr;
    std::deque<std::function<void()>> steps_;
    UINT_PTR timer_ = 0;
};

// The message box of this thread on screen, or nullptr.
BOOL CALLBACK findMessageBox(HWND h, LPARAM out) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    // #32770 is the system's class for dialog windows, message boxes among them, so another
    // visible dialog of this thread would match as well. Longer class names are cut to 15
    // characters and cannot compare equal.
    if (std::wstring(cls) == L"#32770" && IsWindowVisible(h)) {
        *reinterpret_cast<HWND*>(out) = h;
        // FALSE ends the enumeration, which keeps the first match.
        return FALSE;
    }
    return TRUE;
}
HWND messageBox() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &findMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Each test starts from a reset toolkit with the backend freshly installed. TearDown goes the
// other way round: uninstall destroys the windows and removes the observer before the toolkit's
// state is reset.
class WindowsForms : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        win32::install(GetModuleHandleW(nullptr));
    }
    void TearDown() override {
        win32::uninstall();
        forms::reset();
    }
    std::shared_ptr<frmProbe> showProbe() {
        auto f = frmProbe::get();
        f->Show(vbModeless);
        return f;
    }
    HWND hwnd(const Control& c) {
        HWND h = win32::windowOf(c);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. After a failure the null handle is passed on to the caller.
        EXPECT_NE(h, nullptr) << com::toUtf8(c.Name());
        return h;
    }
};

TEST_F(WindowsForms, EveryControlGetsAWindowOfItsKindInItsContainerAtItsDesignPlace) {
    auto f = showProbe();
    HWND form = win32::windowOf(*f);
    ASSERT_NE(form, nullptr);
    struct Case {
        Control* control;
        const wchar_t* cls;
        LONG style;  // the low style bits that make the kind
    } cases[] = {
        {f->lblHeader, L"Static", SS_LEFT},
        {f->optFirst, L"Button", BS_AUTORADIOBUTTON},
        {f->chkShapes, L"Button", BS_AUTOCHECKBOX},
        {f->cmdOK, L"Button", BS_DEFPUSHBUTTON},
        {f->cmdCancel, L"Button", BS_PUSHBUTTON},
        {f->txtName, L"Edit", 0},
        {f->cmbTools, L"ComboBox", CBS_DROPDOWN},
        {f->imgIcon, L"Static", SS_ICON},
        {f->fraOptions, L"TallyvaneFrame", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.control->Name()));
        HWND h = hwnd(*c.control);
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        // Window class names are not case sensitive in Windows, so the comparison ignores case.
        EXPECT_EQ(_wcsicmp(cls, c.cls), 0) << cls;
        LONG style = GetWindowLongW(h, GWL_STYLE);
        // Zero skips the comparison. SS_LEFT and BS_PUSHBUTTON are zero as well, so the rows for
        // the label and the Cancel button check class and place but not these bits.
        if (c.style) {
            EXPECT_EQ(style & 0x1F, c.style);
        }
        EXPECT_TRUE(style & WS_CHILD);
        HWND parent = c.control->container() ? win32::windowOf(*c.control->container()) : form;
        EXPECT_EQ(GetParent(h), parent);
        RECT r;
        GetWindowRect(h, &r);
        // GetWindowRect answers in screen coordinates, but the design place is relative to the
        // container. Mapping the rectangle as two points converts both corners at once.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, win32::pixels(c.control->Left()));
        EXPECT_EQ(r.top, win32::pixels(c.control->Top()));
        EXPECT_EQ(r.right - r.left, win32::pixels(c.control->Width()));
        // A drop-down combo box sets the height of its closed part from its font, so the design
        // height cannot be expected here.
        if (c.control->kind() != Kind::ComboBox) {
            EXPECT_EQ(r.bottom - r.top, win32::pixels(c.control->Height()));
        }
    }
    // The frame clips what it holds; the form's client area is the design's visible size.
    EXPECT_TRUE(GetWindowLongW(hwnd(*f->fraOptions), GWL_STYLE) & WS_CLIPCHILDREN);
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, win32::pixels(300));
    EXPECT_EQ(client.bottom, win32::pixels(200));
    EXPECT_EQ(textOf(hwnd(*f->cmdOK)), u"OK");
    EXPECT_EQ(textOf(hwnd(*f->txtLocked)), u"fixed");
    EXPECT_TRUE(GetWindowLongW(hwnd(*f->txtLocked), GWL_STYLE) & ES_READONLY);
    // The probe assigns imgIcon no picture, yet the window is expected to hold an icon.
    EXPECT_EQ(SendMessageW(hwnd(*f->imgIcon), STM_GETICON, 0, 0) != 0, true);
}

TEST_F(WindowsForms, CaptionlessFormsHaveNoCaptionBarAndOthersHaveOne) {
    auto f = showProbe();
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A window with just a border has one of
    // them, so the whole mask has to be compared.
    EXPECT_FALSE((GetWindowLongW(win32::windowOf(*f), GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
    // Replaces the handler that would unload the probe, so it stays loaded as the owner of the
    // form opened from its click.
    f->cmdOK->onClick = [] { frmInner::get()->Show(vbModeless); };
    SendMessageW(hwnd(*f->cmdOK), BM_CLICK, 0, 0);
    auto inner = frmInner::ifLoaded();
    ASSERT_TRUE(inner);
    HWND w = win32::windowOf(*inner);
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(textOf(w), u"Inner");
    EXPECT_EQ(GetWindow(w, GW_OWNER), win32::windowOf(*f));  // stays above the form it came from
}

TEST_F(WindowsForms, ClicksRaiseTheToolkitsEventsInItsOrder) {
    struct Case {
        const char* name;
        std::u16string control;
        std::function<void(HWND)> press;
        std::vector<std::string> events;
    } cases[] = {
        {"push button", u"cmdCancel", [](HWND h) { SendMessageW(h, BM_CLICK, 0, 0); },
         {"cmdCancel_MouseDown 1", "cmdCancel_MouseUp 1", "cmdCancel_Click"}},
        {"label, left button", u"lblHeader",
         [](HWND h) {
             // Sent straight to the label's window, so no hit testing takes place. The label is
             // 200 by 15 points, which puts (5, 5) inside it.
             SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
             SendMessageW(h, WM_LBUTTONUP, 0, at(5, 5));
         },
         {"lblHeader_MouseDown 1", "lblHeader_MouseUp 1", "lblHeader_Click"}},
        {"label, right button", u"lblHeader",
         [](HWND h) {
             SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, at(5, 5));
             SendMessageW(h, WM_RBUTTONUP, 0, at(5, 5));
         },
         {"lblHeader_MouseDown 2", "lblHeader_MouseUp 2"}},
        {"label, released outside it", u"lblHeader",
         [](HWND h) {
             SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
             // y = 250 lies far below the 15 point high label. The release is still reported to
             // the control that took the press, but no click follows.
             SendMessageW(h, WM_LBUTTONUP, 0, at(5, 250));
         },
         {"lblHeader_MouseDown 1", "lblHeader_MouseUp 1"}},
        {"frame", u"fraOptions", [](HWND h) {
             // The options inside the frame end at 4.5 + 120 = 124.5 points, so x = 140 is the
             // frame's own area.
             SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(140, 50));
             SendMessageW(h, WM_LBUTTONUP, 0, at(140, 50));
         },
         {"fraOptions_MouseDown 1", "fraOptions_MouseUp 1", "fraOptions_Click"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = showProbe();
        f->log.clear();
        c.press(hwnd(f->control(c.control)));
        EXPECT_EQ(f->log, c.events);
        // Unloading makes the next row start with a new form, whatever its predecessor did; the
        // Cancel row, for one, leaves its form hidden but loaded.
        frmProbe::unload();
    }
}

TEST_F(WindowsForms, ChecksAndOptionsFollowTheToolkitOnBothSides) {
    auto f = showProbe();
    SendMessageW(hwnd(*f->chkShapes), BM_CLICK, 0, 0);
    EXPECT_TRUE(f->chkShapes->Value());
    EXPECT_EQ(SendMessageW(hwnd(*f->chkShapes), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Choosing the second option first gives the next click something to clear, so both sides of
    // the exclusion are checked.
    SendMessageW(hwnd(*f->optSecond), BM_CLICK, 0, 0);
    SendMessageW(hwnd(*f->optFirst), BM_CLICK, 0, 0);
    EXPECT_TRUE(f->optFirst->Value());
    EXPECT_FALSE(f->optSecond->Value());
    EXPECT_EQ(SendMessageW(hwnd(*f->optFirst), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(hwnd(*f->optSecond), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Code sets the values: the windows show them before the next wait for input.
    f->chkShapes->setValue(false);
    f->optSecond->setValue(true);
    turn(*f);
    EXPECT_EQ(SendMessageW(hwnd(*f->chkShapes), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(hwnd(*f->optSecond), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(hwnd(*f->optFirst), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowsForms, TypingChangesTheTextBoxKeyByKeyWithinItsLimit) {
    auto f = showProbe();
    HWND edit = hwnd(*f->txtName);
    f->log.clear();
    // Seven characters against a limit of five: f and g change nothing and so raise no event,
    // which leaves five log entries.
    for (wchar_t ch : std::wstring(L"abcdefg")) SendMessageW(edit, WM_CHAR, ch, 1);
    EXPECT_EQ(f->txtName->Text(), u"abcde");
    EXPECT_EQ(f->log, (std::vector<std::string>{"txtName_Change a", "txtName_Change ab", "txtName_Change abc",
                                                "txtName_Change abcd", "txtName_Change abcde"}));
    // A locked box takes no typing.
    for (wchar_t ch : std::wstring(L"xy")) SendMessageW(hwnd(*f->txtLocked), WM_CHAR, ch, 1);
    EXPECT_EQ(f->txtLocked->Text(), u"fixed");
    // Code's text shows, and is not taken for typing.
    f->log.clear();
    f->txtName->setText(u"code");
    turn(*f);
    EXPECT_EQ(textOf(edit), u"code");
    // The single entry comes from setText itself. Had the backend taken its own write to the edit
    // window for typing, a second entry would follow.
    EXPECT_EQ(f->log, std::vector<std::string>{"txtName_Change code"});
}

TEST_F(WindowsForms, ChoosingFromTheListOrTypingIntoItChangesTheComboBox) {
    auto f = showProbe();
    for (auto item : {u"Count", u"Clean", u"Sort"}) f->cmbTools->AddItem(item);
    turn(*f);
    HWND combo = hwnd(*f->cmbTools);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    f->log.clear();
    // What the list sends when a person picks its second entry.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(f->cmbTools->ListIndex(), 1);
    EXPECT_EQ(f->cmbTools->Text(), u"Clean");
    EXPECT_EQ(f->log, std::vector<std::string>{"cmbTools_Change 1"});
    // Code selects: the window follows.
    f->cmbTools->setListIndex(2);
    turn(*f);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(textOf(combo), u"Sort");
    f->cmbTools->RemoveItem(0);
    turn(*f);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
}

TEST_F(WindowsForms, ChangesMadeByCodeShowOnTheWindows) {
    auto f = showProbe();
    HWND label = hwnd(*f->lblHeader);
    f->lblHeader->setCaption(u"Counting...");
    EXPECT_EQ(textOf(label), u"Counting...");  // at once, without a turn of the loop
    f->fraOptions->setCaption(u"Options");
    EXPECT_EQ(textOf(hwnd(*f->fraOptions)), u"Options");
    // The rows run in order on one form and build on each other: "shown again" needs the row
    // before it. IsWindowEnabled looks at a window's own state and not at its parent's, so the
    // frame row holds only if the options' windows are disabled themselves.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shows;
    } cases[] = {
        {"hidden", [&] { f->chkShapes->setVisible(false); }, [&] { return !IsWindowVisible(hwnd(*f->chkShapes)); }},
        {"shown again", [&] { f->chkShapes->setVisible(true); }, [&] { return IsWindowVisible(hwnd(*f->chkShapes)) != 0; }},
        {"disabled", [&] { f->cmdOK->setEnabled(false); }, [&] { return !IsWindowEnabled(hwnd(*f->cmdOK)); }},
        {"frame disabled disables what it holds", [&] { f->fraOptions->setEnabled(false); },
         [&] { return !IsWindowEnabled(hwnd(*f->optFirst)); }},
        {"moved", [&] { f->cmdOK->place(100, 60); },
         [&] {
             RECT r;
             GetWindowRect(hwnd(*f->cmdOK), &r);
             MapWindowPoints(nullptr, win32::windowOf(*f), reinterpret_cast<POINT*>(&r), 2);
             return r.left == win32::pixels(100) && r.top == win32::pixels(60);
         }},
        {"form grows", [&] { f->setHeight(5000); },
         [&] {
             // 5000 / 20 = 250 points for the client area, not counting any border.
             RECT r;
             GetClientRect(win32::windowOf(*f), &r);
             return r.bottom == win32::pixels(250);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        turn(*f);
        EXPECT_TRUE(c.shows());
    }
}

TEST_F(WindowsForms, WhatAPersonCannotReachIsNotActedOn) {
    auto f = showProbe();
    // The frame above the button takes the click at the button's place.
    RECT r;
    GetWindowRect(hwnd(*f->cmdUnder), &r);
    // The button spans 6 to 66 by 150 to 171 points and the cover 0 to 100 by 145 to 185, so the
    // middle lies under the cover. These are screen coordinates; ChildWindowFromPointEx wants them
    // relative to the form.
    POINT mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(ChildWindowFromPointEx(win32::windowOf(*f),
                                     [&] {
                                         POINT p = mid;
                                         ScreenToClient(win32::windowOf(*f), &p);
                                         return p;
                                     }(),
                                     CWP_SKIPINVISIBLE),
              hwnd(*f->fraCover));
    f->log.clear();
    // Even a click that reaches the covered button's window is the toolkit's to refuse.
    SendMessageW(hwnd(*f->cmdUnder), BM_CLICK, 0, 0);
    EXPECT_TRUE(f->log.empty());
    f->cmdOK->setEnabled(false);
    turn(*f);
    SendMessageW(hwnd(*f->cmdOK), BM_CLICK, 0, 0);  // a disabled window does not even click
    EXPECT_TRUE(f->log.empty());
    // cmdOK's handler unloads the form, so a form that is still loaded confirms that the click had
    // no effect.
    EXPECT_TRUE(f->isLoaded());
}

TEST_F(WindowsForms, ModalShowWaitsForThePersonAndReturnsWhenTheFormGoes) {
    // get() gives the form without showing it. The steps look up the windows when they run, by
    // which time Show has created them.
    auto f = frmProbe::get();
    Person person;
    person.then([&] { SendMessageW(hwnd(*f->chkShapes), BM_CLICK, 0, 0); })
        .then([&] {
            SetFocus(hwnd(*f->txtName));
            for (wchar_t ch : std::wstring(L"hi")) SendMessageW(hwnd(*f->txtName), WM_CHAR, ch, 1);
        })
        .then([&] { SendMessageW(hwnd(*f->cmdOK), BM_CLICK, 0, 0); });
    person.start();
    f->Show(vbModal);
    EXPECT_TRUE(person.done());
    EXPECT_FALSE(f->isLoaded());
    // OK has unloaded the form, but `f` still owns the object, so the values entered can be read
    // as calling code would read them.
    EXPECT_TRUE(f->chkShapes->Value());
    EXPECT_EQ(f->txtName->Text(), u"hi");
    EXPECT_EQ(win32::windowOf(*f), nullptr);
}

TEST_F(WindowsForms, ANestedModalFormDisablesTheOneBelowUntilItGoes) {
    auto f = frmProbe::get();
    // Starts as true so that the final check fails if the second step never runs.
    bool belowEnabled = true;
    // The inner Show runs inside this click handler, so the first step does not return until the
    // inner form closes. The second step is run by the inner form's loop.
    f->chkShapes->onClick = [] { frmInner::get()->Show(vbModal); };
    Person person;
    person.then([&] { SendMessageW(hwnd(*f->chkShapes), BM_CLICK, 0, 0); })
        .then([&] {
            belowEnabled = IsWindowEnabled(win32::windowOf(*f)) != 0;
            SendMessageW(hwnd(*frmInner::get()->cmdClose), BM_CLICK, 0, 0);
        })
        .then([&] {
            EXPECT_TRUE(IsWindowEnabled(win32::windowOf(*f)));
            SendMessageW(hwnd(*f->cmdOK), BM_CLICK, 0, 0);
        });
    person.start();
    f->Show(vbModal);
    EXPECT_TRUE(person.done());
    EXPECT_FALSE(belowEnabled);
    EXPECT_FALSE(frmInner::loaded());
}

TEST_F(WindowsForms, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    struct Case {
        WPARAM key;
        const char* event;
        bool loadedAfter;
    } cases[] = {{VK_RETURN, "cmdOK_Click", false}, {VK_ESCAPE, "cmdCancel_Click", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.event);
        auto f = frmProbe::get();
        Person person;
        // Posted and not sent: a sent message would go straight to the edit window and bypass the
        // modal loop. Aiming at the text box shows that the key works without the focus being on
        // either button.
        person.then([&] { PostMessageW(hwnd(*f->txtName), WM_KEYDOWN, c.key, 1); });
        person.start();
        f->Show(vbModal);
        EXPECT_NE(std::find(f->log.begin(), f->log.end(), c.event), f->log.end());
        EXPECT_EQ(f->isLoaded(), c.loadedAfter);
        frmProbe::unload();
    }
}

TEST_F(WindowsForms, TheCloseBoxAsksQueryCloseAndUnloadsUnlessCancelled) {
    auto f = showProbe();
    f->closeCancels = 1;
    SendMessageW(win32::windowOf(*f), WM_CLOSE, 0, 0);
    EXPECT_TRUE(f->isLoaded());
    EXPECT_TRUE(IsWindow(win32::windowOf(*f)));
    // Kept before the second close, because windowOf has no window to give once the form is
    // unloaded.
    HWND w = win32::windowOf(*f);
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(f->isLoaded());
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(f->log, (std::vector<std::string>{"QueryClose 0", "QueryClose 0"}));
}

TEST_F(WindowsForms, DoEventsLetsAPendingClickStopRunningCode) {
    auto f = showProbe();
    bool stop = false;
    f->cmdCancel->onClick = [&] { stop = true; };
    // Posted, so the click waits in the queue until DoEvents fetches it, as it would while code is
    // busy.
    PostMessageW(hwnd(*f->cmdCancel), BM_CLICK, 0, 0);
    int steps = 0;
    // The bound ends the loop if the click never arrives. The expected count of 1 means that the
    // first DoEvents already delivers it.
    while (!stop && steps < 1000) {
        ++steps;
        DoEvents();
    }
    EXPECT_TRUE(stop);
    EXPECT_EQ(steps, 1);
}

TEST_F(WindowsForms, MessageBoxesAreSystemMessageBoxesAnsweredByTheirButtons) {
    struct Case {
        int buttons;
        int press;
    } cases[] = {{vbYesNo | vbQuestion, IDNO}, {vbYesNo | vbQuestion, IDYES}, {vbOKOnly, IDOK},
                 {vbYesNoCancel, IDCANCEL}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.press);
        std::u16string seenText;
        Person person;
        // MessageBoxW runs its own message loop, which dispatches the timer, so this step acts
        // while MsgBox is still waiting. The ids of the pressed buttons are also the values MsgBox
        // returns.
        person.then([&] {
            HWND box = messageBox();
            ASSERT_NE(box, nullptr);
            HWND text = GetDlgItem(box, 0xFFFF);
            if (text) seenText = textOf(text);
            SendMessageW(GetDlgItem(box, c.press), BM_CLICK, 0, 0);
        });
        person.start();
        EXPECT_EQ(MsgBox(u"Do you want to exit?", c.buttons, u"Tallyvane"), c.press);
        EXPECT_TRUE(person.done());
        // The text is compared only if the box had an item with that id; otherwise seenText stays
        // empty.
        if (!seenText.empty()) {
            EXPECT_EQ(seenText, u"Do you want to exit?");
        }
    }
}

TEST_F(WindowsForms, MouseMovesOverControlsReachTheirHandlersInPoints) {
    auto f = showProbe();
    std::vector<std::pair<double, double>> moves;
    f->optFirst->onMouseMove = [&](int, int, double x, double y) { moves.push_back({x, y}); };
    SendMessageW(hwnd(*f->optFirst), WM_MOUSEMOVE, 0, at(30, 6));
    ASSERT_EQ(moves.size(), 1u);
    // Points become whole pixels on the way in and points again on the way out. At 96 dots per
    // inch a pixel is 0.75 points, so a tolerance of 1 covers the rounding.
    EXPECT_NEAR(moves[0].first, 30, 1);
    EXPECT_NEAR(moves[0].second, 6, 1);
}

// A caption-less form's header starts the window's move loop on a press, as the add-in's
// dialogs do; the loop takes the mouse until the release, so no click follows, and the
// toolkit's position follows the window's. (Wine's loop does not move by the pointer's exact
// distance, so the test holds the toolkit to the window's move, not to the pointer's.)
TEST_F(WindowsForms, APressOnTheHeaderOfACaptionlessFormHandsTheMouseToTheMoveLoop) {
    struct Case {
        const char* name;
        std::vector<POINT> moves;  // pointer offsets from the press, in pixels
        bool moved;
    } cases[] = {{"let go at once", {}, false}, {"moved, then let go", {{0, 0}, {30, 20}}, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = showProbe();
        f->log.clear();
        int layouts = 0;
        // Replaces the press handler alone. The probe's logging of release and click stays in
        // place, so a log with one entry proves that neither followed the press.
        f->lblHeader->onMouseDown = [&](int button, int, double, double) {
            f->log.push_back("lblHeader_MouseDown " + std::to_string(button));
            forms::ReleaseCapture();
            forms::SendMessageW(f->hWnd(), kWmNcLButtonDown, kHtCaption, 0);
        };
        // Set after the form is shown, so layouts from the opening are not counted. A whole move
        // is expected to bring one layout, and none if the window stayed put.
        f->onLayout = [&] { ++layouts; };
        HWND form = win32::windowOf(*f), header = hwnd(*f->lblHeader);
        RECT before, after;
        GetWindowRect(form, &before);
        POINT press{5, 5};
        ClientToScreen(header, &press);
        // The moves and the release are queued before the press, because the SendMessageW of the
        // press does not return until the move loop has ended. The release has to come last, as it
        // ends that loop.
        for (POINT m : c.moves) {
            SetCursorPos(press.x + m.x, press.y + m.y);
            PostMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5 + m.x, 5 + m.y));
        }
        PostMessageW(header, WM_LBUTTONUP, 0, at(5, 5));
        // Puts the pointer back on the press position, so the move loop starts from there and not
        // from the last offset.
        SetCursorPos(press.x, press.y);
        double left = f->Left(), top = f->Top();
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
        GetWindowRect(form, &after);
        EXPECT_EQ(after.left != before.left || after.top != before.top, c.moved);
        // 72 points are an inch, so pixels(72) is the number of pixels per inch. At 96, a window
        // moved by 30 pixels has to show as 30 * 72 / 96 = 22.5 points in the toolkit.
        EXPECT_NEAR(f->Left() - left, (after.left - before.left) * 72.0 / win32::pixels(72), 1e-9);
        EXPECT_NEAR(f->Top() - top, (after.top - before.top) * 72.0 / win32::pixels(72), 1e-9);
        EXPECT_EQ(layouts, c.moved ? 1 : 0);
        EXPECT_EQ(f->log, std::vector<std::string>{"lblHeader_MouseDown 1"});
        // Code's next sync leaves the window where the person put it.
        turn(*f);
        RECT settled;
        GetWindowRect(form, &settled);
        EXPECT_EQ(settled.left, after.left);
        EXPECT_EQ(settled.top, after.top);
        frmProbe::unload();
    }
}

class frmPage : public Form<frmPage> {
public:
    WebBrowser* WebBrowser1 = nullptr;
    CommandButton* cmdClose = nullptr;
    frmPage() : Form(u"frmPage") {
        setCaption(u"Page");
        setWidth(304.5);
        // 5730 / 20 = 286.5 points. The browser starts 12 points above the client area and ends at
        // 241.5, which leaves room for the button at 250.5.
        setHeight(5730);
        WebBrowser1 = add<WebBrowser>(u"WebBrowser1");
        WebBrowser1->place(0, -12, 300, 253.5);
        cmdClose = add<CommandButton>(u"cmdClose");
        cmdClose->place(90, 250.5, 109.5, 19.5);
        cmdClose->setCaption(u"Close Window");
        cmdClose->onClick = [this] { Unload(); };
    }

protected:
    // Asks for the address at each layout, so the test's count of one request per opening also
    // depends on how often layout runs.
    void UserForm_Layout() override { WebBrowser1->Navigate2(u"https://example.com/userfeedback.html"); }
};

// Stands in for the system's control and notes each address. It does not own the vector, which has
// to outlive it.
struct RecordingBrowser : win32::Browser {
    std::vector<std::u16string>* log;
    explicit RecordingBrowser(std::vector<std::u16string>* l) : log(l) {}
    void navigate(const std::u16string& address) override { log->push_back(address); }
};

TEST_F(WindowsForms, TheBrowserIsAskedOncePerOpeningAndItsAbsenceLeavesTheFormUsable) {
    struct Case {
        const char* name;
        bool present;
    } cases[] = {{"browser present", true}, {"no browser control", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> asked;
        int made = 0;
        // The factory holds references to locals of this loop, so it has to be replaced before
        // they go out of scope.
        win32::setBrowserFactory([&](HWND parent) -> std::unique_ptr<win32::Browser> {
            ++made;
            EXPECT_NE(parent, nullptr);
            if (!c.present) return nullptr;
            return std::make_unique<RecordingBrowser>(&asked);
        });
        for (int opening = 1; opening <= 2; ++opening) {
            auto f = frmPage::get();
            std::string listing;
            Person person;
            person.then([&] {
                // Taken while the form is open. The same listing is expected with and without a
                // browser, because the address is the toolkit's state and not the window's.
                listing = renderDialog(*f);
                SendMessageW(hwnd(*f->cmdClose), BM_CLICK, 0, 0);
            });
            person.start();
            f->Show(vbModal);
            EXPECT_FALSE(f->isLoaded());
            EXPECT_EQ(listing, "dialog frmPage\n"
                               "WebBrowser1 WebBrowser \"https://example.com/userfeedback.html\"\n"
                               "cmdClose CommandButton \"Close Window\"\n");
        }
        // One call per opening. A factory that returned nullptr is asked once for each new window,
        // not repeatedly.
        EXPECT_EQ(made, 2);
        if (c.present) {
            EXPECT_EQ(asked, (std::vector<std::u16string>{u"https://example.com/userfeedback.html",
                                                          u"https://example.com/userfeedback.html"}));
        }
        // An empty factory brings back the system's browser control for later tests.
        win32::setBrowserFactory(nullptr);
    }
}

}  // namespace
