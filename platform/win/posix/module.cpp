// The module folder and file tests on Linux.
#include "platform/win/module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win {

std::u16string sys::fileOfModule(const void* addressInModule) {
    Dl_info info{};
    if (!::dladdr(addressInModule, &info) || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path p(info.dli_fname);
    // the main program may be named as it was started; resolve it to a full path
    std::filesystem::path full = std::filesystem::canonical(p, ec);
    if (ec) full = std::filesystem::absolute(p, ec);
    return com::fromUtf8(full.string());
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
