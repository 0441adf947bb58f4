// The stand-in's loader: the module's Tv entry points, the hive file.
#include "host/addin_module.h"

#include "platform/win/registry.h"

namespace host {

namespace {

class StandInModule final : public AddinModule {
public:
    explicit StandInModule(std::shared_ptr<office::ComModule> m) : m_(std::move(m)) {}
    long registerServer() override { return m_->registerServer(); }

private:
    std::shared_ptr<office::ComModule> m_;
};

}  // namespace

std::filesystem::path programFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

void openUserRegistry(const std::filesystem::path& dir) { win::openUserHive(dir); }
void closeUserRegistry() {}

std::shared_ptr<AddinModule> openAddinModule(const std::filesystem::path& file) {
    return std::make_shared<StandInModule>(office::ComModule::open(file.string()));
}

// The add-in host finds the modules through the registration itself.
void prepareAddIns(office::COMAddIns&) {}
// Modules stay loaded until the process ends; their objects are the host's to count.
std::string modulesStillInUse() { return {}; }

}  // namespace host
