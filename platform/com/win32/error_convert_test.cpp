#include "platform/com/win32/error_convert.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/win32/variant_convert.h"

using namespace com;
using namespace com::win32;

TEST(ErrorToCom, HostNumbersGoInTheirFacility) {
    struct Case {
        long number;
        unsigned long scode;
    };
    for (auto c : {Case{errAppDefined, 0x800A03ECu}, Case{errSubscript, 0x800A0009u},
                   Case{errTypeMismatch, 0x800A000Du}, Case{errObjectRequired, 0x800A01A8u},
                   Case{static_cast<long>(E_FAIL), static_cast<unsigned long>(E_FAIL)}}) {
        EXCEPINFO ei{};
        EXPECT_EQ(toExcepinfo(Error(c.number), &ei), DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<unsigned long>(ei.scode), c.scode) << c.number;
        EXPECT_EQ(ei.wCode, 0) << "scode and wCode are exclusive";
        EXPECT_EQ(fromBstr(ei.bstrDescription), Error(c.number).description());
        EXPECT_EQ(fromBstr(ei.bstrSource), u"Tallyvane");
        clearExcepinfo(&ei);
    }
    EXPECT_EQ(toExcepinfo(Error(errSubscript), nullptr), DISP_E_EXCEPTION);
}

TEST(ErrorFromCom, FailuresBecomeTheNumbersAClientSees) {
    struct Case {
        const char* what;
        HRESULT hr;
        long number;
    };
    const Case cases[] = {
        {"unknown name", DISP_E_UNKNOWNNAME, errNotSupported},
        {"no such member", DISP_E_MEMBERNOTFOUND, errNotSupported},
        {"type mismatch", DISP_E_TYPEMISMATCH, errTypeMismatch},
        {"argument count", DISP_E_BADPARAMCOUNT, errWrongArgCount},
        {"argument not optional", DISP_E_PARAMNOTOPTIONAL, errWrongArgCount},
        {"overflow", DISP_E_OVERFLOW, errOverflow},
        {"bad index", DISP_E_BADINDEX, errSubscript},
        {"invalid argument", E_INVALIDARG, errInvalidCall},
        {"out of memory", E_OUTOFMEMORY, 7},
        {"host number as HRESULT", static_cast<HRESULT>(0x800A0005u), errInvalidCall},
        {"any other failure keeps its HRESULT", E_NOINTERFACE, static_cast<long>(E_NOINTERFACE)},
    };
    for (const auto& c : cases) EXPECT_EQ(fromHresult(c.hr, nullptr).number(), c.number) << c.what;
    EXPECT_EQ(fromHresult(E_NOINTERFACE, nullptr, u"Range").description(), u"Automation error: Range");
}

namespace {
HRESULT STDMETHODCALLTYPE fillLater(EXCEPINFO* ei) {
    ei->scode = static_cast<SCODE>(0x800A01A8u);
    ei->bstrDescription = SysAllocString(L"filled late");
    return S_OK;
}
}  // namespace

TEST(ErrorFromCom, ExceptionInfoGivesNumberAndDescription) {
    EXCEPINFO ei{};
    ei.scode = static_cast<SCODE>(0x800A03ECu);
    ei.bstrDescription = SysAllocString(L"Unable to get the Find property");
    Error e = fromHresult(DISP_E_EXCEPTION, &ei);
    EXPECT_EQ(e.number(), errAppDefined);
    EXPECT_EQ(e.description(), u"Unable to get the Find property");
    EXPECT_EQ(ei.bstrDescription, nullptr) << "the strings are released";

    EXCEPINFO byCode{};
    byCode.wCode = 1004;
    EXPECT_EQ(fromHresult(DISP_E_EXCEPTION, &byCode).number(), errAppDefined);

    EXCEPINFO foreign{};
    foreign.scode = E_ACCESSDENIED;
    EXPECT_EQ(fromHresult(DISP_E_EXCEPTION, &foreign).number(), static_cast<long>(E_ACCESSDENIED));

    EXCEPINFO blank{};
    EXPECT_EQ(fromHresult(DISP_E_EXCEPTION, &blank).number(), static_cast<long>(DISP_E_EXCEPTION));

    EXCEPINFO deferred{};
    deferred.pfnDeferredFillIn = fillLater;
    Error d = fromHresult(DISP_E_EXCEPTION, &deferred);
    EXPECT_EQ(d.number(), errObjectRequired);
    EXPECT_EQ(d.description(), u"filled late");
}

TEST(ErrorRoundTrip, NumbersAndDescriptionsSurviveBothWays) {
    for (long n : {5L, 6L, 9L, 11L, 13L, 53L, 91L, 424L, 438L, 1004L, static_cast<long>(E_FAIL)}) {
        for (const char16_t* desc : {u"", u"Subscript out of rånge"}) {
            const Error sent(n, desc);
            EXCEPINFO ei{};
            const Error got = fromHresult(toExcepinfo(sent, &ei), &ei);
            EXPECT_EQ(got.number(), n);
            EXPECT_EQ(got.description(), sent.description()) << n;
        }
    }
}

TEST(Guarded, NothingThrownGetsPast) {
    EXCEPINFO ei{};
    EXPECT_EQ(guarded(&ei, []() -> HRESULT { raiseError(errSubscript); }), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<unsigned long>(ei.scode), 0x800A0009u);
    clearExcepinfo(&ei);
    EXPECT_EQ(guarded(&ei, []() -> HRESULT { throw std::runtime_error("x"); }), E_UNEXPECTED);
    EXPECT_EQ(guarded(&ei, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(guarded(&ei, []() -> HRESULT { throw 3; }), E_UNEXPECTED);
    EXPECT_EQ(guarded(&ei, []() -> HRESULT { return S_FALSE; }), S_FALSE);
}
