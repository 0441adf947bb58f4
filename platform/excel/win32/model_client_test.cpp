// The client against an application it does not know: a hand-made IDispatch that answers
// with raw VARIANTs and HRESULTs, so that every rule of the crossing is seen from the
// add-in's side.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/test_support.h"
#include "platform/com/text.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/error_convert.h"
#include "platform/excel/win32/model_client.h"
#include "platform/excel/win32/model_members.h"

namespace {

using com::Variant;
using com::errorOf;

// One call as the host saw it.
struct Seen {
    // Spelled as the key in members, not as the caller wrote it, because Invoke finds the entry
    // from the DISPID.
    std::wstring name;
    WORD flags;
    // VariantCopy gives each entry its own strings and arrays, so a test can still read them after
    // the client has freed what it sent.
    std::vector<VARIANT> args;  // in call order, copies
    bool namedPut;
};

// A host object: each member answers with what its handler puts in the result, or fails
// with the HRESULT it returns. Its DISPIDs are those of the class's list (the client keeps
// them per class for the whole process, as it may for one application).
class FakeHost final : public IDispatch {
public:
    using Member = std::function<HRESULT(const Seen&, VARIANT* result, EXCEPINFO* ei)>;
    // Taking the array by reference lets N be deduced. Only a pointer to the list is kept, so the
    // list must outlive the host; the constexpr lists in model_members.h do.
    template <size_t N>
    explicit FakeHost(const excel::win32::members::Member (&all)[N]) : table(all), count(N) {}
    const excel::win32::members::Member* table;
    size_t count;
    // A name that is in the table but has no entry here still gets a DISPID and then fails in
    // Invoke with DISP_E_MEMBERNOTFOUND. Tests replace entries between calls to change the answer.
    std::map<std::wstring, Member> members;
    std::vector<Seen> seen;
    int lookups = 0;
    // The one is the test's own reference, so a balanced client brings the count back to 1, not 0.
    ULONG refs = 1;

    // Copying a Seen copies its VARIANTs bit by bit. The entries in seen are the sole owners, and
    // they are cleared once, here.
    ~FakeHost() {
        for (auto& s : seen)
            for (auto& a : s.args) VariantClear(&a);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Resolves names[0] alone, ignoring case as Automation names do. Failed lookups count too.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        ++lookups;
        for (size_t i = 0; i < count; ++i)
            if (_wcsicmp(reinterpret_cast<const wchar_t*>(table[i].name), names[0]) == 0) return *ids = table[i].id, S_OK;
        *ids = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                     EXCEPINFO* ei, UINT*) override {
        // DISPIDs run from 1 in list order, so id - 1 is the index into table. DISPID_VALUE, which
        // is 0, is refused here as well.
        if (id < 1 || static_cast<size_t>(id) > count) return DISP_E_MEMBERNOTFOUND;
        auto it = members.find(reinterpret_cast<const wchar_t*>(table[id - 1].name));
        if (it == members.end()) return DISP_E_MEMBERNOTFOUND;
        // By Automation's convention a property put passes its new value as a named argument with
        // DISPID_PROPERTYPUT; reads and methods with positional arguments have cNamedArgs 0.
        Seen s{it->first, flags, {}, p->cNamedArgs == 1 && p->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT};
        // rgvarg holds the last argument first, so it is walked backwards: of Address's four
        // arguments, rgvarg[3] becomes args[0]. With no arguments the body does not run.
        for (UINT k = p->cArgs; k-- > 0;) {
            VARIANT copy;
            VariantInit(&copy);
            VariantCopy(&copy, &p->rgvarg[k]);
            s.args.push_back(copy);
        }
        // Recorded before the handler runs, so a call that fails is seen too. The push may move
        // earlier entries, which ends any reference a test took from seen.back().
        seen.push_back(s);
        // A caller that wants no result passes null. Otherwise the result starts as VT_EMPTY,
        // which is what a handler that fills nothing answers.
        if (result) VariantInit(result);
        return it->second(seen.back(), result, ei);
    }
};

// Skips the fill when there is no result to write to, so a handler need not check for null itself.
HRESULT answer(VARIANT* r, const std::function<void(VARIANT&)>& fill) {
    if (r) fill(*r);
    return S_OK;
}

// Needs a non-null ei. The description is a new BSTR that passes to the caller, who frees it. A
// test sets either wCode or scode and leaves the other 0.
HRESULT fail(EXCEPINFO* ei, WORD wCode, SCODE scode, const wchar_t* text) {
    ei->wCode = wCode;
    ei->scode = scode;
    ei->bstrDescription = SysAllocString(text);
    return DISP_E_EXCEPTION;
}

struct Client : ::testing::Test {
    FakeHost host{excel::win32::members::Application::all};
    FakeHost range{excel::win32::members::Range::all};  // what the application's Range gives
    std::shared_ptr<excel::Application> app;

    void SetUp() override {
        // The AddRef is the reference handed to the caller along with the pointer; without it the
        // client's Release would take the count below 1.
        host.members[L"Range"] = [this](const Seen&, VARIANT* r, EXCEPINFO*) {
            return answer(r, [this](VARIANT& v) { v.vt = VT_DISPATCH, v.pdispVal = &range, range.AddRef(); });
        };
        app = excel::win32::applicationOver(&host);
    }
    void TearDown() override {
        // The proxies local to a test body are already gone by now, so app is the last holder to
        // drop before the counts are read.
        app.reset();
        EXPECT_EQ(host.refs, 1u) << "the application is released";
        EXPECT_EQ(range.refs, 1u) << "every object it gave is released";
    }
};

// Each case goes through the same Range.Value read. A Currency is an integer scaled by 10000, so
// 15000 comes in as 1.5; the low word of the cell error, 0x07FA, is 2042, the number of #N/A.
TEST_F(Client, ValuesComeInFromTheirComTypes) {
    struct Case {
        const char* what;
        std::function<void(VARIANT&)> fill;
        Variant expected;
        bool date;
    } cases[] = {
        {"a cell error", [](VARIANT& v) { v.vt = VT_ERROR, v.scode = SCODE(0x800A07FA); }, Variant(com::CVErr::NA), false},
        {"a date", [](VARIANT& v) { v.vt = VT_DATE, v.date = 45000.5; }, Variant(45000.5), true},
        {"a Long", [](VARIANT& v) { v.vt = VT_I4, v.lVal = 12; }, Variant(12), false},
        {"a Currency", [](VARIANT& v) { v.vt = VT_CY, v.cyVal.int64 = 15000; }, Variant(1.5), false},
        {"a text", [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"t"); }, Variant(u"t"), false},
        {"nothing", [](VARIANT&) {}, Variant(), false},
    };
    for (const auto& c : cases) {
        // Replaces the handler on every pass; it refers to c, so it is good only within this pass.
        range.members[L"Value"] = [&](const Seen&, VARIANT* r, EXCEPINFO*) { return answer(r, c.fill); };
        const Variant v = app->Range(u"A1")->Value();
        EXPECT_EQ(v, c.expected) << c.what;
        EXPECT_EQ(v.isDate(), c.date) << c.what;
    }
}

TEST_F(Client, AOneBasedArrayOfAnyBoundsComesInRowByRow) {
    range.members[L"Value"] = [](const Seen&, VARIANT* r, EXCEPINFO*) {
        // Each bound is an element count followed by a lower bound, so {3, 1} means columns 1 to
        // 3.
        SAFEARRAYBOUND b[2] = {{2, 1}, {3, 1}};  // rows 1..2, columns 1..3
        SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 2, b);
        for (LONG row = 1; row <= 2; ++row)
            for (LONG col = 1; col <= 3; ++col) {
                LONG at[2] = {row, col};
                VARIANT e;
                VariantInit(&e);
                e.vt = VT_I4;
                // The value spells its place: row 1, column 3 holds 13. A SAFEARRAY stores its
                // first dimension fastest (11, 21, 12, 22, 13, 23), so a plain copy into rows
                // would put 12 at (0, 2) and fail the check below.
                e.lVal = row * 10 + col;
                SafeArrayPutElement(sa, at, &e);
            }
        r->vt = VT_ARRAY | VT_VARIANT;
        // The array goes to the caller with the result, so it is not destroyed here.
        r->parray = sa;
        return S_OK;
    };
    const Variant v = app->Range(u"A1:C2")->Value();
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.asArray().rows, 2);
    EXPECT_EQ(v.asArray().cols, 3);
    EXPECT_EQ(v.asArray().at(0, 2), Variant(13));
    EXPECT_EQ(v.asArray().at(1, 0), Variant(21));
}

TEST_F(Client, ValuesGoOutInTheirComTypesWithTheRightKindOfCall) {
    range.members[L"Value"] = [](const Seen&, VARIANT*, EXCEPINFO*) { return S_OK; };
    com::VArray a;
    a.rows = 1;
    a.cols = 2;
    a.data = {Variant(com::CVErr::Div0), Variant::date(2.0)};
    auto r = app->Range(u"A1:B1");
    r->Value(Variant(a));
    // Valid only until the next call on range, so everything about the put is checked before
    // Address is called.
    const Seen& put = range.seen.back();
    EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
    EXPECT_TRUE(put.namedPut) << "a put names its value DISPID_PROPERTYPUT";
    ASSERT_EQ(put.args.size(), 1u);
    ASSERT_EQ(put.args[0].vt, VT_ARRAY | VT_VARIANT);
    LONG lo = 0;
    SafeArrayGetLBound(put.args[0].parray, 1, &lo);
    EXPECT_EQ(lo, 1);
    // Indexes start at the lower bound: {1, 1} is the #DIV/0! and {1, 2} the date.
    LONG at[2] = {1, 1};
    VARIANT e;
    VariantInit(&e);
    SafeArrayGetElement(put.args[0].parray, at, &e);
    EXPECT_EQ(e.vt, VT_ERROR);
    EXPECT_EQ(e.scode, SCODE(0x800A07D7));
    VariantClear(&e);
    at[1] = 2;
    SafeArrayGetElement(put.args[0].parray, at, &e);
    EXPECT_EQ(e.vt, VT_DATE);

    // Arguments left out go as missing; External is Address's fourth.
    range.members[L"Address"] = [](const Seen&, VARIANT* res, EXCEPINFO*) {
        return answer(res, [](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = SysAllocString(L"[Book1]Sheet1!$A$1"); });
    };
    EXPECT_EQ(com::toUtf8(r->Address(true)), "[Book1]Sheet1!$A$1");
    const Seen& addr = range.seen.back();
    // A read with arguments looks the same as a method call to Automation, so both flags go out.
    // ClearContents, listed as Method, goes with DISPATCH_METHOD alone.
    EXPECT_EQ(addr.flags, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    ASSERT_EQ(addr.args.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(addr.args[i].vt, VT_ERROR);
        EXPECT_EQ(addr.args[i].scode, DISP_E_PARAMNOTFOUND);
    }
    EXPECT_EQ(addr.args[3].vt, VT_BOOL);

    range.members[L"ClearContents"] = [](const Seen&, VARIANT*, EXCEPINFO*) { return S_OK; };
    r->ClearContents();
    EXPECT_EQ(range.seen.back().flags, DISPATCH_METHOD);
}

TEST_F(Client, NothingComesInAsNull) {
    // Two forms of nothing: an object VARIANT with a null pointer, and a result left Empty. Both
    // must give a null proxy without raising.
    host.members[L"ActiveWorkbook"] = [](const Seen&, VARIANT* r, EXCEPINFO*) {
        return answer(r, [](VARIANT& v) { v.vt = VT_DISPATCH, v.pdispVal = nullptr; });
    };
    host.members[L"ActiveSheet"] = [](const Seen&, VARIANT*, EXCEPINFO*) { return S_OK; };  // Empty
    EXPECT_EQ(app->ActiveWorkbook(), nullptr);
    EXPECT_EQ(app->ActiveSheet(), nullptr);
}

// The number comes from the scode's low word (0x03EC is 1004), from wCode as it stands, or from a
// bare HRESULT turned into its Visual Basic number. A null text means the description is not
// checked.
TEST_F(Client, FailuresComeInWithTheHostsNumbers) {
    struct Case {
        const char* what;
        FakeHost::Member member;
        long number;
        const char* text;
    } cases[] = {
        {"1004 by scode", [](const Seen&, VARIANT*, EXCEPINFO* ei) { return fail(ei, 0, SCODE(0x800A03EC), L"No cells were found."); },
         1004, "No cells were found."},
        {"9 by wCode", [](const Seen&, VARIANT*, EXCEPINFO* ei) { return fail(ei, 9, 0, L"Subscript out of range"); }, 9,
         "Subscript out of range"},
        {"a member the host lacks", [](const Seen&, VARIANT*, EXCEPINFO*) { return DISP_E_MEMBERNOTFOUND; }, 438, nullptr},
        {"a type the host refuses", [](const Seen&, VARIANT*, EXCEPINFO*) { return DISP_E_TYPEMISMATCH; }, 13, nullptr},
    };
    for (const auto& c : cases) {
        range.members[L"SpecialCells"] = c.member;
        try {
            app->Range(u"A1")->SpecialCells(excel::xlCellTypeBlanks);
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            if (c.text) {
                EXPECT_EQ(com::toUtf8(e.description()), c.text) << c.what;
            }
        }
    }
    // Version is in the Application list and so gets a DISPID, but it has no handler, so it is
    // Invoke that fails.
    EXPECT_EQ(errorOf([&] { app->Version(); }), 438) << "a member the host does not serve";
}

TEST_F(Client, DispidsAreLookedUpOncePerClassOfObject) {
    range.members[L"Row"] = [](const Seen&, VARIANT* r, EXCEPINFO*) {
        return answer(r, [](VARIANT& v) { v.vt = VT_I4, v.lVal = 3; });
    };
    // Makes sure Row's DISPID is cached. An earlier test in the process may have cached it
    // already, so the count is compared with before, not with a fixed number.
    app->Range(u"A3")->Row();
    const int before = range.lookups;
    EXPECT_EQ(app->Range(u"B3")->Row(), 3);
    EXPECT_EQ(app->Range(u"C3")->Row(), 3);
    EXPECT_EQ(range.lookups, before) << "a second range of the same class asks for no DISPID again";
}

TEST_F(Client, TheSameObjectTwiceIsTheSameProxy) {
    auto a = app->Range(u"A1");
    auto b = app->Range(u"B2");  // the fake gives the same object for any address
    EXPECT_EQ(a, b);
    // Dropping both must bring the count back to 1: whatever lets the client find an existing
    // proxy must not keep the object alive.
    a.reset();
    b.reset();
    EXPECT_EQ(range.refs, 1u);
}

}  // namespace
