/*
 * Converts values between com::Variant and VARIANT in both directions, recursing through arrays
 * element by element. toVariant builds a VARIANT that its caller owns, and fromVariant works on a
 * private copy, leaving its input as it was. Objects go through the ObjectCodec, while failed
 * system calls pass through check and become raised errors. Guards and holders own whatever is
 * half built, so a raise at any depth frees it.
 */
#include "platform/com/win32/variant_convert.h"

#include <memory>

#include "platform/com/error.h"

namespace com::win32 {

namespace {

// The high word that marks a cell error inside an SCODE; the low 16 bits carry its number.
constexpr unsigned long kHostFacility = 0x800A0000u;
constexpr long errOutOfMemory = 7;

// Running out of memory keeps its own error number; every other failure is reported as a type
// mismatch.
void check(HRESULT hr) {
    if (hr == E_OUTOFMEMORY) raiseError(errOutOfMemory, u"Out of memory");
    if (FAILED(hr)) raiseError(errTypeMismatch);
}

// Frees a SAFEARRAY unless it was handed on.
struct ArrayGuard {
    SAFEARRAY* sa;
    ~ArrayGuard() {
        if (sa) SafeArrayDestroy(sa);
    }
};

SAFEARRAY* arrayOut(const VArray& a, const ObjectCodec& codec) {
    // Bounds and indices are 32-bit in a SAFEARRAY, so larger sizes are refused before the casts
    // below could cut them off.
    if (a.rows < 0 || a.cols < 0 || a.rows > 0x7FFFFFFF || a.cols > 0x7FFFFFFF) raiseError(errOverflow, u"Overflow");
    // The second number of each pair is the lower bound, so both dimensions count from 1.
    SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(a.rows), 1}, {static_cast<ULONG>(a.cols), 1}};
    ArrayGuard guard{SafeArrayCreate(VT_VARIANT, 2, b)};
    if (!guard.sa) raiseError(errOutOfMemory, u"Out of memory");
    for (int64_t r = 0; r < a.rows; ++r)
        for (int64_t c = 0; c < a.cols; ++c) {
            // Row 0, column 2 of the VArray becomes element (1, 3).
            LONG idx[2] = {static_cast<LONG>(r + 1), static_cast<LONG>(c + 1)};
            VariantHolder e;
            toVariant(a.at(r, c), e.get(), codec);
            // SafeArrayPutElement stores a copy, so e still frees its own value.
            check(SafeArrayPutElement(guard.sa, idx, e.get()));
        }
    // Clearing the guard's pointer hands the array to the caller; otherwise the guard would
    // destroy it on return.
    SAFEARRAY* done = guard.sa;
    guard.sa = nullptr;
    return done;
}

// Element types a SAFEARRAY may hold that fit in a VARIANT's value field.
bool scalarElement(VARTYPE vt) {
    // VT_DECIMAL is left out because a DECIMAL fills the whole VARIANT, including the bytes of vt.
    switch (vt) {
        case VT_VARIANT: case VT_BSTR: case VT_BOOL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2:
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY:
        case VT_DATE: case VT_ERROR: case VT_DISPATCH: case VT_UNKNOWN: case VT_I8: case VT_UI8:
            return true;
        default:
            return false;
    }
}

// One-dimensional arrays become one row, as the host writes them across a row.
Variant arrayIn(SAFEARRAY* sa, VARTYPE elem, const ObjectCodec& codec) {
    const UINT dims = SafeArrayGetDim(sa);
    if ((dims != 1 && dims != 2) || !scalarElement(elem)) raiseError(errTypeMismatch);
    LONG lo[2] = {0, 0}, hi[2] = {0, 0};
    for (UINT d = 0; d < dims; ++d) {
        check(SafeArrayGetLBound(sa, d + 1, &lo[d]));
        check(SafeArrayGetUBound(sa, d + 1, &hi[d]));
    }
    if (dims == 1) {
        // The only dimension moves to the columns and the row range becomes 0 to 0. Bounds 0 to 2
        // give lo = {0, 0} and hi = {0, 2}, so 1 row and 3 columns.
        lo[1] = lo[0], hi[1] = hi[0];
        lo[0] = hi[0] = 0;
    }
    VArray a;
    // Widened to 64 bits before subtracting, so extreme bounds cannot overflow. An empty dimension
    // has its upper bound one below the lower and gives 0.
    a.rows = static_cast<int64_t>(hi[0]) - lo[0] + 1;
    a.cols = static_cast<int64_t>(hi[1]) - lo[1] + 1;
    // An array with an empty dimension becomes 0 by 0, whatever the other dimension holds.
    if (a.rows <= 0 || a.cols <= 0) a.rows = a.cols = 0;
    a.data.resize(static_cast<size_t>(a.rows * a.cols));
    for (int64_t r = 0; r < a.rows; ++r)
        for (int64_t c = 0; c < a.cols; ++c) {
            LONG idx2[2] = {static_cast<LONG>(lo[0] + r), static_cast<LONG>(lo[1] + c)};
            // A one-dimensional array takes a single index, which is the column entry here.
            LONG* idx = dims == 1 ? &idx2[1] : idx2;
            VariantHolder e;
            if (elem == VT_VARIANT) {
                check(SafeArrayGetElement(sa, idx, e.get()));
            } else {
                // The element is copied into the value field, which every scalar shares.
                check(SafeArrayGetElement(sa, idx, &e.get()->llVal));
                // Set only after the copy succeeded; until then e is VT_EMPTY and its destructor
                // has nothing to free. From here on it releases the copied string or interface.
                e.get()->vt = elem;
            }
            a.at(r, c) = fromVariant(*e, codec);
        }
    return Variant(std::move(a));
}

}  // namespace

std::u16string fromBstr(BSTR b) {
    // The length comes from the BSTR's prefix, so embedded zero characters survive. A null BSTR
    // counts as an empty string.
    return b ? std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b)) : std::u16string();
}

BSTR toBstr(std::u16string_view s) {
    // Checked before the size is narrowed to UINT.
    if (s.size() > 0x7FFFFFF0u) raiseError(errOutOfMemory, u"Out of memory");
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
    if (!b) raiseError(errOutOfMemory, u"Out of memory");
    return b;
}

Variant missing() {
    // All omitted arguments share this one object, though isMissing goes by type and not by
    // identity.
    static const ObjectPtr one = std::make_shared<Missing>();
    return Variant(one);
}

bool isMissing(const Variant& v) { return v.as<Missing>() != nullptr; }

void toVariant(const Variant& v, VARIANT* out, const ObjectCodec& codec) {
    // Overwrites out without clearing it, so out must not own anything yet. In the cases below
    // that can raise, vt is set only after the value is ready, which leaves VT_EMPTY behind on
    // failure.
    VariantInit(out);
    using T = Variant::Type;
    switch (v.type()) {
        case T::Empty:
            break;
        case T::Boolean:
            out->boolVal = v.asBool() ? VARIANT_TRUE : VARIANT_FALSE;
            out->vt = VT_BOOL;
            break;
        case T::Double:
            if (v.isDate()) {
                out->date = v.asDouble();
                out->vt = VT_DATE;
            } else {
                out->dblVal = v.asDouble();
                out->vt = VT_R8;
            }
            break;
        case T::String:
            out->bstrVal = toBstr(v.asString());
            out->vt = VT_BSTR;
            break;
        case T::Error:
            // Error number 2042 (0x7FA) becomes 0x800A07FA; fromVariant masks the same 16 bits
            // back out.
            out->scode = static_cast<SCODE>(kHostFacility | (static_cast<unsigned>(v.asError()) & 0xFFFFu));
            out->vt = VT_ERROR;
            break;
        case T::Object:
            if (isMissing(v)) {
                out->scode = DISP_E_PARAMNOTFOUND;
                out->vt = VT_ERROR;
            } else {
                // toDispatch returns an owned reference, which passes straight to out. A null
                // object becomes a null VT_DISPATCH, but an object the codec cannot express is a
                // type mismatch.
                IDispatch* d = v.asObject() ? codec.toDispatch(v.asObject()) : nullptr;
                if (v.asObject() && !d) raiseError(errTypeMismatch);
                out->pdispVal = d;
                out->vt = VT_DISPATCH;
            }
            break;
        case T::Array:
            out->parray = arrayOut(v.asArray(), codec);
            out->vt = VT_ARRAY | VT_VARIANT;
            break;
    }
}

Variant fromVariant(const VARIANT& in, const ObjectCodec& codec) {
    VariantHolder v;
    // VariantCopyInd follows VT_BYREF, so the cases below see plain values. The copy belongs to v
    // and is freed on every way out.
    check(VariantCopyInd(v.get(), const_cast<VARIANT*>(&in)));
    const VARIANT& x = *v;
    if (x.vt & VT_ARRAY) {
        if (!x.parray) raiseError(errTypeMismatch);
        return arrayIn(x.parray, static_cast<VARTYPE>(x.vt & VT_TYPEMASK), codec);
    }
    switch (x.vt) {
        case VT_EMPTY:
        case VT_NULL:
            return {};
        case VT_BOOL:
            return Variant(x.boolVal != VARIANT_FALSE);
        case VT_R8:
            return Variant(x.dblVal);
        case VT_DATE:
            return Variant::date(x.date);
        case VT_BSTR:
            return Variant(fromBstr(x.bstrVal));
        case VT_ERROR:
            // Has to come before the check of the high word, since DISP_E_PARAMNOTFOUND lies
            // outside kHostFacility and would be refused there.
            if (x.scode == DISP_E_PARAMNOTFOUND) return missing();
            if ((static_cast<unsigned long>(x.scode) & 0xFFFF0000u) != kHostFacility) raiseError(errTypeMismatch);
            return Variant(static_cast<CVErr>(x.scode & 0xFFFF));
        case VT_DISPATCH:
            return x.pdispVal ? Variant(codec.fromDispatch(x.pdispVal)) : Variant(ObjectPtr());
        case VT_UNKNOWN: {
            if (!x.punkVal) return Variant(ObjectPtr());
            IDispatch* d = nullptr;
            // QueryInterface adds a reference that v does not own, so it is released below both
            // after success and when fromDispatch throws.
            if (FAILED(x.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
                raiseError(errTypeMismatch);
            ObjectPtr o;
            try {
                o = codec.fromDispatch(d);
            } catch (...) {
                d->Release();
                throw;
            }
            d->Release();
            return Variant(std::move(o));
        }
        default: {
            // Every other number (integers, currency, decimal) is a Double to the add-in.
            VariantHolder d;
            // A VT_I4 of 7 comes back as 7.0; a type that cannot be changed to VT_R8 raises a type
            // mismatch through check.
            check(VariantChangeType(d.get(), v.get(), 0, VT_R8));
            return Variant((*d).dblVal);
        }
    }
}

}  // namespace com::win32
