// tallyvane.dll as the application meets it: its type library read from the file, its
// classes reached through DllGetClassObject, the add-in object's interfaces and names.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/language_menu.h"
#include "addin/registration.h"
#include "host/win32/ribbon_servers.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/variant_convert.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_server.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"
#include "platform/office/ribbon.h"
#include "platform/office/win32/office_interfaces.h"
#include "platform/office/win32/picture.h"
#include "resources/builtin_resources.h"

namespace {

using com::win32::fromBstr;
using com::win32::wide;
using office::win32::IID_IDTExtensibility2;
using office::win32::IID_IRibbonExtensibility;

// The empty wide literal joins with the literal from TV_DLL_PATH and makes the whole string wide,
// so the build must define the macro as a quoted string. The type library and the module itself
// are both loaded from this one path.
const std::wstring kDll = L"" TV_DLL_PATH;

// Text that is no GUID is recorded as a failure and the function still returns, because the ASSERT
// macros cannot be used in a function that returns a value.
GUID guidOf(const std::u16string& text) {
    GUID g{};
    EXPECT_EQ(IIDFromString(wide(text), &g), S_OK) << com::toUtf8(text);
    return g;
}

// Owns one COM reference and releases it on leaving scope. The reference arrives through out(), as
// a call's out parameter, or by assigning p, which takes over the caller's reference without an
// AddRef. Neither way releases an earlier pointer, so a Ref is filled once, while empty. Copying
// is deleted because two owners would release the same reference twice.
template <class T>
struct Ref {
    T* p = nullptr;
    // Declaring the copy constructor, even as deleted, suppresses the implicit default
    // constructor, so it is asked for here.
    Ref() = default;
    Ref(const Ref&) = delete;
    ~Ref() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// One function as the type library describes it. The types are the outermost VARTYPE only: a
// parameter passed through a pointer shows as VT_PTR, whatever it points to.
struct Member {
    std::u16string name;
    DISPID id;
    VARTYPE result;
    std::vector<VARTYPE> params;
};

// Walks the function descriptions in index order, so the result keeps the library's order, which
// the order test relies on. Unreadable attributes give an empty list, and a function whose
// description cannot be read is left out, so a caller that needs completeness has to compare the
// size.
std::vector<Member> membersOf(ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return {};
    std::vector<Member> out;
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f))) continue;
        BSTR name = nullptr;
        info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
        Member m{fromBstr(name), f->memid, f->elemdescFunc.tdesc.vt, {}};
        SysFreeString(name);
        // lprgelemdescParam holds cParams entries in declaration order, unlike the arguments of
        // Invoke, which run from last to first.
        for (SHORT p = 0; p < f->cParams; ++p) m.params.push_back(f->lprgelemdescParam[p].tdesc.vt);
        out.push_back(std::move(m));
        // Descriptions belong to the type info that handed them out and go back through it. The
        // name and types were copied into the Member before this, so nothing in the list points
        // into f.
        info->ReleaseFuncDesc(f);
    }
    info->ReleaseTypeAttr(attr);
    return out;
}

// The interface a coclass names as its default.
GUID defaultInterfaceOf(ITypeInfo* coclass) {
    HREFTYPE ref = 0;
    Ref<ITypeInfo> iface;
    TYPEATTR* attr = nullptr;
    GUID g{};
    // A coclass refers to its interfaces by handle, so the path runs from index 0 to an HREFTYPE,
    // to the interface's own type info, and then to its attributes. The && chain stops at the
    // first failing step, and g then stays zeroed.
    if (SUCCEEDED(coclass->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, iface.out())) &&
        SUCCEEDED(iface->GetTypeAttr(&attr))) {
        g = attr->guid;
        iface->ReleaseTypeAttr(attr);
    }
    return g;
}

// Opens the type library straight from the module's file for each test. REGKIND_NONE keeps the
// load from writing to the registry, so the tests neither need nor change a registration. If the
// load fails, the ASSERT in SetUp keeps the test body from running with a null lib.
class TypeLibrary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(LoadTypeLibEx(kDll.c_str(), REGKIND_NONE, lib.out()), S_OK); }
    Ref<ITypeLib> lib;
};

TEST_F(TypeLibrary, NamesTheLibraryAndItsTwoClasses) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(IsEqualGUID(attr->guid, guidOf(tv::registration::kTypeLibId)));
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, help = nullptr;
    // Index -1 asks for the documentation of the library itself rather than of one of its types.
    // Both strings are the caller's to free.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(fromBstr(name), u"TallyvaneQV");
    EXPECT_EQ(fromBstr(help), tv::registration::kTypeLibHelp);
    SysFreeString(name);
    SysFreeString(help);

    struct Case {
        const char16_t* clsid;
        const char16_t* iid;
        const char16_t* name;
    };
    // Ties the class ids the code serves to those the library declares: each clsid must lead to a
    // coclass of the right name whose default interface is the iid registration uses. The trace
    // puts the class name into a failure message, since both cases run the same lines.
    for (const Case c : {Case{Connect::kClsid, tv::registration::kConnectInterfaceId, u"Connect"},
                         Case{cbTLVN30_QVS::kClsid, tv::registration::kSinkInterfaceId, u"cbTLVN30_QVS"}}) {
        SCOPED_TRACE(com::toUtf8(c.name));
        Ref<ITypeInfo> coclass;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(guidOf(c.clsid), coclass.out()), S_OK);
        BSTR n = nullptr;
        coclass->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
        EXPECT_EQ(fromBstr(n), c.name);
        SysFreeString(n);
        TYPEATTR* a = nullptr;
        ASSERT_EQ(coclass->GetTypeAttr(&a), S_OK);
        EXPECT_EQ(a->typekind, TKIND_COCLASS);
        EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FCANCREATE) << "a creatable class";
        coclass->ReleaseTypeAttr(a);
        EXPECT_TRUE(IsEqualGUID(defaultInterfaceOf(coclass.p), guidOf(c.iid)));
    }
}

// The dispatch interface lists the add-in object's method table, in its order, with the
// automation types the callers pass.
TEST_F(TypeLibrary, DispatchInterfaceIsTheMethodTableInOrder) {
    Ref<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(guidOf(tv::registration::kConnectInterfaceId), info.out()), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    EXPECT_EQ(a->typekind, TKIND_DISPATCH);
    info->ReleaseTypeAttr(a);

    // Compares two independent sources: the members read from the module's file, and the names in
    // the method table of a Connect built inside this test program. A method added to, removed
    // from or moved in just one of them fails here.
    const auto members = membersOf(info.p);
    const auto table = std::make_shared<Connect>();
    const auto& names = table->dispatch().names();
    // The sizes must match before the loop, because it indexes members by positions taken from
    // names.
    ASSERT_EQ(members.size(), names.size());
    std::vector<DISPID> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(com::toUtf8(members[i].name), com::toUtf8(names[i])) << "member " << i;
        // Looks only at the ids of earlier members, which is enough: of two equal ids, the later
        // one finds the first already in seen.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), members[i].id), 0) << "DISPIDs are unique";
        seen.push_back(members[i].id);
    }

    // A sample of signatures, chosen by name. Comparing the whole params vector checks count,
    // order and types together: LineCount, for example, must take exactly an object, a Boolean and
    // a 16-bit integer, in that order, and return a Variant. For unCheckOtherToggleButtons, VT_PTR
    // shows only that the argument goes through a pointer.
    struct Case {
        const char16_t* name;
        VARTYPE result;
        std::vector<VARTYPE> params;
    };
    const Case cases[] = {
        {u"callWordCount", VT_VOID, {}},
        {u"WordCount", VT_VARIANT, {VT_VARIANT}},
        {u"LineCount", VT_VARIANT, {VT_DISPATCH, VT_BOOL, VT_I2}},
        {u"FileExists", VT_BOOL, {VT_BSTR}},
        {u"OnRibbonLoad", VT_VOID, {VT_DISPATCH}},
        {u"getScreenTip", VT_BSTR, {VT_DISPATCH}},
        {u"chkPressed", VT_BOOL, {VT_DISPATCH}},
        {u"setDefImageOnButton", VT_DISPATCH, {VT_DISPATCH}},
        {u"unCheckOtherToggleButtons", VT_VOID, {VT_PTR}},
        {u"btnKo_Click", VT_VOID, {VT_DISPATCH, VT_BOOL}},
        {u"RibbonHandler", VT_VOID, {VT_DISPATCH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.name));
        auto m = std::find_if(members.begin(), members.end(), [&](const Member& x) { return x.name == c.name; });
        // Stops on a missing name, because the lines below dereference m.
        ASSERT_NE(m, members.end());
        EXPECT_EQ(m->result, c.result);
        EXPECT_EQ(m->params, c.params);
    }
}

// The module loaded and its classes made as COM makes them.
class Module : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, and leaves the module handle and the two
    // entry points in static fields that the tests share. The entry points are looked up by their
    // exported names, as COM does, so a lost or decorated export shows up here.
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        dll = LoadLibraryW(kDll.c_str());
        ASSERT_NE(dll, nullptr);
        getClassObject = reinterpret_cast<decltype(getClassObject)>(
            reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
        canUnloadNow =
            reinterpret_cast<decltype(canUnloadNow)>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnloadNow, nullptr);
    }
    // Runs before each test. The entry point is checked again so that a failed load gives a test
    // failure rather than a call through null. Asking for S_OK makes every test start from no live
    // objects and no locks, so a leak is reported by the test that follows it.
    void SetUp() override {
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_EQ(canUnloadNow(), S_OK) << "nothing is left from an earlier test";
    }

    // A new object of a class, as IUnknown.
    static IUnknown* create(const char16_t* clsid) {
        // Goes through the class factory in two steps, as CoCreateInstance would. The caller owns
        // the one reference returned and must release it; null means that a step failed and has
        // already been reported.
        Ref<IClassFactory> factory;
        EXPECT_EQ(getClassObject(guidOf(clsid), IID_IClassFactory, reinterpret_cast<void**>(factory.out())), S_OK);
        if (!factory.p) return nullptr;
        IUnknown* made = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
        return made;
    }

    // A button-events sink made through the module's class, as its events interface; null
    // when either step fails.
    static IDispatch* sinkEvents() {
        // The events pointer carries its own reference from QueryInterface, so the sink lives on
        // when obj releases the first one at return. A dispinterface has the same vtable as
        // IDispatch, which is why the result can be held as one.
        Ref<IUnknown> obj;
        obj.p = create(cbTLVN30_QVS::kClsid);
        IDispatch* events = nullptr;
        if (obj.p) obj->QueryInterface(office::win32::DIID_CommandBarButtonEvents, reinterpret_cast<void**>(&events));
        return events;
    }

    static inline HMODULE dll = nullptr;
    static inline HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    static inline HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
};

TEST_F(Module, ServesItsTwoClassesAndNoOther) {
    // Starts as a non-null value so that the check for null below proves the entry point cleared
    // it. IID_IDispatch then serves as a class id that neither class has.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(getClassObject(guidOf(Connect::kClsid), IID_IClassFactory, nullptr), E_POINTER);
    // Here the class is known but the interface is not: the request reaches the class factory,
    // which does not serve IDispatch.
    EXPECT_EQ(getClassObject(guidOf(Connect::kClsid), IID_IDispatch, &out), E_NOINTERFACE);

    Ref<IClassFactory> factory;
    ASSERT_EQ(getClassObject(guidOf(Connect::kClsid), IID_IClassFactory, reinterpret_cast<void**>(factory.out())),
              S_OK);
    // Any non-null outer object asks for aggregation, so the factory's own pointer will do. The
    // expected answer is a refusal.
    IUnknown* outer = reinterpret_cast<IUnknown*>(factory.p);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "a lock holds the module";
    // Each lock needs its unlock, or the SetUp of the next test fails. The factory is still
    // referenced when S_OK is expected below, so holding a factory does not keep the module
    // loaded; a lock does.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(Module, ConnectIsOneIdentityWithTheTypeLibrarysDispids) {
    Ref<IUnknown> obj;
    obj.p = create(Connect::kClsid);
    ASSERT_NE(obj.p, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "an object is alive";

    Ref<IDispatch> disp;
    Ref<IUnknown> ext, ribbon, back;
    ASSERT_EQ(obj->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(disp.out())), S_OK);
    ASSERT_EQ(obj->QueryInterface(IID_IDTExtensibility2, reinterpret_cast<void**>(ext.out())), S_OK);
    ASSERT_EQ(obj->QueryInterface(IID_IRibbonExtensibility, reinterpret_cast<void**>(ribbon.out())), S_OK);
    // COM compares identity by the IUnknown pointer alone. Asking for it back through the ribbon
    // interface shows that the interfaces belong to one object and not to separate helpers.
    ASSERT_EQ(ribbon->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(back.out())), S_OK);
    EXPECT_EQ(back.p, obj.p) << "every interface leads back to the same IUnknown";

    Ref<ITypeLib> lib;
    ASSERT_EQ(LoadTypeLibEx(kDll.c_str(), REGKIND_NONE, lib.out()), S_OK);
    Ref<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(guidOf(tv::registration::kConnectInterfaceId), info.out()), S_OK);
    // For each member, the id that the live object gives must equal the one in the type library,
    // because a caller may take ids from either. WordCount, for instance, is asked for as
    // WORDCOUNT and must still give the library's id.
    for (const auto& m : membersOf(info.p)) {
        // The application may spell a name in any case.
        std::u16string upper = m.name;
        for (auto& ch : upper)
            if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
        LPOLESTR names[] = {const_cast<LPOLESTR>(wide(upper))};
        DISPID id = 0;
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << com::toUtf8(m.name);
        EXPECT_EQ(id, m.id) << com::toUtf8(m.name);
    }

    // Before OnConnection every member refuses with "object required", as an error the
    // caller can read, not as a fault.
    DISPID fileExists = 0;
    LPOLESTR name[] = {const_cast<LPOLESTR>(L"FileExists")};
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &fileExists), S_OK);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(L"C:\\");
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXCEPINFO ei{};
    com::win32::VariantHolder result;
    EXPECT_EQ(disp->Invoke(fileExists, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.get(), &ei,
                           nullptr),
              DISP_E_EXCEPTION);
    // A run-time error number travels in the low 16 bits of a failure code whose high half is
    // 0x800A. The cast is there because scode is signed.
    EXPECT_EQ(static_cast<unsigned long>(ei.scode), 0x800A0000ul | com::errObjectRequired);
    // The strings in EXCEPINFO pass to the caller of Invoke, which frees them; SysFreeString
    // accepts null for those not set.
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    VariantClear(&arg);

    // The ribbon's document needs no connection.
    Ref<office::win32::IRibbonExtensibility> rx;
    ASSERT_EQ(obj->QueryInterface(IID_IRibbonExtensibility, reinterpret_cast<void**>(rx.out())), S_OK);
    BSTR id = SysAllocString(L"Microsoft.Excel.Workbook");
    BSTR xml = nullptr;
    EXPECT_EQ(rx->GetCustomUI(id, &xml), S_OK);
    EXPECT_NE(fromBstr(xml).find(u"<customUI"), std::u16string::npos);
    SysFreeString(id);
    SysFreeString(xml);
}

// Click(Ctrl, ByRef CancelDefault) on a button-events sink, as a button's connection point
// calls it.
HRESULT click(IDispatch* events, const VARIANT& ctrl, VARIANT_BOOL& cancel, EXCEPINFO& ei) {
    // Invoke takes its arguments from last to first, so CancelDefault sits at index 0 and Ctrl at
    // index 1. The flag goes by reference, and the sink's answer lands directly in the caller's
    // cancel. Ctrl is copied bit by bit without an AddRef, so it stays the caller's and args must
    // not be cleared.
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &cancel;
    args[1] = ctrl;
    DISPPARAMS params{args, nullptr, 2, 0};
    return events->Invoke(office::win32::kDispidClick, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                          &ei, nullptr);
}

// Resetting the structure after freeing leaves no dangling strings, so it can be cleared again or
// reused. It also works after a successful call, when the strings are null.
void clear(EXCEPINFO& ei) {
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrHelpFile);
    ei = EXCEPINFO{};
}

TEST_F(Module, SinkAnswersTheButtonEventsAndRefusesWhatIsNoButton) {
    Ref<IDispatch> events;
    events.p = sinkEvents();
    ASSERT_NE(events.p, nullptr);
    // Click(Ctrl, ByRef CancelDefault) with a Ctrl that is not a command-bar button.
    VARIANT ctrl;
    VariantInit(&ctrl);
    ctrl.vt = VT_I4;
    ctrl.lVal = 5;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXCEPINFO ei{};
    EXPECT_EQ(click(events.p, ctrl, cancel, ei), DISP_E_EXCEPTION);
    // The number 5 is not an object, so the sink finds no button and raises type mismatch, error
    // 13. That is 0xD, which makes the code 0x800A000D.
    EXPECT_EQ(static_cast<unsigned long>(ei.scode), 0x800A0000ul | com::errTypeMismatch);
    clear(ei);
}

// A sink made through COM takes the button the application hands to Click as a button (it
// comes in as any IDispatch does) and answers as the menu's own sinks do: the click is the
// add-in's, so CancelDefault comes back set. Before it was typed, every click raised 13.
TEST_F(Module, SinkTakesTheApplicationsButtonAsAButton) {
    // Counted before anything is made and again after the inner block closes. The block is needed
    // because its Refs release their objects only at its end.
    const long before = com::win32::objectsAlive();
    {
        auto bars = office::CommandBars::create();
        auto button = bars->Item(com::Variant(1.0))->Controls()->Add(com::Variant(static_cast<double>(office::msoControlButton)));
        button->Tag(u"not a menu command");
        Ref<IDispatch> served;
        // Wraps the model's button as an IDispatch, so that the sink receives it as it would from
        // the application and not as a C++ object it could simply cast.
        served.p = excel::win32::serverCodec().toDispatch(button);
        ASSERT_NE(served.p, nullptr);

        Ref<IDispatch> events;
        events.p = sinkEvents();
        ASSERT_NE(events.p, nullptr);
        VARIANT ctrl;
        VariantInit(&ctrl);
        ctrl.vt = VT_DISPATCH;
        // Borrowed from served, which keeps the reference. Clearing ctrl as well would release the
        // button twice.
        ctrl.pdispVal = served.p;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        EXCEPINFO ei{};
        EXPECT_EQ(click(events.p, ctrl, cancel, ei), S_OK) << com::toUtf8(fromBstr(ei.bstrDescription));
        // The flag went in as VARIANT_FALSE, so this value can only have been written by the sink.
        // The button's tag is no menu command, and the click is still claimed.
        EXPECT_EQ(cancel, VARIANT_TRUE);
        clear(ei);
    }
    EXPECT_EQ(com::win32::objectsAlive(), before);
}

// The ribbon's image callbacks, called by name with the application's ribbon control as the
// application calls them, answer an OLE bitmap picture of the resource's size, which the
// application's side takes as a picture. Nothing of either side is left afterwards.
TEST_F(Module, ImageCallbacksAnswerABitmapPictureOfTheResource) {
    tv::ensureBuiltInResources();  // this program's copy of the module's bitmaps, to compare with
    // Taken before the application is served. The engine outlives the inner block, so the final
    // comparison concerns the COM objects made over the model, not the model itself.
    const long before = com::win32::objectsAlive();
    auto engine = excel::Engine::create(u"16.0");
    engine->setCommandBars(office::CommandBars::create());
    engine->setCOMAddIns(std::make_shared<office::COMAddIns>());
    engine->newWorkbook(u"Book1");
    {
        Ref<IUnknown> obj;
        obj.p = create(Connect::kClsid);
        ASSERT_NE(obj.p, nullptr);
        Ref<office::win32::IDTExtensibility2> ext;
        Ref<IDispatch> disp;
        ASSERT_EQ(obj->QueryInterface(IID_IDTExtensibility2, reinterpret_cast<void**>(ext.out())), S_OK);
        ASSERT_EQ(obj->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(disp.out())), S_OK);
        IDispatch* app = excel::win32::serveApplication(engine->application());
        ASSERT_EQ(ext->OnConnection(app, 0, nullptr, nullptr), S_OK);
        app->Release();  // the add-in holds its own reference

        struct Case {
            const wchar_t* callback;
            const char16_t* control;
            int resource;
        };
        // The control's id decides the picture, not the callback alone: setDefImageOnButton has to
        // answer resource 102 for btnHi_62 and 112 for btnUpdateLanguageList_68.
        for (const Case c : {Case{L"setDefImageOnButton", u"btnHi_62", 102},
                             Case{L"setDefImageOnButton", u"btnUpdateLanguageList_68", 112},
                             Case{L"setDefaultLanguageImage", u"mnuLanguage_60", 101}}) {
            SCOPED_TRACE(com::toUtf8(c.control));
            const auto resource = tv::loadResPicture(c.resource);
            LPOLESTR names[] = {const_cast<LPOLESTR>(c.callback)};
            DISPID id = DISPID_UNKNOWN;
            ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
            com::win32::VariantHolder arg;
            // Passes the control through the host's codec, so the add-in meets it as an IDispatch
            // from outside the module.
            com::win32::toVariant(com::Variant(std::make_shared<office::IRibbonControl>(c.control, u"", nullptr)),
                                  arg.get(), host::win32::hostCodec());
            DISPPARAMS params{arg.get(), nullptr, 1, 0};
            EXCEPINFO ei{};
            com::win32::VariantHolder result;
            ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.get(), &ei,
                                   nullptr),
                      S_OK)
                << com::toUtf8(fromBstr(ei.bstrDescription));
            // Type and pointer are both asserted first, since the queries below call through
            // pdispVal.
            ASSERT_EQ(result.get()->vt, VT_DISPATCH);
            ASSERT_NE(result.get()->pdispVal, nullptr);

            Ref<IPictureDisp> picture;
            EXPECT_EQ(result.get()->pdispVal->QueryInterface(IID_IPictureDisp, reinterpret_cast<void**>(picture.out())),
                      S_OK);
            Ref<IPicture> pic;
            // The same object must answer both interfaces: IPictureDisp is what the ribbon takes,
            // while IPicture has the getters for type and handle used here.
            ASSERT_EQ(result.get()->pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void**>(pic.out())), S_OK);
            SHORT type = 0;
            EXPECT_EQ(pic->get_Type(&type), S_OK);
            EXPECT_EQ(type, PICTYPE_BITMAP);
            OLE_HANDLE handle = 0;
            ASSERT_EQ(pic->get_Handle(&handle), S_OK);
            BITMAP bm{};
            // OLE_HANDLE is 32 bits wide, so it is widened through UINT_PTR before becoming a
            // pointer-sized GDI handle. The bitmap still belongs to the picture and is not deleted
            // here. GetObjectW answers 0 when the handle is no valid object.
            ASSERT_NE(GetObjectW(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof bm, &bm), 0);
            EXPECT_EQ(bm.bmWidth, resource->Width());
            EXPECT_EQ(bm.bmHeight, resource->Height());

            // The application's side reads it as a picture of that size.
            const auto seen = std::dynamic_pointer_cast<office::win32::PictureRef>(
                com::win32::fromVariant(*result.get(), host::win32::hostCodec()).asObject());
            ASSERT_NE(seen, nullptr);
            EXPECT_EQ(seen->Width(), resource->Width());
            EXPECT_EQ(seen->Height(), resource->Height());
        }
        // Disconnects while the add-in object is still held; the Refs let go of it at the end of
        // the block.
        EXPECT_EQ(ext->OnDisconnection(0, nullptr), S_OK);
    }
    // Two separate counts are checked: the module answers for the objects it made, and this
    // program's own counter covers the application, the controls and whatever else it served to
    // the add-in.
    EXPECT_EQ(canUnloadNow(), S_OK) << "the module's objects are all released";
    EXPECT_EQ(com::win32::objectsAlive(), before) << "the application's objects and controls are all released";
}

// Plain pointers are used because the order of the releases is what is tested. The objects come
// from different classes, which shows that one answer covers both: releasing the Connect object is
// not enough while a sink lives.
TEST_F(Module, UnloadsOnlyWhenTheLastObjectIsGone) {
    IUnknown* a = create(Connect::kClsid);
    IUnknown* b = create(cbTLVN30_QVS::kClsid);
    ASSERT_TRUE(a && b);
    a->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "the sink is still alive";
    b->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
