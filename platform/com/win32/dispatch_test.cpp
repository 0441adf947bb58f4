#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/late_bound.h"
#include "platform/com/win32/test_codec.h"

using namespace com;
using namespace com::win32;
using com::win32::testing::codec;
using com::win32::testing::raised;

namespace {

// A table like the add-in object's: methods by name, one failing with a host error,
// one with a foreign exception, one writing back into its argument.
class Methods : public Object, public Dispatchable {
public:
    Methods() {
        d_.add(u"Concat", [](Args& a) {
            std::u16string s;
            for (const auto& v : a) s += v.toText();
            return Variant(s);
        });
        d_.add(u"WordCount", [](Args& a) { return Variant(static_cast<double>(a.size())); });
        d_.add(u"Fail", [](Args&) -> Variant { raiseError(errAppDefined, u"Boom"); });
        d_.add(u"Throws", [](Args&) -> Variant { throw std::runtime_error("not ours"); });
        d_.add(u"Twice", [](Args& a) {
            a.at(0) = Variant(a.at(0).toNumber() * 2);
            return Variant();
        });
        d_.add(u"Echo", [](Args& a) { return a.at(0); });
        d_.add(u"Drop", [this](Args&) {
            if (self) self->Release();  // the caller's last reference goes while the call runs
            self = nullptr;
            return Variant(u"still here");
        });
    }
    const Dispatch& dispatch() const override { return d_; }
    IDispatch* self = nullptr;

private:
    Dispatch d_;
};

// Counts the name look-ups a callee is asked for.
class CountingProxy : public DispatchObject {
public:
    explicit CountingProxy(IDispatch* inner) : DispatchObject(com::win32::testing::codec()), inner_(inner) {}
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* ids) override {
        ++lookups;
        return inner_.get()->GetIDsOfNames(r, n, c, l, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                                     UINT* a) override {
        return inner_.get()->Invoke(id, r, l, f, p, v, e, a);
    }
    int lookups = 0;

private:
    DISPID idOf(std::u16string_view) const override { return DISPID_UNKNOWN; }
    bool has(DISPID) const override { return false; }
    Variant call(DISPID, Call&) override { return {}; }
    DispatchRef inner_;
};

struct Served {
    std::shared_ptr<Methods> methods = std::make_shared<Methods>();
    IDispatch* d = DispatchTable::create(methods, codec());
    DispIdCache cache;
    ~Served() {
        if (d) d->Release();
    }
    Variant call(std::u16string_view name, const Args& args = {}) {
        return invoke(d, cache, name, Access::Method, args, codec());
    }
};

DISPID idOf(IDispatch* d, const wchar_t* name) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = 12345;
    d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

}  // namespace

TEST(DispatchServer, NamesResolveWithoutCase) {
    Served s;
    const DISPID id = idOf(s.d, L"WordCount");
    EXPECT_NE(id, DISPID_UNKNOWN);
    for (const wchar_t* n : {L"wordcount", L"WORDCOUNT", L"wOrDcOuNt"}) EXPECT_EQ(idOf(s.d, n), id) << n;
    EXPECT_EQ(idOf(s.d, L"WordCounts"), DISPID_UNKNOWN);

    LPOLESTR two[2] = {const_cast<LPOLESTR>(L"Concat"), const_cast<LPOLESTR>(L"text")};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(s.d->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME) << "no named arguments";
    EXPECT_EQ(ids[0], idOf(s.d, L"Concat"));
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST(DispatchServer, GivenDispidsAreTheOnesServed) {
    auto m = std::make_shared<Methods>();
    IDispatch* d = DispatchTable::create(m, codec(), {{u"Concat", 0x60030000}, {u"Echo", 7}, {u"Absent", 9}});
    EXPECT_EQ(idOf(d, L"CONCAT"), 0x60030000);
    EXPECT_EQ(idOf(d, L"echo"), 7);
    EXPECT_EQ(idOf(d, L"Absent"), DISPID_UNKNOWN) << "a listed name the table lacks is not served";
    EXPECT_EQ(idOf(d, L"Fail"), DISPID_UNKNOWN) << "only listed names are served";
    DispIdCache cache;
    EXPECT_EQ(invoke(d, cache, u"concat", Access::Method, {Variant(u"a"), Variant(1)}, codec()), Variant(u"a1"));
    EXPECT_EQ(d->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    d->Release();
}

TEST(DispatchServer, ArgumentsArriveInCallOrderAndResultsComeBack) {
    Served s;
    EXPECT_EQ(s.call(u"Concat", {Variant(u"x"), Variant(2), Variant(true)}), Variant(u"x2True"));
    EXPECT_EQ(s.call(u"WordCount"), Variant(0));
    VArray a;
    a.rows = 1, a.cols = 2;
    a.data = {Variant(CVErr::NA), Variant::date(3)};
    const Variant back = s.call(u"Echo", {Variant(a)});
    EXPECT_EQ(back, Variant(a));
    EXPECT_TRUE(back.asArray().at(0, 1).isDate());
}

TEST(DispatchServer, ErrorsCrossWithTheirNumbers) {
    Served s;
    try {
        s.call(u"Fail");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errAppDefined);
        EXPECT_EQ(e.description(), u"Boom");
    }
    EXPECT_EQ(raised([&] { s.call(u"Throws"); }), static_cast<long>(E_UNEXPECTED));
    EXPECT_EQ(raised([&] { s.call(u"NoSuchMethod"); }), errNotSupported);
    EXPECT_EQ(raised([&] { s.call(u"Echo"); }), static_cast<long>(E_UNEXPECTED)) << "a missing argument is caught";
    EXPECT_EQ(raised([&] { invoke(nullptr, s.cache, u"Echo", Access::Method, {}, codec()); }), errObjectVariable);
}

TEST(DispatchServer, RefusesWhatItCannotTake) {
    Served s;
    const DISPID echo = idOf(s.d, L"Echo");
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_RECORD;
    UINT argErr = 99;
    DISPPARAMS p{&arg, nullptr, 1, 0};
    EXCEPINFO ei{};
    EXPECT_EQ(s.d->Invoke(echo, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, &ei, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);

    arg.vt = VT_I4, arg.lVal = 1;
    DISPID named = 5;
    DISPPARAMS withName{&arg, &named, 1, 1};
    EXPECT_EQ(s.d->Invoke(echo, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, &ei, nullptr), DISP_E_NONAMEDARGS);
    DISPPARAMS putNoName{&arg, nullptr, 1, 0};
    EXPECT_EQ(s.d->Invoke(echo, IID_NULL, 0, DISPATCH_PROPERTYPUT, &putNoName, nullptr, &ei, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
}

TEST(DispatchServer, APutWithoutItsValueNeverReachesTheMember) {
    Served s;
    const DISPID echo = idOf(s.d, L"Echo");
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS noValue{nullptr, &put, 0, 1};
    EXCEPINFO ei{};
    for (WORD flags : {WORD(DISPATCH_PROPERTYPUT), WORD(DISPATCH_PROPERTYPUTREF)}) {
        EXPECT_EQ(s.d->Invoke(echo, IID_NULL, 0, flags, &noValue, nullptr, &ei, nullptr), DISP_E_BADPARAMCOUNT);
        bool ran = false;
        EXPECT_EQ(invokeMember(flags, &noValue, nullptr, nullptr, nullptr, codec(),
                               [&](Call&) {
                                   ran = true;
                                   return Variant();
                               }),
                  DISP_E_BADPARAMCOUNT);
        EXPECT_FALSE(ran);
    }
}

TEST(DispatchServer, ByReferenceArgumentsGetTheNewValue) {
    Served s;
    const DISPID twice = idOf(s.d, L"Twice");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_R8, inner.dblVal = 2.5;
    LONG asLong = 21;
    BSTR asText = SysAllocString(L"4");
    VARIANT args[3];
    for (auto& a : args) VariantInit(&a);
    args[0].vt = VT_BYREF | VT_VARIANT, args[0].pvarVal = &inner;
    args[1].vt = VT_BYREF | VT_I4, args[1].plVal = &asLong;
    args[2].vt = VT_BYREF | VT_BSTR, args[2].pbstrVal = &asText;
    for (auto& a : args) {
        DISPPARAMS p{&a, nullptr, 1, 0};
        EXPECT_EQ(s.d->Invoke(twice, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
    }
    EXPECT_EQ(inner.vt, VT_R8);
    EXPECT_EQ(inner.dblVal, 5);
    EXPECT_EQ(asLong, 42);
    EXPECT_EQ(fromBstr(asText), u"8");
    SysFreeString(asText);
}

TEST(DispatchServer, APutGetsItsIndexesFirstAndItsValueLast) {
    Args seen;
    WORD flags = 0;
    VARIANT v[3];  // last argument first: the value, then the indexes from the last
    for (auto& x : v) VariantInit(&x);
    v[0].vt = VT_BSTR, v[0].bstrVal = SysAllocString(L"value");
    v[1].vt = VT_I4, v[1].lVal = 2;
    v[2].vt = VT_I4, v[2].lVal = 1;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{v, &put, 3, 1};
    EXPECT_EQ(invokeMember(DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr, codec(),
                           [&](Call& c) {
                               seen = c.args;
                               flags = c.flags;
                               return Variant();
                           }),
              S_OK);
    EXPECT_EQ(seen, (Args{Variant(1), Variant(2), Variant(u"value")}));
    EXPECT_EQ(flags, DISPATCH_PROPERTYPUT);
    for (auto& x : v) VariantClear(&x);
}

TEST(LateBound, LooksEachNameUpOncePerCache) {
    Served s;
    auto* proxy = new CountingProxy(s.d);
    DispIdCache cache;
    for (const char16_t* n : {u"Concat", u"concat", u"CONCAT"})
        EXPECT_EQ(invoke(proxy, cache, n, Access::Method, {Variant(u"a")}, codec()), Variant(u"a"));
    EXPECT_EQ(proxy->lookups, 1);
    invoke(proxy, cache, u"WordCount", Access::Get, {}, codec());
    EXPECT_EQ(proxy->lookups, 2);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(raised([&] { invoke(proxy, cache, u"Nope", Access::Method, {}, codec()); }), errNotSupported);
    EXPECT_EQ(cache.size(), 2u) << "an unknown name is not kept";
    proxy->Release();
}

TEST(DispatchLifetime, ObjectsAreCountedAndOutliveACallThatDropsThem) {
    const long before = objectsAlive();
    {
        Served s;
        EXPECT_EQ(objectsAlive(), before + 1);
        s.methods->self = s.d;
        s.d->AddRef();  // the reference Drop releases
        EXPECT_EQ(s.call(u"Drop"), Variant(u"still here"));
        // An object sent out and back is one more object until its holder lets go.
        Variant round = s.call(u"Echo", {Variant(std::make_shared<Methods>())});
        EXPECT_EQ(objectsAlive(), before + 2);
        round = Variant();
        EXPECT_EQ(objectsAlive(), before + 1);
    }
    EXPECT_EQ(objectsAlive(), before);
    lockModule();
    EXPECT_EQ(objectsAlive(), before + 1);
    unlockModule();
    EXPECT_EQ(objectsAlive(), before);
}
