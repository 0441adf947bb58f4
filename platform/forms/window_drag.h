#pragma once
// The two window calls a caption-less form uses to let the user drag it by any control:
// release the mouse capture, then tell the window that its caption bar was pressed. The
// toolkit then runs its window move loop, driven by the user agent (or by the drag action
// that pressed the mouse): each move changes the form's Left/Top and raises its Layout.
#include <cstdint>

namespace forms {

constexpr unsigned kWmNcLButtonDown = 0xA1;
constexpr long kHtCaption = 2;

// Always succeeds (returns nonzero); there is no real capture to release.
long ReleaseCapture();
// WM_NCLBUTTONDOWN with HTCAPTION to a form's hWnd runs the move loop; anything else, or an
// unknown handle, does nothing. Returns 0.
std::intptr_t SendMessageW(std::intptr_t hwnd, unsigned msg, std::intptr_t wParam, std::intptr_t lParam);

}  // namespace forms
