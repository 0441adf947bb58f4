/*
 * Turns the host's COM calls into calls on the add-in's C++ interfaces, and their outcome into an
 * HRESULT. Dispatch calls go through ids_: GetIDsOfNames gives the DISPID that Invoke then looks
 * up. Connection events and GetCustomUI go through extensibility, which converts exceptions.
 * connection_ and ribbon_ point into the object addin_ owns and live no longer than it does. The
 * server starts with one reference, which belongs to the caller of create, and deletes itself at
 * the last Release.
 */
#include "platform/office/win32/addin_server.h"

#include <new>

namespace office::win32 {

using com::win32::fromBstr;
using com::win32::toBstr;

namespace {

// A null add-in ends here too, since dynamic_cast of a null pointer gives null.
const com::Dispatchable& tableOf(const com::ObjectPtr& addin) {
    auto* t = dynamic_cast<const com::Dispatchable*>(addin.get());
    if (!t) com::raiseError(com::errObjectRequired);
    return *t;
}

}  // namespace

AddinServer* AddinServer::create(com::ObjectPtr addin, com::win32::ObjectCodec codec,
                                 std::vector<std::pair<std::u16string, DISPID>> ids) {
    return new AddinServer(std::move(addin), std::move(codec), std::move(ids));
}

// The members are initialised in the order the class declares them. addin_ must stay first,
// because the others read it after the parameter has been moved from.
AddinServer::AddinServer(com::ObjectPtr addin, com::win32::ObjectCodec codec,
                         std::vector<std::pair<std::u16string, DISPID>> ids)
    : addin_(std::move(addin)),
      connection_(dynamic_cast<office::IDTExtensibility2*>(addin_.get())),
      ribbon_(dynamic_cast<office::IRibbonExtensibility*>(addin_.get())),
      codec_(std::move(codec)),
      ids_(tableOf(addin_).dispatch(), std::move(ids)) {
    if (!connection_) com::raiseError(com::errObjectRequired);
    // Locking comes last: if the constructor throws, the destructor does not run, and a lock taken
    // earlier would never be released.
    com::win32::lockModule();
}

AddinServer::~AddinServer() { com::win32::unlockModule(); }

HRESULT AddinServer::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown and IDispatch go through the same base each time, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IDTExtensibility2))
        *out = static_cast<IDTExtensibility2*>(this);
    else if (ribbon_ && IsEqualIID(iid, IID_IRibbonExtensibility))
        *out = static_cast<IRibbonExtensibility*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG AddinServer::AddRef() { return ++refs_; }

ULONG AddinServer::Release() {
    // The count is kept in a local because the members are gone after the delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT AddinServer::GetTypeInfoCount(UINT* n) {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}

HRESULT AddinServer::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT AddinServer::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return com::win32::resolveNames(names, count, ids, [this](std::u16string_view n) { return ids_.idOf(n); });
}

HRESULT AddinServer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei,
                            UINT* argErr) {
    if (!ids_.nameOf(id)) return DISP_E_MEMBERNOTFOUND;
    AddRef();  // a callback may disconnect the add-in and drop the host's last reference
    const HRESULT hr = com::win32::invokeMember(flags, params, result, ei, argErr, codec_,
                                                [this, id](com::win32::Call& c) { return ids_.call(id, c); });
    Release();
    return hr;
}

// The connection events report failure as an HRESULT; the host shows no error text for them.
template <class F>
HRESULT AddinServer::extensibility(F&& f) {
    // Holds the server for the length of the call, as Invoke does; hr is a local because Release
    // may delete the object.
    AddRef();
    HRESULT hr = S_OK;
    try {
        f();
    } catch (const com::Error&) {
        hr = E_FAIL;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    Release();
    return hr;
}

// A missing array gives empty arguments. Otherwise the array is wrapped in a VARIANT and
// converted; for an array of variants vt becomes VT_ARRAY | VT_VARIANT, 0x2000 | 12 = 0x200C. The
// result is a separate list, and the event methods do not write it back to the host's array.
com::Args AddinServer::customArgs(SAFEARRAY** custom) const {
    if (!custom || !*custom) return {};
    VARIANT view;  // borrows the caller's array: never cleared here
    VariantInit(&view);
    VARTYPE elem = VT_VARIANT;
    if (FAILED(SafeArrayGetVartype(*custom, &elem))) elem = VT_VARIANT;
    view.vt = static_cast<VARTYPE>(VT_ARRAY | elem);
    view.parray = *custom;
    const com::Variant all = com::win32::fromVariant(view, codec_);
    return all.asArray().data;
}

HRESULT AddinServer::OnConnection(IDispatch* Application, int ConnectMode, IDispatch* AddInInst,
                                  SAFEARRAY** custom) {
    return extensibility([&] {
        // The add-in sees the application through its object model (excel.h's over the
        // application's IDispatch, as the add-in's codec makes it).
        const com::ObjectPtr app = !Application         ? nullptr
                                   : codec_.application ? codec_.application(Application)
                                                        : codec_.fromDispatch(Application);
        const com::ObjectPtr inst = AddInInst ? codec_.fromDispatch(AddInInst) : nullptr;
        com::Args args = customArgs(custom);
        connection_->OnConnection(app, ConnectMode, inst, args);
    });
}

HRESULT AddinServer::OnDisconnection(int RemoveMode, SAFEARRAY** custom) {
    return extensibility([&] {
        com::Args args = customArgs(custom);
        connection_->OnDisconnection(RemoveMode, args);
    });
}

HRESULT AddinServer::OnAddInsUpdate(SAFEARRAY** custom) {
    return extensibility([&] {
        com::Args args = customArgs(custom);
        connection_->OnAddInsUpdate(args);
    });
}

HRESULT AddinServer::OnStartupComplete(SAFEARRAY** custom) {
    return extensibility([&] {
        com::Args args = customArgs(custom);
        connection_->OnStartupComplete(args);
    });
}

HRESULT AddinServer::OnBeginShutdown(SAFEARRAY** custom) {
    return extensibility([&] {
        com::Args args = customArgs(custom);
        connection_->OnBeginShutdown(args);
    });
}

// The result is cleared first, so a failing add-in leaves null. ribbon_ needs no test here, as
// QueryInterface gives out this interface only when it is set.
HRESULT AddinServer::GetCustomUI(BSTR RibbonID, BSTR* RibbonXml) {
    if (!RibbonXml) return E_POINTER;
    *RibbonXml = nullptr;
    return extensibility([&] { *RibbonXml = toBstr(ribbon_->GetCustomUI(fromBstr(RibbonID))); });
}

}  // namespace office::win32
