/*
 * Checks the served ribbon from an add-in's side. A recording ribbon is passed through hostCodec,
 * called once through the vtable and once by name, and the text it logged is compared with the
 * expected calls. Since the log keeps order and arguments, one comparison shows what reached the
 * host and what did not.
 */
#include <gtest/gtest.h>

#include "host/win32/ribbon_servers.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/win32/late_bound.h"
#include "platform/office/ribbon.h"
#include "platform/office/win32/office_interfaces.h"

namespace {

// The ribbon as the add-in host keeps it: what it was asked, in order.
class RecordingRibbon final : public office::IRibbonUI {
public:
    // Every entry ends in a semicolon, so consecutive calls stay separable in one string.
    void Invalidate() override { asked += u"Invalidate;"; }
    void InvalidateControl(const std::u16string& id) override { asked += u"InvalidateControl " + id + u";"; }
    void InvalidateControlMso(const std::u16string& id) override { asked += u"InvalidateControlMso " + id + u";"; }
    void ActivateTab(const std::u16string& id) override { asked += u"ActivateTab " + id + u";"; }
    std::u16string asked;
};

// Owns two COM references to one server: d from the codec and ui from QueryInterface, each
// released in the destructor. The field order matters, since d is initialised from ribbon.
struct ServedRibbon {
    std::shared_ptr<RecordingRibbon> ribbon = std::make_shared<RecordingRibbon>();
    IDispatch* d = host::win32::hostCodec().toDispatch(ribbon);
    office::win32::IRibbonUI* ui = nullptr;
    ServedRibbon() {
        if (d) d->QueryInterface(office::win32::IID_IRibbonUI, reinterpret_cast<void**>(&ui));
    }
    ~ServedRibbon() {
        if (ui) ui->Release();
        if (d) d->Release();
    }
    // Calls through a member pointer, which still dispatches virtually and so exercises the vtable
    // slot. The string remains the caller's, as for any BSTR input parameter, and is freed after
    // the call.
    HRESULT withText(HRESULT (STDMETHODCALLTYPE office::win32::IRibbonUI::*m)(BSTR), const wchar_t* text) {
        BSTR b = SysAllocString(text);
        const HRESULT hr = (ui->*m)(b);
        SysFreeString(b);
        return hr;
    }
};

}  // namespace

// An add-in compiled against the published interface may call any of its methods through the
// vtable: each one answers, and none that the host cannot honour pretends it did.
TEST(RibbonUIServer, AnswersEveryMethodOfTheInterface) {
    ServedRibbon s;
    // An assertion rather than an expectation, because every later line dereferences ui.
    ASSERT_NE(s.ui, nullptr);
    using UI = office::win32::IRibbonUI;
    EXPECT_EQ(s.ui->Invalidate(), S_OK);
    EXPECT_EQ(s.withText(&UI::InvalidateControl, L"btnUndo"), S_OK);
    EXPECT_EQ(s.withText(&UI::InvalidateControlMso, L"FileSave"), S_OK);
    EXPECT_EQ(s.withText(&UI::ActivateTab, L"TallyvaneQV.Tab"), S_OK);
    EXPECT_EQ(s.withText(&UI::ActivateTabMso, L"TabHome"), E_NOTIMPL) << "the host has no built-in tabs";
    BSTR id = SysAllocString(L"tabLanguage"), ns = SysAllocString(L"urn:example");
    EXPECT_EQ(s.ui->ActivateTabQ(id, ns), S_OK);
    SysFreeString(id);
    SysFreeString(ns);
    // ActivateTabMso leaves no entry, and ActivateTabQ appears as a plain ActivateTab without its
    // namespace.
    EXPECT_EQ(s.ribbon->asked, u"Invalidate;InvalidateControl btnUndo;InvalidateControlMso FileSave;"
                               u"ActivateTab TallyvaneQV.Tab;ActivateTab tabLanguage;");
}

TEST(RibbonUIServer, ServesTheSameMethodsByName) {
    ServedRibbon s;
    com::win32::DispIdCache ids;
    auto call = [&](const char16_t* name, const com::Args& args) {
        return com::win32::invoke(s.d, ids, name, com::win32::Access::Method, args, host::win32::hostCodec());
    };
    // The odd casing is deliberate: names must resolve without regard to case.
    call(u"invalidatecontrolmso", {com::Variant(u"FileSave")});
    call(u"ACTIVATETAB", {com::Variant(u"TallyvaneQV.Tab")});
    call(u"ActivateTabQ", {com::Variant(u"tabLanguage"), com::Variant(u"urn:example")});
    EXPECT_EQ(s.ribbon->asked, u"InvalidateControlMso FileSave;ActivateTab TallyvaneQV.Tab;ActivateTab tabLanguage;");
    // The refusal raised in the server has to come back to the late-bound caller as com::Error.
    EXPECT_THROW(call(u"ActivateTabMso", {com::Variant(u"TabHome")}), com::Error);
    // One argument where id 6 requires two, so the count check fails before the ribbon is asked.
    EXPECT_THROW(call(u"ActivateTabQ", {com::Variant(u"tabLanguage")}), com::Error) << "the namespace is required";
}
