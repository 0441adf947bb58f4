/*
 * Calls members of an IDispatch object by name. invoke gets the DISPID from the cache, converts
 * the arguments to VARIANTs, makes the call and converts the result back, turning a failed HRESULT
 * into a thrown error.
 */
#include "platform/com/win32/late_bound.h"

#include "platform/com/text.h"
#include "platform/com/win32/error_convert.h"

namespace com::win32 {

DISPID DispIdCache::lookup(IDispatch* d, std::u16string_view name) {
    // Only the key is lower-cased; the object is asked with the name as the caller spelled it. A
    // failed lookup throws before anything is stored, so it is asked again next time.
    std::u16string key = asciiLower(name);
    for (const auto& [k, id] : ids_)
        if (k == key) return id;
    std::u16string n(name);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(wide(n))};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) throw fromHresult(hr, nullptr, n);
    ids_.emplace_back(std::move(key), id);
    return id;
}

namespace {

// VARIANTs of a call, last argument first, cleared however the call ends.
struct Params {
    std::vector<VARIANT> v;
    // Every slot starts as VT_EMPTY, so the destructor can clear them all even when a conversion
    // throws halfway.
    explicit Params(size_t n) : v(n) {
        for (auto& x : v) VariantInit(&x);
    }
    ~Params() {
        for (auto& x : v) VariantClear(&x);
    }
};

}  // namespace

Variant invoke(IDispatch* d, DispIdCache& cache, std::u16string_view name, Access how, const Args& args,
               const ObjectCodec& codec) {
    if (!d) raiseError(errObjectVariable);
    const DISPID id = cache.lookup(d, name);
    const bool put = how == Access::Put || how == Access::PutRef;
    if (put && args.empty()) raiseError(errWrongArgCount, u"Wrong number of arguments or invalid property assignment");
    Params p(args.size());
    // For a put with args (index, value), v[0] is the value and v[1] the index. IDispatch expects
    // named arguments first, so the value lines up with putId.
    for (size_t i = 0; i < args.size(); ++i) toVariant(args[args.size() - 1 - i], &p.v[i], codec);
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS dp{p.v.empty() ? nullptr : p.v.data(), put ? &putId : nullptr, static_cast<UINT>(p.v.size()),
                  put ? 1u : 0u};
    VariantHolder result;
    EXCEPINFO ei{};
    UINT argErr = 0;
    const HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, static_cast<WORD>(how), &dp,
                                 put ? nullptr : result.get(), &ei, &argErr);
    if (FAILED(hr)) throw fromHresult(hr, &ei, std::u16string(name));
    // After a put, result was never passed, so this returns an empty Variant.
    return fromVariant(*result, codec);
}

}  // namespace com::win32
