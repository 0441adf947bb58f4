#pragma once
// What the fuzz targets share: a property that must hold stops the run with a
// message (libFuzzer keeps the input beside the target as a crash).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tvfuzz {

[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

inline void check(bool holds, const std::string& what) {
    if (!holds) broken(what);
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tvfuzz
