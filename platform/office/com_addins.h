#pragma once
// The COM add-in host and the Application.COMAddIns collection.
//
// Registration it reads (the add-in's TvDllRegisterServer writes it):
//   HKEY_CURRENT_USER\Software\Microsoft\Office\Excel\Addins\<ProgID>
//       FriendlyName (REG_SZ), Description (REG_SZ), LoadBehavior (REG_DWORD)
//   HKEY_CLASSES_ROOT\<ProgID>\CLSID              (default) = "{...}"
//   HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32  (default) = the module's path
// Load behaviour 3 (bits 1 and 2) connects the add-in at start-up; any other
// value lists it unconnected.
//
// Usage (the host program):
//
//   auto addins = std::make_shared<office::COMAddIns>();
//   addins->setApplication(app);          // passed to OnConnection (held weakly)
//   addins->setRibbonEnabled(version >= 12);
//   addins->addExtraCustomUI(xml);        // --extra-ui: more tabs for every add-in's ribbon
//   addins->loadFromRegistry();           // lists the registered add-ins
//   addins->connectStartupAddIns();       // load behaviour 3: create, OnConnection, ribbon
//   ... addins->Item(u"TallyvaneQV.Connect")->ribbon()->press(u"btnAbout_55");
//   addins->shutdown();                   // OnBeginShutdown, then OnDisconnection for each
//
// Tests that link the add-in statically:
//   addins->registerFactory(u"TallyvaneQV.Connect", factory);  // used before any module
//   addins->registerAddIn(u"TallyvaneQV.Connect", u"Tallyvane QV", u"...", 3);  // or via the registry
//
// Disconnection (COMAddIn.Connect = False, possibly from inside one of the
// add-in's own callbacks) happens at once: OnDisconnection, then the ribbon is
// detached and the host lets go of the add-in object. Objects whose callbacks
// are still running stay alive until those return. Modules are never unloaded
// while the host runs (their code may still be on the stack).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/office/addin_interfaces.h"

namespace office {

class RibbonHost;
class COMAddIns;

// The registry key that lists the host's add-ins (below HKEY_CURRENT_USER).
constexpr char16_t kAddInsKey[] = u"Software\\Microsoft\\Office\\Excel\\Addins";

// The registration as the host reads it (see above): the ProgIDs listed for this user,
// the class a ProgID names, the module path a class names (nullopt where missing).
std::vector<std::u16string> listedAddIns();
std::optional<std::u16string> registeredClass(const std::u16string& progId);
std::optional<std::u16string> registeredModule(const std::u16string& clsid);

// A loaded module (shared library) and its entry points.
class ComModule {
public:
    // dlopens the file; throws com::Error 53 when it cannot be loaded or lacks
    // TvDllGetClassObject (the message says why).
    static std::shared_ptr<ComModule> open(const std::string& path);
    const std::string& path() const { return path_; }
    HRESULT registerServer() const;    // TvDllRegisterServer (kEFail when not exported)
    HRESULT unregisterServer() const;  // TvDllUnregisterServer
    HRESULT canUnloadNow() const;      // TvDllCanUnloadNow (kSFalse when not exported)
    // The factory for a CLSID or ProgID; throws com::Error 429 when the module has none.
    IClassFactory* classObject(std::u16string_view clsidOrProgId) const;

private:
    std::string path_;
    void* handle_ = nullptr;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    DllRegisterServerFn registerServer_ = nullptr;
    DllUnregisterServerFn unregisterServer_ = nullptr;
};

// The members the add-in calls are virtual: on Windows they reach the application's own
// list through IDispatch.
class COMAddIn : public com::Object {
public:
    virtual std::u16string ProgId() const { return progId_; }
    virtual std::u16string Guid() const { return clsid_; }
    virtual std::u16string Description() const { return description_; }
    virtual void Description(const std::u16string& v) { description_ = v; }
    virtual bool Connect() const;
    // True: creates the add-in object and connects it (ext_cm_AfterStartup), a
    // failure raising com::Error. False: disconnects at once (ext_dm_UserClosed).
    // Setting the state it already has does nothing.
    virtual void Connect(bool v);
    // The add-in's automation object, as the add-in sets it (Nothing at first).
    virtual com::ObjectPtr Object() const { return object_; }
    virtual void Object(const com::ObjectPtr& v) { object_ = v; }

    // Host side.
    std::u16string friendlyName() const { return friendlyName_; }
    long loadBehavior() const { return loadBehavior_; }
    com::ObjectPtr instance() const { return instance_; }  // the connected add-in object, or null
    std::shared_ptr<RibbonHost> ribbon() const { return ribbon_; }  // null when none built
    // Why the last connection or ribbon build failed ("" when it did not).
    std::u16string loadError() const { return loadError_; }
    std::u16string ribbonError() const { return ribbonError_; }

private:
    friend class COMAddIns;
    void connect(int mode);
    void disconnect(int mode);

    enum class State { Disconnected, Connecting, Connected, Disconnecting };
    std::weak_ptr<COMAddIns> owner_;
    std::u16string progId_, clsid_, friendlyName_, description_;
    long loadBehavior_ = 0;
    State state_ = State::Disconnected;
    bool disconnectRequested_ = false;  // Connect = False while connecting
    com::ObjectPtr instance_;
    com::ObjectPtr object_;
    std::shared_ptr<RibbonHost> ribbon_;
    std::u16string loadError_, ribbonError_;
};

class COMAddIns : public com::Object {
public:
    COMAddIns();
    ~COMAddIns() override;

    virtual long Count() const;
    // By 1-based index or by ProgID (without regard to case); missing: error 9.
    virtual std::shared_ptr<COMAddIn> Item(const com::Variant& index) const;
    std::shared_ptr<COMAddIn> operator()(const com::Variant& index) const { return Item(index); }
    // Reads the registry again: lists new add-ins (existing entries keep their state).
    virtual void Update();

    // Host side.
    void setApplication(const com::ObjectPtr& app);
    void setRibbonEnabled(bool on);
    void addExtraCustomUI(std::u16string customUI);
    void registerFactory(std::u16string clsidOrProgId, std::shared_ptr<IClassFactory> factory);
    // Lists an add-in without the registry (the factory comes from registerFactory).
    std::shared_ptr<COMAddIn> registerAddIn(const std::u16string& progId, const std::u16string& friendlyName,
                                           const std::u16string& description, long loadBehavior);
    void loadFromRegistry();       // the add-ins key; unreadable entries are skipped
    void connectStartupAddIns();   // load behaviour 3, then OnStartupComplete for each connected
    void shutdown();               // OnBeginShutdown, then disconnect all (ext_dm_HostShutdown)
    std::vector<std::shared_ptr<COMAddIn>> items() const { return items_; }
    std::vector<std::shared_ptr<RibbonHost>> ribbons() const;  // of connected add-ins, in order
    // All connected add-ins' ribbons in the host's `ribbon` transcript format.
    std::string renderRibbons() const;
    // Press / toggle a control on the first ribbon that has it; RibbonError when none does.
    void press(std::u16string_view id);
    void toggle(std::u16string_view id, bool on);

    struct Impl;

private:
    friend class COMAddIn;
    std::unique_ptr<Impl> impl_;
    std::vector<std::shared_ptr<COMAddIn>> items_;
};

}  // namespace office
