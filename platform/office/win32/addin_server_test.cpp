/*
 * Calls an AddinServer through its COM interfaces the way a host does, and checks what the add-in
 * behind it receives and what comes back. Connected pairs one add-in with one server and supplies
 * the borrowed interfaces and the call by name that the tests use. Callbacks by name end in the
 * add-in's Dispatch table, while connection events and GetCustomUI reach its overrides. Lifetimes
 * are checked by comparing objectsAlive before and after, and by the refs counter of the host's
 * fakes.
 */
#include "platform/office/win32/addin_server.h"

#include <gtest/gtest.h>

#include "platform/com/win32/test_codec.h"
#include "platform/excel/excel.h"
#include "platform/excel/win32/model_client.h"
#include "platform/office/win32/ribbon_objects.h"

using namespace com;
using namespace com::win32;
using com::win32::testing::raised;
using com::win32::testing::remoteOf;
using office::win32::AddinServer;

namespace {

// The add-in's side, connected to an application it sees through excel.h.
ObjectCodec& addinSide() {
    // Built once, on first use. The application member is replaced before addinCodec takes the
    // base, because the add-in casts what it is given to excel::Application to read the version.
    static ObjectCodec c = [] {
        ObjectCodec base = com::win32::testing::codec();
        base.application = excel::win32::clientCodec().application;
        return office::win32::addinCodec(base);
    }();
    return c;
}

// The host's side: an Application with a version, and ribbon objects of Office's shape.
class HostApp : public Object, public Dispatchable {
public:
    HostApp() { d_.add(u"Version", [](Args&) { return Variant(u"12.0"); }); }
    const Dispatch& dispatch() const override { return d_; }

private:
    Dispatch d_;
};

// Supplies the IUnknown and IDispatch half of a fake host object, so a derived class writes only
// the methods of I. No name resolves and no DISPID can be invoked here, so a value read from such
// an object must have come through I's own vtable.
template <class I>
class HostObject : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, iid_)) {
            *out = static_cast<I*>(this);
            // QueryInterface hands out a counted reference, so the count goes up before the
            // pointer is returned.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Starts at 1 for the test's own reference. A count of 1 after a call therefore means that
    // everything taken during it was given back.
    ULONG refs = 1;

protected:
    explicit HostObject(const IID& iid) : iid_(iid) {}

private:
    IID iid_;
};

class HostControl : public HostObject<office::win32::IRibbonControl> {
public:
    HostControl(const wchar_t* id, const wchar_t* tag) : HostObject(office::win32::IID_IRibbonControl), id_(id), tag_(tag) {}
    // A new BSTR on each call, which the caller must free.
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* v) override { return *v = SysAllocString(id_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Tag(BSTR* v) override { return *v = SysAllocString(tag_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Context(IDispatch** v) override { return *v = nullptr, S_OK; }

private:
    // The pointers are kept and the text is not copied, so it must outlive the control; the tests
    // pass literals.
    const wchar_t *id_, *tag_;
};

class HostRibbon : public HostObject<office::win32::IRibbonUI> {
public:
    HostRibbon() : HostObject(office::win32::IID_IRibbonUI) {}
    HRESULT STDMETHODCALLTYPE Invalidate() override { return ++invalidated, S_OK; }
    // Appends each id with a semicolon, so the text records both the order and the number of
    // calls: one call for btnUndo leaves "btnUndo;".
    HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR id) override { return asked += fromBstr(id) + u";", S_OK; }
    HRESULT STDMETHODCALLTYPE InvalidateControlMso(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTabMso(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTabQ(BSTR, BSTR) override { return E_NOTIMPL; }
    int invalidated = 0;
    std::u16string asked;
};

// An add-in shaped like ours: connection events, a ribbon and callbacks by name.
class Addin : public Object, public office::IDTExtensibility2, public office::IRibbonExtensibility, public Dispatchable {
public:
    Addin() {
        // Keeps the ribbon until OnDisconnection and calls it twice at once, which HostRibbon
        // records in invalidated and asked.
        d_.add(u"OnRibbonLoad", [this](Args& a) {
            ribbon = a.at(0).as<office::IRibbonUI>();
            ribbon->Invalidate();
            ribbon->InvalidateControl(u"btnUndo");
            return Variant();
        });
        d_.add(u"GetTitle", [](Args& a) {
            auto c = a.at(0).as<office::IRibbonControl>();
            return Variant(c ? c->Id() + u"|" + c->Tag() : u"no control");
        });
        // The return type is spelled out because the body has no return statement from which
        // Variant could be deduced.
        d_.add(u"RibbonHandler", [](Args&) -> Variant { raiseError(errAppDefined); });
        d_.add(u"WordCount", [](Args& a) { return Variant(a.at(0).toText().size() ? 1 : 0); });
    }
    const Dispatch& dispatch() const override { return d_; }
    void OnConnection(const ObjectPtr& app, int connectMode, const ObjectPtr&, Args& extra) override {
        // Raises before any member is assigned, so a refused connection leaves xlApp, mode and
        // custom as they were.
        if (!extra.empty() && extra[0] == Variant(2)) raiseError(errSubscript);
        xlApp = app;
        mode = connectMode;
        custom = extra;
        // The application arrives as excel.h's, read through the host's IDispatch.
        if (auto xl = std::dynamic_pointer_cast<excel::Application>(app)) version = xl->Version();
    }
    void OnDisconnection(int, Args&) override {
        // Both references must go here: the tests expect the application to be gone and the
        // ribbon's count back at 1 while the add-in itself still lives.
        xlApp = nullptr;
        ribbon = nullptr;
    }
    std::u16string GetCustomUI(const std::u16string& id) override { return u"<customUI for=\"" + id + u"\"/>"; }

    ObjectPtr xlApp;
    std::shared_ptr<office::IRibbonUI> ribbon;
    int mode = -1;
    Args custom;
    std::u16string version;

private:
    Dispatch d_;
};

// Holds the one server reference that create returns and releases it in the destructor. The addin
// member must stay declared before server, whose initialiser uses it, because members are
// initialised in declaration order.
struct Connected {
    std::shared_ptr<Addin> addin = std::make_shared<Addin>();
    AddinServer* server = AddinServer::create(addin, addinSide());
    ~Connected() { server->Release(); }
    template <class I>
    I* as(const IID& iid) {
        // The caller gets a borrowed pointer, good until this Connected goes, and must not release
        // it. A refused interface records a test failure and gives null.
        I* p = nullptr;
        EXPECT_EQ(server->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
        if (p) p->Release();  // the server keeps it alive
        return p;
    }
    // Makes a late-bound call with one object argument: the name is resolved to a DISPID first,
    // then invoked. An unknown name returns its error before Invoke is reached.
    HRESULT call(IDispatch* d, const wchar_t* name, IDispatch* arg, VARIANT* result, EXCEPINFO* ei = nullptr) {
        LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        if (HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
        VARIANT v;
        VariantInit(&v);
        // The argument is lent without AddRef, so the VARIANT must not be cleared afterwards;
        // clearing would release a reference it never took.
        v.vt = VT_DISPATCH, v.pdispVal = arg;
        DISPPARAMS p{&v, nullptr, 1, 0};
        return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, result, ei, nullptr);
    }
};

SAFEARRAY* customOf(long n) {
    // The bound is the element count and then the lower bound, so {1, 0} is a single element at
    // index 0.
    SAFEARRAYBOUND b{1, 0};
    SAFEARRAY* sa = SafeArrayCreate(VT_VARIANT, 1, &b);
    LONG i = 0;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4, v.lVal = n;
    // The array stores its own copy of the VARIANT. The caller destroys the array.
    SafeArrayPutElement(sa, &i, &v);
    return sa;
}

}  // namespace

// COM requires that asking for IUnknown gives the same pointer whichever interface is asked, since
// clients compare those pointers to tell objects apart.
TEST(AddinServer, IsOneIdentityForEveryInterface) {
    Connected c;
    auto* ext = c.as<office::win32::IDTExtensibility2>(office::win32::IID_IDTExtensibility2);
    auto* rib = c.as<office::win32::IRibbonExtensibility>(office::win32::IID_IRibbonExtensibility);
    auto* disp = c.as<IDispatch>(IID_IDispatch);
    ASSERT_TRUE(ext && rib && disp);
    IUnknown* fromEach[3] = {};
    ext->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromEach[0]));
    rib->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromEach[1]));
    disp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromEach[2]));
    EXPECT_EQ(fromEach[0], fromEach[1]);
    EXPECT_EQ(fromEach[1], fromEach[2]);
    // These three came straight from QueryInterface and not through as, so each reference has to
    // be released here.
    for (auto* u : fromEach) u->Release();
    // Starts as a non-null pointer, so finding null afterwards proves that the refused query wrote
    // it.
    void* none = &none;
    EXPECT_EQ(rib->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // The dispatch part of every interface is the add-in's one table.
    LPOLESTR name[1] = {const_cast<LPOLESTR>(L"gettitle")};
    DISPID a = 0, b = 0;
    EXPECT_EQ(ext->GetIDsOfNames(IID_NULL, name, 1, 0, &a), S_OK);
    EXPECT_EQ(rib->GetIDsOfNames(IID_NULL, name, 1, 0, &b), S_OK);
    EXPECT_EQ(a, b);
}

TEST(AddinServer, ConnectionHandsTheApplicationOnAndDisconnectionLetsItGo) {
    // Counted outside the inner block, so that Connected is already destroyed when the last line
    // compares again.
    const long before = objectsAlive();
    {
        Connected c;
        IDispatch* app = DispatchTable::create(std::make_shared<HostApp>(), com::win32::testing::codec());
        SAFEARRAY* custom = customOf(1);
        EXPECT_EQ(c.server->OnConnection(app, 1, nullptr, &custom), S_OK);
        EXPECT_EQ(c.addin->version, u"12.0");
        EXPECT_EQ(c.addin->mode, 1);
        EXPECT_EQ(c.addin->custom, (Args{Variant(1)}));
        EXPECT_EQ(c.server->OnDisconnection(1, &custom), S_OK);
        EXPECT_EQ(c.addin->xlApp, nullptr);
        // This is the last reference to the application only because OnDisconnection has already
        // cleared xlApp; the remaining one in before + 1 is the add-in that c still holds.
        app->Release();
        EXPECT_EQ(objectsAlive(), before + 1) << "only the add-in object is left";
        SafeArrayDestroy(custom);
    }
    EXPECT_EQ(objectsAlive(), before);
}

TEST(AddinServer, AFailingStepReturnsAnHresultAndNothingElse) {
    Connected c;
    SAFEARRAY* custom = customOf(2);  // this add-in fails its connection on 2
    // The null application plays no part in this failure: the add-in raises on the 2 in custom
    // first. The next call passes no array at all, so that check is skipped and the connection
    // succeeds.
    EXPECT_EQ(c.server->OnConnection(nullptr, 1, nullptr, &custom), E_FAIL);
    EXPECT_EQ(c.server->OnConnection(nullptr, 1, nullptr, nullptr), S_OK) << "no Application is Nothing";
    SafeArrayDestroy(custom);
    VARIANT r;
    VariantInit(&r);
    EXCEPINFO ei{};
    HostControl ctl(L"btnFail", L"");
    EXPECT_EQ(c.call(c.as<IDispatch>(IID_IDispatch), L"RibbonHandler", &ctl, &r, &ei), DISP_E_EXCEPTION);
    // scode is signed, so it is cast before being compared with the unsigned constant.
    EXPECT_EQ(static_cast<unsigned long>(ei.scode), 0x800A03ECu);
    clearExcepinfo(&ei);
}

TEST(AddinServer, GivesItsRibbonForTheRibbonId) {
    Connected c;
    auto* rib = c.as<office::win32::IRibbonExtensibility>(office::win32::IID_IRibbonExtensibility);
    BSTR id = SysAllocString(L"Microsoft.Excel.Workbook");
    BSTR xml = nullptr;
    EXPECT_EQ(rib->GetCustomUI(id, &xml), S_OK);
    EXPECT_EQ(fromBstr(xml), u"<customUI for=\"Microsoft.Excel.Workbook\"/>");
    EXPECT_EQ(rib->GetCustomUI(id, nullptr), E_POINTER);
    SysFreeString(xml);
    SysFreeString(id);
}

TEST(AddinServer, CallbacksGetTheHostsRibbonObjects) {
    Connected c;
    IDispatch* disp = c.as<IDispatch>(IID_IDispatch);
    HostControl ctl(L"btnEn", L"En");
    VARIANT r;
    VariantInit(&r);
    // The name is registered as GetTitle; the capitals here and the small letters of onribbonload
    // below show that lookup ignores case.
    ASSERT_EQ(c.call(disp, L"GETTITLE", &ctl, &r), S_OK);
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(fromBstr(r.bstrVal), u"btnEn|En");
    VariantClear(&r);
    EXPECT_EQ(ctl.refs, 1u) << "the control is not kept";

    // Declared after c and so destroyed before it. The add-in must have dropped its reference by
    // then, or it would later release an object that is gone.
    HostRibbon ui;
    ASSERT_EQ(c.call(disp, L"onribbonload", &ui, nullptr), S_OK);
    EXPECT_EQ(ui.invalidated, 1);
    EXPECT_EQ(ui.asked, u"btnUndo;");
    EXPECT_GT(ui.refs, 1u) << "the add-in keeps its ribbon";
    c.server->OnDisconnection(0, nullptr);
    EXPECT_EQ(ui.refs, 1u) << "and lets it go at disconnection";

    EXPECT_EQ(c.call(disp, L"NoSuchCallback", &ctl, nullptr), DISP_E_UNKNOWNNAME);
}

TEST(RibbonObjects, AControlWithIDispatchAloneIsReadByName) {
    // Unlike HostControl, this control has no IRibbonControl to offer, so its three values can be
    // reached only by name through IDispatch.
    class Control : public Object, public Dispatchable {
    public:
        Control() {
            d_.add(u"Id", [](Args&) { return Variant(u"btnDe"); });
            d_.add(u"Tag", [](Args&) { return Variant(u"De"); });
            d_.add(u"Context", [](Args&) { return Variant(ObjectPtr()); });
        }
        const Dispatch& dispatch() const override { return d_; }

    private:
        Dispatch d_;
    };
    IDispatch* d = DispatchTable::create(std::make_shared<Control>(), com::win32::testing::codec());
    auto ctl = office::win32::ribbonControlFrom(d, com::win32::testing::codec());
    EXPECT_EQ(ctl->Id(), u"btnDe");
    EXPECT_EQ(ctl->Tag(), u"De");
    EXPECT_EQ(ctl->Context(), nullptr);
    d->Release();
    // A null control raises an error instead of giving a null wrapper.
    EXPECT_EQ(raised([] { office::win32::ribbonControlFrom(nullptr, com::win32::testing::codec()); }),
              errObjectVariable);
}
