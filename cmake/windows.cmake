# The 32-bit Windows build (cmake/toolchain-mingw32.cmake, driven by .ci/windows.sh).
# Every binary links the runtime and the platform libraries statically: a C++ exception
# must never cross from one module's runtime into another's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# GCC moves the cold paths of a function (where most throws sit) into a section of their
# own; i686 DWARF unwinding then fails to find them in some layouts of a binary, and a
# throw that should be caught ends the process instead.
add_compile_options(-fno-reorder-blocks-and-partition)

# Tests run under Wine in a prefix of this build folder, so that builds of other
# checkouts never share its registry.
set(TV_WINEPREFIX ${CMAKE_BINARY_DIR}/wine32 CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${TV_WINEPREFIX}
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# nlohmann-json is headers only: Debian's copy serves the target too, from a folder of
# its own (never the whole of /usr/include, whose C library headers are Linux's).
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(json_dir ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${json_dir})
  if(NOT EXISTS ${json_dir}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${json_dir}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${json_dir}
                        INTERFACE_INCLUDE_DIRECTORIES ${json_dir})
endif()
