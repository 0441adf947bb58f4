/*
 * Shows the toolkit's forms as real windows and feeds Windows input back to the toolkit as user
 * actions. One Backend object is both observer and user agent: a form being shown or closed builds
 * or destroys its windows, while modal turns and DoEvents pump the message queue. Input travels
 * from the window procedures through act into the toolkit, whose handlers change the forms; a sync
 * then compares each control with what was last put on its window and sends just the differences.
 * The maps from forms and handles to windows are plain globals without locks, so all of this
 * belongs on the thread that creates the windows.
 */
#include "platform/forms/win32/win32_forms.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace forms::win32 {
namespace {

const wchar_t kFormClass[] = L"TallyvaneForm";
const wchar_t kFrameClass[] = L"TallyvaneFrame";
const wchar_t kBrowserClass[] = L"TallyvaneBrowser";
constexpr long kDefaultBack = 0x8000000F;  // a control's design default: the button face
constexpr int kComboDrop = 160;           // pixels of the drop-down list below a combo box

HINSTANCE g_module;

// Works because wchar_t has 16 bits on Windows. The pointer is valid only as long as the string it
// came from, so that string must outlive the call.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// Measured once, at first use, and kept, so that pixels and points convert by the same factor for
// the whole run. 96 is used when the screen gives no value.
int dpi() {
    static int value = [] {
        HDC dc = GetDC(nullptr);
        int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return d > 0 ? d : 96;
    }();
    return value;
}
// The reverse of pixels, but without rounding: at 96 dpi, 10 pixels are 7.5 points.
double points(int px) { return px * 72.0 / dpi(); }

// Colours as the toolkit keeps them: an RGB value, or 0x800000nn for system colour nn.
COLORREF colour(long c) {
    // The cast matters because long has 32 bits on Windows, which makes such a colour negative.
    // 0x8000000F has the top bit set, and its low byte 15 is the index of the button face.
    if (static_cast<unsigned long>(c) & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
    return static_cast<COLORREF>(c & 0xFFFFFF);
}

std::u16string windowText(HWND h) {
    int n = GetWindowTextLengthW(h);
    // One more place than the text needs, since GetWindowTextW also writes a closing null, which
    // the resize below cuts off again.
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(h, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(n));
    return std::u16string(reinterpret_cast<const char16_t*>(buf.c_str()), buf.size());
}

// A control inside a disabled frame counts as disabled, however deep the nesting, even though its
// own Enabled stays true.
bool enabledChain(const Control& c) {
    if (!c.Enabled()) return false;
    for (const Frame* p = c.container(); p; p = p->container())
        if (!p->Enabled()) return false;
    return true;
}

// A label's colour under its text: its own, or (a label that keeps the default back colour,
// as the designs' transparent labels do) its container's.
long labelBack(const Control& c) {
    // Looks one level up only: the colour is that of the direct container, or of the form for a
    // label outside any frame.
    if (c.BackColor() != kDefaultBack) return c.BackColor();
    return c.container() ? c.container()->BackColor() : c.form().BackColor();
}

// What was last put on a control's window, so that a sync changes only what differs.
struct Shown {
    // The starting values below match no real state, so the first sync sets nearly everything. The
    // index starts at -2 because -1 already means that no item is selected.
    std::u16string text;
    std::vector<std::u16string> items;
    long index = -2;
    int check = -1;
    int visible = -1, enabled = -1;
    RECT rect{-1, -1, -1, -1};
    FontInfo font;
    bool fontSet = false;
    long back = -1, fore = -1;
    int locked = -1;
    long limit = -1;
    // How many of the control's requested addresses have been passed on so far; it only grows.
    size_t navigated = 0;
};

// Ties one control to its window. The control belongs to the form, which Window keeps alive. Each
// Bound is allocated on its own, so the pointers in g_bound stay valid while the vector grows.
struct Bound {
    Control* control;
    HWND hwnd;
    WNDPROC base = nullptr;  // the system class's procedure under our subclass
    HFONT font = nullptr;
    Shown shown;
    std::unique_ptr<Browser> browser;
    bool pressed = false;  // a button press began on it (for the click at release)
};

struct Window {
    std::shared_ptr<UserForm> form;
    HWND hwnd = nullptr;
    std::vector<std::unique_ptr<Bound>> bound;  // design order
    // Keyed by the toolkit's colour value before conversion, so a system colour and an equal RGB
    // value have separate brushes.
    std::map<long, HBRUSH> brushes;
    double left = 0, top = 0;                   // the toolkit's position last put on the window
    std::u16string caption;
    int width = -1, height = -1, enabled = -1;
    HBRUSH brush(long c) {
        // A first lookup inserts a null entry, which is filled on the spot. The Window owns the
        // brush, and callers must not delete it.
        auto& b = brushes[c];
        if (!b) b = CreateSolidBrush(colour(c));
        return b;
    }
    // Frees the drawing objects only. The windows using them must be gone already, which is why
    // destroy is called before a Window is dropped.
    ~Window() {
        for (auto& b : bound)
            if (b->font) DeleteObject(b->font);
        for (auto& [c, b] : brushes) DeleteObject(b);
    }
};

struct Backend;
Backend* g_backend = nullptr;
// Keyed by the form's address. The entry holds a share of the form, so the address cannot pass to
// another form while the entry exists.
std::map<const UserForm*, std::unique_ptr<Window>> g_windows;
// Plain pointers into the Window entries; destroy removes them before the objects behind them die.
std::map<HWND, Bound*> g_bound;
BrowserFactory g_browsers;
bool g_applying = false;     // the backend itself changes a window: its notifications are not the user's
unsigned long g_actions = 0;  // user actions handed to the toolkit

Window* windowOfForm(const UserForm& f) {
    auto it = g_windows.find(&f);
    return it == g_windows.end() ? nullptr : it->second.get();
}
// Knows the forms' top-level windows only. The handle of a control or frame gives null; boundOf
// covers those.
Window* windowOfHandle(HWND h) {
    for (auto& [f, w] : g_windows)
        if (w->hwnd == h) return w.get();
    return nullptr;
}
Bound* boundOf(HWND h) {
    auto it = g_bound.find(h);
    return it == g_bound.end() ? nullptr : it->second;
}

// A user action through the toolkit. What a person cannot do (ActionRefused) or what fails
// in the add-in's handlers is the toolkit's to report; nothing thrown goes back to Windows.
template <class F>
void act(F&& f) {
    try {
        // Counted before the call, so an action that is refused or fails still ends the current
        // turn of nextAction.
        ++g_actions;
        f();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- mirroring the toolkit
void applyFont(Bound& b) {
    const FontInfo& f = b.control->Font();
    // Compares with the font last applied, because this runs on every sync and a new font would
    // cost a repaint each time.
    if (b.shown.fontSet && f.Name == b.shown.font.Name && f.Size == b.shown.font.Size && f.Bold == b.shown.font.Bold &&
        f.Italic == b.shown.font.Italic)
        return;
    HFONT font = nullptr;
    if (!f.Name.empty())
        font = CreateFontW(-pixels(f.Size), 0, 0, 0, f.Bold ? FW_BOLD : FW_NORMAL, f.Italic, 0, 0, DEFAULT_CHARSET, 0,
                           0, CLEARTYPE_QUALITY, 0, W(f.Name));
    SendMessageW(b.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    // The old font goes only after the window has taken the new one, since a window must not be
    // left with a deleted font.
    if (b.font) DeleteObject(b.font);
    b.font = font;
    b.shown.font = f;
    b.shown.fontSet = true;
}

void applyText(Bound& b, const std::u16string& text) {
    // Writing equal text again would move the caret of an edit box while the person types.
    if (b.shown.text == text) return;
    SetWindowTextW(b.hwnd, W(text));
    b.shown.text = text;
    // A frame's caption is drawn by our own procedure, so a change of the window text alone does
    // not make it repaint.
    if (b.control->kind() == Kind::Frame) InvalidateRect(b.hwnd, nullptr, TRUE);
}

void applyList(Bound& b) {
    auto& box = static_cast<ComboBox&>(*b.control);
    // Filling the list is costly and loses the selection, so it happens only when the count or
    // some item differs.
    bool same = static_cast<long>(b.shown.items.size()) == box.ListCount();
    for (long i = 0; same && i < box.ListCount(); ++i) same = b.shown.items[static_cast<size_t>(i)] == box.List(i);
    if (!same) {
        std::vector<std::u16string> items;
        for (long i = 0; i < box.ListCount(); ++i) items.push_back(box.List(i));
        SendMessageW(b.hwnd, CB_RESETCONTENT, 0, 0);
        for (auto& i : items) SendMessageW(b.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(i)));
        b.shown.items = std::move(items);
        // No real index equals -2, so the selection is set again after the refill.
        b.shown.index = -2;
        b.shown.text = u"\uFFFF";  // the reset emptied the edit part
    }
    if (b.shown.index != box.ListIndex()) {
        SendMessageW(b.hwnd, CB_SETCURSEL, static_cast<WPARAM>(box.ListIndex()), 0);
        b.shown.index = box.ListIndex();
        // Selecting an item rewrites the edit part, so the remembered text is replaced by one that
        // no normal text equals. The applyText below then puts the control's own text in place.
        b.shown.text = u"\uFFFF";
    }
    applyText(b, box.Text());
}

// Brings one window in line with its control. Callers set g_applying around it, because several of
// these messages make the window send notifications that would otherwise pass for user input.
void syncControl(Window& w, Bound& b) {
    Control& c = *b.control;
    int visible = c.Visible() ? 1 : 0;
    if (visible != b.shown.visible) {
        ShowWindow(b.hwnd, visible ? SW_SHOWNA : SW_HIDE);
        b.shown.visible = visible;
    }
    int enabled = enabledChain(c) ? 1 : 0;
    if (enabled != b.shown.enabled) {
        EnableWindow(b.hwnd, enabled);
        b.shown.enabled = enabled;
    }
    // Used here as x, y, width and height, not as four edges; SetWindowPos below takes the fields
    // in that sense.
    RECT r{pixels(c.Left()), pixels(c.Top()), pixels(c.Width()), pixels(c.Height())};
    // The height given to a combo box window includes its opened list. Without the addition the
    // list would have no room to drop down.
    if (c.kind() == Kind::ComboBox) r.bottom += kComboDrop;
    if (std::memcmp(&r, &b.shown.rect, sizeof r) != 0) {
        SetWindowPos(b.hwnd, nullptr, r.left, r.top, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        b.shown.rect = r;
        if (b.browser) InvalidateRect(b.hwnd, nullptr, TRUE);
    }
    applyFont(b);
    switch (c.kind()) {
        case Kind::TextBox: {
            auto& box = static_cast<TextBox&>(c);
            if (int locked = box.Locked() ? 1 : 0; locked != b.shown.locked) {
                SendMessageW(b.hwnd, EM_SETREADONLY, locked, 0);
                b.shown.locked = locked;
            }
            if (box.MaxLength() != b.shown.limit) {
                // Windows takes 0 as no limit beyond its own maximum, and negative values are
                // raised to 0.
                SendMessageW(b.hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(0L, box.MaxLength())), 0);
                b.shown.limit = box.MaxLength();
            }
            applyText(b, box.Text());
            break;
        }
        case Kind::ComboBox: applyList(b); break;
        case Kind::CheckBox:
        case Kind::OptionButton: {
            int check = static_cast<ToggleControl&>(c).Value() ? BST_CHECKED : BST_UNCHECKED;
            // The window is asked as well as the remembered value, because an automatic check box
            // or option button changes its own mark on a click before the toolkit decides. If the
            // toolkit refuses, the mark has to be set back.
            if (check != b.shown.check || SendMessageW(b.hwnd, BM_GETCHECK, 0, 0) != check) {
                SendMessageW(b.hwnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
                b.shown.check = check;
            }
            applyText(b, c.Caption());
            break;
        }
        case Kind::WebBrowser: {
            auto& web = static_cast<WebBrowser&>(c);
            // Each address the control was asked for is shown once, in order.
            for (; b.shown.navigated < web.navigations().size(); ++b.shown.navigated)
                if (b.browser) b.browser->navigate(web.navigations()[b.shown.navigated]);
            break;
        }
        case Kind::Image: break;
        default: applyText(b, c.Caption());
    }
    if (c.BackColor() != b.shown.back || c.ForeColor() != b.shown.fore) {
        // Skipped on the first sync, where -1 still stands for no colour; the new window is going
        // to be painted anyway.
        if (b.shown.back != -1) InvalidateRect(b.hwnd, nullptr, TRUE);
        b.shown.back = c.BackColor();
        b.shown.fore = c.ForeColor();
    }
}

DWORD formStyle(const UserForm& f) {
    // A form without a caption has no caption bar (its own header plays that part).
    return WS_POPUP | WS_CLIPCHILDREN | (f.Caption().empty() ? WS_BORDER : WS_CAPTION | WS_SYSMENU);
}

// Turns the visible area in points into the size of the whole window. The styles must be those
// used at creation, or borders and caption would take space from the controls.
SIZE outerSize(const UserForm& f) {
    RECT rc{0, 0, pixels(f.visibleWidth()), pixels(f.visibleHeight())};
    AdjustWindowRectEx(&rc, formStyle(f), FALSE, WS_EX_DLGMODALFRAME);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

void syncWindow(Window& w) {
    // Caption, size and enabling are applied by calls that send messages at once, so the flag has
    // to be up for the whole sync.
    g_applying = true;
    UserForm& f = *w.form;
    if (f.Caption() != w.caption) {
        SetWindowTextW(w.hwnd, W(f.Caption()));
        w.caption = f.Caption();
    }
    SIZE s = outerSize(f);
    if (s.cx != w.width || s.cy != w.height) {
        SetWindowPos(w.hwnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        w.width = s.cx;
        w.height = s.cy;
    }
    // Moves by the difference instead of to the absolute place, because a centred window does not
    // stand where Left and Top say. If Left goes from 10 to 22, the window moves pixels(12) = 16
    // pixels at 96 dpi from wherever it is.
    if (f.Left() != w.left || f.Top() != w.top) {  // moved by code
        RECT r;
        GetWindowRect(w.hwnd, &r);
        SetWindowPos(w.hwnd, nullptr, r.left + pixels(f.Left() - w.left), r.top + pixels(f.Top() - w.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        w.left = f.Left();
        w.top = f.Top();
    }
    // A form below a modal form shown after it takes no input, as the toolkit rules.
    auto modal = modalForm();
    bool blocked = false;
    if (modal && modal.get() != &f) {
        auto shown = shownForms();
        auto pos = [&](const UserForm* x) {
            return std::find_if(shown.begin(), shown.end(), [&](auto& one) { return one.get() == x; }) - shown.begin();
        };
        // Matches the test in Toolkit::formBlocked. Disabling the window makes Windows itself hold
        // back mouse and keyboard, instead of each action being refused later.
        blocked = pos(&f) < pos(modal.get());
    }
    int enabled = (f.Enabled() && !blocked) ? 1 : 0;
    if (enabled != w.enabled) {
        EnableWindow(w.hwnd, enabled);
        w.enabled = enabled;
    }
    for (auto& b : w.bound) syncControl(w, *b);
    g_applying = false;
}

void syncAll() {
    std::vector<Window*> list;
    for (auto& [f, w] : g_windows) list.push_back(w.get());
    for (Window* w : list) syncWindow(*w);
}

// ---------------------------------------------------------------- input into the toolkit
int buttonOf(UINT msg) {
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: return fmButtonLeft;
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: return fmButtonRight;
        default: return fmButtonMiddle;
    }
}

// Mouse input of a label, frame or image (windows without notifications of their own).
// Returns true when the message was taken.
bool mouseInput(HWND h, UINT msg, LPARAM lp) {
    Bound* b = boundOf(h);
    // The form's own client area has no Bound, so its mouse messages fall through to the default
    // handling.
    if (!b) return false;
    Control* c = b->control;
    // The coordinates are signed: while the mouse is captured they can lie left of or above the
    // window and come out negative.
    double x = points(GET_X_LPARAM(lp)), y = points(GET_Y_LPARAM(lp));
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
            b->pressed = true;
            // Keeps the mouse messages coming here while the button is down, so the release
            // arrives even outside the window and pressed does not stay set.
            SetCapture(h);
            act([&] { mouseDown(*c, buttonOf(msg), x, y); });
            break;
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
            if (GetCapture() == h) ReleaseCapture();
            Bound* still = boundOf(h);  // the press may have closed the form
            if (!still) return true;
            // A click needs the press and the release on the same control. At 96 dpi a label 60
            // points wide spans 80 pixels: a release at pixel 84 is 63 points, beyond the width,
            // and gives a mouse up without a click.
            bool clicks = still->pressed && x >= 0 && y >= 0 && x <= c->Width() && y <= c->Height();
            still->pressed = false;
            act([&] { mouseUp(*c, buttonOf(msg), x, y, clicks); });
            break;
        }
        case WM_MOUSEMOVE: act([&] { mouseMove(*c, x, y); }); break;
        default: return false;
    }
    syncAll();
    return true;
}

// Sets the text colours and returns the background brush, which stays ours. A result of 0 means
// that the child is unknown, and the caller falls back to the default colours.
LRESULT childColours(HWND parent, HDC dc, HWND child) {
    Bound* b = boundOf(child);
    Window* w = b ? windowOfForm(b->control->form()) : nullptr;
    if (!w) return 0;
    Control& c = *b->control;
    long back = c.kind() == Kind::Label ? labelBack(c) : c.BackColor();
    SetTextColor(dc, colour(c.ForeColor()));
    SetBkColor(dc, colour(back));
    return reinterpret_cast<LRESULT>(w->brush(back));
}

void commandInput(HWND control, UINT code) {
    Bound* b = boundOf(control);
    // Setting text or a selection during a sync raises the same notifications as typing does;
    // without this test a sync would come back as a user action.
    if (!b || g_applying) return;
    Control* c = b->control;
    switch (c->kind()) {
        case Kind::CommandButton:
        case Kind::CheckBox:
        case Kind::OptionButton:
            if (code != BN_CLICKED) return;
            act([&] { click(*c); });
            break;
        case Kind::TextBox:
            if (code != EN_CHANGE) return;
            act([&] { type(*c, windowText(control)); });
            break;
        case Kind::ComboBox: {
            if (code == CBN_SELCHANGE) {
                // At this moment the edit part still shows the old text, so the chosen text is
                // taken from the control's list by index. Selecting an item thus reaches the
                // toolkit as typing its text.
                LRESULT i = SendMessageW(control, CB_GETCURSEL, 0, 0);
                auto& box = static_cast<ComboBox&>(*c);
                if (i < 0 || i >= box.ListCount()) return;
                std::u16string item = box.List(static_cast<long>(i));
                act([&] { type(*c, item); });
            } else if (code == CBN_EDITCHANGE) {
                act([&] { type(*c, windowText(control)); });
            } else {
                return;
            }
            break;
        }
        default: return;
    }
    // The toolkit's answer (refused, toggled, other changes of the handlers) shows at once;
    // a text the person typed stays as it is (caret and all) when the toolkit took it.
    if (Bound* again = boundOf(control))
        if (c->kind() == Kind::TextBox || c->kind() == Kind::ComboBox) again->shown.text = windowText(control);
    // The sync compares the control's text with what the person left in the window. If they typed
    // 12a and the toolkit holds 12, the two differ and 12 is written back; if it took 12a, nothing
    // is written.
    syncAll();
}

// A frame with a caption draws it at its top left over an etched outline, as a group box.
void paintFrameCaption(HWND h, Bound& b) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HGDIOBJ old = SelectObject(dc, b.font ? b.font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    RECT rc;
    GetClientRect(h, &rc);
    RECT edge = rc;
    // Lowers the top edge by half a text line so that the outline runs through the middle of the
    // caption.
    edge.top += tm.tmHeight / 2;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    SetTextColor(dc, colour(b.control->ForeColor()));
    SetBkColor(dc, colour(b.control->BackColor()));
    // The caption's background covers the piece of outline behind it, which leaves the gap usual
    // for a group box.
    SetBkMode(dc, OPAQUE);
    RECT text{rc.left + 6, rc.top, rc.right - 6, rc.top + tm.tmHeight};
    DrawTextW(dc, W(b.control->Caption()), -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The device context must not keep our font selected, or a later DeleteObject on that font
    // would fail.
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

// Serves forms, frames and browser areas alike. Notifications go to the direct parent, so those of
// controls inside a frame arrive at the frame and are handled here just the same. Exceptions stop
// here, because they must not unwind through Windows.
LRESULT CALLBACK containerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    try {
        switch (msg) {
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
                if (LRESULT r = childColours(h, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp))) return r;
                break;
            case WM_ERASEBKGND: {
                long back;
                Window* w = nullptr;
                if (Bound* b = boundOf(h)) {
                    back = b->control->BackColor();
                    w = windowOfForm(b->control->form());
                } else if ((w = windowOfHandle(h))) {
                    back = w->form->BackColor();
                }
                // While CreateWindowExW is still running, the handle is not yet recorded and no
                // window is found; default handling takes such early messages.
                if (!w) break;
                RECT rc;
                GetClientRect(h, &rc);
                FillRect(reinterpret_cast<HDC>(wp), &rc, w->brush(back));
                return 1;
            }
            case WM_PAINT:
                if (Bound* b = boundOf(h); b && b->control->kind() == Kind::Frame && !b->control->Caption().empty()) {
                    paintFrameCaption(h, *b);
                    return 0;
                }
                break;
            case WM_COMMAND:
                // A control's notification carries its handle in lp. Commands without one, as from
                // menus or the dialog keys, are swallowed.
                if (lp) commandInput(reinterpret_cast<HWND>(lp), HIWORD(wp));
                return 0;
            case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
            case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEMOVE:
                if (mouseInput(h, msg, lp)) return 0;
                break;
            case WM_CLOSE:
                if (Window* w = windowOfHandle(h)) {
                    // Closing may remove the Window entry along with its share of the form, so
                    // this share keeps the form alive until close returns.
                    auto keep = w->form;
                    act([&] { close(*keep); });
                    syncAll();
                    // The default handling would destroy the window even if QueryClose had
                    // cancelled. Here the window goes only when the toolkit reports the form
                    // closed.
                    return 0;
                }
                break;
        }
    } catch (...) {
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Labels paint themselves so that a transparent label shows the labels below it (a title
// and its shadow are two labels a little apart): the labels of the same container that lie
// below and overlap it are drawn first, in design order, then its own text.
void paintLabel(HWND h, Bound& me) {
    Window* w = windowOfForm(me.control->form());
    PAINTSTRUCT ps;
    // Called even when no Window is found, since BeginPaint marks the area as painted; without it
    // Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(h, &ps);
    if (w) {
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, w->brush(labelBack(*me.control)));
        SetBkMode(dc, TRANSPARENT);
        auto draw = [&](Bound& b) {
            Control& c = *b.control;
            // Places another label relative to this one. At 96 dpi, a shadow at Left 13 under a
            // title at Left 10 is drawn 4 pixels to the right of this window's origin; for the
            // label itself the offset is 0.
            RECT r{pixels(c.Left() - me.control->Left()), pixels(c.Top() - me.control->Top()), 0, 0};
            r.right = r.left + pixels(c.Width());
            r.bottom = r.top + pixels(c.Height());
            // A lower label with a colour of its own covers what was drawn before it. The label
            // being painted had its background filled above.
            if (&b != &me && c.BackColor() != kDefaultBack) FillRect(dc, &r, w->brush(c.BackColor()));
            HGDIOBJ old = SelectObject(dc, b.font ? b.font : GetStockObject(DEFAULT_GUI_FONT));
            SetTextColor(dc, enabledChain(c) ? colour(c.ForeColor()) : GetSysColor(COLOR_GRAYTEXT));
            UINT wrap = static_cast<Label&>(c).WordWrap() ? DT_WORDBREAK : DT_SINGLELINE;
            DrawTextW(dc, W(c.Caption()), -1, &r, DT_LEFT | DT_NOPREFIX | wrap);
            SelectObject(dc, old);
        };
        if (me.control->BackColor() == kDefaultBack)
            for (auto& b : w->bound) {
                // The list is in design order and later labels lie above, so those after this one
                // must not show through it.
                if (b.get() == &me) break;
                Control& c = *b->control;
                // The comparisons are strict, so labels that merely touch at an edge do not count
                // as overlapping.
                if (c.kind() == Kind::Label && c.container() == me.control->container() && c.Visible() &&
                    c.Left() < me.control->Left() + me.control->Width() && me.control->Left() < c.Left() + c.Width() &&
                    c.Top() < me.control->Top() + me.control->Height() && me.control->Top() < c.Top() + c.Height())
                    draw(*b);
            }
        draw(me);
    }
    EndPaint(h, &ps);
}

// The system controls under our procedure: their mouse input reaches the toolkit too.
LRESULT CALLBACK childProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Bound* b = boundOf(h);
    if (!b) return DefWindowProcW(h, msg, wp, lp);
    // Read now because a handler called below may close the form and free the Bound; the last line
    // then still has a procedure to call.
    WNDPROC base = b->base;
    try {
        Kind k = b->control->kind();
        bool ownMouse = k == Kind::Label || k == Kind::Image;
        switch (msg) {
            case WM_PAINT:
                if (k != Kind::Label) break;
                paintLabel(h, *b);
                return 0;
            case WM_ERASEBKGND:
                // Reports the background as erased, because paintLabel fills the whole area
                // itself; erasing first would flicker.
                if (k == Kind::Label) return 1;
                break;
            case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
            case WM_MBUTTONDOWN: case WM_MBUTTONUP:
                // Labels and images have their mouse handled entirely by the toolkit. Buttons,
                // text boxes and combo boxes keep the system's handling, and their clicks and
                // edits arrive as WM_COMMAND at the parent.
                if (ownMouse && mouseInput(h, msg, lp)) return 0;
                break;
            case WM_MOUSEMOVE:
                if (ownMouse) {
                    mouseInput(h, msg, lp);
                    return 0;
                }
                // Only reported: the message goes on to the system procedure below, which needs it
                // for hovering and for selecting text.
                if (!g_applying) act([&] { mouseMove(*b->control, points(GET_X_LPARAM(lp)), points(GET_Y_LPARAM(lp))); });
                break;
        }
    } catch (...) {
    }
    return CallWindowProcW(base, h, msg, wp, lp);
}

void createControl(Window& w, Control& c) {
    // A control in a frame becomes a child of the frame's window, so the frame must have been
    // created before it; otherwise it would land directly on the form.
    HWND parent = w.hwnd;
    if (c.container())
        for (auto& b : w.bound)
            if (b->control == c.container()) parent = b->hwnd;
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    // Turned off for our own window classes, which have containerProc from the start and no system
    // procedure to go back to.
    bool subclass = true;
    switch (c.kind()) {
        case Kind::Frame: cls = kFrameClass; style |= WS_CLIPCHILDREN; subclass = false; break;
        case Kind::Label:
            // Without SS_NOTIFY a static window lets the mouse through to its parent, and the
            // label would never receive a click. SS_NOPREFIX keeps an ampersand in the text as it
            // is.
            style |= SS_LEFT | SS_NOPREFIX | SS_NOTIFY | (static_cast<Label&>(c).WordWrap() ? 0 : SS_LEFTNOWORDWRAP);
            break;
        case Kind::CommandButton:
            cls = L"BUTTON";
            style |= WS_TABSTOP | BS_MULTILINE | (static_cast<CommandButton&>(c).Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        case Kind::CheckBox: cls = L"BUTTON"; style |= BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP; break;
        case Kind::OptionButton: cls = L"BUTTON"; style |= BS_AUTORADIOBUTTON | BS_MULTILINE | WS_TABSTOP; break;
        case Kind::TextBox: {
            auto& box = static_cast<TextBox&>(c);
            cls = L"EDIT";
            style |= WS_BORDER | WS_TABSTOP |
                     (box.MultiLine() ? ES_MULTILINE | ES_AUTOVSCROLL | (box.WordWrap() ? 0 : ES_AUTOHSCROLL)
                                      : ES_AUTOHSCROLL);
            break;
        }
        case Kind::ComboBox: cls = L"COMBOBOX"; style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP; break;
        case Kind::Image: style |= SS_ICON | SS_CENTERIMAGE | SS_NOTIFY; break;
        case Kind::WebBrowser: cls = kBrowserClass; style |= WS_CLIPCHILDREN; subclass = false; break;
    }
    // Created hidden and with no size; the sync that follows gives it place, font, text and
    // visibility.
    HWND h = CreateWindowExW(0, cls, L"", style, 0, 0, 0, 0, parent, nullptr, g_module, nullptr);
    if (!h) return;
    // Later in design order lies above.
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto b = std::make_unique<Bound>();
    b->control = &c;
    b->hwnd = h;
    // Registered before the subclassing, so childProc finds the Bound from its first message on.
    g_bound[h] = b.get();
    if (subclass)
        b->base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&childProc)));
    // Sizes are in points here. Small images show the system's information icon; larger ones stay
    // empty.
    if (c.kind() == Kind::Image && c.Width() <= 32 && c.Height() <= 32)
        SendMessageW(h, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_INFORMATION)), 0);
    if (c.kind() == Kind::WebBrowser) {
        // Sized ahead of the first sync because systemBrowser measures this window to size the
        // browser area inside it.
        SetWindowPos(h, nullptr, pixels(c.Left()), pixels(c.Top()), pixels(c.Width()), pixels(c.Height()),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        b->browser = g_browsers ? g_browsers(h) : systemBrowser(h);
    }
    w.bound.push_back(std::move(b));
}

void destroy(Window& w) {
    // The system controls go back to their own procedure, which frees what they hold.
    for (auto& b : w.bound) {
        if (b->base) SetWindowLongPtrW(b->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b->base));
        // Messages sent while the windows go down then find no Bound and get the default handling.
        g_bound.erase(b->hwnd);
    }
    for (auto& b : w.bound) b->browser.reset();  // before the windows it lives in
    // Windows destroys the child windows along with it, so the controls need no call of their own.
    if (w.hwnd) DestroyWindow(w.hwnd);
}

// Centres the form in the work area unless its position is set by hand. With an area of 1920 by
// 1040 and a window of 400 by 300 it starts at 760, 370. A window larger than the area starts at
// the area's top left corner, so its caption stays reachable.
POINT startPosition(const UserForm& f, SIZE s) {
    if (f.StartUpPosition() == StartUpManual) return {pixels(f.Left()), pixels(f.Top())};
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left + std::max(0L, (area.right - area.left - s.cx) / 2),
            area.top + std::max(0L, (area.bottom - area.top - s.cy) / 2)};
}

// ---------------------------------------------------------------- the message loop
bool dispatchKey(const MSG& m) {
    // Enter presses the form's Default button and Escape its Cancel button, wherever the focus is
    // within the form. The first match in design order wins, and the key is used up even if the
    // toolkit refuses the click.
    if (m.message != WM_KEYDOWN || (m.wParam != VK_RETURN && m.wParam != VK_ESCAPE)) return false;
    HWND top = GetAncestor(m.hwnd, GA_ROOT);
    Window* w = windowOfHandle(top);
    if (!w) return false;
    // In a multi-line text box Enter has to start a new line, so it is left to the box.
    if (m.wParam == VK_RETURN) {
        if (Bound* b = boundOf(m.hwnd))
            if (b->control->kind() == Kind::TextBox && static_cast<TextBox*>(b->control)->MultiLine()) return false;
    }
    for (auto& b : w->bound) {
        if (b->control->kind() != Kind::CommandButton) continue;
        auto& button = static_cast<CommandButton&>(*b->control);
        if (m.wParam == VK_RETURN ? button.Default() : button.Cancel()) {
            auto keep = w->form;
            act([&] { click(button); });
            syncAll();
            return true;
        }
    }
    return false;
}

void dispatch(const MSG& m) {
    // Has to come before IsDialogMessageW, which would turn Enter and Escape into commands of its
    // own. That call is left with Tab and the arrow keys, and a message it has handled must not be
    // dispatched again.
    if (dispatchKey(m)) return;
    HWND top = m.hwnd ? GetAncestor(m.hwnd, GA_ROOT) : nullptr;
    if (top && windowOfHandle(top) && IsDialogMessageW(top, const_cast<MSG*>(&m))) return;
    TranslateMessage(&m);
    DispatchMessageW(&m);
}

struct Backend : Observer, UserAgent {
    // ---- observer
    void formShown(const UserForm& cf) override {
        auto f = findForm(cf.Name());
        // Only the shared instance found under the name gets a window, and only one; another
        // object of the same name is ignored.
        if (!f || f.get() != &cf || g_windows.count(&cf)) return;
        auto w = std::make_unique<Window>();
        w->form = f;
        Window& ref = *w;
        // Entered before the window exists, because messages that arrive while the controls are
        // created already look the form up here.
        g_windows[&cf] = std::move(w);
        SIZE s = outerSize(*f);
        POINT at = startPosition(*f, s);
        HWND owner = nullptr;
        // The last earlier form that has a window becomes the owner, and Windows keeps an owned
        // window above its owner. This matches the toolkit's rule that forms shown later lie
        // higher.
        for (auto& other : shownForms())
            if (other.get() != &cf)
                if (Window* o = windowOfForm(*other)) owner = o->hwnd;
        ref.hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFormClass, W(f->Caption()), formStyle(*f),
                                   at.x, at.y, s.cx, s.cy, owner, nullptr, g_module, nullptr);
        ref.caption = f->Caption();
        ref.width = s.cx;
        ref.height = s.cy;
        // Records the form's own position even if the window was centred elsewhere, so the first
        // sync sees no difference and leaves the window where it is.
        ref.left = f->Left();
        ref.top = f->Top();
        for (Control* c : f->controls()) createControl(ref, *c);  // design order: containers first
        // Done while the window is still hidden, so it appears complete instead of filling up
        // before the person's eyes.
        syncWindow(ref);
        ShowWindow(ref.hwnd, SW_SHOWNORMAL);
        UpdateWindow(ref.hwnd);
    }
    void formClosed(const UserForm& f) override {
        auto it = g_windows.find(&f);
        if (it == g_windows.end()) return;
        auto w = std::move(it->second);
        // Out of the map before the windows are destroyed, so the messages this causes no longer
        // find the form. The local pointer keeps form, fonts and brushes until the end.
        g_windows.erase(it);
        destroy(*w);
    }
    void captionChanged(const Control& c, const std::u16string&) override {
        Window* w = windowOfForm(c.form());
        if (!w) return;
        for (auto& b : w->bound)
            if (b->control == &c) {
                g_applying = true;
                syncControl(*w, *b);
                g_applying = false;
                // Paints at once, so a caption used as a progress display changes while the
                // handler that sets it is still running.
                UpdateWindow(b->hwnd);
            }
    }

    // ---- user agent
    bool nextAction(UserForm& waiting) override {
        auto keep = waiting.shared_from_this();
        syncAll();
        unsigned long before = g_actions;
        MSG m;
        // One turn lasts until something was handed to the toolkit or the form has closed by
        // another route. Messages that cause no action, such as painting, keep the loop waiting.
        // The queue is that of the whole thread, so other forms and the host's windows stay alive
        // meanwhile.
        while (g_actions == before && waiting.isLoaded() && waiting.isShown()) {
            BOOL got = GetMessageW(&m, nullptr, 0, 0);
            if (got <= 0) {
                PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside ours
                // Show answers a false result by throwing NoUserAction, which ends the modal loop
                // when the program is quitting.
                return false;
            }
            dispatch(m);
        }
        return true;
    }
    void onDoEvents(long long) override {
        MSG m;
        bool any = false;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Puts the quit message back for an outer loop and stops reading, because this
                // loop would otherwise fetch it again.
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            dispatch(m);
            any = true;
        }
        // What the running code changed shows while it runs, without a walk of the controls
        // on every turn.
        DWORD now = GetTickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x30 it
        // gives 64 milliseconds, which is enough for a sync.
        if (any || now - lastSync_ >= 50) {
            syncAll();
            lastSync_ = now;
        }
    }
    std::optional<int> answerMessageBox(const std::u16string& prompt, int buttons,
                                        const std::u16string& title) override {
        syncAll();
        HWND owner = nullptr;
        if (auto top = topForm())
            if (Window* w = windowOfForm(*top)) owner = w->hwnd;
        // The toolkit's button and icon codes are the system's own.
        int answer = MessageBoxW(owner, W(prompt), W(title), static_cast<UINT>(buttons) | MB_SETFOREGROUND);
        // MessageBoxW returns 0 when no box could be shown; the toolkit's MsgBox then throws
        // instead of inventing an answer.
        if (answer <= 0) return std::nullopt;
        return answer;
    }
    std::vector<std::pair<double, double>> moveLoop(UserForm& f) override {
        Window* w = windowOfForm(f);
        if (!w) return {};
        HWND h = w->hwnd;
        RECT before, after;
        GetWindowRect(h, &before);
        ::ReleaseCapture();
        ::SendMessageW(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);  // Windows' own move loop, until release
        // The move loop handles other messages too, and one of them may have closed the form, so
        // the earlier pointer cannot be used any more.
        w = windowOfForm(f);
        if (!w || !GetWindowRect(h, &after)) return {};
        double dx = points(after.left - before.left), dy = points(after.top - before.top);
        // Without this step the next sync would move the window a second time. Dragged 40 pixels
        // right at 96 dpi, dx is 30 points; the toolkit then adds the same 30 to Left, and the
        // sync finds both equal.
        w->left = f.Left() + dx;  // the toolkit takes the move; the window already made it
        w->top = f.Top() + dy;
        return {{dx, dy}};
    }

    DWORD lastSync_ = 0;
};

Backend g_instance;

}  // namespace

// Rounds to the nearest pixel, so 10 points at 96 dpi (13.33) become 13.
int pixels(double points) { return static_cast<int>(std::lround(points * dpi() / 72.0)); }

void install(HINSTANCE module) {
    // A second call changes nothing, and the module given first stays in use.
    if (g_backend) return;
    g_module = module;
    WNDCLASSW wc{};
    wc.lpfnWndProc = containerProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    for (const wchar_t* name : {kFormClass, kFrameClass, kBrowserClass}) {
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
    g_backend = &g_instance;
    addObserver(g_backend);
    setUserAgent(g_backend);
}

void uninstall() {
    if (!g_backend) return;
    removeObserver(g_backend);
    // Another agent set in the meantime, such as a scripted one, is left in place.
    if (userAgent() == g_backend) setUserAgent(nullptr);
    g_backend = nullptr;
    // The map is emptied before any window is destroyed, so messages sent during destruction find
    // no form. The forms themselves stay loaded and shown in the toolkit.
    auto all = std::move(g_windows);
    g_windows.clear();
    for (auto& [f, w] : all) destroy(*w);
}

HWND windowOf(const UserForm& f) {
    Window* w = windowOfForm(f);
    return w ? w->hwnd : nullptr;
}

// Null unless the form has a window at present and the control's own window could be created.
HWND windowOf(const Control& c) {
    if (Window* w = windowOfForm(c.form()))
        for (auto& b : w->bound)
            if (b->control == &c) return b->hwnd;
    return nullptr;
}

Control* controlOf(HWND h) {
    Bound* b = boundOf(h);
    return b ? b->control : nullptr;
}

// Affects browser controls created from now on; those already on a window keep theirs. An empty
// factory brings back systemBrowser.
void setBrowserFactory(BrowserFactory make) { g_browsers = std::move(make); }

}  // namespace forms::win32
