#pragma once
// The add-in object as COM sees it: one identity answering IDTExtensibility2,
// IRibbonExtensibility and IDispatch (the object's dispatch table: ribbon callbacks and
// public methods, names without case, DISPIDs as given). Calls go to the add-in's own
// office:: interfaces; nothing thrown gets out.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/office/addin_interfaces.h"
#include "platform/office/win32/office_interfaces.h"

namespace office::win32 {

class AddinServer final : public IDTExtensibility2, public IRibbonExtensibility {
public:
    // addin implements office::IDTExtensibility2 and com::Dispatchable, and optionally
    // office::IRibbonExtensibility. codec turns the host's objects into the add-in's.
    static AddinServer* create(com::ObjectPtr addin, com::win32::ObjectCodec codec,
                               std::vector<std::pair<std::u16string, DISPID>> ids = {});

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* ei, UINT* argErr) override;
    // IDTExtensibility2
    HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* Application, int ConnectMode, IDispatch* AddInInst,
                                           SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection(int RemoveMode, SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) override;
    HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) override;
    // IRibbonExtensibility
    HRESULT STDMETHODCALLTYPE GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) override;

private:
    AddinServer(com::ObjectPtr addin, com::win32::ObjectCodec codec,
                std::vector<std::pair<std::u16string, DISPID>> ids);
    ~AddinServer();
    com::Args customArgs(SAFEARRAY** custom) const;
    template <class F>
    HRESULT extensibility(F&& f);

    std::atomic<ULONG> refs_{1};
    com::ObjectPtr addin_;
    office::IDTExtensibility2* connection_;
    office::IRibbonExtensibility* ribbon_;
    com::win32::ObjectCodec codec_;
    com::win32::DispatchIds ids_;
};

}  // namespace office::win32
