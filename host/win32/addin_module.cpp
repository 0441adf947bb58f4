// COM's way of loading add-ins, as the application does it: the add-in list, then
// ProgID -> CLSID -> InprocServer32 in the user's classes (looked up there directly, as COM
// does for per-user registrations), LoadLibrary, DllGetClassObject, CreateInstance and the
// three interfaces of an add-in object. The object is wrapped in the add-in host's own
// interfaces; its callbacks and methods are called by name through its IDispatch.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/addin_module.h"
#include "host/user_registry.h"
#include "host/win32/ribbon_servers.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/win32/error_convert.h"
#include "platform/com/win32/late_bound.h"
#include "platform/office/win32/office_interfaces.h"
#include "platform/win/hive_format.h"

namespace host {

namespace {

using com::win32::DispatchRef;
using com::win32::fromBstr;
using com::win32::wide;
namespace hive = win::hive;

constexpr long errCantCreate = 429;

std::string hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr) & 0xFFFFFFFFul);
    return buf;
}

// ---------------------------------------------------------------- the user's registry

class Key {
public:
    Key() = default;
    Key(HKEY root, const std::u16string& path, REGSAM sam = KEY_READ) {
        if (RegOpenKeyExW(root, wide(path), 0, sam, &h_) != ERROR_SUCCESS) h_ = nullptr;
    }
    ~Key() {
        if (h_) RegCloseKey(h_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HKEY h_ = nullptr;
};

// A text value of HKEY_CURRENT_USER\Software\Classes\<path> (null name: the default value).
std::optional<std::u16string> userClassText(const std::u16string& path, const char16_t* name = nullptr) {
    Key k(HKEY_CURRENT_USER, u"Software\\Classes\\" + path);
    if (!k) return std::nullopt;
    DWORD type = 0, size = 0;
    const wchar_t* n = reinterpret_cast<const wchar_t*>(name);
    if (RegQueryValueExW(k.get(), n, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::u16string s(size / 2 + 1, u'\0');
    if (RegQueryValueExW(k.get(), n, nullptr, &type, reinterpret_cast<BYTE*>(s.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    s.resize(size / 2);
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

void readTree(HKEY h, const hive::KeyPtr& into) {
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD n = static_cast<DWORD>(name.size()), type = 0, size = 0;
        LONG rc = RegEnumValueW(h, i, name.data(), &n, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        std::vector<win::BYTE> data(size);
        n = static_cast<DWORD>(name.size());
        if (RegEnumValueW(h, i, name.data(), &n, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) continue;
        data.resize(size);
        hive::setValue(*into, std::u16string(reinterpret_cast<const char16_t*>(name.data()), n), type,
                       std::move(data));
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = static_cast<DWORD>(name.size());
        LONG rc = RegEnumKeyExW(h, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        HKEY child = nullptr;
        if (RegOpenKeyExW(h, name.data(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        readTree(child, hive::addChild(into, std::u16string(reinterpret_cast<const char16_t*>(name.data()), n)));
        RegCloseKey(child);
    }
}

void writeTree(HKEY h, const hive::Key& k) {
    for (const auto& v : k.values)
        if (RegSetValueExW(h, wide(v.name), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())) !=
            ERROR_SUCCESS)
            throw std::runtime_error("cannot write a value of " + com::toUtf8(k.name));
    for (const auto& c : k.children) {
        HKEY child = nullptr;
        if (RegCreateKeyExW(h, wide(c->name), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &child,
                            nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot create the key " + com::toUtf8(c->name));
        writeTree(child, *c);
        RegCloseKey(child);
    }
}

struct UserRegistry {
    std::filesystem::path file;
    hive::Tree brought;  // the file as read
    hive::Tree before;   // HKEY_CURRENT_USER before the file was imported
    bool open = false;
} g_registry;

// Where the add-in keeps the user's settings (the language, its web addresses).
constexpr char16_t kAddinSettingsKey[] = u"Software\\Microsoft\\QVS_TLVNZR30";

// A key path below HKEY_CURRENT_USER, by its names.
using KeyPath = std::vector<std::u16string>;

KeyPath pathOf(const std::u16string& text) {
    KeyPath out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(u'\\', from);
        auto part = text.substr(from, at == std::u16string::npos ? std::u16string::npos : at - from);
        if (!part.empty()) out.push_back(std::move(part));
        if (at == std::u16string::npos) return out;
        from = at + 1;
    }
}

std::u16string textOf(const KeyPath& path) {
    std::u16string out;
    for (const auto& p : path) out += (out.empty() ? u"" : u"\\") + p;
    return out;
}

hive::KeyPtr at(const hive::KeyPtr& root, const KeyPath& path) {
    hive::KeyPtr k = root;
    for (const auto& p : path)
        if (!k || !(k = hive::child(*k, p))) return nullptr;
    return k;
}

std::optional<std::u16string> textValue(const hive::KeyPtr& k, const char16_t* name = u"") {
    const hive::Value* v = k ? hive::findValue(*k, name) : nullptr;
    if (!v || v->type != REG_SZ) return std::nullopt;
    std::u16string s(v->data.size() / 2, u'\0');
    std::memcpy(s.data(), v->data.data(), s.size() * 2);
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

void copyInto(const hive::Key& from, const hive::KeyPtr& into) {
    for (const auto& v : from.values) hive::setValue(*into, v.name, v.type, v.data);
    for (const auto& c : from.children) copyInto(*c, hive::addChild(into, c->name));
}

// Only the keys at these paths (and the path to them) of root.
hive::KeyPtr within(const hive::KeyPtr& root, const std::vector<KeyPath>& scopes) {
    auto out = std::make_shared<hive::Key>();
    out->name = root->name;
    for (const auto& path : scopes) {
        auto from = at(root, path);
        if (!from) continue;
        hive::KeyPtr k = out;
        for (const auto& p : path) {
            auto next = hive::child(*k, p);
            k = next ? next : hive::addChild(k, p);
        }
        copyInto(*from, k);
    }
    return out;
}

void collectNamed(const hive::Key& k, KeyPath& path, std::vector<KeyPath>& out) {
    if (!path.empty() && (!k.values.empty() || k.children.empty())) {
        out.push_back(path);
        return;
    }
    for (const auto& c : k.children) {
        path.push_back(c->name);
        collectNamed(*c, path, out);
        path.pop_back();
    }
}

// The keys the run's registry file is about: those the file names, the add-in list, the add-in's
// settings, and the classes of the add-ins listed in any of the trees (their ProgIDs, class
// ids and type libraries). Nothing else of the user's registry is exported or put back.
std::vector<KeyPath> scopes(const std::vector<const hive::Tree*>& trees) {
    std::vector<KeyPath> out;
    KeyPath path;
    collectNamed(*g_registry.brought.user, path, out);
    const KeyPath addins = pathOf(office::kAddInsKey);
    out.push_back(addins);
    out.push_back(pathOf(kAddinSettingsKey));
    const KeyPath classes{u"Software", u"Classes"};
    auto classKey = [&](const hive::Tree& t, std::u16string rest) { return at(t.user, pathOf(textOf(classes) + u"\\" + rest)); };
    for (const auto* t : trees) {
        auto list = at(t->user, addins);
        if (!list) continue;
        for (const auto& a : list->children) {
            out.push_back(pathOf(textOf(classes) + u"\\" + a->name));
            for (const auto* u : trees) {
                auto clsid = textValue(classKey(*u, a->name + u"\\CLSID"));
                if (!clsid) continue;
                out.push_back(pathOf(textOf(classes) + u"\\CLSID\\" + *clsid));
                if (auto lib = textValue(classKey(*u, u"CLSID\\" + *clsid + u"\\TypeLib")))
                    out.push_back(pathOf(textOf(classes) + u"\\TypeLib\\" + *lib));
            }
        }
    }
    // Each key once, and none below another: a key is exported and put back with all it holds.
    std::vector<std::pair<std::u16string, KeyPath>> keyed;
    for (auto& p : out) keyed.emplace_back(com::asciiLower(textOf(p)) + u"\\", std::move(p));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<KeyPath> kept;
    std::u16string last;
    for (auto& [key, p] : keyed) {
        if (!last.empty() && key.compare(0, last.size(), last) == 0) continue;
        last = key;
        kept.push_back(std::move(p));
    }
    return kept;
}

// HKEY_CURRENT_USER as it was before the import, at each of these keys.
void putBack(const std::vector<KeyPath>& keys, const hive::Tree& before) {
    for (const auto& path : keys) {
        const auto text = textOf(path);
        RegDeleteTreeW(HKEY_CURRENT_USER, wide(text));
        auto was = at(before.user, path);
        if (!was) continue;
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(text), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot restore the key " + com::toUtf8(text));
        try {
            writeTree(h, *was);
        } catch (...) {
            RegCloseKey(h);
            throw;
        }
        RegCloseKey(h);
    }
}

// ---------------------------------------------------------------- modules and objects

struct LoadedModule {
    std::u16string path;
    HMODULE h = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
};

template <class F>
F entry(HMODULE h, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

std::map<std::u16string, std::shared_ptr<LoadedModule>>& modules() {
    static std::map<std::u16string, std::shared_ptr<LoadedModule>> m;
    return m;
}

void startCom() {
    static const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)hr;
}

std::shared_ptr<LoadedModule> loadModule(const std::u16string& path) {
    startCom();
    auto key = com::asciiLower(path);
    auto& m = modules()[key];
    if (m) return m;
    HMODULE h = LoadLibraryW(wide(path));
    if (!h)
        com::raiseError(com::errFileNotFound, u"The add-in module cannot be loaded: " + path + u" (error " +
                                                  com::fromUtf8(std::to_string(GetLastError())) + u")");
    auto lm = std::make_shared<LoadedModule>();
    lm->path = path;
    lm->h = h;
    using GetFn = decltype(lm->getClassObject);
    using VoidFn = decltype(lm->canUnloadNow);
    lm->getClassObject = entry<GetFn>(h, "DllGetClassObject");
    lm->canUnloadNow = entry<VoidFn>(h, "DllCanUnloadNow");
    lm->registerServer = entry<VoidFn>(h, "DllRegisterServer");
    if (!lm->getClassObject)
        com::raiseError(com::errFileNotFound, u"The add-in module does not export DllGetClassObject: " + path);
    m = lm;
    return m;
}

class ComServerModule final : public AddinModule {
public:
    explicit ComServerModule(std::shared_ptr<LoadedModule> m) : m_(std::move(m)) {}
    long registerServer() override { return m_->registerServer ? m_->registerServer() : E_FAIL; }

private:
    std::shared_ptr<LoadedModule> m_;
};

// The member names of a class's default interface, from the type library its registration
// names (in the user's classes). Empty when it has none.
std::vector<std::u16string> memberNames(const std::u16string& clsid, const CLSID& cls) {
    auto lib = userClassText(u"CLSID\\" + clsid + u"\\TypeLib");
    if (!lib) return {};
    Key versions(HKEY_CURRENT_USER, u"Software\\Classes\\TypeLib\\" + *lib);
    if (!versions) return {};
    wchar_t version[256];
    DWORD n = 256;
    if (RegEnumKeyExW(versions.get(), 0, version, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
    auto file = userClassText(u"TypeLib\\" + *lib + u"\\" + std::u16string(reinterpret_cast<char16_t*>(version), n) +
                              u"\\0\\win32");
    if (!file) return {};
    ITypeLib* tl = nullptr;
    if (FAILED(LoadTypeLibEx(wide(*file), REGKIND_NONE, &tl))) return {};
    std::vector<std::u16string> names;
    ITypeInfo* coclass = nullptr;
    if (SUCCEEDED(tl->GetTypeInfoOfGuid(cls, &coclass))) {
        HREFTYPE ref = 0;
        ITypeInfo* iface = nullptr;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(coclass->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, &iface))) {
            if (SUCCEEDED(iface->GetTypeAttr(&attr))) {
                for (UINT i = 0; i < attr->cFuncs; ++i) {
                    FUNCDESC* f = nullptr;
                    if (FAILED(iface->GetFuncDesc(i, &f))) continue;
                    BSTR name = nullptr;
                    if (SUCCEEDED(iface->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr)))
                        names.push_back(fromBstr(name));
                    SysFreeString(name);
                    iface->ReleaseFuncDesc(f);
                }
                iface->ReleaseTypeAttr(attr);
            }
            iface->Release();
        }
        coclass->Release();
    }
    tl->Release();
    return names;
}

// custom, as IDTExtensibility2 passes it: a SAFEARRAY of VARIANT.
class CustomArray {
public:
    explicit CustomArray(const com::Args& args) {
        // Owned from its creation: a value that cannot be converted must not leak it.
        std::unique_ptr<SAFEARRAY, Destroy> owned(SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(args.size())));
        if (!owned) throw std::bad_alloc();
        for (LONG i = 0; i < static_cast<LONG>(args.size()); ++i) {
            com::win32::VariantHolder v;
            com::win32::toVariant(args[static_cast<size_t>(i)], v.get(), win32::hostCodec());
            LONG at = i + 1;
            SafeArrayPutElement(owned.get(), &at, v.get());
        }
        sa_ = owned.release();
    }
    ~CustomArray() {
        if (sa_) SafeArrayDestroy(sa_);
    }
    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;
    // By SAFEARRAY**, as IDTExtensibility2 takes it: whatever it holds at the end is destroyed.
    SAFEARRAY** get() { return &sa_; }

private:
    struct Destroy {
        void operator()(SAFEARRAY* a) const { SafeArrayDestroy(a); }
    };
    SAFEARRAY* sa_ = nullptr;
};

// The add-in object on the other side of COM, as the add-in host knows add-ins.
class ComAddin final : public com::Object,
                       public office::IDTExtensibility2,
                       public office::IRibbonExtensibility,
                       public com::Dispatchable {
public:
    ComAddin(office::win32::IDTExtensibility2* ext, office::win32::IRibbonExtensibility* rx, IDispatch* disp,
             const std::vector<std::u16string>& names)
        : ext_(ext), rx_(rx), disp_(disp, false) {
        for (const auto& n : names)
            table_.add(n, [this, n](com::Args& a) {
                return com::win32::invoke(disp_.get(), ids_, n, com::win32::Access::Method, a, win32::hostCodec());
            });
    }

    void OnConnection(const com::ObjectPtr& Application, int ConnectMode, const com::ObjectPtr& AddInInst,
                      com::Args& custom) override {
        DispatchRef app(Application ? win32::hostCodec().toDispatch(Application) : nullptr, false);
        DispatchRef inst(AddInInst ? win32::hostCodec().toDispatch(AddInInst) : nullptr, false);
        CustomArray c(custom);
        check(ext_->OnConnection(app.get(), ConnectMode, inst.get(), c.get()), "OnConnection");
    }
    void OnDisconnection(int RemoveMode, com::Args& custom) override {
        CustomArray c(custom);
        check(ext_->OnDisconnection(RemoveMode, c.get()), "OnDisconnection");
    }
    void OnAddInsUpdate(com::Args& custom) override {
        CustomArray c(custom);
        check(ext_->OnAddInsUpdate(c.get()), "OnAddInsUpdate");
    }
    void OnStartupComplete(com::Args& custom) override {
        CustomArray c(custom);
        check(ext_->OnStartupComplete(c.get()), "OnStartupComplete");
    }
    void OnBeginShutdown(com::Args& custom) override {
        CustomArray c(custom);
        check(ext_->OnBeginShutdown(c.get()), "OnBeginShutdown");
    }
    std::u16string GetCustomUI(const std::u16string& RibbonID) override {
        if (!rx_) return {};
        BSTR id = com::win32::toBstr(RibbonID);
        BSTR xml = nullptr;
        const HRESULT hr = rx_->GetCustomUI(id, &xml);
        SysFreeString(id);
        std::u16string out = fromBstr(xml);
        SysFreeString(xml);
        check(hr, "GetCustomUI");
        return out;
    }
    const com::Dispatch& dispatch() const override { return table_; }

private:
    static void check(HRESULT hr, const char* what) {
        if (FAILED(hr)) com::raiseError(com::errAppDefined, com::fromUtf8(std::string(what) + " failed with " + hex(hr)));
    }
    struct Release {
        void operator()(IUnknown* p) const { p->Release(); }
    };
    // Owned from the first line of the constructor: a table that cannot be built leaks neither.
    std::unique_ptr<office::win32::IDTExtensibility2, Release> ext_;
    std::unique_ptr<office::win32::IRibbonExtensibility, Release> rx_;
    DispatchRef disp_;
    com::win32::DispIdCache ids_;
    com::Dispatch table_;
};

// A class of a module, created through its COM class factory.
class ComServerFactory final : public office::IClassFactory {
public:
    ComServerFactory(::IClassFactory* f, std::u16string clsid, std::vector<std::u16string> names)
        : f_(f), clsid_(std::move(clsid)), names_(std::move(names)) {}
    ~ComServerFactory() override { f_->Release(); }

    com::ObjectPtr CreateInstance() override {
        IUnknown* obj = nullptr;
        HRESULT hr = f_->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj));
        if (FAILED(hr) || !obj)
            com::raiseError(errCantCreate, u"ActiveX component can't create object: class " + clsid_ + u" (" +
                                               com::fromUtf8(hex(hr)) + u")");
        office::win32::IDTExtensibility2* ext = nullptr;
        office::win32::IRibbonExtensibility* rx = nullptr;
        IDispatch* disp = nullptr;
        obj->QueryInterface(office::win32::IID_IDTExtensibility2, reinterpret_cast<void**>(&ext));
        obj->QueryInterface(office::win32::IID_IRibbonExtensibility, reinterpret_cast<void**>(&rx));
        obj->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
        obj->Release();
        if (!ext || !disp) {
            if (ext) ext->Release();
            if (rx) rx->Release();
            if (disp) disp->Release();
            com::raiseError(errCantCreate, u"The object of class " + clsid_ + u" is no COM add-in");
        }
        return std::make_shared<ComAddin>(ext, rx, disp, names_);
    }

private:
    ::IClassFactory* f_;
    std::u16string clsid_;
    std::vector<std::u16string> names_;
};

// A class COM cannot make: creating it says why.
class Unavailable final : public office::IClassFactory {
public:
    explicit Unavailable(std::u16string why) : why_(std::move(why)) {}
    com::ObjectPtr CreateInstance() override { com::raiseError(errCantCreate, why_); }

private:
    std::u16string why_;
};

std::shared_ptr<office::IClassFactory> factoryFor(const std::u16string& progId) {
    auto clsid = userClassText(progId + u"\\CLSID");
    if (!clsid)
        return std::make_shared<Unavailable>(u"ActiveX component can't create object: " + progId +
                                             u" has no class registration");
    auto path = userClassText(u"CLSID\\" + *clsid + u"\\InprocServer32");
    if (!path || path->empty())
        return std::make_shared<Unavailable>(u"ActiveX component can't create object: class " + *clsid +
                                             u" names no module");
    CLSID cls{};
    if (FAILED(CLSIDFromString(wide(*clsid), &cls)))
        return std::make_shared<Unavailable>(u"ActiveX component can't create object: " + *clsid + u" is no class id");
    try {
        auto m = loadModule(*path);
        ::IClassFactory* f = nullptr;
        const HRESULT hr = m->getClassObject(cls, IID_IClassFactory, reinterpret_cast<void**>(&f));
        if (FAILED(hr) || !f)
            return std::make_shared<Unavailable>(u"ActiveX component can't create object: the module " + *path +
                                                 u" has no class " + *clsid + u" (" + com::fromUtf8(hex(hr)) + u")");
        return std::make_shared<ComServerFactory>(f, *clsid, memberNames(*clsid, cls));
    } catch (const com::Error& e) {
        return std::make_shared<Unavailable>(e.description());
    }
}

}  // namespace

std::filesystem::path programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) return std::filesystem::path(path.substr(0, n)).parent_path();
        path.resize(path.size() * 2);
    }
}

void openUserRegistry(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error(ec.message());
    const auto file = dir / "registry.reg";
    hive::Tree brought;
    if (std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        if (!in || !(bytes << in.rdbuf())) throw std::runtime_error("cannot read " + file.string());
        std::string error;
        if (!hive::parse(bytes.str(), brought, error)) throw std::runtime_error(file.string() + ": " + error);
    }
    hive::Tree before;
    readTree(HKEY_CURRENT_USER, before.user);
    writeTree(HKEY_CURRENT_USER, *brought.user);
    g_registry.file = file;
    g_registry.brought = std::move(brought);
    g_registry.before = std::move(before);
    g_registry.open = true;
}

void closeUserRegistry() {
    if (!g_registry.open) return;
    g_registry.open = false;  // once, however the run ends
    hive::Tree now;
    readTree(HKEY_CURRENT_USER, now.user);
    const auto keys = scopes({&now, &g_registry.before, &g_registry.brought});
    hive::Tree out;
    out.machine = g_registry.brought.machine;  // the user cannot write the machine's keys: as brought
    out.user = keptUserKeys(*within(now.user, keys), *within(g_registry.before.user, keys),
                            *g_registry.brought.user);
    const bool written = hive::writeFileAtomically(g_registry.file, hive::exportText(out));
    // The real registry is the user's beyond this run: what the import and the run changed goes.
    putBack(keys, g_registry.before);
    if (!written) throw std::runtime_error("cannot write " + g_registry.file.string());
}

std::shared_ptr<AddinModule> openAddinModule(const std::filesystem::path& file) {
    return std::make_shared<ComServerModule>(loadModule(com::fromUtf8(file.string())));
}

void prepareAddIns(office::COMAddIns& addins) {
    startCom();
    for (const auto& a : addins.items()) addins.registerFactory(a->ProgId(), factoryFor(a->ProgId()));
}

std::string modulesStillInUse() {
    std::string out;
    for (const auto& [key, m] : modules()) {
        const HRESULT hr = m->canUnloadNow ? m->canUnloadNow() : S_FALSE;
        if (hr != S_OK)
            out += (out.empty() ? "" : "; ") + std::string("the add-in module ") + com::toUtf8(m->path) +
                   " cannot be unloaded: DllCanUnloadNow answers " + hex(hr);
    }
    return out;
}

}  // namespace host
