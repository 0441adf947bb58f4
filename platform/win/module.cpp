/*
 * Answers where a loaded module lies on disk and tests paths through stat. moduleFolder first
 * looks at an override that setModuleFolderOverride stores under the same mutex, and asks dladdr
 * only when it is empty. Both path tests pass through nativePath first.
 */
#include "platform/win/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "platform/com/text.h"

namespace win {

namespace {

// A function-local static is built on first use, so this works even when called while other
// statics are being initialised.
std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

std::u16string& folderOverride() {
    static std::u16string f;
    return f;
}

}  // namespace

std::u16string moduleFolder(const void* addressInModule) {
    {
        std::lock_guard lock(overrideMutex());
        if (!folderOverride().empty()) return folderOverride();
    }
    Dl_info info{};
    if (!addressInModule || !::dladdr(addressInModule, &info) || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path p(info.dli_fname);
    // the main program may be named as it was started; resolve it to a full path
    std::filesystem::path full = std::filesystem::canonical(p, ec);
    // canonical needs the file to exist; absolute does not, so a path is still given.
    if (ec) full = std::filesystem::absolute(p, ec);
    return com::fromUtf8(full.parent_path().string());
}

void setModuleFolderOverride(std::u16string folder) {
    std::lock_guard lock(overrideMutex());
    folderOverride() = std::move(folder);
}

std::string nativePath(std::u16string_view path) {
    std::string s = com::toUtf8(path);
    for (auto& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool pathExists(std::u16string_view path) {
    if (path.empty()) return false;
    struct stat st{};
    return ::stat(nativePath(path).c_str(), &st) == 0;
}

bool isRegularFile(std::u16string_view path) {
    if (path.empty()) return false;
    struct stat st{};
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace win
