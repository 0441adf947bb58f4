#include "platform/com/win32/dispatch_server.h"

#include "platform/com/text.h"

namespace com::win32 {

namespace {

std::atomic<long> g_alive{0};

// A caller's by-reference argument gets the member's new value, in the caller's own type.
void writeBack(VARIANT& target, const Variant& value, const ObjectCodec& codec) {
    if (!(target.vt & VT_BYREF)) return;
    VariantHolder fresh;
    toVariant(value, fresh.get(), codec);
    const VARTYPE base = static_cast<VARTYPE>(target.vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        VariantClear(target.pvarVal);
        if (FAILED(VariantCopy(target.pvarVal, fresh.get()))) raiseError(errTypeMismatch);
        return;
    }
    VariantHolder typed;
    if (FAILED(VariantChangeType(typed.get(), fresh.get(), 0, base))) raiseError(errTypeMismatch);
    switch (base) {
        case VT_BSTR:
            SysFreeString(*target.pbstrVal);
            *target.pbstrVal = (*typed).bstrVal;
            typed.get()->vt = VT_EMPTY;  // handed over
            break;
        case VT_BOOL: *target.pboolVal = (*typed).boolVal; break;
        case VT_I2: *target.piVal = (*typed).iVal; break;
        case VT_I4: *target.plVal = (*typed).lVal; break;
        case VT_R8: *target.pdblVal = (*typed).dblVal; break;
        case VT_DATE: *target.pdate = (*typed).date; break;
        default: break;  // other by-reference types keep their value
    }
}

}  // namespace

long objectsAlive() { return g_alive; }
void lockModule() { ++g_alive; }
void unlockModule() { --g_alive; }

HRESULT resolveNames(LPOLESTR* names, UINT count, DISPID* ids,
                     const std::function<DISPID(std::u16string_view)>& idOf) noexcept {
    if (!ids || (count && !names)) return E_POINTER;
    try {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (count == 0 || !names[0]) return DISP_E_UNKNOWNNAME;
        ids[0] = idOf(reinterpret_cast<const char16_t*>(names[0]));
        return ids[0] != DISPID_UNKNOWN && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT invokeMember(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei, UINT* argErr,
                     const ObjectCodec& codec, const std::function<Variant(Call&)>& member) noexcept {
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const UINT argc = params ? params->cArgs : 0;
    const UINT named = params ? params->cNamedArgs : 0;
    if (argc && !params->rgvarg) return E_POINTER;
    // A put names its value DISPID_PROPERTYPUT; nothing else may be named.
    if (named > 1 || (named == 1 && (!put || !params->rgdispidNamedArgs ||
                                     params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
    if (put && named != 1) return DISP_E_PARAMNOTOPTIONAL;
    // A put's members take its value as the last argument: a put without one never reaches them.
    if (named > argc) return DISP_E_BADPARAMCOUNT;
    return guarded(ei, [&]() -> HRESULT {
        Call c{flags, {}};
        c.args.reserve(argc);
        // rgvarg holds the last argument first; the named put value sits at index 0.
        for (UINT k = 0; k < argc; ++k) {
            const UINT i = put ? (k + 1 == argc ? 0 : argc - 1 - k) : argc - 1 - k;
            try {
                c.args.push_back(fromVariant(params->rgvarg[i], codec));
            } catch (const Error&) {
                if (argErr) *argErr = i;
                return DISP_E_TYPEMISMATCH;
            }
        }
        Variant r = member(c);
        for (UINT k = 0; k < argc; ++k) {
            const UINT i = put ? (k + 1 == argc ? 0 : argc - 1 - k) : argc - 1 - k;
            writeBack(params->rgvarg[i], c.args[k], codec);
        }
        if (result) toVariant(r, result, codec);
        return S_OK;
    });
}

DispatchObject::DispatchObject(ObjectCodec codec) : codec_(std::move(codec)) { ++g_alive; }
DispatchObject::~DispatchObject() { --g_alive; }

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    if (!queryOther(iid, out) || !*out) return *out = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG DispatchObject::AddRef() { return ++refs_; }

ULONG DispatchObject::Release() {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* n) {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return resolveNames(names, count, ids, [this](std::u16string_view n) { return idOf(n); });
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* ei, UINT* argErr) {
    if (!has(id)) return DISP_E_MEMBERNOTFOUND;
    AddRef();  // a member may drop the last outside reference while it runs
    const HRESULT hr = invokeMember(flags, params, result, ei, argErr, codec_,
                                    [this, id](Call& c) { return call(id, c); });
    Release();
    return hr;
}

DispatchIds::DispatchIds(const Dispatch& table, std::vector<std::pair<std::u16string, DISPID>> ids)
    : table_(&table), ids_(std::move(ids)) {
    if (ids_.empty()) {
        DISPID next = 1;
        for (const auto& n : table_->names()) ids_.emplace_back(n, next++);
    }
}

DISPID DispatchIds::idOf(std::u16string_view name) const {
    for (const auto& [n, id] : ids_)
        if (equalsNoCase(n, name) && table_->has(n)) return id;
    return DISPID_UNKNOWN;
}

const std::u16string* DispatchIds::nameOf(DISPID id) const {
    for (const auto& [n, i] : ids_)
        if (i == id && table_->has(n)) return &n;
    return nullptr;
}

Variant DispatchIds::call(DISPID id, Call& c) const {
    const std::u16string* n = nameOf(id);
    if (!n) raiseError(errNotSupported);
    return table_->invoke(*n, c.args);
}

DispatchTable* DispatchTable::create(std::shared_ptr<const Dispatchable> owner, ObjectCodec codec,
                                     std::vector<std::pair<std::u16string, DISPID>> ids) {
    return new DispatchTable(std::move(owner), std::move(codec), std::move(ids));
}

DispatchTable::DispatchTable(std::shared_ptr<const Dispatchable> owner, ObjectCodec codec,
                             std::vector<std::pair<std::u16string, DISPID>> ids)
    : DispatchObject(std::move(codec)), owner_(std::move(owner)), ids_(owner_->dispatch(), std::move(ids)) {}

}  // namespace com::win32
