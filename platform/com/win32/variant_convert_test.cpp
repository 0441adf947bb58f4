/*
 * Converts values between the program's Variant and COM's VARIANT in both directions and checks
 * what arrives: toVariant fills a VARIANT, fromVariant reads one. Scalars run through tables of
 * cases, while arrays and objects are built or inspected by hand through the SAFEARRAY and
 * IDispatch calls. The last test sends values out and in again and expects them equal. Refused
 * conversions run inside raised(), whose result is compared with the expected error number.
 * VARIANTs mostly live in a VariantHolder; the by-reference test uses bare ones, because there the
 * outer VARIANT owns nothing.
 */
#include "platform/com/win32/variant_convert.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/com/error.h"
#include "platform/com/win32/test_codec.h"

using namespace com;
using namespace com::win32;
using com::win32::testing::codec;
using com::win32::testing::raised;

namespace {

// A local object that can cross into COM, because it offers a Dispatch table; its one member,
// Answer, returns 42. The plain Object used further down has no such table and is refused.
class Calc : public Object, public Dispatchable {
public:
    Calc() { d_.add(u"Answer", [](Args&) { return Variant(42); }); }
    const Dispatch& dispatch() const override { return d_; }

private:
    Dispatch d_;
};

// Each bound is {element count, lower bound}, so {1, 1} is one element with index 1. The bounds
// are copied to a vector because SafeArrayCreate takes a non-const pointer and an initializer_list
// gives only const access. The caller owns the returned array.
SAFEARRAY* variantArray(std::initializer_list<SAFEARRAYBOUND> bounds) {
    std::vector<SAFEARRAYBOUND> b(bounds);
    return SafeArrayCreate(VT_VARIANT, static_cast<UINT>(b.size()), b.data());
}

}  // namespace

TEST(VariantToCom, EachScalarRuleGivesItsType) {
    struct Case {
        const char* what;
        Variant value;
        VARTYPE vt;
        std::function<bool(const VARIANT&)> check;
    };
    // Numbers go out as VT_R8 even when whole. The text case passes its length, 5, because a
    // constructor that looks for the terminator would stop at the NUL; the astral character takes
    // two UTF-16 units, so unit 4 is its low surrogate 0xDE00. Cell errors are 0x800A0000 plus the
    // Excel error number: #N/A is 2042, which is 0x7FA. Empty text must still be a real BSTR, not
    // a null pointer.
    const Case cases[] = {
        {"empty", Variant(), VT_EMPTY, [](const VARIANT&) { return true; }},
        {"true", Variant(true), VT_BOOL, [](const VARIANT& v) { return v.boolVal == VARIANT_TRUE; }},
        {"false", Variant(false), VT_BOOL, [](const VARIANT& v) { return v.boolVal == VARIANT_FALSE; }},
        {"whole number", Variant(7), VT_R8, [](const VARIANT& v) { return v.dblVal == 7; }},
        {"fraction", Variant(-0.125), VT_R8, [](const VARIANT& v) { return v.dblVal == -0.125; }},
        {"date", Variant::date(45291.75), VT_DATE, [](const VARIANT& v) { return v.date == 45291.75; }},
        {"text with a NUL and an astral character", Variant(std::u16string(u"a\0b\U0001F600", 5)), VT_BSTR,
         [](const VARIANT& v) { return SysStringLen(v.bstrVal) == 5 && v.bstrVal[1] == 0 && v.bstrVal[4] == 0xDE00; }},
        {"empty text", Variant(u""), VT_BSTR, [](const VARIANT& v) { return v.bstrVal && SysStringLen(v.bstrVal) == 0; }},
        {"#N/A", Variant(CVErr::NA), VT_ERROR, [](const VARIANT& v) { return v.scode == SCODE(0x800A07FA); }},
        {"#DIV/0!", Variant(CVErr::Div0), VT_ERROR, [](const VARIANT& v) { return v.scode == SCODE(0x800A07D7); }},
        {"#VALUE!", Variant(CVErr::Value), VT_ERROR, [](const VARIANT& v) { return v.scode == SCODE(0x800A07DF); }},
        {"Nothing", Variant(ObjectPtr()), VT_DISPATCH, [](const VARIANT& v) { return v.pdispVal == nullptr; }},
        {"missing argument", missing(), VT_ERROR, [](const VARIANT& v) { return v.scode == DISP_E_PARAMNOTFOUND; }},
    };
    for (const auto& c : cases) {
        VariantHolder out;
        toVariant(c.value, out.get(), codec());
        EXPECT_EQ((*out).vt, c.vt) << c.what;
        EXPECT_TRUE(c.check(*out)) << c.what;
    }
}

TEST(VariantFromCom, EachScalarRuleGivesItsValue) {
    struct Case {
        const char* what;
        // Fills in a VARIANT that starts as VT_EMPTY, which is why the first case has nothing to
        // do.
        std::function<void(VARIANT&)> make;
        Variant expected;
        bool date;
    };
    // Several COM types fold into one kind of value here: the integer types and currency all
    // become numbers. VT_CY holds an integer scaled by 10,000, so 12345 reads as 1.2345.
    // VARIANT_TRUE is -1, so a bool of 1 shows that the test is for nonzero and not for that one
    // value. By COM convention a null BSTR means the same as an empty string.
    const Case cases[] = {
        {"VT_EMPTY", [](VARIANT&) {}, Variant(), false},
        {"VT_NULL is empty", [](VARIANT& v) { v.vt = VT_NULL; }, Variant(), false},
        {"VARIANT_TRUE", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = VARIANT_TRUE; }, Variant(true), false},
        {"any nonzero bool is true", [](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = 1; }, Variant(true), false},
        {"VT_R8", [](VARIANT& v) { v.vt = VT_R8, v.dblVal = 2.5; }, Variant(2.5), false},
        {"VT_I4", [](VARIANT& v) { v.vt = VT_I4, v.lVal = -70000; }, Variant(-70000), false},
        {"VT_I2", [](VARIANT& v) { v.vt = VT_I2, v.iVal = 12; }, Variant(12), false},
        {"VT_UI1", [](VARIANT& v) { v.vt = VT_UI1, v.bVal = 200; }, Variant(200), false},
        {"VT_CY", [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 12345; }, Variant(1.2345), false},
        {"VT_DATE", [](VARIANT& v) { v.vt = VT_DATE, v.date = 1.5; }, Variant::date(1.5), true},
        {"VT_BSTR", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"Zoë"); }, Variant(u"Zoë"), false},
        {"null BSTR is empty text", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = nullptr; }, Variant(u""), false},
        {"#REF!", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = SCODE(0x800A07E7); }, Variant(CVErr::Ref), false},
        {"#NUM!", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = SCODE(0x800A07F4); }, Variant(CVErr::Num), false},
        {"null dispatch is Nothing", [](VARIANT& v) { v.vt = VT_DISPATCH, v.pdispVal = nullptr; },
         Variant(ObjectPtr()), false},
        {"null unknown is Nothing", [](VARIANT& v) { v.vt = VT_UNKNOWN, v.punkVal = nullptr; },
         Variant(ObjectPtr()), false},
    };
    for (const auto& c : cases) {
        VariantHolder in;
        c.make(*in.get());
        const Variant got = fromVariant(*in, codec());
        EXPECT_EQ(got, c.expected) << c.what;
        // Checked apart from the value, so that a date arriving as the plain number 1.5 fails
        // here.
        EXPECT_EQ(got.isDate(), c.date) << c.what;
    }
    // An omitted argument shares VT_ERROR with the cell errors, and only its scode tells them
    // apart. It is recognised through isMissing() and so stands outside the table.
    VariantHolder gap;
    gap.get()->vt = VT_ERROR;
    gap.get()->scode = DISP_E_PARAMNOTFOUND;
    EXPECT_TRUE(isMissing(fromVariant(*gap, codec())));
}

TEST(VariantFromCom, ValuesWithNoComFormAreTypeMismatches) {
    // The refusals come from different places: an error code that is no cell error, a type without
    // a counterpart, an array with too many dimensions, and an array whose element type cannot be
    // converted. The last two pass a real SAFEARRAY, so the refusal depends on its shape or
    // element type and not on a null pointer.
    const std::function<void(VARIANT&)> cases[] = {
        [](VARIANT& v) { v.vt = VT_ERROR, v.scode = E_FAIL; },  // no cell error
        [](VARIANT& v) { v.vt = VT_RECORD; },
        [](VARIANT& v) {  // three dimensions
            v.vt = VT_ARRAY | VT_VARIANT, v.parray = variantArray({{1, 1}, {1, 1}, {1, 1}});
        },
        [](VARIANT& v) {  // an element type with no value form
            SAFEARRAYBOUND b{1, 0};
            v.vt = VT_ARRAY | VT_DECIMAL, v.parray = SafeArrayCreate(VT_DECIMAL, 1, &b);
        },
    };
    for (const auto& make : cases) {
        VariantHolder in;
        make(*in.get());
        EXPECT_EQ(raised([&] { fromVariant(*in, codec()); }), errTypeMismatch) << (*in).vt;
    }
}

TEST(VariantToCom, AnObjectTheCodecCannotServeIsATypeMismatchAndLeavesNothing) {
    VArray a;
    a.rows = 1, a.cols = 2;
    // The order matters: the text converts first and the object after it is refused, so the
    // failure comes when part of the array has already been converted.
    a.data = {Variant(u"kept"), Variant(std::make_shared<Object>())};
    VariantHolder out;
    EXPECT_EQ(raised([&] { toVariant(Variant(a), out.get(), codec()); }), errTypeMismatch);
    // The output is still empty after the error, so a caller never sees a half-filled array.
    EXPECT_EQ((*out).vt, VT_EMPTY);
}

TEST(VariantArrays, TwoDimensionsGoOutOneBasedRowsFirst) {
    VArray a;
    a.rows = 2, a.cols = 3;
    for (double d : {1, 2, 3, 4, 5, 6}) a.data.emplace_back(d);  // row-major
    VariantHolder out;
    toVariant(Variant(a), out.get(), codec());
    // A fatal check, since parray is read from the union next and would be meaningless under
    // another type.
    ASSERT_EQ((*out).vt, VT_ARRAY | VT_VARIANT);
    SAFEARRAY* sa = (*out).parray;
    ASSERT_EQ(SafeArrayGetDim(sa), 2u);
    LONG lo = 0, hi = 0;
    SafeArrayGetLBound(sa, 1, &lo), SafeArrayGetUBound(sa, 1, &hi);
    EXPECT_EQ(lo, 1); EXPECT_EQ(hi, 2);
    SafeArrayGetLBound(sa, 2, &lo), SafeArrayGetUBound(sa, 2, &hi);
    EXPECT_EQ(lo, 1); EXPECT_EQ(hi, 3);
    // Element (2, 1) is a.data[1 * 3 + 0], which is 4. With rows and columns exchanged the same
    // place would give 2, so this value settles which dimension is which.
    LONG idx[2] = {2, 1};  // second row, first column
    VariantHolder e;
    ASSERT_EQ(SafeArrayGetElement(sa, idx, e.get()), S_OK);
    EXPECT_EQ((*e).dblVal, 4);
    EXPECT_EQ(fromVariant(*out, codec()), Variant(a));
}

TEST(VariantArrays, AnyLowerBoundComesInFromOne) {
    SAFEARRAYBOUND b[2] = {{2, 0}, {2, 5}};  // rows 0..1, columns 5..6
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
    for (LONG r = 0; r < 2; ++r)
        for (LONG c = 5; c < 7; ++c) {
            LONG idx[2] = {r, c};
            VARIANT e;
            VariantInit(&e);
            // The value encodes its own position: index (0, 5) holds 5 and index (1, 6) holds 16.
            // Below they are found at the zero-based places (0, 0) and (1, 1), so the lower bounds
            // 0 and 5 have been taken off.
            e.vt = VT_I4, e.lVal = r * 10 + c;
            // Stores a copy, so the same local can be filled again on the next turn.
            SafeArrayPutElement(sa, idx, &e);
        }
    VariantHolder in;
    in.get()->vt = VT_ARRAY | VT_VARIANT, in.get()->parray = sa;
    const Variant aValue = fromVariant(*in, codec());
    const VArray& a = aValue.asArray();
    ASSERT_EQ(a.rows, 2); ASSERT_EQ(a.cols, 2);
    EXPECT_EQ(a.at(0, 0), Variant(5));
    EXPECT_EQ(a.at(1, 1), Variant(16));
}

TEST(VariantArrays, OneDimensionIsOneRowAndTypedElementsConvert) {
    SAFEARRAYBOUND b{3, 0};
    SAFEARRAY* sa = SafeArrayCreate(VT_BSTR, 1, &b);
    const wchar_t* ids[] = {L"btnEn", L"btnFr", L"btnDe"};
    for (LONG i = 0; i < 3; ++i) {
        BSTR s = SysAllocString(ids[i]);
        // For VT_BSTR the call takes the BSTR itself, not a pointer to it, and stores a copy of
        // the string. The local one therefore still has to be freed.
        SafeArrayPutElement(sa, &i, s);
        SysFreeString(s);
    }
    VariantHolder in;
    in.get()->vt = VT_ARRAY | VT_BSTR, in.get()->parray = sa;
    const Variant aValue = fromVariant(*in, codec());
    const VArray& a = aValue.asArray();
    ASSERT_EQ(a.rows, 1); ASSERT_EQ(a.cols, 3);
    EXPECT_EQ(a.at(0, 2), Variant(u"btnDe"));

    // A dimension of no elements is a valid SAFEARRAY. The check below fixes just the product of
    // rows and columns, leaving open which of them is 0.
    SAFEARRAYBOUND nb{0, 1};
    VariantHolder none;
    none.get()->vt = VT_ARRAY | VT_VARIANT, none.get()->parray = SafeArrayCreate(VT_VARIANT, 1, &nb);
    const Variant emptyValue = fromVariant(*none, codec());
    const VArray& empty = emptyValue.asArray();
    EXPECT_EQ(empty.rows * empty.cols, 0);
}

TEST(VariantByReference, IsReadThrough) {
    // With VT_BYREF the outer VARIANT borrows what it points to. So ref is never cleared and can
    // be pointed at something else, while inner owns its string and is cleared at the end.
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR, inner.bstrVal = SysAllocString(L"inside");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT, ref.pvarVal = &inner;
    EXPECT_EQ(fromVariant(ref, codec()), Variant(u"inside"));
    LONG n = 5;
    // A reference to a plain typed variable, where the pointer leads to a LONG and not to another
    // VARIANT.
    ref.vt = VT_BYREF | VT_I4, ref.plVal = &n;
    EXPECT_EQ(fromVariant(ref, codec()), Variant(5));
    VariantClear(&inner);
}

TEST(VariantObjects, CrossAsOneIdentityBothWays) {
    VariantHolder out;
    toVariant(Variant(std::make_shared<Calc>()), out.get(), codec());
    ASSERT_EQ((*out).vt, VT_DISPATCH);
    ASSERT_NE((*out).pdispVal, nullptr);
    const Variant back = fromVariant(*out, codec());
    EXPECT_EQ(com::win32::testing::remoteOf(back), (*out).pdispVal);
    // The same remote object sent on is the same pointer, not a new wrapper.
    VariantHolder again;
    toVariant(back, again.get(), codec());
    EXPECT_EQ((*again).pdispVal, (*out).pdispVal);
    // An unknown that has IDispatch comes in as the object.
    VariantHolder unk;
    // QueryInterface returns a counted reference, and with the type set the holder has a complete
    // VT_UNKNOWN to release.
    unk.get()->vt = VT_UNKNOWN;
    (*out).pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk.get()->punkVal));
    EXPECT_NE(com::win32::testing::remoteOf(fromVariant(*unk, codec())), nullptr);
}

TEST(VariantRoundTrip, EveryKindComesBackEqual) {
    VArray nested;
    nested.rows = 2, nested.cols = 2;
    // Two rows of two: the text and #N/A, then true and an empty cell. Mixed types and a blank
    // show that elements keep their own kind inside an array.
    nested.data = {Variant(u"x"), Variant(CVErr::NA), Variant(true), Variant()};
    const Variant values[] = {Variant(), Variant(true), Variant(3.75), Variant::date(40000.5), Variant(u"héllo"),
                              Variant(CVErr::Null), Variant(CVErr::Name), Variant(ObjectPtr()), Variant(nested)};
    for (const auto& v : values) {
        VariantHolder out;
        toVariant(v, out.get(), codec());
        const Variant back = fromVariant(*out, codec());
        EXPECT_EQ(back, v) << (*out).vt;
        EXPECT_EQ(back.isDate(), v.isDate()) << (*out).vt;
    }
}
