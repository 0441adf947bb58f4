#pragma once
// The forms toolkit on Windows: every shown form becomes a real top-level window with one
// child window per control, and what a person does with those windows becomes the toolkit's
// own user actions. The toolkit keeps its state and rules; this backend only mirrors the
// state onto the windows (at once for captions, before each wait for input otherwise) and
// feeds the input back:
//
//   push button, check box, option button   BN_CLICKED          -> forms::click
//   text box                                 EN_CHANGE (typing)  -> forms::type
//   combo box                                CBN_SELCHANGE / CBN_EDITCHANGE -> forms::type
//   label, frame, image                      button press/release -> forms::mouseDown/mouseUp
//   any control                              WM_MOUSEMOVE        -> forms::mouseMove
//   close box                                WM_CLOSE            -> forms::close
//   Enter / Esc                              the Default / Cancel button is clicked
//
// It is also the toolkit's user agent: a modal Show waits in a message loop until the user
// acted, DoEvents pumps what is pending, MsgBox is MessageBoxW, and the caption press of a
// caption-less form (ReleaseCapture + WM_NCLBUTTONDOWN/HTCAPTION) is Windows' own move loop.
//
// Include this header before <windows.h> is seen through any stand-in header.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/forms.h"

namespace forms::win32 {

// Registers the window classes and installs the observer and the user agent (once).
void install(HINSTANCE module);
// Removes the observer and the agent and destroys every window.
void uninstall();

// The top-level window of a shown form, the child window of a control, or nullptr.
HWND windowOf(const UserForm& f);
HWND windowOf(const Control& c);
// The control a child window shows, or nullptr.
Control* controlOf(HWND h);

// Pixels of a length in points at the screen's dots per inch.
int pixels(double points);

// The browser control inside a WebBrowser's window. The backend asks it to show every
// address the toolkit's control is asked to navigate to, once each.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void navigate(const std::u16string& address) = 0;
};
// Makes the browser control inside `parent` (its client area), or returns nullptr when the
// system has none; the window then stays an empty area of the design's size.
using BrowserFactory = std::function<std::unique_ptr<Browser>(HWND parent)>;
void setBrowserFactory(BrowserFactory make);  // empty: the system's web browser control
std::unique_ptr<Browser> systemBrowser(HWND parent);

}  // namespace forms::win32
