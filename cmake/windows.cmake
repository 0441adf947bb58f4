# The 32-bit Windows build (cmake/toolchain-mingw32.cmake, driven by .ci/windows.sh).
# Every binary links the runtime and the platform libraries statically: a C++ exception
# must never cross from one module's runtime into another's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# Tests run under Wine in a prefix of this build folder, so that builds of other
# checkouts never share its registry.
set(TV_WINEPREFIX ${CMAKE_BINARY_DIR}/wine32 CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEPREFIX=${TV_WINEPREFIX}
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
