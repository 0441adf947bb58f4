/*
 * Declares the concrete objects behind the spreadsheet interfaces, all tied to one shared Core
 * that holds the application, the clipboard, the calculator and the injected faults. Ownership
 * runs downwards: Core holds the application, which holds workbooks, which hold sheets, which hold
 * cells, shapes and rules. Links back up are weak, with one exception: a range holds its worksheet
 * strongly. A public call first passes the fault check, then works on the sheet's store. Cell
 * writes must be followed by a change notice so that dependent formulas become stale, and
 * deletions must also adjust the ranges callers still hold.
 */
#pragma once
// Internal classes of the in-memory engine (not for the add-in: it sees excel.h).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com/error.h"
#include "platform/excel/address.h"
#include "platform/excel/calc.h"
#include "platform/excel/cell_store.h"
#include "platform/excel/engine.h"
#include "platform/excel/excel.h"
#include "platform/excel/formula.h"

namespace excel::impl {

using store::Rect;
using store::kCols;
using store::kRows;

class AppImpl;
class WorkbookImpl;
class WorksheetImpl;
class RangeImpl;
class ShapeImpl;

// What every object of one engine shares.
struct Core {
    std::u16string version;
    // Owned here, while the application holds only a weak link back, so dropping the last
    // reference to Core lets the whole object tree go.
    std::shared_ptr<AppImpl> app;
    std::vector<PropertyWrite> writes;
    std::function<bool(const std::u16string&)> alertHandler;

    struct Fault {
        // Not owning: a fault neither keeps its target alive nor notices when it goes. Null
        // matches any object.
        const com::Object* target;
        // Calls left until the fault fires. With k = 3, two matching calls pass and the third
        // fails.
        int remaining;
        long err;
        bool persistent;
    };
    // Keyed by member name such as "Range.Delete", or "*" for any member. While the map is empty,
    // enter() skips the check altogether.
    std::map<std::string, std::vector<Fault>> faults;
    int64_t faultsFired = 0;
    void checkFault(const com::Object* obj, const char* member, bool countAny = true);

    struct Clip {
        std::shared_ptr<WorksheetImpl> sheet;
        Rect area;
        // Cells are held by value with relative positions, so the block can be placed elsewhere
        // without working from absolute addresses. With the top-left at row 2, column 2, a cell at
        // row 4, column 3 lies 2 rows and 1 column away.
        std::vector<std::pair<std::pair<int64_t, int64_t>, store::Cell>> cells;  // offsets from the top-left
    };
    // Empty when nothing has been copied. A filled clip keeps its source worksheet object alive
    // through the strong pointer.
    std::optional<Clip> clipboard;

    // One calculator for the whole engine, shared by every workbook and sheet in it.
    Calc calc;
};

// Base of every engine object: the link to the shared state and the fault check.
class EngineObject {
public:
    // The link must stay weak: Core reaches the application, its workbooks and their sheets
    // through strong pointers, so a strong link back would form a cycle that is never freed.
    explicit EngineObject(std::weak_ptr<Core> core) : core_(std::move(core)) {}
    virtual ~EngineObject() = default;

protected:
    // Every public member calls this first.
    std::shared_ptr<Core> enter(const com::Object* self, const char* member) const {
        // The returned strong pointer keeps the shared state alive for as long as the calling
        // method holds it.
        auto c = core_.lock();
        // Callers may hold a range or sheet after the engine has gone. Such a call raises an
        // object error instead of reaching freed state.
        if (!c) com::raiseError(com::errObjectRequired);
        if (!c->faults.empty()) c->checkFault(self, member);
        return c;
    }
    // The same link without the fault check. Internal steps use this so that they do not use up
    // calls an injected fault is counting.
    std::shared_ptr<Core> core() const {
        auto c = core_.lock();
        if (!c) com::raiseError(com::errObjectRequired);
        return c;
    }
    std::weak_ptr<Core> core_;
};

// What both kinds of sheet keep.
struct SheetData {
    // Weak because the workbook owns its sheets. Lock it before use, and expect null once the
    // workbook object has gone.
    std::weak_ptr<WorkbookImpl> book;
    std::u16string name;
    long visible = xlSheetVisible;
    bool prot = false;
    // A caller's pointer can outlive the sheet's place in its workbook, so deletion needs a mark
    // on the object as well as removal from the list.
    bool deleted = false;
};

// The engine's own side of a sheet, kept apart from the public interface so that workbook code can
// copy, name or delete either kind of sheet without knowing which it has.
class SheetInternal {
public:
    virtual ~SheetInternal() = default;
    SheetData sd;
    // This class does not derive from Sheet, so the concrete class has to supply the shared
    // pointer back to the public interface.
    virtual SheetPtr selfSheet() = 0;
    virtual SheetPtr deepCopy(const std::u16string& name) = 0;
    virtual bool hasContent() = 0;
    // Virtual so that a sheet kind with more to tidy up can extend it. An override must still see
    // that the flag is set.
    virtual void markDeleted() { sd.deleted = true; }
};
// The result does not own the sheet; keep the SheetPtr alive while using it.
SheetInternal* internal(const SheetPtr& s);

// Sheet members that worksheets and chart sheets share.
template <class Base>
class SheetCommon : public Base, public SheetInternal, public EngineObject {
public:
    using EngineObject::EngineObject;
    std::u16string Name() override;
    void Name(const std::u16string& v) override;
    long Visible() override;
    void Visible(long v) override;
    void Delete() override;
    void Copy(const SheetPtr& before) override;
    void Activate() override;
    void Select() override;
    int64_t Index() override;
    WorkbookPtr Parent() override;
    bool ProtectContents() override;

protected:
    // The prefix for fault names. For Copy on a chart sheet, a fault may be set under "Chart.Copy"
    // or "Sheet.Copy".
    virtual const char* kind() const = 0;  // "Worksheet" or "Chart"
    std::shared_ptr<Core> in(const char* member);  // fault check under "Kind.member" and "Sheet.member"
    std::shared_ptr<WorkbookImpl> book();
    void alive();
};

// A chart sheet has no cells here; it keeps only the common sheet data.
class ChartImpl : public SheetCommon<Sheet> {
public:
    using SheetCommon::SheetCommon;
    long Type() override;
    // shared_from_this() needs an object already owned by a shared_ptr, so create sheets with
    // make_shared or the like and never call this from a constructor.
    SheetPtr selfSheet() override { return std::static_pointer_cast<Sheet>(shared_from_this()); }
    SheetPtr deepCopy(const std::u16string& name) override;
    // A chart sheet counts as having content, so deleting one is a case for the user prompt while
    // DisplayAlerts is on.
    bool hasContent() override { return true; }

protected:
    const char* kind() const override { return "Chart"; }
};

// One validation rule, which may cover several separate rectangles. In Excel the second formula
// matters only for the between and not-between operators; the others compare with the first alone.
struct Rule {
    std::vector<Rect> areas;
    int64_t anchorRow = 1, anchorCol = 1;
    long type = 0;
    long alertStyle = xlValidAlertStop;
    long op = xlBetween;
    std::u16string formula1, formula2;
    bool ignoreBlank = true;
    bool inCellDropdown = true;
    std::u16string inputTitle, errorTitle, inputMessage, errorMessage;
    bool showInput = true, showError = true;
};

class SheetSource;

// Besides its cells, a worksheet tracks the ranges it has handed out. Code that moves cells must
// go through the delete methods below, or held ranges, rules and the selection would still point
// at the old positions.
class WorksheetImpl : public SheetCommon<Worksheet> {
public:
    using SheetCommon::SheetCommon;
    long Type() override;
    RangePtr UsedRange() override;
    RangePtr Cells() override;
    RangePtr Range(const std::u16string& address) override;
    RangePtr Range(const RangePtr& cell1, const RangePtr& cell2) override;
    RangePtr Rows() override;
    RangePtr Columns() override;
    Variant Evaluate(const std::u16string& formula) override;
    std::shared_ptr<excel::Shapes> Shapes() override;
    std::shared_ptr<excel::DrawingObjects> DrawingObjects() override;
    std::shared_ptr<excel::DrawingObjects> Pictures() override;
    std::shared_ptr<excel::DrawingObjects> ChartObjects() override;
    std::shared_ptr<excel::Comments> Comments() override;

    SheetPtr selfSheet() override { return std::static_pointer_cast<Sheet>(shared_from_this()); }
    SheetPtr deepCopy(const std::u16string& name) override;
    bool hasContent() override;
    void markDeleted() override;

    std::shared_ptr<WorksheetImpl> self() {
        return std::static_pointer_cast<WorksheetImpl>(shared_from_this());
    }
    // Every range handed out goes through here, so that deletions can adjust it.
    std::shared_ptr<RangeImpl> makeRange(std::vector<Rect> areas, int mode = 0);

    // The value a cell shows to code (formula cells calculated when stale).
    Variant cellValue(int64_t r, int64_t c);
    // Returns a reference, so copy the value before doing anything that may write or recalculate
    // cells.
    const Variant& formulaValue(int64_t r, int64_t c, const store::Cell& cell);
    // A formula typed at (r, c), evaluated as that cell would hold it without storing it.
    Variant computeFormula(const std::u16string& formula, int64_t r, int64_t c);
    // After a write to the cells: the formulas reading them become stale.
    void changed(int64_t r, int64_t c);
    // Use this for a block write, so that formulas reading any cell of the block become stale, not
    // just those reading its corner.
    void changedArea(const Rect& area);
    void changedAll();
    Rect usedRect();
    void requireUnprotected();
    bool isActive();

    // Deleting: storage, held ranges, rules, selection.
    void deleteRows(int64_t r1, int64_t r2);
    void deleteCols(int64_t c1, int64_t c2);
    // Only columns inside the band move. Deleting B2:B3 brings B4 up to B2 and leaves columns A
    // and C alone.
    void deleteShiftUp(const Rect& band);
    // Only rows inside the band move. Deleting B2:C2 brings D2 over to B2 and leaves rows 1 and 3
    // alone.
    void deleteShiftLeft(const Rect& band);

    // Rules live in a vector, so do not keep the pointer across adding or removing rules.
    Rule* ruleAt(int64_t r, int64_t c);
    void removeRules(const std::vector<Rect>& areas);

    store::CellStore cells;
    bool mayHoldFormulas = false;  // set once a formula is stored here, for searches of stale cells
    std::vector<std::shared_ptr<ShapeImpl>> shapes;
    std::vector<Rule> rules;
    // A list because a selection can have several areas. It starts at A1, matching the active cell
    // below.
    std::vector<Rect> selection{Rect{1, 1, 1, 1}};
    int64_t activeRow = 1, activeCol = 1;
    // Weak, so a selected shape is not kept alive after it leaves the sheet's list.
    std::weak_ptr<ShapeImpl> selectedShape;
    int64_t shapeCounter = 0;

protected:
    const char* kind() const override { return "Worksheet"; }

private:
    // band: the deleted cells; vertical: the cells below move up (else those to the right move left)
    void adjustAll(const Rect& band, bool vertical);
    // Weak so that tracking a range does not keep it alive. Entries may have expired, so lock each
    // one and skip nulls.
    std::vector<std::weak_ptr<RangeImpl>> live_;
    size_t pruneAt_ = 64;
};

// Cell reads for the formula engine; an optional typed value overlays one cell.
class SheetSource : public formula::CellSource {
public:
    // Holds a plain reference, so a source must not outlive its worksheet.
    explicit SheetSource(WorksheetImpl& ws) : ws_(ws) {}
    Variant value(int64_t row, int64_t col) override;
    // Lets a formula over a large area, such as a whole column, visit the stored cells instead of
    // every position.
    void forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                       const std::function<void(int64_t, int64_t, const Variant&)>& fn) override;
    // The pointer is owned by this source through others_ and is good only while this source
    // lives.
    CellSource* sheet(std::u16string_view name) override;
    // Row, column and the value to read there instead of the stored one. With (3, 2, 10), B3 reads
    // as 10, so a rule can be tested on a typed entry before anything is stored.
    std::optional<std::tuple<int64_t, int64_t, Variant>> overlay;

private:
    WorksheetImpl& ws_;
    std::map<std::u16string, std::unique_ptr<SheetSource>> others_;
};

class RangeImpl : public Range, public EngineObject {
public:
    // The same rectangle can be seen as cells, rows or columns. In Excel, A1:C4 counts 12 as
    // cells, 4 as rows and 3 as columns.
    enum Mode { CellsMode = 0, RowsMode = 1, ColumnsMode = 2 };
    // Constructing directly does not register the range with its sheet. Get ranges from
    // WorksheetImpl::makeRange, or later deletions will not adjust them.
    RangeImpl(std::weak_ptr<Core> core, std::shared_ptr<WorksheetImpl> ws, std::vector<Rect> areas, int mode)
        : EngineObject(std::move(core)), ws_(std::move(ws)), areas_(std::move(areas)), mode_(mode) {}

    WorksheetPtr Worksheet() override;
    Variant Value() override;
    void Value(const Variant& v) override;
    std::u16string Text() override;
    std::u16string Formula() override;
    void Formula(const std::u16string& f) override;
    bool HasFormula() override;
    std::u16string NumberFormat() override;
    void NumberFormat(const std::u16string& f) override;
    int64_t Count() override;
    std::u16string Address(bool external = false) override;
    RangePtr Cells() override;
    RangePtr Cells(int64_t row, int64_t col) override;
    RangePtr Item(int64_t index) override;
    RangePtr Rows() override;
    RangePtr Rows(int64_t index) override;
    RangePtr Columns() override;
    RangePtr Columns(int64_t index) override;
    int64_t RowsCount() override;
    int64_t ColumnsCount() override;
    int64_t Row() override;
    int64_t Column() override;
    RangePtr EntireRow() override;
    RangePtr EntireColumn() override;
    RangePtr Offset(int64_t rows, int64_t cols) override;
    RangePtr Resize(int64_t rows, int64_t cols) override;
    RangePtr End(long direction) override;
    std::shared_ptr<excel::Areas> Areas() override;
    RangePtr SpecialCells(long type) override;
    void Delete(std::optional<long> shift = std::nullopt) override;
    void ClearContents() override;
    void ClearComments() override;
    // Default arguments follow the static type of the call, so a call through RangePtr uses those
    // of the base interface. Keep both declarations in step.
    RangePtr Find(const Variant& what, const RangePtr& after = nullptr, long lookIn = xlValues, long lookAt = xlWhole,
                  long searchOrder = xlByRows, long searchDirection = xlNext, bool matchCase = false) override;
    std::shared_ptr<excel::Interior> Interior() override;
    void Copy(const RangePtr& destination = nullptr) override;
    void PasteSpecial(long paste = xlPasteAll, long operation = xlPasteSpecialOperationNone, bool skipBlanks = false,
                      bool transpose = false) override;
    void Select() override;
    void Activate() override;
    std::shared_ptr<excel::Validation> Validation() override;
    std::shared_ptr<excel::Comment> Comment() override;

    // For the engine.
    const std::vector<Rect>& areas() const { return areas_; }
    // Lets a deletion rewrite a held range in place, so the caller's pointer follows its cells.
    std::vector<Rect>& mutableAreas() { return areas_; }
    bool invalid() const { return invalid_; }
    // One way: nothing in this class clears the flag, and public calls on the range then raise
    // 424.
    void invalidate() { invalid_ = true; }
    WorksheetImpl& ws() { return *ws_; }
    std::shared_ptr<WorksheetImpl> wsPtr() { return ws_; }

private:
    std::shared_ptr<Core> in(const char* member);  // fault check, then 424 when the cells are gone
    std::shared_ptr<RangeImpl> make(std::vector<Rect> areas, int mode = CellsMode);
    // Strong, so ws() stays valid for the life of the range even after the sheet is deleted from
    // its workbook.
    std::shared_ptr<WorksheetImpl> ws_;
    std::vector<Rect> areas_;
    int mode_;
    bool invalid_ = false;
};
std::shared_ptr<RangeImpl> rangeImpl(const RangePtr& r);  // 424 for a foreign or null range

class ShapeImpl : public Shape, public EngineObject {
public:
    using EngineObject::EngineObject;
    long Type() override;
    std::u16string Name() override;
    std::shared_ptr<excel::TextFrame> TextFrame() override;
    std::shared_ptr<excel::GroupShapes> GroupItems() override;
    std::shared_ptr<excel::TextEffectFormat> TextEffect() override;
    void Delete() override;

    // Takes the destination sheet because a plain member copy would leave the sheet link, and the
    // members' group links, pointing at the originals.
    std::shared_ptr<ShapeImpl> clone(const std::weak_ptr<WorksheetImpl>& ws) const;
    std::weak_ptr<WorksheetImpl> sheet;
    // Weak because the group already owns its members through items; empty for a shape that stands
    // alone.
    std::weak_ptr<ShapeImpl> group;  // the group or SmartArt holding this member
    std::u16string name;
    long type = msoAutoShape;
    std::u16string text;
    // Kept apart from text, so a shape with an empty text frame differs from one with no text at
    // all.
    bool hasText = false;
    std::vector<std::shared_ptr<ShapeImpl>> items;
    bool deleted = false;
};

class WorkbookImpl : public Workbook, public EngineObject {
public:
    using EngineObject::EngineObject;
    std::u16string Name() override;
    std::u16string FullName() override;
    SheetPtr ActiveSheet() override;
    std::shared_ptr<excel::Sheets> Worksheets() override;
    std::shared_ptr<excel::Sheets> Sheets() override;
    void Activate() override;
    void Close(bool saveChanges = false) override;
    bool IsAddin() override;
    std::u16string Title() override;

    std::shared_ptr<WorkbookImpl> self() { return std::static_pointer_cast<WorkbookImpl>(shared_from_this()); }
    void checkOpen() const;
    // Excel's public Index counts from 1, so the first sheet is 0 here and 1 there.
    int64_t indexOf(const Sheet* s) const;  // 0-based, -1 when not here
    void setActive(const SheetPtr& s) { active = s; }
    // The active sheet, or when it went: the next visible one.
    void fixActive(int64_t removedIndex = -1);
    // "SHEET1" finds "Sheet1". Names that differ only in case therefore cannot be told apart by
    // lookup.
    SheetPtr findSheet(std::u16string_view name) const;  // without case
    // Excel requires at least one visible sheet in a workbook, so hiding or deleting one depends
    // on this count.
    int64_t visibleCount() const;
    std::shared_ptr<WorksheetImpl> worksheet(std::u16string_view name) const;

    std::u16string name, fullName, title;
    bool isAddin = false;
    bool closed = false;
    std::vector<SheetPtr> sheets;
    // Weak, since sheets owns the sheet. It can expire when the active sheet goes, so fixActive
    // must choose another after a removal.
    std::weak_ptr<Sheet> active;
};

class AddInImpl;

class AppImpl : public Application, public EngineObject {
public:
    using EngineObject::EngineObject;
    std::u16string Version() override;
    WorkbookPtr ActiveWorkbook() override;
    SheetPtr ActiveSheet() override;
    RangePtr ActiveCell() override;
    com::ObjectPtr Selection() override;
    RangePtr Cells() override;
    RangePtr Range(const std::u16string& address) override;
    RangePtr Intersect(const RangePtr& a, const RangePtr& b) override;
    std::shared_ptr<excel::Workbooks> Workbooks() override;
    std::shared_ptr<excel::Sheets> Sheets() override;
    std::shared_ptr<excel::Sheets> Worksheets() override;
    std::shared_ptr<excel::WorksheetFunction> WorksheetFunction() override;
    std::shared_ptr<excel::AddIns> AddIns() override;
    std::shared_ptr<office::COMAddIns> COMAddIns() override;
    std::shared_ptr<office::CommandBars> CommandBars() override;
    std::shared_ptr<excel::AutoCorrect> AutoCorrect() override;
    bool DisplayAlerts() override;
    void DisplayAlerts(bool v) override;
    bool ScreenUpdating() override;
    void ScreenUpdating(bool v) override;
    bool EnableEvents() override;
    void EnableEvents(bool v) override;
    long EnableCancelKey() override;
    void EnableCancelKey(long v) override;
    long Calculation() override;
    void Calculation(long v) override;
    long CutCopyMode() override;
    void CutCopyMode(long v) override;
    Variant StatusBar() override;
    void StatusBar(const Variant& v) override;

    std::shared_ptr<WorksheetImpl> activeWorksheet();  // 1004 without one
    // Property setters report here so that Engine::propertyWrites can show the writes in order.
    void record(const char* name, Variant v);
    void addWorkbook(const std::shared_ptr<WorkbookImpl>& wb);  // becomes active
    void removeWorkbook(WorkbookImpl* wb);
    std::shared_ptr<WorkbookImpl> activeBook();

    std::vector<std::shared_ptr<WorkbookImpl>> books;
    std::vector<std::shared_ptr<WorkbookImpl>> addinBooks;  // installed add-ins: open, not listed
    std::vector<std::shared_ptr<AddInImpl>> addIns;
    // Not owning; the workbook itself is held by books.
    std::weak_ptr<WorkbookImpl> active;
    int bookCounter = 0;
    // Start values as in a freshly opened Excel. replaceText backs AutoCorrect.ReplaceText, not a
    // property of the application itself.
    bool displayAlerts = true, screenUpdating = true, enableEvents = true, replaceText = true;
    long enableCancelKey = xlInterrupt, calculation = xlCalculationAutomatic, cutCopyMode = 0;
    // In Excel, False means the application controls the status bar; a string is text set by code.
    Variant statusBar = false;
    std::shared_ptr<office::COMAddIns> comAddIns;
    std::shared_ptr<office::CommandBars> commandBars;
};

class AddInImpl : public AddIn, public EngineObject {
public:
    using EngineObject::EngineObject;
    std::u16string Name() override;
    std::u16string Title() override;
    std::u16string FullName() override;
    bool Installed() override;
    void Installed(bool v) override;

    std::u16string path, fileName, title;
    // Not owning: addinBooks holds the workbook, so this link can expire once the add-in is
    // removed there.
    std::weak_ptr<WorkbookImpl> book;  // while installed
};

// Workbook files (workbook_file.cpp).
std::shared_ptr<WorkbookImpl> loadWorkbook(const std::shared_ptr<Core>& core, const std::string& json,
                                           const std::string& sourceName);
std::string saveWorkbook(WorkbookImpl& wb);
std::string readFile(const std::string& path);  // runtime_error naming the file

// Host rules shared by files and the object model.
bool validSheetName(std::u16string_view name);
// Yields a value, never a formula, so entries starting with "=" have to be sent to the formula
// path first.
Variant parseTyped(const std::u16string& typed);  // "12" -> 12, "TRUE" -> true, "#N/A" -> error, else text
std::shared_ptr<WorksheetImpl> newWorksheet(const std::shared_ptr<Core>& core, const std::shared_ptr<WorkbookImpl>& wb,
                                            const std::u16string& name);
std::shared_ptr<ChartImpl> newChart(const std::shared_ptr<Core>& core, const std::shared_ptr<WorkbookImpl>& wb,
                                    const std::u16string& name);
std::shared_ptr<ShapeImpl> makeShape(const std::shared_ptr<Core>& core, const std::shared_ptr<WorksheetImpl>& ws,
                                     const ShapeSpec& spec);
void writeCell(WorksheetImpl& ws, int64_t r, int64_t c, const Variant& v);  // constant; "" and Empty empty it
// Storing a formula must also set mayHoldFormulas, or a search for stale cells could pass over
// this sheet.
void writeFormula(WorksheetImpl& ws, int64_t r, int64_t c, const std::u16string& f);

}  // namespace excel::impl
