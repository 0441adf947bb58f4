#pragma once
// The spreadsheet object model as the add-in sees it: abstract objects held by
// shared_ptr, as the host hands out references. The in-memory engine (engine.h)
// implements them; a test may wrap any of them.
//
// Conventions:
// - Indexes are 1-based as in the host; counts are 64-bit.
// - A member that fails throws com::Error with the host's number (1004 mostly).
// - "Nothing" is a null shared_ptr.
// - Ranges are live: after rows/columns/cells are deleted, a held Range refers
//   to the same cells, moved or shrunk (or to nothing: its Count is 0 and
//   members raise 424).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace office {
class COMAddIns;
class CommandBars;
}  // namespace office

namespace excel {

using com::Variant;

// Constants under the host's names.
enum : long {
    xlUp = -4162,
    xlDown = -4121,
    xlToLeft = -4159,
    xlToRight = -4161,
    xlShiftUp = -4162,
    xlShiftToLeft = -4159,
    xlCellTypeBlanks = 4,
    xlCellTypeConstants = 2,
    xlCellTypeFormulas = -4123,
    xlCellTypeLastCell = 11,
    xlCellTypeComments = -4144,
    xlCellTypeAllValidation = -4174,
    xlCalculationManual = -4135,
    xlCalculationAutomatic = -4105,
    xlSheetVisible = -1,
    xlSheetHidden = 0,
    xlSheetVeryHidden = 2,
    xlWorksheet = -4167,
    xlChart = -4109,
    xlValues = -4163,
    xlFormulas = -4123,
    xlWhole = 1,
    xlPart = 2,
    xlByRows = 1,
    xlByColumns = 2,
    xlNext = 1,
    xlPrevious = 2,
    xlPasteAll = -4104,
    xlPasteValues = -4163,
    xlPasteSpecialOperationNone = -4142,
    xlNone = -4142,
    xlColorIndexNone = -4142,
    xlColorIndexAutomatic = -4105,
    xlValidateInputOnly = 0,
    xlValidateCustom = 7,
    xlValidAlertStop = 1,
    xlValidAlertWarning = 2,
    xlValidAlertInformation = 3,
    xlBetween = 1,
    xlDisabled = 0,
    xlInterrupt = 1,
    xlErrorHandler = 2,
    // shape types
    msoAutoShape = 1,
    msoChart = 3,
    msoComment = 4,
    msoGroup = 6,
    msoPicture = 13,
    msoTextEffect = 15,
    msoTextBox = 17,
    msoSmartArt = 24,
};

class Application;
class Workbooks;
class Workbook;
class Sheets;
class Sheet;
class Worksheet;
class Range;
class Areas;
class Shapes;
class Shape;
class GroupShapes;
class TextFrame;
class Characters;
class TextEffectFormat;
class Comments;
class Comment;
class Validation;
class Interior;
class WorksheetFunction;
class AddIns;
class AddIn;
class AutoCorrect;
class DrawingObjects;

using RangePtr = std::shared_ptr<Range>;
using SheetPtr = std::shared_ptr<Sheet>;
using WorksheetPtr = std::shared_ptr<Worksheet>;
using WorkbookPtr = std::shared_ptr<Workbook>;

class Application : public com::Object {
public:
    virtual std::u16string Version() = 0;  // "16.0"; "11.0" on the legacy path
    virtual WorkbookPtr ActiveWorkbook() = 0;  // Nothing when no workbook is open
    virtual SheetPtr ActiveSheet() = 0;        // Nothing when no workbook is open
    virtual RangePtr ActiveCell() = 0;         // Nothing when the active sheet is no worksheet
    virtual com::ObjectPtr Selection() = 0;    // a Range, a Shape, or Nothing
    virtual RangePtr Cells() = 0;              // all cells of the active sheet; 1004 without one
    virtual RangePtr Range(const std::u16string& address) = 0;  // on the active sheet
    virtual RangePtr Intersect(const RangePtr& a, const RangePtr& b) = 0;  // Nothing when disjoint
    virtual std::shared_ptr<excel::Workbooks> Workbooks() = 0;
    virtual std::shared_ptr<excel::Sheets> Sheets() = 0;      // of the active workbook; 1004/91 without
    virtual std::shared_ptr<excel::Sheets> Worksheets() = 0;  // worksheets only
    virtual std::shared_ptr<excel::WorksheetFunction> WorksheetFunction() = 0;
    virtual std::shared_ptr<excel::AddIns> AddIns() = 0;
    virtual std::shared_ptr<office::COMAddIns> COMAddIns() = 0;      // set by the host
    virtual std::shared_ptr<office::CommandBars> CommandBars() = 0;  // set by the host
    virtual std::shared_ptr<excel::AutoCorrect> AutoCorrect() = 0;

    virtual bool DisplayAlerts() = 0;
    virtual void DisplayAlerts(bool v) = 0;
    virtual bool ScreenUpdating() = 0;
    virtual void ScreenUpdating(bool v) = 0;
    virtual bool EnableEvents() = 0;
    virtual void EnableEvents(bool v) = 0;
    virtual long EnableCancelKey() = 0;
    virtual void EnableCancelKey(long v) = 0;
    virtual long Calculation() = 0;
    virtual void Calculation(long v) = 0;
    virtual long CutCopyMode() = 0;  // 0 (False), 1 copy, 2 cut
    virtual void CutCopyMode(long v) = 0;
    virtual Variant StatusBar() = 0;  // False or a text
    virtual void StatusBar(const Variant& v) = 0;
};

class Workbooks : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual WorkbookPtr Item(int64_t index) = 0;               // 9 when out of range
    virtual WorkbookPtr Item(const std::u16string& name) = 0;  // 9 when missing
    virtual WorkbookPtr Add() = 0;                             // "Book1", "Book2"...; becomes active
    virtual WorkbookPtr Open(const std::u16string& path) = 0;  // 1004 when it cannot be read
};

class Workbook : public com::Object {
public:
    virtual std::u16string Name() = 0;
    virtual std::u16string FullName() = 0;
    virtual SheetPtr ActiveSheet() = 0;
    virtual std::shared_ptr<excel::Sheets> Worksheets() = 0;  // worksheets only
    virtual std::shared_ptr<excel::Sheets> Sheets() = 0;      // worksheets and chart sheets
    virtual void Activate() = 0;
    virtual void Close(bool saveChanges = false) = 0;
    virtual bool IsAddin() = 0;
    virtual std::u16string Title() = 0;  // the file's title property (add-in files carry one)
};

class Sheets : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual SheetPtr Item(int64_t index) = 0;               // 9 when out of range
    virtual SheetPtr Item(const std::u16string& name) = 0;  // 9 when missing; name without case
    // Enumeration as For Each does: a snapshot of the members at the call.
    virtual std::vector<SheetPtr> items() = 0;
};

// A worksheet or a chart sheet.
class Sheet : public com::Object {
public:
    virtual long Type() = 0;  // xlWorksheet or xlChart
    virtual std::u16string Name() = 0;
    virtual void Name(const std::u16string& v) = 0;  // host's rules; 1004 when refused
    virtual long Visible() = 0;
    virtual void Visible(long v) = 0;  // 1004 when it would hide the last visible sheet
    virtual void Delete() = 0;         // 1004 for the last visible sheet
    // Deep copy placed before `before` (same workbook); the copy becomes active and is named "Name (2)".
    virtual void Copy(const SheetPtr& before) = 0;
    virtual void Activate() = 0;
    virtual void Select() = 0;
    virtual int64_t Index() = 0;
    virtual WorkbookPtr Parent() = 0;
    virtual bool ProtectContents() = 0;
};

class Worksheet : public Sheet {
public:
    virtual RangePtr UsedRange() = 0;  // $A$1 on an empty sheet
    virtual RangePtr Cells() = 0;
    virtual RangePtr Range(const std::u16string& address) = 0;
    virtual RangePtr Range(const RangePtr& cell1, const RangePtr& cell2) = 0;
    virtual RangePtr Rows() = 0;
    virtual RangePtr Columns() = 0;
    virtual Variant Evaluate(const std::u16string& formula) = 0;  // an error value when it cannot
    virtual std::shared_ptr<excel::Shapes> Shapes() = 0;
    virtual std::shared_ptr<excel::DrawingObjects> DrawingObjects() = 0;  // all shapes but comments
    virtual std::shared_ptr<excel::DrawingObjects> Pictures() = 0;        // pictures (type 13)
    virtual std::shared_ptr<excel::DrawingObjects> ChartObjects() = 0;    // embedded charts (type 3)
    virtual std::shared_ptr<excel::Comments> Comments() = 0;
};

class Areas : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual RangePtr Item(int64_t index) = 0;
};

class Range : public com::Object {
public:
    virtual WorksheetPtr Worksheet() = 0;  // the Parent
    // One cell: its value; several: a VArray of the first area; Empty for an empty cell.
    virtual Variant Value() = 0;
    // A VArray fills the first area from its top-left; a scalar fills every cell.
    // A text is stored as a text constant; "" empties the cell.
    virtual void Value(const Variant& v) = 0;
    virtual std::u16string Text() = 0;  // displayed text of the first cell
    virtual std::u16string Formula() = 0;  // "=..." for a formula cell, else the value as text
    virtual void Formula(const std::u16string& f) = 0;
    virtual bool HasFormula() = 0;  // of the first cell
    virtual std::u16string NumberFormat() = 0;
    virtual void NumberFormat(const std::u16string& f) = 0;
    virtual int64_t Count() = 0;  // all cells of all areas
    // "$B$2", "$A$1:$C$9", "$B:$B", "$1:$3", areas joined by ","; external adds "[Book]Sheet!".
    virtual std::u16string Address(bool external = false) = 0;
    virtual RangePtr Cells() = 0;                              // itself
    virtual RangePtr Cells(int64_t row, int64_t col) = 0;      // relative to the first cell, may lie outside
    virtual RangePtr Item(int64_t index) = 0;                  // n-th cell, row by row within areas
    virtual RangePtr Rows() = 0;
    virtual RangePtr Rows(int64_t index) = 0;
    virtual RangePtr Columns() = 0;
    virtual RangePtr Columns(int64_t index) = 0;
    virtual int64_t RowsCount() = 0;     // Rows.Count: of the first area
    virtual int64_t ColumnsCount() = 0;  // Columns.Count: of the first area
    virtual int64_t Row() = 0;
    virtual int64_t Column() = 0;
    virtual RangePtr EntireRow() = 0;
    virtual RangePtr EntireColumn() = 0;
    virtual RangePtr Offset(int64_t rows, int64_t cols) = 0;  // 1004 beyond the sheet
    virtual RangePtr Resize(int64_t rows, int64_t cols) = 0;
    virtual RangePtr End(long direction) = 0;
    virtual std::shared_ptr<excel::Areas> Areas() = 0;
    virtual RangePtr SpecialCells(long type) = 0;  // 1004 "No cells were found." when none
    virtual void Delete(std::optional<long> shift = std::nullopt) = 0;
    virtual void ClearContents() = 0;
    virtual void ClearComments() = 0;
    // Nothing when not found. Starts after `after` (default: the first cell) and wraps.
    virtual RangePtr Find(const Variant& what, const RangePtr& after = nullptr, long lookIn = xlValues,
                          long lookAt = xlWhole, long searchOrder = xlByRows, long searchDirection = xlNext,
                          bool matchCase = false) = 0;
    virtual std::shared_ptr<excel::Interior> Interior() = 0;
    virtual void Copy(const RangePtr& destination = nullptr) = 0;  // without a destination: to the clipboard
    virtual void PasteSpecial(long paste = xlPasteAll, long operation = xlPasteSpecialOperationNone,
                              bool skipBlanks = false, bool transpose = false) = 0;
    virtual void Select() = 0;
    virtual void Activate() = 0;
    virtual std::shared_ptr<excel::Validation> Validation() = 0;
    virtual std::shared_ptr<excel::Comment> Comment() = 0;  // Nothing when the cell has none
};

class Interior : public com::Object {
public:
    virtual Variant ColorIndex() = 0;  // xlColorIndexNone when uncoloured; Null-like Empty when mixed
    virtual void ColorIndex(const Variant& v) = 0;
};

class Validation : public com::Object {
public:
    virtual void Delete() = 0;
    virtual void Add(long type, const Variant& alertStyle = Variant(), const Variant& op = Variant(),
                     const Variant& formula1 = Variant(), const Variant& formula2 = Variant()) = 0;
    virtual long Type() = 0;  // 1004 when the range has no rule
    virtual long AlertStyle() = 0;
    virtual void AlertStyle(long v) = 0;
    virtual long Operator() = 0;
    virtual std::u16string Formula1() = 0;
    virtual bool IgnoreBlank() = 0;
    virtual void IgnoreBlank(bool v) = 0;
    virtual bool InCellDropdown() = 0;
    virtual void InCellDropdown(bool v) = 0;
    virtual std::u16string InputTitle() = 0;
    virtual void InputTitle(const std::u16string& v) = 0;
    virtual std::u16string ErrorTitle() = 0;
    virtual void ErrorTitle(const std::u16string& v) = 0;
    virtual std::u16string InputMessage() = 0;
    virtual void InputMessage(const std::u16string& v) = 0;
    virtual std::u16string ErrorMessage() = 0;
    virtual void ErrorMessage(const std::u16string& v) = 0;
    virtual bool ShowInput() = 0;
    virtual void ShowInput(bool v) = 0;
    virtual bool ShowError() = 0;
    virtual void ShowError(bool v) = 0;
};

class Shapes : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual std::shared_ptr<Shape> Item(int64_t index) = 0;
    virtual std::shared_ptr<Shape> Item(const std::u16string& name) = 0;
    virtual std::vector<std::shared_ptr<Shape>> items() = 0;  // For Each: a snapshot
};

class Shape : public com::Object {
public:
    virtual long Type() = 0;
    virtual std::u16string Name() = 0;
    virtual std::shared_ptr<excel::TextFrame> TextFrame() = 0;  // 1004 for a shape without one
    virtual std::shared_ptr<excel::GroupShapes> GroupItems() = 0;  // 1004 unless a group or SmartArt
    virtual std::shared_ptr<excel::TextEffectFormat> TextEffect() = 0;  // 1004 when it has no text
    virtual void Delete() = 0;
};

class GroupShapes : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual std::shared_ptr<Shape> Item(int64_t index) = 0;
};

class TextFrame : public com::Object {
public:
    virtual std::shared_ptr<excel::Characters> Characters() = 0;
};

class Characters : public com::Object {
public:
    virtual std::u16string Text() = 0;
    virtual void Text(const std::u16string& v) = 0;
};

class TextEffectFormat : public com::Object {
public:
    virtual std::u16string Text() = 0;
};

// DrawingObjects, Pictures, ChartObjects with the Index left out: the collection.
class DrawingObjects : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual void Delete() = 0;
};

class Comments : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual std::shared_ptr<Comment> Item(int64_t index) = 0;
};

class Comment : public com::Object {
public:
    virtual std::u16string Text() = 0;
    virtual void Delete() = 0;
};

class WorksheetFunction : public com::Object {
public:
    virtual double CountA(const RangePtr& r) = 0;
    virtual double CountIf(const RangePtr& r, const Variant& criteria) = 0;  // 1004 beyond 255 characters
    virtual std::u16string Trim(const Variant& v) = 0;   // only U+0020
    virtual std::u16string Clean(const Variant& v) = 0;  // codes 0-31
};

class AddIns : public com::Object {
public:
    virtual int64_t Count() = 0;
    virtual std::shared_ptr<AddIn> Item(int64_t index) = 0;
    virtual std::shared_ptr<AddIn> Item(const std::u16string& title) = 0;  // 9 when missing
    // Lists an add-in file; needs an open workbook (1004 otherwise), as the host does.
    virtual std::shared_ptr<AddIn> Add(const std::u16string& filename, bool copyFile = false) = 0;
};

class AddIn : public com::Object {
public:
    virtual std::u16string Name() = 0;      // the file name
    virtual std::u16string Title() = 0;
    virtual std::u16string FullName() = 0;  // the path
    virtual bool Installed() = 0;
    virtual void Installed(bool v) = 0;  // installing opens the add-in file; 1004 when it cannot
};

class AutoCorrect : public com::Object {
public:
    virtual bool ReplaceText() = 0;
    virtual void ReplaceText(bool v) = 0;
};

}  // namespace excel
