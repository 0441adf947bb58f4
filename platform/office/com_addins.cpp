#include "platform/office/com_addins.h"

#include <cstdint>
#include <map>
#include <optional>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/host_call.h"
#include "platform/office/ribbon.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"

namespace office {

using com::Variant;

namespace {

constexpr long errCantCreate = 429;  // the host's "can't create object"

// Number of HostCall objects now alive. While it is above zero, references given to
// keepUntilReturn wait in g_deferred. Both are plain globals without a lock, so the counting
// relies on host calls not overlapping across threads.
int g_depth = 0;
std::vector<std::shared_ptr<void>> g_deferred;

std::optional<std::u16string> readString(win::HKEY root, const std::u16string& sub, const char16_t* name) {
    win::HKEY k = 0;
    if (win::RegOpenKeyExW(root, sub.c_str(), 0, win::kKeyQueryValue, &k) != win::kErrorSuccess) return std::nullopt;
    std::optional<std::u16string> out;
    win::DWORD type = 0, size = 0;
    if (win::RegQueryValueExW(k, name, nullptr, &type, nullptr, &size) == win::kErrorSuccess &&
        (type == win::kRegSz || type == win::kRegExpandSz)) {
        std::u16string buf(size / 2 + 1, u'\0');
        if (win::RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<win::BYTE*>(buf.data()), &size) ==
            win::kErrorSuccess) {
            buf.resize(size / 2);
            while (!buf.empty() && buf.back() == u'\0') buf.pop_back();
            out = buf;
        }
    }
    win::RegCloseKey(k);
    return out;
}

// A number as the host reads it into a Long, which is 32 bits whatever `long` is
// here: a DWORD as its signed 32 bits, a text when it is a number (rounded as the
// host rounds). nullopt when missing or no number; a text beyond the range of a
// Long raises com::Error 6 naming the value.
std::optional<long> readNumber(win::HKEY root, const std::u16string& sub, const char16_t* name) {
    win::HKEY k = 0;
    if (win::RegOpenKeyExW(root, sub.c_str(), 0, win::kKeyQueryValue, &k) != win::kErrorSuccess) return std::nullopt;
    std::optional<long> out;
    win::DWORD type = 0, value = 0, size = sizeof value;
    if (win::RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) ==
            win::kErrorSuccess &&
        type == win::kRegDword && size == sizeof value)
        out = static_cast<long>(static_cast<std::int32_t>(value));
    win::RegCloseKey(k);
    if (out) return out;
    // A number written as text is taken too, as the host does.
    auto s = readString(root, sub, name);
    if (!s) return std::nullopt;
    try {
        if (auto n = com::parseNumber(*s)) return com::roundToLong(*n);
    } catch (const com::Error&) {
        com::raiseError(com::errOverflow, std::u16string(name) + u" \"" + *s + u"\" is beyond the range of a Long");
    }
    return std::nullopt;
}

std::vector<std::u16string> subKeys(win::HKEY root, const std::u16string& sub) {
    std::vector<std::u16string> out;
    win::HKEY k = 0;
    if (win::RegOpenKeyExW(root, sub.c_str(), 0, win::kKeyRead, &k) != win::kErrorSuccess) return out;
    for (win::DWORD i = 0;; ++i) {
        char16_t name[512];
        win::DWORD len = 512;
        if (win::RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != win::kErrorSuccess) break;
        out.emplace_back(name, len);
    }
    win::RegCloseKey(k);
    return out;
}

// Turns an exception into the text kept in loadError_ and ribbonError_. A com::Error with number
// 1004 and description "no way" becomes "1004 no way"; the more specific types are tried before
// the plain what() text.
std::u16string describe(const std::exception& e) {
    if (auto* ce = dynamic_cast<const com::Error*>(&e))
        return com::fromUtf8(std::to_string(ce->number())) + u" " + ce->description();
    if (auto* re = dynamic_cast<const RibbonError*>(&e)) return re->message();
    return com::fromUtf8(e.what());
}

}  // namespace

// ---- Registration ----------------------------------------------------------------

std::vector<std::u16string> listedAddIns() { return subKeys(win::kHkeyCurrentUser, kAddInsKey); }

std::optional<std::u16string> registeredClass(const std::u16string& progId) {
    return readString(win::kHkeyClassesRoot, progId + u"\\CLSID", nullptr);
}

std::optional<std::u16string> registeredModule(const std::u16string& clsid) {
    return readString(win::kHkeyClassesRoot, u"CLSID\\" + clsid + u"\\InprocServer32", nullptr);
}

// ---- HostCall ----------------------------------------------------------------

HostCall::HostCall() { ++g_depth; }
// The count drops first, and a destructor that runs inside another HostCall stops there, leaving
// the release to the outermost one.
HostCall::~HostCall() {
    if (--g_depth > 0) return;
    // Released only now: destructors may run add-in code, which may defer more.
    while (!g_deferred.empty()) {
        // The batch is taken out of the global list before it is destroyed, so a destructor that
        // defers something more appends to g_deferred and not to the vector being cleared. The
        // loop then picks up the new entries.
        auto batch = std::move(g_deferred);
        g_deferred.clear();
        // Raised while the batch is cleared, so that keepUntilReturn still queues, and a HostCall
        // made by a destructor ends at depth 1 and does not start a second release inside this
        // one.
        ++g_depth;
        batch.clear();
        --g_depth;
    }
}
int HostCall::depth() { return g_depth; }
// With no host call running, the reference is not queued and simply goes away when this function
// returns, so the object may be destroyed at once.
void HostCall::keepUntilReturn(std::shared_ptr<void> p) {
    if (g_depth > 0 && p) g_deferred.push_back(std::move(p));
}

// ---- ComModule -----------------------------------------------------------------

std::shared_ptr<ComModule> ComModule::open(const std::string& path) {
    std::string err;
    void* h = win::loadLibrary(path, err);
    if (!h) com::raiseError(com::errFileNotFound, u"The add-in module cannot be loaded: " + com::fromUtf8(err));
    auto m = std::make_shared<ComModule>();
    m->path_ = path;
    m->handle_ = h;
    m->getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(win::librarySymbol(h, "TvDllGetClassObject"));
    m->canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(win::librarySymbol(h, "TvDllCanUnloadNow"));
    m->registerServer_ = reinterpret_cast<DllRegisterServerFn>(win::librarySymbol(h, "TvDllRegisterServer"));
    m->unregisterServer_ = reinterpret_cast<DllUnregisterServerFn>(win::librarySymbol(h, "TvDllUnregisterServer"));
    if (!m->getClassObject_)
        com::raiseError(com::errFileNotFound,
                        u"The add-in module does not export TvDllGetClassObject: " + com::fromUtf8(path));
    return m;
}

HRESULT ComModule::registerServer() const { return registerServer_ ? registerServer_() : kEFail; }
HRESULT ComModule::unregisterServer() const { return unregisterServer_ ? unregisterServer_() : kEFail; }
HRESULT ComModule::canUnloadNow() const { return canUnloadNow_ ? canUnloadNow_() : kSFalse; }

IClassFactory* ComModule::classObject(std::u16string_view clsidOrProgId) const {
    std::u16string id(clsidOrProgId);
    IClassFactory* f = nullptr;
    HRESULT hr = getClassObject_(id.c_str(), &f);
    if (hr != kSOk || !f)
        com::raiseError(errCantCreate, u"ActiveX component can't create object: the module " + com::fromUtf8(path_) +
                                           u" has no class " + id);
    return f;
}

// ---- COMAddIns -------------------------------------------------------------------

struct COMAddIns::Impl {
    // Weak, so that an application which owns this collection is not kept alive by it. Once the
    // application is gone, lock() passes null to the add-ins.
    std::weak_ptr<com::Object> app;
    bool ribbonEnabled = true;
    std::vector<std::u16string> extraUi;
    // Keys may be ProgIDs or CLSIDs. Lookup compares them without regard to case, which is why
    // this is a searched list and not a map.
    std::vector<std::pair<std::u16string, std::shared_ptr<IClassFactory>>> factories;
    // Keyed by the UTF-8 path, so add-ins whose classes name the same path share one ComModule.
    std::map<std::string, std::shared_ptr<ComModule>> modules;

    // An empty key matches nothing, because an add-in whose class is not yet known has an empty
    // clsid_.
    IClassFactory* registered(const std::u16string& key) const {
        if (key.empty()) return nullptr;
        for (const auto& [k, f] : factories)
            if (com::equalsNoCase(k, key)) return f.get();
        return nullptr;
    }

    // The class factory of an add-in: one registered in-process, else the
    // module its class registration names.
    IClassFactory* factoryFor(COMAddIn& a) {
        // In-process factories win over modules. The ProgID is tried first, then a CLSID that is
        // already known, and only then is the registry read.
        if (auto* f = registered(a.progId_)) return f;
        if (auto* f = registered(a.clsid_)) return f;
        if (a.clsid_.empty())
            if (auto c = registeredClass(a.progId_)) a.clsid_ = *c;
        // Tried a second time because clsid_ may just have been filled in, and a factory can be
        // registered under the CLSID alone.
        if (auto* f = registered(a.clsid_)) return f;
        if (a.clsid_.empty())
            com::raiseError(errCantCreate, u"ActiveX component can't create object: " + a.progId_ +
                                               u" has no class registration");
        auto path = registeredModule(a.clsid_);
        if (!path || path->empty())
            com::raiseError(errCantCreate, u"ActiveX component can't create object: class " + a.clsid_ +
                                               u" names no module");
        std::string p = com::toUtf8(*path);
        // The slot is created before the module is opened. If open() throws, a null pointer stays
        // in the map, and the next attempt finds it null and opens again.
        auto& m = modules[p];
        if (!m) m = ComModule::open(p);
        return m->classObject(a.clsid_);
    }

    // Tells each connected add-in of the list (but `except`) of a host event; what one of
    // them raises is its own affair. The list is a copy: a handler may change the add-ins.
    static void tellConnected(std::vector<std::shared_ptr<COMAddIn>> list, const COMAddIn* except,
                              void (IDTExtensibility2::*event)(com::Args&)) {
        for (const auto& item : list) {
            // The state is read just before each call, so an add-in that an earlier handler
            // disconnected is passed over although it is still in the copied list.
            if (item.get() == except || item->state_ != COMAddIn::State::Connected) continue;
            // Holds the object for the whole call, even if its handler disconnects it and
            // instance_ is cleared.
            auto obj = item->instance_;
            if (auto* ext = dynamic_cast<IDTExtensibility2*>(obj.get())) {
                com::Args custom{Variant(1)};
                try {
                    HostCall call;
                    (ext->*event)(custom);
                } catch (const std::exception&) {
                }
            }
        }
    }

    void notifyUpdate(COMAddIns& all, const COMAddIn* except) {
        tellConnected(all.items_, except, &IDTExtensibility2::OnAddInsUpdate);
    }
};

COMAddIns::COMAddIns() : impl_(std::make_unique<Impl>()) {}

// Covers a collection dropped without shutdown(); after shutdown() the add-ins are no longer
// connected and disconnect returns at once. The weak owner_ can no longer be locked here, so no
// OnAddInsUpdate is sent. Exceptions are stopped because they must not leave a destructor.
COMAddIns::~COMAddIns() {
    for (auto& a : items_) {
        try {
            a->disconnect(ext_dm_HostShutdown);
        } catch (...) {
        }
    }
}

long COMAddIns::Count() const { return static_cast<long>(items_.size()); }

std::shared_ptr<COMAddIn> COMAddIns::Item(const Variant& index) const {
    if (index.isString()) {
        for (const auto& a : items_)
            if (com::equalsNoCase(a->progId_, index.asString())) return a;
        com::raiseError(com::errSubscript);
    }
    if (!index.isNumber() && !index.isBool()) com::raiseError(com::errSubscript);
    // The number is rounded before the range test. Positions count from 1, so index 2 gives
    // items_[1], while 0 and Count() + 1 raise the subscript error.
    long i = com::roundToLong(index.toNumber());
    if (i < 1 || i > Count()) com::raiseError(com::errSubscript);
    return items_[static_cast<size_t>(i - 1)];
}

void COMAddIns::Update() { loadFromRegistry(); }

void COMAddIns::setApplication(const com::ObjectPtr& app) { impl_->app = app; }
void COMAddIns::setRibbonEnabled(bool on) { impl_->ribbonEnabled = on; }
void COMAddIns::addExtraCustomUI(std::u16string customUI) { impl_->extraUi.push_back(std::move(customUI)); }

// A key that is already present, in whatever case, gets the new factory in place of the old one.
// Add-in objects created earlier are not touched.
void COMAddIns::registerFactory(std::u16string clsidOrProgId, std::shared_ptr<IClassFactory> factory) {
    for (auto& [k, f] : impl_->factories)
        if (com::equalsNoCase(k, clsidOrProgId)) {
            f = std::move(factory);
            return;
        }
    impl_->factories.emplace_back(std::move(clsidOrProgId), std::move(factory));
}

// An entry that exists is refreshed, not replaced: its names and load behaviour change, while its
// state, object and ribbon stay as they are.
std::shared_ptr<COMAddIn> COMAddIns::registerAddIn(const std::u16string& progId, const std::u16string& friendlyName,
                                                   const std::u16string& description, long loadBehavior) {
    std::shared_ptr<COMAddIn> a;
    for (const auto& item : items_)
        if (com::equalsNoCase(item->progId_, progId)) a = item;
    if (!a) {
        a = std::make_shared<COMAddIn>();
        a->progId_ = progId;
        // Needs the collection to be held by a shared_ptr already. The link back is weak, since
        // the collection owns its entries.
        a->owner_ = std::static_pointer_cast<COMAddIns>(shared_from_this());
        items_.push_back(a);
    }
    a->friendlyName_ = friendlyName;
    a->description_ = description;
    a->loadBehavior_ = loadBehavior;
    return a;
}

void COMAddIns::loadFromRegistry() {
    const std::u16string base = kAddInsKey;
    for (const auto& progId : listedAddIns()) {
        std::u16string key = base + u"\\" + progId;
        long loadBehavior = 0;
        std::u16string bad;
        try {
            loadBehavior = readNumber(win::kHkeyCurrentUser, key, u"LoadBehavior").value_or(0);
        } catch (const com::Error& e) {
            bad = u"HKEY_CURRENT_USER\\" + key + u": " + e.description();  // listed, never connected
        }
        auto a = registerAddIn(progId, readString(win::kHkeyCurrentUser, key, u"FriendlyName").value_or(u""),
                               readString(win::kHkeyCurrentUser, key, u"Description").value_or(u""), loadBehavior);
        if (!bad.empty()) a->loadError_ = bad;
        if (auto c = registeredClass(progId)) a->clsid_ = *c;
    }
}

void COMAddIns::connectStartupAddIns() {
    // A copy, because connecting runs add-in code that may add entries to items_ during the loop.
    auto list = items_;
    for (const auto& a : list) {
        // Only the two low bits count: 2 & 3 is 2 and is skipped, 3 passes, and so does 11, since
        // 11 & 3 is 3.
        if ((a->loadBehavior_ & 3) != 3 || a->state_ != COMAddIn::State::Disconnected) continue;
        try {
            a->connect(ext_cm_Startup);
        } catch (const std::exception&) {
            // Kept in loadError(); the host goes on with the next add-in.
        }
    }
    Impl::tellConnected(list, nullptr, &IDTExtensibility2::OnStartupComplete);
}

// Every connected add-in hears OnBeginShutdown before the first one is disconnected. A second call
// finds nothing connected and has no effect.
void COMAddIns::shutdown() {
    auto list = items_;
    Impl::tellConnected(list, nullptr, &IDTExtensibility2::OnBeginShutdown);
    for (const auto& a : list) a->disconnect(ext_dm_HostShutdown);
}

// Returns strong references, so callers can walk the result while a callback disconnects add-ins
// and clears their ribbon_.
std::vector<std::shared_ptr<RibbonHost>> COMAddIns::ribbons() const {
    std::vector<std::shared_ptr<RibbonHost>> out;
    for (const auto& a : items_)
        if (a->state_ == COMAddIn::State::Connected && a->ribbon_) out.push_back(a->ribbon_);
    return out;
}

std::string COMAddIns::renderRibbons() const {
    std::string out;
    for (const auto& r : ribbons()) {
        HostCall call;
        out += r->render();
    }
    return out;
}

void COMAddIns::press(std::u16string_view id) {
    for (const auto& r : ribbons()) {
        HostCall call;
        // The first ribbon in list order that has the id gets the press. The HostCall spans the
        // handler, so an add-in that disconnects itself there is destroyed after the handler has
        // returned.
        if (r->control(id)) return r->press(id);
    }
    throw RibbonError(u"there is no control \"" + std::u16string(id) + u"\" on the ribbon");
}

void COMAddIns::toggle(std::u16string_view id, bool on) {
    for (const auto& r : ribbons()) {
        HostCall call;
        if (r->control(id)) return r->toggle(id, on);
    }
    throw RibbonError(u"there is no control \"" + std::u16string(id) + u"\" on the ribbon");
}

// ---- COMAddIn ----------------------------------------------------------------------

bool COMAddIn::Connect() const { return state_ == State::Connected || state_ == State::Connecting; }

void COMAddIn::Connect(bool v) {
    if (v)
        connect(ext_cm_AfterStartup);
    else
        disconnect(ext_dm_UserClosed);
}

// Works in two stages. Creating the object and OnConnection must succeed, or the add-in goes back
// to Disconnected and error 429 is raised. A failure in the ribbon stage is kept in ribbonError_
// and leaves the add-in connected.
void COMAddIn::connect(int mode) {
    if (state_ != State::Disconnected) return;
    auto owner = owner_.lock();
    if (!owner) com::raiseError(errCantCreate);
    auto self = std::static_pointer_cast<COMAddIn>(shared_from_this());
    // Declared after owner and self, so it ends before them: objects it releases are destroyed
    // while the collection and this entry still exist.
    HostCall call;
    // Set before any add-in code runs, so that a disconnect from inside OnConnection is noted and
    // not carried out on a half-connected object.
    state_ = State::Connecting;
    disconnectRequested_ = false;
    loadError_.clear();
    ribbonError_.clear();
    try {
        IClassFactory* factory = owner->impl_->factoryFor(*this);
        com::ObjectPtr obj = factory->CreateInstance();
        auto* ext = dynamic_cast<IDTExtensibility2*>(obj.get());
        if (!ext)
            com::raiseError(errCantCreate, u"The add-in object of " + progId_ + u" is no COM add-in");
        instance_ = obj;
        com::Args custom{Variant(1)};
        ext->OnConnection(owner->impl_->app.lock(), mode, self, custom);
    } catch (const std::exception& e) {
        loadError_ = describe(e);
        // The failed object goes through the deferred list because its own code may still be
        // running further up the stack.
        HostCall::keepUntilReturn(std::move(instance_));
        instance_.reset();
        state_ = State::Disconnected;
        com::raiseError(errCantCreate, u"The add-in " + progId_ + u" could not be connected: " + loadError_);
    }
    state_ = State::Connected;
    // A disconnect asked for during OnConnection is carried out now. The add-in gets its
    // OnDisconnection, and no ribbon is built.
    if (disconnectRequested_) {
        disconnect(ext_dm_UserClosed);
        return;
    }

    auto obj = instance_;
    auto* rx = dynamic_cast<IRibbonExtensibility*>(obj.get());
    const auto& extra = owner->impl_->extraUi;
    // Extra UI alone is enough for a ribbon, even when the add-in object does not implement
    // IRibbonExtensibility.
    if (owner->impl_->ribbonEnabled && (rx || !extra.empty())) {
        try {
            auto ribbon = RibbonHost::create(obj, owner->impl_->app.lock());
            std::u16string xml = rx ? rx->GetCustomUI(u"Microsoft.Excel.Workbook") : std::u16string();
            // An add-in without a ribbon of its own answers nothing (or only NULs).
            bool blank = xml.find_first_not_of(std::u16string(u" \t\r\n\0", 5)) == std::u16string::npos;
            // The explicit length 5 puts the NUL itself into the set of blank characters; without
            // it the literal would end there. Blank text is not loaded, yet the ribbon is still
            // built for the extra parts.
            if (!blank) ribbon->load(xml);
            for (const auto& x : extra) ribbon->load(x);
            // Stored only after every part has loaded, so one bad part leaves no ribbon at all.
            // The state is checked because GetCustomUI may have disconnected the add-in.
            if (state_ == State::Connected) ribbon_ = ribbon;
        } catch (const std::exception& e) {
            ribbonError_ = describe(e);
        }
        if (state_ == State::Connected && ribbon_) {
            // The local copy keeps the ribbon alive if onLoad disconnects the add-in and ribbon_
            // is cleared. An onLoad that fails leaves the ribbon in place.
            auto ribbon = ribbon_;
            try {
                ribbon->fireOnLoad();
            } catch (const std::exception& e) {
                ribbonError_ = u"onLoad failed: " + describe(e);
            }
        }
    }
    if (state_ == State::Connected) owner->impl_->notifyUpdate(*owner, this);
}

void COMAddIn::disconnect(int mode) {
    if (state_ == State::Connecting) {
        disconnectRequested_ = true;
        return;
    }
    // Also stops a nested call: when OnDisconnection sets Connect to False again, the state is
    // Disconnecting and nothing happens.
    if (state_ != State::Connected) return;
    auto self = std::static_pointer_cast<COMAddIn>(shared_from_this());
    HostCall call;
    state_ = State::Disconnecting;
    auto obj = instance_;
    auto ribbon = ribbon_;
    if (auto* ext = dynamic_cast<IDTExtensibility2*>(obj.get())) {
        com::Args custom{Variant(1)};
        try {
            // An exception here is recorded, and the rest of the disconnection still runs.
            ext->OnDisconnection(mode, custom);
        } catch (const std::exception& e) {
            loadError_ = u"OnDisconnection failed: " + describe(e);
        }
    }
    // Cuts the ribbon off before the references are let go, since others may still hold the
    // RibbonHost and try to use it.
    if (ribbon) ribbon->detach();
    // Whatever is still running on these objects keeps them until it returns.
    HostCall::keepUntilReturn(std::move(obj));
    HostCall::keepUntilReturn(std::move(ribbon));
    HostCall::keepUntilReturn(std::move(instance_));
    HostCall::keepUntilReturn(std::move(object_));
    HostCall::keepUntilReturn(std::move(ribbon_));
    instance_.reset();
    object_.reset();
    ribbon_.reset();
    state_ = State::Disconnected;
    // Sent after the state is Disconnected, so handlers in other add-ins see Connect as False. The
    // owner is null while the collection is being destroyed.
    if (auto owner = owner_.lock()) owner->impl_->notifyUpdate(*owner, this);
}

}  // namespace office
