/*
 * Loads a DLL from a UTF-8 path and finds its exported symbols by name, with the module handle
 * passed around as a plain void pointer.
 */
#include <windows.h>

#include "platform/com/text.h"
#include "platform/win/library.h"

namespace win {

void* loadLibrary(const std::string& path, std::string& error) {
    const std::u16string wide = com::fromUtf8(path);
    HMODULE h = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    // Written on failure only.
    if (!h) error = path + " (error " + std::to_string(::GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
}

void* librarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace win
