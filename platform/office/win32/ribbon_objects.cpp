/*
 * Turns a host's ribbon objects into the add-in's own and back. Each typed call first asks the
 * object for its ribbon interface through queried and uses that pointer while the returned
 * reference is held; an object without the interface is called by name through invoke. addinCodec
 * ties the two directions together: it tries the ribbon types first and hands what is left to the
 * object model's codec. Failed typed calls leave as exceptions through check.
 */
#include "platform/office/win32/ribbon_objects.h"

#include "platform/com/win32/error_convert.h"

namespace office::win32 {

using com::win32::DispatchRef;
using com::win32::fromBstr;

namespace {

// QueryInterface hands over a reference of its own, which the returned DispatchRef takes over. The
// pointer in typed is only borrowed from it, so callers keep the result in a local for as long as
// they use typed. An unsupported interface gives null and an empty reference.
template <class I>
DispatchRef queried(IDispatch* d, const IID& iid, I** typed) {
    *typed = nullptr;
    if (FAILED(d->QueryInterface(iid, reinterpret_cast<void**>(typed))) || !*typed) return {};
    return DispatchRef(*typed, false);
}

void check(HRESULT hr, const char16_t* what) {
    if (FAILED(hr)) throw com::win32::fromHresult(hr, nullptr, what);
}

std::u16string takeBstr(BSTR b) {
    std::u16string s = fromBstr(b);
    SysFreeString(b);
    return s;
}

}  // namespace

std::shared_ptr<office::IRibbonControl> ribbonControlFrom(IDispatch* d, const com::win32::ObjectCodec& codec) {
    if (!d) com::raiseError(com::errObjectVariable);
    office::win32::IRibbonControl* c = nullptr;
    DispatchRef hold = queried(d, IID_IRibbonControl, &c);
    // Without the typed interface the three properties are read by name; a Context that is no
    // object becomes null.
    if (!c) {
        com::win32::DispIdCache ids;
        auto get = [&](const char16_t* n) {
            return com::win32::invoke(d, ids, n, com::win32::Access::Get, {}, codec);
        };
        const com::Variant id = get(u"Id"), tag = get(u"Tag"), context = get(u"Context");
        return std::make_shared<office::IRibbonControl>(id.toText(), tag.toText(),
                                                        context.isObject() ? context.asObject() : nullptr);
    }
    BSTR b = nullptr;
    check(c->get_Id(&b), u"Id");
    std::u16string id = takeBstr(b);
    b = nullptr;
    check(c->get_Tag(&b), u"Tag");
    std::u16string tag = takeBstr(b);
    IDispatch* ctx = nullptr;
    check(c->get_Context(&ctx), u"Context");
    // Held before the conversion, so the reference from get_Context is released even if
    // fromDispatch throws.
    DispatchRef ctxHold(ctx, false);
    return std::make_shared<office::IRibbonControl>(std::move(id), std::move(tag),
                                                    ctx ? codec.fromDispatch(ctx) : nullptr);
}

RibbonUIRef::RibbonUIRef(IDispatch* d, com::win32::ObjectCodec codec) : ref_(d), codec_(std::move(codec)) {}

void RibbonUIRef::byName(const char16_t* name, const std::u16string& id) {
    com::win32::invoke(ref_.get(), ids_, name, com::win32::Access::Method, {com::Variant(id)}, codec_);
}

void RibbonUIRef::Invalidate() {
    office::win32::IRibbonUI* ui = nullptr;
    DispatchRef hold = queried(ref_.get(), IID_IRibbonUI, &ui);
    if (ui) return check(ui->Invalidate(), u"Invalidate");
    com::win32::invoke(ref_.get(), ids_, u"Invalidate", com::win32::Access::Method, {}, codec_);
}

void RibbonUIRef::InvalidateControl(const std::u16string& ControlID) {
    office::win32::IRibbonUI* ui = nullptr;
    DispatchRef hold = queried(ref_.get(), IID_IRibbonUI, &ui);
    if (!ui) return byName(u"InvalidateControl", ControlID);
    BSTR b = com::win32::toBstr(ControlID);
    const HRESULT hr = ui->InvalidateControl(b);
    // Freed before check, which may throw.
    SysFreeString(b);
    check(hr, u"InvalidateControl");
}

// This and ActivateTab go by name without asking for IRibbonUI.
void RibbonUIRef::InvalidateControlMso(const std::u16string& ControlID) { byName(u"InvalidateControlMso", ControlID); }
void RibbonUIRef::ActivateTab(const std::u16string& ControlID) { byName(u"ActivateTab", ControlID); }

com::win32::ObjectCodec addinCodec(com::win32::ObjectCodec objectModel) {
    com::win32::ObjectCodec c;
    c.toDispatch = [objectModel](const com::ObjectPtr& o) -> IDispatch* {
        if (auto ui = std::dynamic_pointer_cast<RibbonUIRef>(o)) {
            // The caller receives a reference of its own, apart from the one the RibbonUIRef
            // keeps.
            ui->get()->AddRef();
            return ui->get();
        }
        return objectModel.toDispatch ? objectModel.toDispatch(o) : nullptr;
    };
    c.fromDispatch = [objectModel](IDispatch* d) -> com::ObjectPtr {
        office::win32::IRibbonControl* control = nullptr;
        // A control's Context is converted with objectModel, not with this combined codec.
        if (DispatchRef hold = queried(d, IID_IRibbonControl, &control)) return ribbonControlFrom(d, objectModel);
        office::win32::IRibbonUI* ui = nullptr;
        if (DispatchRef hold = queried(d, IID_IRibbonUI, &ui)) return std::make_shared<RibbonUIRef>(d, objectModel);
        if (!objectModel.fromDispatch) com::raiseError(com::errTypeMismatch);
        return objectModel.fromDispatch(d);
    };
    c.application = objectModel.application;
    return c;
}

}  // namespace office::win32
