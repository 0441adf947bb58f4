#pragma once
// How this system's application loads add-in modules and keeps the user's registry: on
// Linux the stand-in's loader and the hive file; on Windows COM's own way (the registry,
// LoadLibrary, DllGetClassObject) and the real registry, seeded from the same file.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/office/com_addins.h"

namespace host {

// The folder of the running program ("" when unknown).
std::filesystem::path programFolder();

// The user's registry for this run: DIR/registry.reg. Throws std::exception when the file
// cannot be read.
void openUserRegistry(const std::filesystem::path& dir);
// Writes back what the run keeps of it (Windows; the hive file is written as it changes).
void closeUserRegistry();

class AddinModule {
public:
    virtual ~AddinModule() = default;
    // DllRegisterServer's result.
    virtual long registerServer() = 0;
};
// The module loaded; com::Error 53 when it cannot be, saying why.
std::shared_ptr<AddinModule> openAddinModule(const std::filesystem::path& file);

// Makes the listed add-ins creatable the way the application creates them (after
// loadFromRegistry, before connectStartupAddIns).
void prepareAddIns(office::COMAddIns& addins);
// After every add-in is disconnected: "" when each module loaded answers that it can be
// unloaded, else which cannot.
std::string modulesStillInUse();

}  // namespace host
