// The entry points COM calls in tallyvane.dll. They carry the module's own entry points
// (module_entry.cpp), which register through the registry calls of platform/win: in this
// module those are Windows' own registry (registry_win32/), per user.
#include <windows.h>
#include <ole2.h>

#include "platform/office/addin_interfaces.h"

namespace {

// Nothing thrown may leave a COM entry point: the callers are system frames.
template <class F>
HRESULT guarded(F f) {
    try {
        return static_cast<HRESULT>(f());
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

extern "C" {

// The module serves no COM class yet (the COM shell around the add-in object is still to
// come), so every class asked for is one it does not serve.
STDAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow(void) { return guarded([] { return TvDllCanUnloadNow(); }); }

STDAPI DllRegisterServer(void) { return guarded([] { return TvDllRegisterServer(); }); }

STDAPI DllUnregisterServer(void) { return guarded([] { return TvDllUnregisterServer(); }); }

}  // extern "C"
