#pragma once
// The class factory an in-process server hands out from DllGetClassObject, and the answer
// of DllCanUnloadNow. Factories are static: they count as locks only through LockServer.
#include <windows.h>
#include <unknwn.h>

#include <functional>

namespace com::win32 {

class ClassFactory final : public IClassFactory {
public:
    // make returns a new object with one reference, or raises com::Error.
    explicit ClassFactory(std::function<IUnknown*()> make) : make_(std::move(make)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    std::function<IUnknown*()> make_;
};

// S_OK when no object or lock of this module is alive, else S_FALSE.
HRESULT canUnloadNow() noexcept;

}  // namespace com::win32
