// The module folder and file tests on Windows.
#include <windows.h>

#include "platform/win/module.h"
#include "platform/win/system.h"

namespace win {

namespace {

std::wstring wide(std::u16string_view path) {
    std::wstring w(path.begin(), path.end());
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

DWORD attributes(std::u16string_view path) {
    // An empty path counts as missing without asking the system.
    if (path.empty()) return INVALID_FILE_ATTRIBUTES;
    return ::GetFileAttributesW(wide(path).c_str());
}

}  // namespace

std::u16string sys::fileOfModule(const void* addressInModule) {
    HMODULE module = nullptr;
    // Any address inside the module identifies it. The reference count stays unchanged, so there
    // is nothing to release afterwards.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(addressInModule), &module))
        return {};
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return {};
        // A name that was cut returns the full buffer size, so only a smaller count is a complete
        // name. The buffer goes from 260 to 520 units and so on.
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(name.size() * 2);  // the name was cut: a longer buffer
    }
    return std::u16string(name.begin(), name.end());
}

// True for folders too, unlike isRegularFile.
bool pathExists(std::u16string_view path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool isRegularFile(std::u16string_view path) {
    DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace win
