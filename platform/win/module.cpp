/*
 * Finds the file and folder of the module that holds an address, and rewrites paths for the file
 * system. The folder is the override if one is set, otherwise the module's file path cut at its
 * last separator. The override is shared by the whole program, so it is read and written under a
 * mutex.
 */
#include "platform/win/module.h"

#include <mutex>

#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win {

namespace {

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
    const std::u16string file = moduleFile(addressInModule);
    const auto slash = file.find_last_of(u"/\\");
    // "/opt/a.so" gives "/opt"; for "/a.so" the slash is at 0 and one character is kept, so the
    // root stays "/" instead of becoming empty.
    return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash == 0 ? 1 : slash);
}

std::u16string moduleFile(const void* addressInModule) {
    return addressInModule ? sys::fileOfModule(addressInModule) : std::u16string();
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

}  // namespace win
