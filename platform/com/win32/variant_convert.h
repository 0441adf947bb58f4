#pragma once
// com::Variant <-> VARIANT, as values cross an IDispatch in either direction.
// Numbers travel as VT_R8, dates as VT_DATE, cell errors as VT_ERROR 0x800A0000|code,
// arrays as 1-based two-dimensional SAFEARRAYs of VARIANT, Nothing as a null VT_DISPATCH.
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace com::win32 {

// wchar_t and char16_t are both UTF-16 code units on Windows.
std::u16string fromBstr(BSTR b);
BSTR toBstr(std::u16string_view s);  // raises 7 when out of memory
inline const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// How objects cross: each side says how its objects become an IDispatch and back.
// toDispatch returns a reference the caller owns (AddRef'd); fromDispatch takes its own.
struct ObjectCodec {
    std::function<IDispatch*(const ObjectPtr&)> toDispatch;
    std::function<ObjectPtr(IDispatch*)> fromDispatch;
    // The application an add-in is connected to, as the add-in's object model sees it
    // (when unset, fromDispatch's object).
    std::function<ObjectPtr(IDispatch*)> application = {};
};

// An argument the caller left out (VT_ERROR DISP_E_PARAMNOTFOUND).
class Missing : public Object {};
Variant missing();
bool isMissing(const Variant& v);

// Both raise com::Error (13 for a value that has no com::Variant form) and leave
// nothing allocated behind when they do; out is VT_EMPTY then.
void toVariant(const Variant& v, VARIANT* out, const ObjectCodec& codec);
Variant fromVariant(const VARIANT& v, const ObjectCodec& codec);

// A VARIANT that clears itself.
class VariantHolder {
public:
    VariantHolder() { VariantInit(&v_); }
    ~VariantHolder() { VariantClear(&v_); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    VARIANT* get() { return &v_; }
    const VARIANT& operator*() const { return v_; }

private:
    VARIANT v_;
};

}  // namespace com::win32
