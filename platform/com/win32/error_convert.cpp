#include "platform/com/win32/error_convert.h"

#include "platform/com/win32/variant_convert.h"

namespace com::win32 {

namespace {

constexpr unsigned long kHostFacility = 0x800A0000u;

bool isHostCode(unsigned long sc) { return (sc & 0xFFFF0000u) == kHostFacility; }

BSTR allocOrNull(std::u16string_view s) noexcept {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
}

}  // namespace

HRESULT toExcepinfo(const Error& e, EXCEPINFO* ei) {
    if (!ei) return DISP_E_EXCEPTION;
    *ei = EXCEPINFO{};
    const long n = e.number();
    // Numbers of the host's own range go in its facility; anything else already is an HRESULT.
    ei->scode = (n > 0 && n <= 0xFFFF) ? static_cast<SCODE>(kHostFacility | static_cast<unsigned long>(n))
                                       : static_cast<SCODE>(n);
    ei->bstrDescription = allocOrNull(e.description());
    ei->bstrSource = allocOrNull(u"Tallyvane");
    return DISP_E_EXCEPTION;
}

void clearExcepinfo(EXCEPINFO* ei) {
    if (!ei) return;
    SysFreeString(ei->bstrSource);
    SysFreeString(ei->bstrDescription);
    SysFreeString(ei->bstrHelpFile);
    ei->bstrSource = ei->bstrDescription = ei->bstrHelpFile = nullptr;
}

Error fromHresult(HRESULT hr, EXCEPINFO* ei, std::u16string_view what) {
    long number = hr;
    std::u16string desc;
    auto describe = [&](long n, const char16_t* d) {
        number = n;
        desc = d;
    };
    if (hr == DISP_E_EXCEPTION && ei) {
        if (ei->pfnDeferredFillIn) ei->pfnDeferredFillIn(ei);
        // wCode and scode are exclusive: a nonzero wCode is a host error number by itself.
        const unsigned long sc = ei->wCode ? (kHostFacility | ei->wCode) : static_cast<unsigned long>(ei->scode);
        // An exception that names no code at all stays the bare failure.
        number = isHostCode(sc) ? static_cast<long>(sc & 0xFFFF) : sc ? static_cast<long>(sc) : hr;
        desc = fromBstr(ei->bstrDescription);
        clearExcepinfo(ei);
    } else if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND) {
        describe(errNotSupported, u"Object doesn't support this property or method");
    } else if (hr == DISP_E_TYPEMISMATCH) {
        describe(errTypeMismatch, u"Type mismatch");
    } else if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL) {
        describe(errWrongArgCount, u"Wrong number of arguments or invalid property assignment");
    } else if (hr == DISP_E_OVERFLOW) {
        describe(errOverflow, u"Overflow");
    } else if (hr == DISP_E_BADINDEX) {
        describe(errSubscript, u"Subscript out of range");
    } else if (hr == E_OUTOFMEMORY) {
        describe(7, u"Out of memory");
    } else if (hr == E_INVALIDARG) {
        describe(errInvalidCall, u"Invalid procedure call or argument");
    } else if (isHostCode(static_cast<unsigned long>(hr))) {
        number = hr & 0xFFFF;
    }
    if (desc.empty() && !what.empty() && number < 0) desc = u"Automation error: " + std::u16string(what);
    return Error(number, std::move(desc));
}

}  // namespace com::win32
