// Shows one dialog page as the add-in shows it, prints where the page's window lies on the
// screen ("page NAME X Y WIDTH HEIGHT", the client area in screen pixels, and the design's
// size in pixels), then keeps the window painted until it is ended. tools/screenshots.sh
// runs it once per page under a virtual display and photographs that rectangle.
#include "platform/forms/win32/win32_forms.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "dialogs/frm_alert.h"

namespace {

struct Page {
    const char* name;
    std::function<std::shared_ptr<forms::UserForm>()> show;
};

const Page kPages[] = {
    {"frmAlert",
     [] {
         auto f = frmAlert::get();
         f->lblMessage->setCaption(u"Please Add a Workbook or Open a File");
         f->Show(forms::vbModeless);
         return std::static_pointer_cast<forms::UserForm>(f);
     }},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tv_screenshots PAGE | --list\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const Page& p : kPages) std::printf("%s\n", p.name);
        return 0;
    }
    forms::win32::install(GetModuleHandleW(nullptr));
    for (const Page& p : kPages) {
        if (std::strcmp(argv[1], p.name) != 0) continue;
        try {
            auto form = p.show();
            HWND w = forms::win32::windowOf(*form);
            if (!w) throw std::runtime_error("the page has no window");
            SetForegroundWindow(w);
            RECT client;
            GetClientRect(w, &client);
            POINT origin{0, 0};
            ClientToScreen(w, &origin);
            std::printf("page %s %ld %ld %ld %ld %d %d\n", p.name, origin.x, origin.y, client.right, client.bottom,
                        forms::win32::pixels(form->visibleWidth()), forms::win32::pixels(form->visibleHeight()));
            std::fflush(stdout);
            for (;;) {
                forms::DoEvents();
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", p.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "no page named %s\n", argv[1]);
    return 2;
}
