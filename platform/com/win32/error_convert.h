#pragma once
// com::Error <-> HRESULT and EXCEPINFO. The host's error n travels as DISP_E_EXCEPTION
// with scode 0x800A0000|n (1004 is 0x800A03EC); a failure that is no host error keeps its
// HRESULT as its number, as automation clients show it.
#include <windows.h>
#include <oaidl.h>

#include <string_view>

#include "platform/com/error.h"

namespace com::win32 {

inline constexpr long errWrongArgCount = 450;

// Fills ei (when given) and returns DISP_E_EXCEPTION.
HRESULT toExcepinfo(const Error& e, EXCEPINFO* ei);

// The error a failed call stands for; releases the strings of ei. what names the member
// when the callee gave no description.
Error fromHresult(HRESULT hr, EXCEPINFO* ei, std::u16string_view what = {});

void clearExcepinfo(EXCEPINFO* ei);

// Runs f at a COM boundary: nothing thrown gets past it.
template <class F>
HRESULT guarded(EXCEPINFO* ei, F&& f) noexcept {
    try {
        return f();
    } catch (const Error& e) {
        return toExcepinfo(e, ei);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace com::win32
