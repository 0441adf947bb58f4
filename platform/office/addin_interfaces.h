#pragma once
// What a COM add-in implements and exports, as the host's add-in loader
// (com_addins.h) expects it.
//
// The add-in object (for instance `Connect`) derives from com::Object and from
// the interfaces it implements; the loader finds them with dynamic_cast:
//
//   class Connect : public com::Object, public office::IDTExtensibility2,
//                   public office::IRibbonExtensibility, public com::Dispatchable { ... };
//
// Ribbon callbacks and automation calls reach it by name through
// com::Dispatchable::dispatch() (see ribbon.h for the arguments each callback gets).
//
// The module (a shared library) exports the four entry points declared at the
// end of this file with C linkage. The loader dlopens the module named by the
// class registration and asks TvDllGetClassObject for a factory; tests that link
// the add-in statically register the factory with COMAddIns::registerFactory.
// The entry points carry a Tv prefix, and the result codes are kCamelCase, so
// that they never meet COM's own DllGetClassObject and the <windows.h> macros
// (S_OK, E_FAIL...) in a file that sees both.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/variant.h"

namespace office {

// HRESULT-like result codes of the entry points (0 is success).
using HRESULT = long;
constexpr HRESULT kSOk = 0;
constexpr HRESULT kSFalse = 1;
constexpr HRESULT kEFail = static_cast<std::int32_t>(0x80004005u);
constexpr HRESULT kEPointer = static_cast<std::int32_t>(0x80004003u);
constexpr HRESULT kEUnexpected = static_cast<std::int32_t>(0x8000FFFFu);
constexpr HRESULT kClassEClassNotAvailable = static_cast<std::int32_t>(0x80040111u);
constexpr HRESULT kSelfRegEClass = static_cast<std::int32_t>(0x80040201u);

// How the add-in was connected (OnConnection's ConnectMode).
enum ext_ConnectMode : int {
    ext_cm_AfterStartup = 0,  // connected later (COMAddIn.Connect = True)
    ext_cm_Startup = 1,       // loaded at host start-up (load behaviour 3)
    ext_cm_External = 2,
    ext_cm_CommandLine = 3,
};

// Why it is disconnected (OnDisconnection's RemoveMode).
enum ext_DisconnectMode : int {
    ext_dm_HostShutdown = 0,  // the host ends
    ext_dm_UserClosed = 1,    // COMAddIn.Connect = False
};

// The add-in connection interface. `custom` is the host's array of extra
// arguments (this host passes one element, 1).
class IDTExtensibility2 {
public:
    virtual ~IDTExtensibility2() = default;
    // Application: the host's Application object; AddInInst: this add-in's COMAddIn.
    virtual void OnConnection(const com::ObjectPtr& Application, int ConnectMode, const com::ObjectPtr& AddInInst,
                              com::Args& custom) = 0;
    virtual void OnDisconnection(int RemoveMode, com::Args& custom) = 0;
    virtual void OnAddInsUpdate(com::Args& custom) {}
    virtual void OnStartupComplete(com::Args& custom) {}
    virtual void OnBeginShutdown(com::Args& custom) {}
};

// The ribbon extensibility interface: the customUI XML for a ribbon id
// ("Microsoft.Excel.Workbook"). Trailing NUL characters after the document are accepted.
class IRibbonExtensibility {
public:
    virtual ~IRibbonExtensibility() = default;
    virtual std::u16string GetCustomUI(const std::u16string& RibbonID) = 0;
};

// A class factory: creates one new object of its class per call (never null;
// failure throws com::Error).
class IClassFactory {
public:
    virtual ~IClassFactory() = default;
    virtual com::ObjectPtr CreateInstance() = 0;
};

}  // namespace office

// The module's exported entry points (COM's four, in this loader's form).
extern "C" {
// clsidOrProgId: a CLSID in braces ("{...}", compared without regard to case) or a
// ProgID. On S_OK *out points to a factory owned by the module, valid until the
// module is unloaded (the caller never deletes it). An unknown class gives
// CLASS_E_CLASSNOTAVAILABLE and *out = nullptr; null pointers give E_POINTER.
long TvDllGetClassObject(const char16_t* clsidOrProgId, office::IClassFactory** out);
// S_OK when no object of the module is alive any more, else S_FALSE.
long TvDllCanUnloadNow(void);
// Writes the registration (classes under HKEY_CLASSES_ROOT, the add-in key under
// HKEY_CURRENT_USER) into the open registry hive; S_OK or SELFREG_E_CLASS.
long TvDllRegisterServer(void);
// Removes it; S_OK or SELFREG_E_CLASS.
long TvDllUnregisterServer(void);
}

namespace office {
// Pointer types for dlsym'd entry points.
using DllGetClassObjectFn = long (*)(const char16_t*, IClassFactory**);
using DllCanUnloadNowFn = long (*)();
using DllRegisterServerFn = long (*)();
using DllUnregisterServerFn = long (*)();
}  // namespace office
