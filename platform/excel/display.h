#pragma once
// What a cell shows: its value through its number format.
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace excel::display {

// fmt "" or "General", "0", "0.00", "#,##0.00", "0%", "@", dates such as "m/d/yyyy" or "yyyy-mm-dd".
std::u16string text(const com::Variant& v, std::u16string_view fmt);
// The cell form of a value with the General format: TRUE/FALSE, "#N/A", 15 significant digits.
std::u16string general(const com::Variant& v);

}  // namespace excel::display
