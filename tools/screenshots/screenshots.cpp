// Shows one dialog page from a page file (tv_export_pages writes them) through the forms'
// Windows backend and prints where its window lies on the screen:
//   "page X Y WIDTH HEIGHT DESIGN_WIDTH DESIGN_HEIGHT"
// (the client area in screen pixels, and the design's size in pixels; a message box gives
// its whole window and its own size), then keeps the window painted until it is ended.
// tools/screenshots.sh runs it once per page under a virtual display and photographs it.
#include "platform/forms/win32/win32_forms.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/text.h"
#include "tools/screenshots/page_file.h"

namespace {

void pump() {
    for (;;) {
        forms::DoEvents();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// The message box is modal: a timer inside its loop reports it once it is on screen.
void CALLBACK reportBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = GetForegroundWindow();
    wchar_t cls[16] = {};
    if (!box || !GetClassNameW(box, cls, 16) || std::wstring(cls) != L"#32770") return;
    KillTimer(nullptr, id);
    RECT r;
    GetWindowRect(box, &r);
    std::printf("page %ld %ld %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top, r.right - r.left,
                r.bottom - r.top);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tv_screenshots PAGE.json\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    forms::win32::install(GetModuleHandleW(nullptr));
    try {
        auto j = nlohmann::json::parse(text.str());
        if (j.contains("msgbox")) {
            const auto& m = j["msgbox"];
            SetTimer(nullptr, 0, 50, &reportBox);
            for (;;)
                forms::MsgBox(com::fromUtf8(m["prompt"].get<std::string>()), m["buttons"].get<int>(),
                              com::fromUtf8(m["title"].get<std::string>()));
        }
        auto form = pages::read(text.str());
        form->Show(forms::vbModeless);
        HWND w = forms::win32::windowOf(*form);
        if (!w) throw std::runtime_error("the page has no window");
        SetForegroundWindow(w);
        RECT client;
        GetClientRect(w, &client);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        std::printf("page %ld %ld %ld %ld %d %d\n", origin.x, origin.y, client.right, client.bottom,
                    forms::win32::pixels(form->visibleWidth()), forms::win32::pixels(form->visibleHeight()));
        std::fflush(stdout);
        pump();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
}
