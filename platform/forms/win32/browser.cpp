// The system's web browser control, hosted through the ATL control window that Windows
// ships (atl.dll). Any missing piece (no atl.dll, no browser, no COM on this thread) gives
// no browser: the form then shows an empty area where the page would be.
#include <exdisp.h>

#include "platform/forms/win32/win32_forms.h"

namespace forms::win32 {
namespace {

class SystemBrowser : public Browser {
public:
    SystemBrowser(HWND host, IWebBrowser2* web) : host_(host), web_(web) {}
    ~SystemBrowser() override {
        web_->Release();
        if (IsWindow(host_)) DestroyWindow(host_);
    }
    void navigate(const std::u16string& address) override {
        VARIANT url;
        VariantInit(&url);
        url.vt = VT_BSTR;
        url.bstrVal = SysAllocString(reinterpret_cast<const wchar_t*>(address.c_str()));
        VARIANT none;
        VariantInit(&none);
        web_->Navigate2(&url, &none, &none, &none, &none);
        VariantClear(&url);
    }

private:
    HWND host_;
    IWebBrowser2* web_;
};

}  // namespace

std::unique_ptr<Browser> systemBrowser(HWND parent) {
    HMODULE atl = LoadLibraryW(L"atl.dll");
    if (!atl) return nullptr;
    using Init = BOOL(WINAPI*)();
    using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
    auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxWinInit")));
    auto getControl = reinterpret_cast<GetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")));
    if (!init || !getControl || !init()) return nullptr;
    RECT rc;
    GetClientRect(parent, &rc);
    HWND host = CreateWindowExW(0, L"AtlAxWin", L"Shell.Explorer.2", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom,
                                parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!host) return nullptr;
    IUnknown* unknown = nullptr;
    IWebBrowser2* web = nullptr;
    if (SUCCEEDED(getControl(host, &unknown)) && unknown) {
        unknown->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&web));
        unknown->Release();
    }
    if (!web) {
        DestroyWindow(host);
        return nullptr;
    }
    return std::make_unique<SystemBrowser>(host, web);
}

}  // namespace forms::win32
