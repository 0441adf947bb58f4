// The module's entry points: its class factories and its registration.
#include <string>
#include <vector>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/registration.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/com_addins.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace {

class ConnectFactory : public office::IClassFactory {
public:
    com::ObjectPtr CreateInstance() override { return std::make_shared<Connect>(); }
};

class SinkFactory : public office::IClassFactory {
public:
    com::ObjectPtr CreateInstance() override { return std::make_shared<cbTLVN30_QVS>(); }
};

ConnectFactory g_connectFactory;
SinkFactory g_sinkFactory;

bool sameClass(std::u16string_view asked, std::u16string_view progId, std::u16string_view clsid) {
    return asked == progId || com::equalsNoCase(asked, clsid);
}

// ---- registry writing

struct Key {
    win::HKEY h = 0;
    Key(win::HKEY root, const std::u16string& path) {
        if (win::RegCreateKeyExW(root, path.c_str(), 0, nullptr, win::kRegOptionNonVolatile, win::kKeyAllAccess,
                                nullptr, &h, nullptr) != win::kErrorSuccess)
            throw com::Error(com::errAppDefined, u"Cannot create " + path);
    }
    ~Key() { win::RegCloseKey(h); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    void text(const char16_t* name, const std::u16string& value) {
        std::vector<win::BYTE> bytes;
        for (char16_t c : value) {
            bytes.push_back(static_cast<win::BYTE>(c & 0xFF));
            bytes.push_back(static_cast<win::BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        check(win::RegSetValueExW(h, name, 0, win::kRegSz, bytes.data(), static_cast<win::DWORD>(bytes.size())));
    }
    void number(const char16_t* name, win::DWORD value) {
        win::BYTE bytes[4] = {static_cast<win::BYTE>(value), static_cast<win::BYTE>(value >> 8),
                              static_cast<win::BYTE>(value >> 16), static_cast<win::BYTE>(value >> 24)};
        check(win::RegSetValueExW(h, name, 0, win::kRegDword, bytes, 4));
    }
    static void check(win::LONG rc) {
        if (rc != win::kErrorSuccess) throw com::Error(com::errAppDefined, u"Cannot write the registration");
    }
};

void registerClass(const std::u16string& progId, const std::u16string& clsid, const std::u16string& modulePath) {
    {
        Key k(win::kHkeyClassesRoot, progId);
        k.text(nullptr, progId);
    }
    Key(win::kHkeyClassesRoot, progId + u"\\CLSID").text(nullptr, clsid);
    const std::u16string clsidKey = u"CLSID\\" + clsid;
    Key(win::kHkeyClassesRoot, clsidKey).text(nullptr, progId);
    {
        Key k(win::kHkeyClassesRoot, clsidKey + u"\\InprocServer32");
        k.text(nullptr, modulePath);
        k.text(u"ThreadingModel", u"Apartment");
    }
    Key(win::kHkeyClassesRoot, clsidKey + u"\\ProgID").text(nullptr, progId);
    Key(win::kHkeyClassesRoot, clsidKey + u"\\TypeLib").text(nullptr, tv::registration::kTypeLibId);
}

void registerInterface(const std::u16string& iid, const std::u16string& name) {
    using namespace tv::registration;
    const std::u16string key = u"Interface\\" + iid;
    Key(win::kHkeyClassesRoot, key).text(nullptr, name);
    Key(win::kHkeyClassesRoot, key + u"\\ProxyStubClsid").text(nullptr, kDispatchMarshaler);
    Key(win::kHkeyClassesRoot, key + u"\\ProxyStubClsid32").text(nullptr, kDispatchMarshaler);
    Key lib(win::kHkeyClassesRoot, key + u"\\TypeLib");
    lib.text(nullptr, kTypeLibId);
    lib.text(u"Version", kTypeLibVersion);
}

// The file holding this module (the program itself when the add-in is linked in), in the
// folder the module answers (which tests and the host may set).
std::u16string modulePath() {
    const void* self = reinterpret_cast<const void*>(&modulePath);
    const std::u16string file = win::moduleFile(self);
    const std::u16string folder = win::moduleFolder(self);
    const auto slash = file.find_last_of(u"/\\");
    if (folder.empty() || slash == std::u16string::npos) return file;
    return folder + file[slash] + file.substr(slash + 1);
}

}  // namespace

namespace tv::registration {

std::vector<KeyRef> keys() {
    return {
        {win::kHkeyClassesRoot, Connect::kProgId},
        {win::kHkeyClassesRoot, cbTLVN30_QVS::kProgId},
        {win::kHkeyClassesRoot, std::u16string(u"CLSID\\") + Connect::kClsid},
        {win::kHkeyClassesRoot, std::u16string(u"CLSID\\") + cbTLVN30_QVS::kClsid},
        {win::kHkeyClassesRoot, std::u16string(u"TypeLib\\") + kTypeLibId},
        {win::kHkeyClassesRoot, std::u16string(u"Interface\\") + kConnectInterfaceId},
        {win::kHkeyClassesRoot, std::u16string(u"Interface\\") + kSinkInterfaceId},
        {win::kHkeyCurrentUser, addInKey()},
    };
}

std::u16string addInKey() { return std::u16string(office::kAddInsKey) + u"\\" + Connect::kProgId; }

}  // namespace tv::registration

extern "C" {

long TvDllGetClassObject(const char16_t* clsidOrProgId, office::IClassFactory** out) {
    if (!out) return office::kEPointer;
    *out = nullptr;
    if (!clsidOrProgId) return office::kEPointer;
    std::u16string_view asked(clsidOrProgId);
    if (sameClass(asked, Connect::kProgId, Connect::kClsid)) {
        *out = &g_connectFactory;
        return office::kSOk;
    }
    if (sameClass(asked, cbTLVN30_QVS::kProgId, cbTLVN30_QVS::kClsid)) {
        *out = &g_sinkFactory;
        return office::kSOk;
    }
    return office::kClassEClassNotAvailable;
}

long TvDllCanUnloadNow(void) {
    return Connect::liveObjects() == 0 && cbTLVN30_QVS::liveObjects() == 0 ? office::kSOk : office::kSFalse;
}

long TvDllRegisterServer(void) {
    using namespace tv::registration;
    try {
        const std::u16string path = modulePath();
        registerClass(Connect::kProgId, Connect::kClsid, path);
        registerClass(cbTLVN30_QVS::kProgId, cbTLVN30_QVS::kClsid, path);
        const std::u16string lib = std::u16string(u"TypeLib\\") + kTypeLibId + u"\\" + kTypeLibVersion;
        Key(win::kHkeyClassesRoot, lib).text(nullptr, kTypeLibHelp);
        Key(win::kHkeyClassesRoot, lib + u"\\FLAGS").text(nullptr, u"0");
        Key(win::kHkeyClassesRoot, lib + u"\\0\\win32").text(nullptr, path);
        Key(win::kHkeyClassesRoot, lib + u"\\HELPDIR").text(nullptr, win::moduleFolder(reinterpret_cast<const void*>(&modulePath)));
        registerInterface(kConnectInterfaceId, u"_Connect");
        registerInterface(kSinkInterfaceId, u"_cbTLVN30_QVS");
        Key addin(win::kHkeyCurrentUser, addInKey());
        addin.text(u"FriendlyName", kFriendlyName);
        addin.text(u"Description", kDescription);
        addin.number(u"LoadBehavior", kLoadBehavior);
        return office::kSOk;
    } catch (const std::exception&) {
        TvDllUnregisterServer();
        return office::kSelfRegEClass;
    }
}

long TvDllUnregisterServer(void) {
    bool ok = true;
    for (const auto& k : tv::registration::keys()) {
        auto rc = win::RegDeleteTreeW(k.root, k.path.c_str());
        if (rc != win::kErrorSuccess && rc != win::kErrorFileNotFound) ok = false;
    }
    return ok ? office::kSOk : office::kSelfRegEClass;
}

}  // extern "C"
