/*
 * Wraps the host's ribbon objects in reference-counted COM servers, and turns the dispatch
 * pointers an add-in hands over back into host objects. hostCodec is the way in: it picks the
 * server class for an outgoing object and passes what it does not recognise to the Excel model's
 * codec. An add-in can call a server through its vtable or by name through IDispatch, and both
 * routes end at the same wrapped object, held by shared_ptr. The shared template handles identity,
 * lifetime and name lookup; the subclasses supply the members.
 */
#include "host/win32/ribbon_servers.h"

#include <atomic>
#include <memory>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/excel/win32/model_server.h"
#include "platform/office/ribbon.h"
#include "platform/office/win32/office_interfaces.h"
#include "platform/office/win32/picture.h"

namespace host::win32 {

namespace {

using com::Variant;
using com::win32::Call;

// IUnknown and IDispatch (by name, without case) of an Office interface derived from
// IDispatch; the vtable methods of I come from the subclass. Nothing thrown gets out.
template <class I>
class Served : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // All three identifiers yield the same pointer, which keeps the object's IUnknown identity
        // stable as COM requires.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, iid_)) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because refs_ no longer exists once the object has
        // deleted itself.
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    // Zero tells clients there is no type information, so late-bound callers have to find members
    // through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return com::win32::resolveNames(names, count, ids, [this](std::u16string_view n) {
            // The search index runs from 0 and the DISPID from 1: with Id, Context, Tag, asking
            // for "TAG" matches index 2 and gives 3.
            for (DISPID i = 0; i < static_cast<DISPID>(names_.size()); ++i)
                if (com::equalsNoCase(n, names_[static_cast<size_t>(i)])) return i + 1;
            return DISPID(DISPID_UNKNOWN);
        });
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* ei, UINT* argErr) override {
        // DISPID is signed, so both ends are checked. With three names, 0, -1 and 4 all stop here,
        // and member may rely on getting 1 to 3.
        if (id < 1 || id > static_cast<DISPID>(names_.size())) return DISP_E_MEMBERNOTFOUND;
        // Holds the object through the call: the member may run code that drops the add-in's last
        // reference while the lambda still uses this. The matching Release may delete the object,
        // so nothing after it may touch a field.
        this->AddRef();
        const HRESULT hr = com::win32::invokeMember(flags, params, result, ei, argErr, hostCodec(),
                                                    [this, id](Call& c) { return member(id, c); });
        this->Release();
        return hr;
    }

protected:
    Served(const IID& iid, std::vector<std::u16string> names) : iid_(iid), names_(std::move(names)) {}
    virtual ~Served() = default;
    // DISPIDs are the names' places from 1.
    virtual Variant member(DISPID id, Call& c) = 0;

    // The body of a vtable method.
    template <class F>
    static HRESULT guarded(F&& f) noexcept {
        // A C++ exception must not cross a COM boundary, so failures become codes here. Running
        // out of memory stays distinguishable; any other exception becomes E_FAIL and its details
        // are lost.
        try {
            f();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    // Starts at 1, so whoever creates a server already owns a reference and must release it
    // without a further AddRef.
    std::atomic<ULONG> refs_{1};
    IID iid_;
    // The order is a contract with the subclass's member, which switches on the position.
    // Inserting or reordering a name means renumbering the ids there.
    std::vector<std::u16string> names_;
};

// Serves one ribbon control as three read-only properties; a property put by name is refused with
// an error.
class RibbonControlServer final : public Served<office::win32::IRibbonControl> {
public:
    explicit RibbonControlServer(std::shared_ptr<office::IRibbonControl> c)
        : Served(office::win32::IID_IRibbonControl, {u"Id", u"Context", u"Tag"}), c_(std::move(c)) {}

    HRESULT STDMETHODCALLTYPE get_Id(BSTR* Id) override { return text(Id, c_->Id()); }
    HRESULT STDMETHODCALLTYPE get_Tag(BSTR* Tag) override { return text(Tag, c_->Tag()); }
    HRESULT STDMETHODCALLTYPE get_Context(IDispatch** Context) override {
        if (!Context) return E_POINTER;
        *Context = nullptr;
        // A control without a context succeeds with a null pointer, so callers have to check the
        // pointer as well as the result.
        return guarded([&] {
            if (auto ctx = c_->Context()) *Context = hostCodec().toDispatch(ctx);
        });
    }

private:
    static HRESULT text(BSTR* out, const std::u16string& s) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return guarded([&] { *out = com::win32::toBstr(s); });
    }
    Variant member(DISPID id, Call& c) override {
        if (c.isPut()) com::raiseError(com::errNotSupported);
        if (id == 1) return Variant(c_->Id());
        // With no context the answer is still a Variant made from an object pointer, a null one,
        // rather than a default-constructed Variant.
        if (id == 2) return c_->Context() ? Variant(c_->Context()) : Variant(com::ObjectPtr());
        // Only id 3 can get this far, because Invoke has already rejected ids outside the name
        // list.
        return Variant(c_->Tag());
    }
    std::shared_ptr<office::IRibbonControl> c_;
};

class RibbonUIServer final : public Served<office::win32::IRibbonUI> {
public:
    explicit RibbonUIServer(std::shared_ptr<office::IRibbonUI> ui)
        : Served(office::win32::IID_IRibbonUI, {u"Invalidate", u"InvalidateControl", u"InvalidateControlMso",
                                               u"ActivateTab", u"ActivateTabMso", u"ActivateTabQ"}),
          ui_(std::move(ui)) {}

    HRESULT STDMETHODCALLTYPE Invalidate() override {
        return guarded([&] { ui_->Invalidate(); });
    }
    HRESULT STDMETHODCALLTYPE InvalidateControl(BSTR ControlID) override {
        return guarded([&] { ui_->InvalidateControl(com::win32::fromBstr(ControlID)); });
    }
    HRESULT STDMETHODCALLTYPE InvalidateControlMso(BSTR ControlID) override {
        return guarded([&] { ui_->InvalidateControlMso(com::win32::fromBstr(ControlID)); });
    }
    HRESULT STDMETHODCALLTYPE ActivateTab(BSTR ControlID) override {
        return guarded([&] { ui_->ActivateTab(com::win32::fromBstr(ControlID)); });
    }
    // This application has no built-in tabs to bring forward.
    HRESULT STDMETHODCALLTYPE ActivateTabMso(BSTR) override { return E_NOTIMPL; }
    // Every custom tab here is an add-in's own: the namespace adds nothing to the id.
    HRESULT STDMETHODCALLTYPE ActivateTabQ(BSTR ControlID, BSTR) override { return ActivateTab(ControlID); }

private:
    Variant member(DISPID id, Call& c) override {
        if (c.isPut()) com::raiseError(com::errNotSupported);
        // Invalidate takes no argument, so it must return before the count check and the read of
        // args[0] below.
        if (id == 1) {
            ui_->Invalidate();
            return {};
        }
        // ActivateTabQ (6) needs the id and the namespace, the others just the id. The check also
        // guarantees that args[0] exists.
        if (c.args.size() != (id == 6 ? 2u : 1u)) com::raiseError(com::win32::errWrongArgCount);
        const std::u16string control = c.args[0].toText();
        if (id == 2) ui_->InvalidateControl(control);
        if (id == 3) ui_->InvalidateControlMso(control);
        // Ids 4 and 6 do the same work; the namespace in args[1] has to be passed but is not read.
        if (id == 4 || id == 6) ui_->ActivateTab(control);
        // The by-name counterpart of the vtable method's E_NOTIMPL: the caller gets an error, not
        // a silent success.
        if (id == 5) com::raiseError(com::errNotSupported);
        return {};
    }
    std::shared_ptr<office::IRibbonUI> ui_;
};

}  // namespace

// The codec is built on the first call and lives until the program ends, so callers may keep the
// reference. Its lambdas capture nothing and hold no state between conversions.
const com::win32::ObjectCodec& hostCodec() {
    static const com::win32::ObjectCodec c{
        [](const com::ObjectPtr& o) -> IDispatch* {
            // The ribbon types are tried first, and an object that is neither goes on to the Excel
            // codec. Each conversion of a ribbon object creates a new server, so converting the
            // same object twice gives two separate COM identities.
            if (auto control = std::dynamic_pointer_cast<office::IRibbonControl>(o))
                return new RibbonControlServer(std::move(control));
            if (auto ui = std::dynamic_pointer_cast<office::IRibbonUI>(o)) return new RibbonUIServer(std::move(ui));
            return excel::win32::serverCodec().toDispatch(o);
        },
        [](IDispatch* d) -> com::ObjectPtr {
            // Pictures have to be tried before the Excel codec, which handles every other dispatch
            // pointer.
            if (auto picture = office::win32::pictureFrom(d)) return picture;  // a getImage answer
            return excel::win32::serverCodec().fromDispatch(d);
        }};
    return c;
}

}  // namespace host::win32
