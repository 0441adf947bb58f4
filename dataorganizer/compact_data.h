#pragma once
// What the compact-data workers share beyond organizer_common.h: the page's options, read
// once, and the rectangles of a range.
#include <cstdint>
#include <vector>

#include "platform/excel/excel.h"

namespace DataOrganizer_Module {

// The confirmation page as YES found it; the design values when the dialog is not loaded.
struct PageOptions {
    bool delEntireIfBlank = true;
    bool delEmptyCells = false;
    bool delEntire = false;
    bool cleanWhiteSpaces = true;
    bool removeAS = false;
    bool chartObject = false;
};
PageOptions readPageOptions();

// One area of a range in sheet coordinates.
struct Block {
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    int64_t rows() const { return r2 - r1 + 1; }
    int64_t cols() const { return c2 - c1 + 1; }
};
// The areas of a range, in their order; empty for Nothing or when they cannot be read.
std::vector<Block> blocksOf(const excel::RangePtr& r);

// Inclusive spans of sheet rows or columns, sorted and merged.
struct Span {
    int64_t first, last;
};
std::vector<Span> mergeSpans(std::vector<Span> spans);
int64_t spanLength(const std::vector<Span>& spans);

// The rectangle of a sheet's used range; 1004 when it cannot be read.
Block usedBlock(const excel::WorksheetPtr& ws);

// The range of a rectangle on a sheet.
excel::RangePtr blockRange(const excel::WorksheetPtr& ws, const Block& b);

// The entire rows 1 to lastRow.
excel::RangePtr rowsUpTo(const excel::WorksheetPtr& ws, int64_t lastRow);

// Leaves the selection on the one cell where a walk ended (skipped when the host refuses).
void selectCell(const excel::WorksheetPtr& ws, int64_t row, int64_t column);

// CountA over a range; a failure counts as "holds something", so that no step deletes on a
// value that cannot be read.
bool holdsNothing(const excel::RangePtr& r);

}  // namespace DataOrganizer_Module
