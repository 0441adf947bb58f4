#pragma once
// A1 references: parsing what the add-in and scripts write, and writing the
// host's absolute forms.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/excel/cell_store.h"

namespace excel::address {

using store::Rect;

std::u16string columnName(int64_t col);  // 1 -> "A", 28 -> "AB"
// "A1" (relative, no $): for the cell lists of files and prints.
std::u16string cellName(int64_t row, int64_t col);
// "$B$2", "$A$1:$C$9", "$B:$B", "$1:$3".
std::u16string absolute(const Rect& r);
std::u16string absolute(const std::vector<Rect>& areas);  // joined by ","
// Relative form without $ ("A1:B3", "B:B").
std::u16string relative(const Rect& r);

struct Parsed {
    std::u16string sheet;  // "" when the text names no sheet
    std::vector<Rect> areas;
};
// "A1", "$B$2", "a1:c9", "B:B", "3:3", "A1:A3,C1:C3", "Sheet2!A1", "'My sheet'!A1:B2".
// nullopt when the text is no reference.
std::optional<Parsed> parse(std::u16string_view text);
std::optional<Rect> parseCell(std::u16string_view text);  // one cell only

}  // namespace excel::address
