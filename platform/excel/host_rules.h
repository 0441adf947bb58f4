#pragma once
// The host's rules for text and the grid that both the add-in and the engine follow, so that
// the add-in never reaches into the engine for them.
#include <cstdint>
#include <string>
#include <string_view>

namespace excel {

// The size of a worksheet.
inline constexpr int64_t kMaxRows = 1048576;
inline constexpr int64_t kMaxCols = 16384;

// TRIM: removes U+0020 only, ends trimmed and inner runs reduced to one.
std::u16string trim(std::u16string_view s);

}  // namespace excel
