// A loadable add-in module for the loader's tests: one add-in class with a
// one-button ribbon, registered per user by TvDllRegisterServer.
#include <dlfcn.h>

#include <atomic>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/text.h"
#include "platform/office/addin_interfaces.h"
#include "platform/office/com_addins.h"
#include "platform/office/ribbon.h"
#include "platform/win/registry.h"

namespace {

constexpr char16_t kProgId[] = u"Test.Module";
constexpr char16_t kClsid[] = u"{5E1F0C2A-7B3D-4C9E-A1F2-0D3C4B5A6978}";
// Counts the ModuleAddIn objects alive, raised in the constructor and lowered in the destructor.
// TvDllCanUnloadNow reads it, and it is atomic so that objects may come and go on different
// threads.
std::atomic<int> g_live{0};

class ModuleAddIn : public com::Object,
                    public office::IDTExtensibility2,
                    public office::IRibbonExtensibility,
                    public com::Dispatchable {
public:
    ModuleAddIn() {
        ++g_live;
        // The first press answers 1, the second 2. Label reads the same counter, so the button's
        // text follows the presses once the host asks for it again.
        table_.add(u"Pressed", [this](com::Args&) { return com::Variant(++presses_); });
        table_.add(u"Label", [this](com::Args&) { return com::Variant(u"pressed " + com::formatGeneral(presses_)); });
    }
    ~ModuleAddIn() override { --g_live; }
    void OnConnection(const com::ObjectPtr&, int, const com::ObjectPtr&, com::Args&) override {}
    void OnDisconnection(int, com::Args&) override {}
    // The document writes "label" and "pressed" in lower case while the table has capitals; this
    // works because callback names are matched without case.
    std::u16string GetCustomUI(const std::u16string&) override {
        return std::u16string(u"<customUI xmlns=\"") + office::kCustomUiNamespace +
               u"\"><ribbon><tabs><tab id=\"m\" label=\"Module\"><group id=\"g\" label=\"G\">"
               u"<button id=\"b\" getLabel=\"label\" onAction=\"pressed\"/></group></tab></tabs></ribbon></customUI>";
    }
    const com::Dispatch& dispatch() const override { return table_; }

private:
    com::Dispatch table_;
    int presses_ = 0;
};

class Factory : public office::IClassFactory {
public:
    com::ObjectPtr CreateInstance() override { return std::make_shared<ModuleAddIn>(); }
};
// One static object serves each request. Callers get a plain pointer that they must not delete and
// that is valid only while the module stays loaded. It is not part of g_live.
Factory g_factory;

// Creates the key if needed and writes one string value; a null name means the key's default
// value. The size is in bytes and includes the terminator, so "Module" is written as (6 + 1) * 2 =
// 14 bytes.
bool setString(win::HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value) {
    win::HKEY k = 0;
    if (win::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, win::kKeyWrite, nullptr, &k, nullptr) != 0) return false;
    bool ok = win::RegSetValueExW(k, name, 0, win::kRegSz, reinterpret_cast<const win::BYTE*>(value.c_str()),
                                 static_cast<win::DWORD>((value.size() + 1) * 2)) == 0;
    win::RegCloseKey(k);
    return ok;
}

std::u16string addInKey() { return std::u16string(office::kAddInsKey) + u"\\" + kProgId; }

}  // namespace

extern "C" {

// Accepts either the class id or the ProgID, without case. The out pointer is cleared before the
// id is checked, so a refused id leaves null there.
long TvDllGetClassObject(const char16_t* id, office::IClassFactory** out) {
    if (!out || !id) return office::kEPointer;
    *out = nullptr;
    if (!com::equalsNoCase(id, kClsid) && !com::equalsNoCase(id, kProgId)) return office::kClassEClassNotAvailable;
    *out = &g_factory;
    return office::kSOk;
}

long TvDllCanUnloadNow(void) { return g_live == 0 ? office::kSOk : office::kSFalse; }

long TvDllRegisterServer(void) {
    Dl_info info{};
    // Looking up the address of this very function yields the path of the file the module was
    // loaded from, which is what has to be registered.
    if (!dladdr(reinterpret_cast<void*>(&TvDllRegisterServer), &info) || !info.dli_fname) return office::kSelfRegEClass;
    std::u16string clsidKey = std::u16string(u"CLSID\\") + kClsid;
    // The chain stops at the first write that fails, and the later ones are then not tried.
    bool ok = setString(win::kHkeyClassesRoot, std::u16string(kProgId) + u"\\CLSID", nullptr, kClsid) &&
              setString(win::kHkeyClassesRoot, clsidKey + u"\\InprocServer32", nullptr, com::fromUtf8(info.dli_fname)) &&
              setString(win::kHkeyCurrentUser, addInKey(), u"FriendlyName", u"Module") &&
              setString(win::kHkeyCurrentUser, addInKey(), u"Description", u"A test module");
    // LoadBehavior is a DWORD, so setString cannot write it. If an earlier step failed, k stays 0
    // and there is nothing to close.
    win::HKEY k = 0;
    win::DWORD three = 3;
    ok = ok && win::RegCreateKeyExW(win::kHkeyCurrentUser, addInKey().c_str(), 0, nullptr, 0, win::kKeyWrite, nullptr,
                                   &k, nullptr) == 0;
    ok = ok && win::RegSetValueExW(k, u"LoadBehavior", 0, win::kRegDword, reinterpret_cast<const win::BYTE*>(&three),
                                  sizeof three) == 0;
    if (k) win::RegCloseKey(k);
    return ok ? office::kSOk : office::kSelfRegEClass;
}

// The results of the deletions are ignored, so unregistering a module that is not registered also
// succeeds.
long TvDllUnregisterServer(void) {
    win::RegDeleteTreeW(win::kHkeyClassesRoot, kProgId);
    win::RegDeleteTreeW(win::kHkeyClassesRoot, (std::u16string(u"CLSID\\") + kClsid).c_str());
    win::RegDeleteTreeW(win::kHkeyCurrentUser, addInKey().c_str());
    win::RegDeleteKeyW(win::kHkeyCurrentUser, addInKey().c_str());
    return office::kSOk;
}
}
