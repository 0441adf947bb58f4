#pragma once
// Loading a module (shared library, DLL) at run time and finding its exported functions.
#include <string>

namespace win {

// The module at path (UTF-8), loaded and never unloaded: objects and code of a module may
// outlive any one owner. nullptr when it cannot be loaded, with the reason in error.
void* loadLibrary(const std::string& path, std::string& error);
// The address of an exported function, nullptr when the module has none of that name.
void* librarySymbol(void* library, const char* name);

}  // namespace win
