#pragma once
// The Win32 scalar types and result codes the Windows stand-ins speak, so that
// code written against the Windows calls reads the same here.
#include <cstdint>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = std::uint32_t;

// Win32 result codes (the registry calls return them directly).
constexpr LONG kErrorSuccess = 0;
constexpr LONG kErrorFileNotFound = 2;
constexpr LONG kErrorPathNotFound = 3;
constexpr LONG kErrorAccessDenied = 5;
constexpr LONG kErrorInvalidHandle = 6;
constexpr LONG kErrorOutOfMemory = 14;
constexpr LONG kErrorInvalidParameter = 87;
constexpr LONG kErrorInsufficientBuffer = 122;
constexpr LONG kErrorBadPathname = 161;
constexpr LONG kErrorMoreData = 234;
constexpr LONG kErrorNoMoreItems = 259;
constexpr LONG kErrorRegistryIoFailed = 1016;
constexpr LONG kErrorKeyDeleted = 1018;
constexpr LONG kErrorChildMustBeVolatile = 1021;

}  // namespace win
