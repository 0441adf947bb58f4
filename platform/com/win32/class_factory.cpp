#include "platform/com/win32/class_factory.h"

#include "platform/com/win32/dispatch_server.h"

namespace com::win32 {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* made = nullptr;
    const HRESULT hr = guarded(nullptr, [&]() -> HRESULT {
        made = make_();
        return made ? S_OK : E_OUTOFMEMORY;
    });
    if (FAILED(hr)) return hr == DISP_E_EXCEPTION ? E_FAIL : hr;
    const HRESULT q = made->QueryInterface(iid, out);
    made->Release();  // the caller's reference, if any, is the one QueryInterface gave
    return q;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock)
        lockModule();
    else
        unlockModule();
    return S_OK;
}

HRESULT canUnloadNow() noexcept { return objectsAlive() == 0 ? S_OK : S_FALSE; }

}  // namespace com::win32
