#pragma once
// The serving side of IDispatch: names resolved without regard to case, arguments and
// results converted to com::Variant, com::Error returned as DISP_E_EXCEPTION. Nothing thrown
// gets out of an interface method.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/win32/error_convert.h"
#include "platform/com/win32/variant_convert.h"

namespace com::win32 {

// Objects and locks this module has handed out and not yet seen released: the answer of
// DllCanUnloadNow is S_OK only at zero.
long objectsAlive();
void lockModule();
void unlockModule();

// What a member receives: the flags of the call and its arguments in call order (a put's
// value last). Writing to an argument writes back to a caller's by-reference VARIANT.
struct Call {
    WORD flags = DISPATCH_METHOD;
    Args args;
    bool isPut() const { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
};

// The body of GetIDsOfNames: only the first name is a member; our members take no named
// arguments, so any further name is unknown.
HRESULT resolveNames(LPOLESTR* names, UINT count, DISPID* ids,
                     const std::function<DISPID(std::u16string_view)>& idOf) noexcept;

// The body of Invoke around one member.
HRESULT invokeMember(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei, UINT* argErr,
                     const ObjectCodec& codec, const std::function<Variant(Call&)>& member) noexcept;

// An object with IDispatch alone. Subclasses name and run the members.
class DispatchObject : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* ei, UINT* argErr) override;

protected:
    explicit DispatchObject(ObjectCodec codec);
    virtual ~DispatchObject();
    virtual DISPID idOf(std::u16string_view name) const = 0;  // DISPID_UNKNOWN when none
    virtual bool has(DISPID id) const = 0;
    virtual Variant call(DISPID id, Call& call) = 0;
    // Further interfaces of the same identity (an event dispinterface, a connection point
    // container): set *out without AddRef and return true.
    virtual bool queryOther(REFIID, void** out) { return false; }
    const ObjectCodec& codec() const { return codec_; }

private:
    std::atomic<ULONG> refs_{1};
    ObjectCodec codec_;
};

// The DISPIDs of a com::Dispatch table: given per name (a type library's), or the
// table's order from 1. A listed name the table lacks is not served.
class DispatchIds {
public:
    DispatchIds(const Dispatch& table, std::vector<std::pair<std::u16string, DISPID>> ids = {});
    DISPID idOf(std::u16string_view name) const;       // DISPID_UNKNOWN when none
    const std::u16string* nameOf(DISPID id) const;     // null when none
    Variant call(DISPID id, Call& call) const;         // raises 438 when none

private:
    const Dispatch* table_;
    std::vector<std::pair<std::u16string, DISPID>> ids_;
};

// A com::Dispatch table served as IDispatch.
class DispatchTable final : public DispatchObject {
public:
    // The object that owns the table is kept alive as long as the COM object.
    static DispatchTable* create(std::shared_ptr<const Dispatchable> owner, ObjectCodec codec,
                                 std::vector<std::pair<std::u16string, DISPID>> ids = {});

private:
    DispatchTable(std::shared_ptr<const Dispatchable> owner, ObjectCodec codec,
                  std::vector<std::pair<std::u16string, DISPID>> ids);
    DISPID idOf(std::u16string_view name) const override { return ids_.idOf(name); }
    bool has(DISPID id) const override { return ids_.nameOf(id) != nullptr; }
    Variant call(DISPID id, Call& c) override { return ids_.call(id, c); }
    std::shared_ptr<const Dispatchable> owner_;
    DispatchIds ids_;
};

}  // namespace com::win32
