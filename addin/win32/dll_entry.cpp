// The entry points COM calls in tallyvane.dll. The classes are served through COM's class
// factory: Connect as one COM identity over the add-in object (its DISPIDs from the type
// library this module carries), cbTLVN30_QVS as a button-event sink. Registration is the
// module's own (module_entry.cpp), through Windows' own registry (registry_win32/), per user.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/language_menu.h"
#include "addin/registration.h"
#include "platform/com/error.h"
#include "platform/com/win32/class_factory.h"
#include "platform/excel/win32/model_client.h"
#include "platform/office/addin_interfaces.h"
#include "platform/office/win32/addin_server.h"
#include "platform/office/win32/button_events_sink.h"
#include "platform/office/win32/picture.h"
#include "platform/office/win32/ribbon_objects.h"

namespace {

using com::win32::fromBstr;

// Nothing thrown may leave a COM entry point: the callers are system frames.
template <class F>
HRESULT guarded(F f) {
    try {
        return static_cast<HRESULT>(f());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

std::wstring thisModulePath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&thisModulePath), &self))
        com::raiseError(com::errFileNotFound);
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) com::raiseError(com::errFileNotFound);
        if (n < path.size()) return path.substr(0, n);
        path.resize(path.size() * 2);
    }
}

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// The members of a dispatch interface of this module's type library, with their DISPIDs.
std::vector<std::pair<std::u16string, DISPID>> typeLibraryIds(const std::u16string& iid) {
    GUID guid{};
    if (FAILED(IIDFromString(com::win32::wide(iid), &guid))) com::raiseError(com::errAppDefined);
    Released<ITypeLib> lib;
    if (FAILED(LoadTypeLibEx(thisModulePath().c_str(), REGKIND_NONE, &lib.p)))
        com::raiseError(com::errAppDefined, u"The module's type library cannot be read");
    Released<ITypeInfo> info;
    if (FAILED(lib.p->GetTypeInfoOfGuid(guid, &info.p)))
        com::raiseError(com::errAppDefined, u"The type library does not describe " + iid);
    TYPEATTR* attr = nullptr;
    if (FAILED(info.p->GetTypeAttr(&attr))) com::raiseError(com::errAppDefined);
    std::vector<std::pair<std::u16string, DISPID>> ids;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info.p->GetFuncDesc(i, &f))) continue;
        BSTR name = nullptr;
        if (SUCCEEDED(info.p->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr))) {
            ids.emplace_back(fromBstr(name), f->memid);
            SysFreeString(name);
        }
        info.p->ReleaseFuncDesc(f);
    }
    info.p->ReleaseTypeAttr(attr);
    return ids;
}

const std::vector<std::pair<std::u16string, DISPID>>& connectIds() {
    static const auto ids = typeLibraryIds(tv::registration::kConnectInterfaceId);
    return ids;
}

// Whether the object has a member of that name (our calls never send a name it lacks).
bool answers(IDispatch* d, const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    return SUCCEEDED(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// The ribbon's objects and pictures, and the object model over the application's IDispatch. A
// range the application passes to a method (WordCount(Range("A1:B2"))) comes in as a range,
// which the methods take as their text.
const com::win32::ObjectCodec& codec() {
    static const com::win32::ObjectCodec c = [] {
        com::win32::ObjectCodec model = excel::win32::clientCodec();
        model.fromDispatch = [](IDispatch* d) -> com::ObjectPtr {
            if (d && answers(d, L"Address") && answers(d, L"Cells")) return excel::win32::proxyOver<excel::Range>(d);
            return excel::win32::clientCodec().fromDispatch(d);
        };
        com::win32::ObjectCodec addin = office::win32::addinCodec(std::move(model));
        // The image callbacks answer a picture; the application takes it as an IPictureDisp.
        addin.toDispatch = [others = addin.toDispatch](const com::ObjectPtr& o) -> IDispatch* {
            if (auto picture = std::dynamic_pointer_cast<tv::StdPicture>(o))
                return office::win32::pictureOfDib(picture->bitmap());
            return others(o);
        };
        return addin;
    }();
    return c;
}

com::win32::ClassFactory g_connectFactory([]() -> IUnknown* {
    auto* server = office::win32::AddinServer::create(std::make_shared<Connect>(), codec(), connectIds());
    return static_cast<office::win32::IDTExtensibility2*>(server);
});

// A sink made through COM hands its Click to the menu dispatcher, like the ones the menu
// makes for its buttons.
com::win32::ClassFactory g_sinkFactory([]() -> IUnknown* {
    auto sink = std::make_shared<cbTLVN30_QVS>();
    return office::win32::ButtonEventsSink::create(
        [sink](const com::Variant& ctrl, bool& cancel) {
            // The application's button comes in untyped, as any IDispatch does: typed here.
            std::shared_ptr<office::CommandBarButton> button;
            if (ctrl.isObject()) {
                IDispatch* d = excel::win32::dispatchOf(ctrl.asObject());
                button = d ? excel::win32::proxyOver<office::CommandBarButton>(d)
                           : std::dynamic_pointer_cast<office::CommandBarButton>(ctrl.asObject());
            }
            if (!button) com::raiseError(com::errTypeMismatch);
            sink->cbBtn_Click(button, cancel);
        },
        codec());
});

bool isClass(REFCLSID asked, const char16_t* clsid) {
    CLSID c{};
    return SUCCEEDED(IIDFromString(com::win32::wide(clsid), &c)) && IsEqualCLSID(asked, c);
}

}  // namespace

extern "C" {

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return guarded([&]() -> HRESULT {
        if (isClass(rclsid, Connect::kClsid)) return g_connectFactory.QueryInterface(riid, ppv);
        if (isClass(rclsid, cbTLVN30_QVS::kClsid)) return g_sinkFactory.QueryInterface(riid, ppv);
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}

// Both the COM objects (and factory locks) and the add-in objects behind them count.
STDAPI DllCanUnloadNow(void) {
    return guarded([] {
        return com::win32::canUnloadNow() == S_OK && TvDllCanUnloadNow() == office::kSOk ? S_OK : S_FALSE;
    });
}

STDAPI DllRegisterServer(void) { return guarded([] { return TvDllRegisterServer(); }); }

STDAPI DllUnregisterServer(void) { return guarded([] { return TvDllUnregisterServer(); }); }

}  // extern "C"
