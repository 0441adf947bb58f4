// The served engine as a client of the application meets it: raw IDispatch calls with
// VARIANTs, every conversion rule checked on the wire.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_members.h"
#include "platform/excel/win32/model_server.h"

namespace {

using namespace excel;
using com::Variant;
using com::win32::VariantHolder;

// One raw call: arguments in call order, as VARIANTs the caller built.
struct Raw {
    // Starts as S_OK but is overwritten by call, so a Raw tells nothing until a call has gone
    // through it.
    HRESULT hr = S_OK;
    VariantHolder result;
    EXCEPINFO ei{};
    // A failing Invoke fills ei with strings that the caller must free. Doing it here covers the
    // tests that provoke exceptions on purpose.
    ~Raw() { com::win32::clearExcepinfo(&ei); }
};

// A failed lookup is recorded but does not stop the test; id starts as DISPID_UNKNOWN so that it
// is never read uninitialised.
DISPID idOf(IDispatch* d, const wchar_t* name) {
    // GetIDsOfNames takes non-const pointers although it only reads the names, hence the cast.
    LPOLESTR n[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, n, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "no member";
    return id;
}

// Takes over the arguments: whatever strings, arrays or object references they hold are released
// before it returns, so a caller must not use or free them afterwards.
void call(Raw& r, IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args) {
    // DISPPARAMS wants the last argument first: Offset("one", 0) travels as {0, "one"}. The copy
    // is bitwise and shares strings and pointers with args, so only one of the two vectors may be
    // cleared.
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    // A property put has to name its new value with this id. Named arguments come first in the
    // array, and after the reversal that place holds the last argument in call order.
    DISPID put = DISPID_PROPERTYPUT;
    const bool isPut = flags & DISPATCH_PROPERTYPUT;
    DISPPARAMS p{rev.empty() ? nullptr : rev.data(), isPut ? &put : nullptr, static_cast<UINT>(rev.size()), isPut ? 1u : 0u};
    // A put yields no value, so it passes no place for a result.
    r.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, isPut ? nullptr : r.result.get(), &r.ei, nullptr);
    for (auto& a : args) VariantClear(&a);
}

VARIANT bstr(const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
}

VARIANT i4(long n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The object a get gives, with a reference the caller releases.
IDispatch* getObject(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args = {}) {
    Raw r;
    // Both flags are sent, as Visual Basic does when the syntax cannot tell a property read from a
    // method call.
    call(r, d, idOf(d, name), DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
    EXPECT_EQ(r.hr, S_OK) << "get failed";
    // An object result that is Nothing comes back as nullptr, the same as a result that is no
    // object.
    if ((*r.result).vt != VT_DISPATCH || !(*r.result).pdispVal) return nullptr;
    IDispatch* o = (*r.result).pdispVal;
    // The result in r goes away with r at the end of this function, so the object needs a
    // reference of its own to outlive it.
    o->AddRef();
    return o;
}

// Members are initialised in the order declared, and each one below engine is reached through an
// earlier one, so the order must stay.
struct Served : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    WorkbookPtr book = engine->newWorkbook(u"Book1");
    WorksheetPtr sheet = std::dynamic_pointer_cast<Worksheet>(book->Sheets()->Item(1));
    IDispatch* app = excel::win32::serveApplication(engine->application());

    void TearDown() override {
        app->Release();
        // After the application is released no served object may remain. A test that forgets to
        // release an IDispatch fails here, not where it leaked.
        EXPECT_EQ(com::win32::objectsAlive(), 0);
    }
    IDispatch* range(const wchar_t* address) { return getObject(app, L"Range", {bstr(address)}); }
};

// Cells are filled through the engine and read through IDispatch. A6 is never written and must
// arrive as VT_EMPTY. Error values are 0x800A0000 plus the error number: #N/A is 2042, or 0x7FA.
TEST_F(Served, ValuesGoOutInTheirComTypes) {
    sheet->Range(u"A1")->Value(Variant(com::CVErr::NA));
    sheet->Range(u"A2")->Value(Variant::date(45291.5));
    sheet->Range(u"A3")->Value(Variant(u"x"));
    sheet->Range(u"A4")->Value(Variant(true));
    sheet->Range(u"A5")->Value(Variant(2.5));
    struct Case {
        const wchar_t* address;
        VARTYPE vt;
        std::function<bool(const VARIANT&)> check;
    } cases[] = {
        {L"A1", VT_ERROR, [](const VARIANT& v) { return v.scode == SCODE(0x800A07FA); }},
        {L"A2", VT_DATE, [](const VARIANT& v) { return v.date == 45291.5; }},
        {L"A3", VT_BSTR, [](const VARIANT& v) { return std::wstring(v.bstrVal) == L"x"; }},
        {L"A4", VT_BOOL, [](const VARIANT& v) { return v.boolVal == VARIANT_TRUE; }},
        {L"A5", VT_R8, [](const VARIANT& v) { return v.dblVal == 2.5; }},
        {L"A6", VT_EMPTY, [](const VARIANT&) { return true; }},
    };
    for (const auto& c : cases) {
        IDispatch* r = range(c.address);
        ASSERT_TRUE(r);
        Raw v;
        // The lower-case name is resolved like Value, since names match without case.
        call(v, r, idOf(r, L"value"), DISPATCH_PROPERTYGET, {});
        EXPECT_EQ(v.hr, S_OK);
        EXPECT_EQ((*v.result).vt, c.vt) << static_cast<const void*>(c.address);
        EXPECT_TRUE(c.check(*v.result)) << static_cast<const void*>(c.address);
        r->Release();
    }
}

TEST_F(Served, SeveralCellsGoOutAsAOneBasedTwoDimensionalArray) {
    sheet->Range(u"B2")->Value(Variant(1));
    sheet->Range(u"C3")->Value(Variant(u"z"));
    IDispatch* r = range(L"B2:C3");
    Raw v;
    call(v, r, DISPID_VALUE, DISPATCH_PROPERTYGET, {});  // the default member without arguments
    r->Release();
    ASSERT_EQ(v.hr, S_OK);
    ASSERT_EQ((*v.result).vt, VT_ARRAY | VT_VARIANT);
    SAFEARRAY* sa = (*v.result).parray;
    ASSERT_EQ(SafeArrayGetDim(sa), 2u);
    LONG lo = 0, hi = 0;
    // SafeArrayGetLBound and SafeArrayGetUBound count dimensions from 1, not 0.
    for (UINT d : {1u, 2u}) {
        SafeArrayGetLBound(sa, d, &lo);
        SafeArrayGetUBound(sa, d, &hi);
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 2);
    }
    LONG at[2] = {2, 2};  // row 2, column 2
    // SafeArrayGetElement copies the string out, so the element has its own holder apart from the
    // array.
    VariantHolder e;
    ASSERT_EQ(SafeArrayGetElement(sa, at, e.get()), S_OK);
    ASSERT_EQ((*e).vt, VT_BSTR);
    EXPECT_EQ(std::wstring((*e).bstrVal), L"z");
}

// Each case builds its VARIANT only when it runs, because call consumes what it is given.
TEST_F(Served, ValuesComeInFromTheirComTypes) {
    struct Case {
        const wchar_t* address;
        std::function<VARIANT()> make;
        Variant expected;
        bool date;
    } cases[] = {
        {L"A1", [] { VARIANT v; VariantInit(&v); v.vt = VT_ERROR; v.scode = SCODE(0x800A07D7); return v; },
         Variant(com::CVErr::Div0), false},
        {L"A2", [] { VARIANT v; VariantInit(&v); v.vt = VT_DATE; v.date = 40000.25; return v; }, Variant(40000.25), true},
        {L"A3", [] { return i4(-7); }, Variant(-7), false},
        {L"A4", [] { return bstr(L"=1+1"); }, Variant(u"=1+1"), false},  // text stays text
    };
    for (const auto& c : cases) {
        IDispatch* r = range(c.address);
        Raw v;
        call(v, r, idOf(r, L"Value"), DISPATCH_PROPERTYPUT, {c.make()});
        EXPECT_EQ(v.hr, S_OK);
        r->Release();
        // wchar_t is 16 bits wide on Windows, so the same characters can be read as char16_t.
        const std::u16string a(reinterpret_cast<const char16_t*>(c.address));
        EXPECT_EQ(sheet->Range(a)->Value(), c.expected);
        // The expected value for A2 is the plain number 40000.25, so whether the cell kept its
        // date type needs this separate check.
        EXPECT_EQ(sheet->Range(a)->Value().isDate(), c.date);
    }
    EXPECT_FALSE(sheet->Range(u"A4")->HasFormula());
}

TEST_F(Served, AnArrayFillsTheRangeFromItsTopLeft) {
    // Each bound is a count followed by a lower bound: two elements starting at 1.
    SAFEARRAYBOUND b[2] = {{2, 1}, {2, 1}};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
    for (LONG row = 1; row <= 2; ++row)
        for (LONG col = 1; col <= 2; ++col) {
            LONG at[2] = {row, col};
            // Row and column stay readable in the value: row 1, column 2 gives 12 and row 2,
            // column 1 gives 21, so a transposed array would show.
            VARIANT e = i4(row * 10 + col);
            SafeArrayPutElement(sa, at, &e);
        }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = sa;
    IDispatch* r = range(L"C1:D2");
    Raw put;
    // The array belongs to v, so call destroys it along with the argument.
    call(put, r, idOf(r, L"Value"), DISPATCH_PROPERTYPUT, {v});
    r->Release();
    EXPECT_EQ(put.hr, S_OK);
    EXPECT_EQ(sheet->Range(u"C1")->Value(), Variant(11));
    EXPECT_EQ(sheet->Range(u"D1")->Value(), Variant(12));
    EXPECT_EQ(sheet->Range(u"C2")->Value(), Variant(21));
    EXPECT_EQ(sheet->Range(u"D2")->Value(), Variant(22));
}

TEST_F(Served, NothingGoesOutAsANullObject) {
    book->Close();  // no workbook is open: ActiveWorkbook and ActiveSheet are Nothing
    for (const wchar_t* name : {L"ActiveWorkbook", L"ActiveSheet", L"ActiveCell", L"Selection"}) {
        Raw v;
        call(v, app, idOf(app, name), DISPATCH_PROPERTYGET, {});
        EXPECT_EQ(v.hr, S_OK);
        // Nothing is an object result with a null pointer, which a client can tell from an empty
        // value.
        EXPECT_EQ((*v.result).vt, VT_DISPATCH);
        EXPECT_EQ((*v.result).pdispVal, nullptr);
    }
}

TEST_F(Served, FailuresGoOutAsExceptionsWithTheHostsNumbers) {
    // Gives A1 a constant, so A1:B2 has content but no formula for SpecialCells to find.
    sheet->Range(u"A1")->Value(Variant(1));
    struct Case {
        const char* what;
        std::function<void(Raw&)> run;
        SCODE scode;
    };
    // Every failure returns DISP_E_EXCEPTION, and the number the client sees is in the scode:
    // 0x800A0000 plus 1004 (0x3EC) gives 0x800A03EC.
    const Case cases[] = {
        {"a bad address is 1004",
         [&](Raw& r) { call(r, app, idOf(app, L"Range"), DISPATCH_PROPERTYGET, {bstr(L"A0")}); }, SCODE(0x800A03EC)},
        {"a sheet out of range is 9",
         [&](Raw& r) {
             IDispatch* s = getObject(app, L"Sheets");
             call(r, s, DISPID_VALUE, DISPATCH_PROPERTYGET, {i4(9)});
             s->Release();
         },
         SCODE(0x800A0009)},
        {"a method that finds nothing raises 1004",
         [&](Raw& r) {
             IDispatch* c = range(L"A1:B2");
             call(r, c, idOf(c, L"SpecialCells"), DISPATCH_METHOD, {i4(xlCellTypeFormulas)});
             c->Release();
         },
         SCODE(0x800A03EC)},
        {"a text where a number goes is 13",
         [&](Raw& r) {
             IDispatch* c = range(L"A1");
             call(r, c, idOf(c, L"Offset"), DISPATCH_PROPERTYGET, {bstr(L"one"), i4(0)});
             c->Release();
         },
         SCODE(0x800A000D)},
        {"writing a read-only property is 438",
         [&](Raw& r) { call(r, app, idOf(app, L"Version"), DISPATCH_PROPERTYPUT, {bstr(L"1.0")}); }, SCODE(0x800A01B6)},
        {"a required argument left out is 449",
         [&](Raw& r) { call(r, app, idOf(app, L"Intersect"), DISPATCH_METHOD, {}); }, SCODE(0x800A01C1)},
    };
    for (const auto& c : cases) {
        Raw r;
        c.run(r);
        EXPECT_EQ(r.hr, DISP_E_EXCEPTION) << c.what;
        EXPECT_EQ(r.ei.scode, c.scode) << c.what;
    }
}

TEST_F(Served, NamesMatchWithoutCaseAndUnknownOnesAreRefused) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(L"sCREENuPDATING")};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    // The id must be the one in the member table, whatever case the name was asked in.
    EXPECT_EQ(id, excel::win32::members::Application::ScreenUpdating.id);
    names[0] = const_cast<LPOLESTR>(L"NoSuchMember");
    EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(Served, AnObjectThatComesBackIsTheEnginesOwn) {
    IDispatch* a = range(L"A1:C3");
    IDispatch* b = range(L"B2:D4");
    Raw r;
    VARIANT va, vb;
    VariantInit(&va);
    VariantInit(&vb);
    va.vt = vb.vt = VT_DISPATCH;
    va.pdispVal = a;  // handed to the call, which clears them
    vb.pdispVal = b;
    // Clearing va and vb releases a and b, so neither is released again here.
    call(r, app, idOf(app, L"Intersect"), DISPATCH_METHOD, {va, vb});
    ASSERT_EQ(r.hr, S_OK);
    // Unwraps the served result to the engine's Range. A1:C3 and B2:D4 overlap in B2:C3, which
    // shows that both arguments were recognised as engine ranges on the way in.
    auto both = std::dynamic_pointer_cast<Range>(excel::win32::servedObject((*r.result).pdispVal));
    ASSERT_TRUE(both);
    EXPECT_EQ(com::toUtf8(both->Address()), "$B$2:$C$3");
}

}  // namespace
