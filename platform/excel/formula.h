#pragma once
// The formula engine behind Worksheet.Evaluate, formula cells and validation rules,
// and the worksheet functions shared with WorksheetFunction. Its parts: text rules
// (formula_text.h), criteria (formula_criteria.h), the syntax tree and parser
// (formula_syntax.h), values and scalar rules (formula_values.h), the evaluator
// (formula_eval.h) with its one pass over stored cells (formula_fused.cpp) and the number
// steps that pass runs (formula_numbers.cpp).
// It reads cells through CellSource and costs O(stored cells) over a range: an
// array over a whole column is never built cell by cell.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/excel/formula_criteria.h"
#include "platform/excel/formula_text.h"
#include "platform/excel/host_rules.h"

namespace excel::formula {

using com::Variant;

using excel::kMaxCols;
using excel::kMaxRows;

// What the evaluator reads from the workbook. Rows and columns are 1-based.
class CellSource {
public:
    virtual ~CellSource() = default;
    // The value of a cell of the evaluating sheet (Empty when nothing is stored).
    virtual Variant value(int64_t row, int64_t col) = 0;
    // Calls fn for every stored cell with a non-empty value inside the rectangle, row by row.
    virtual void forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                               const std::function<void(int64_t, int64_t, const Variant&)>& fn) = 0;
    // A reference to another sheet ("Sheet2!A1"): the source for that sheet, or nullptr (#REF!).
    virtual CellSource* sheet(std::u16string_view name) { return nullptr; }
};

// A rectangle a formula reads: of the evaluating sheet, or of the sheet it names.
struct Reference {
    bool hasSheet = false;
    std::u16string sheet;
    int64_t r1 = 1, c1 = 1, r2 = 1, c2 = 1;
};

// A formula parsed once: what it reads, and its value. A formula that does not parse reads
// nothing and gives #VALUE!.
class Program {
public:
    // dr, dc: how far relative references move from where they were written.
    explicit Program(std::u16string_view formula, int64_t dr = 0, int64_t dc = 0);
    ~Program();
    Program(Program&&) noexcept;
    Program& operator=(Program&&) noexcept;

    const std::vector<Reference>& references() const;
    // The value with arrays kept (Worksheet.Evaluate).
    Variant evaluate(CellSource& src) const;
    // The value as the cell at (row, col) holds it, always one value: a reference meets the
    // cell's row or column (implicit intersection), an array gives its top-left element.
    Variant evaluateInCell(CellSource& src, int64_t row, int64_t col) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Evaluates a formula ("=A1+1" or "A1+1"; a leading "=" is optional) with relative references
// taken as written. Never throws for a formula it cannot evaluate: returns an error value
// (#NAME? for an unknown function, #VALUE! for a syntax it does not know).
Variant evaluate(std::u16string_view formula, CellSource& src);

// Evaluates a rule written for `anchor` as it applies to `target`: relative references move by
// the distance between them (a validation rule "=COUNTIF($B:$B,B1)=1" anchored at B1 applied to B7
// reads B7).
Variant evaluateAt(std::u16string_view formula, CellSource& src, int64_t anchorRow, int64_t anchorCol,
                   int64_t targetRow, int64_t targetCol);

// COUNTIF over a rectangle, in O(stored cells).
double countIf(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2, const Variant& criteria);
// COUNTA over a rectangle.
double countA(CellSource& src, int64_t r1, int64_t c1, int64_t r2, int64_t c2);

}  // namespace excel::formula
