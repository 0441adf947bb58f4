#include <dlfcn.h>

#include "platform/win/library.h"

namespace win {

void* loadLibrary(const std::string& path, std::string& error) {
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* err = ::dlerror();
        error = err ? err : path;
    }
    return h;
}

void* librarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

}  // namespace win
