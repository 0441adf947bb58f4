// Ranges: reading and writing cells, navigation, deletion, search, clipboard,
// interior colour and validation rules, and the user's typed entries.
#include <algorithm>
#include <cmath>

#include "platform/com/text.h"
#include "platform/excel/display.h"
#include "platform/excel/engine_impl.h"

namespace excel::impl {

using com::raiseError;

std::shared_ptr<excel::Comment> makeComment(const std::weak_ptr<Core>& c, std::shared_ptr<RangeImpl> cell);

// Turns the public pointer into the implementation. A null pointer, another kind of Range and a
// range that has been invalidated raise the same error, so callers may use the result without
// testing it.
std::shared_ptr<RangeImpl> rangeImpl(const RangePtr& r) {
    auto ri = std::dynamic_pointer_cast<RangeImpl>(r);
    if (!ri || ri->invalid()) raiseError(com::errObjectRequired);
    return ri;
}

void writeCell(WorksheetImpl& ws, int64_t r, int64_t c, const Variant& v) {
    // Empty and the empty text both mean "clear". Value and formula go, but a format, colour or
    // comment keeps the cell stored; dropIfEmpty() removes it when nothing is left. A cell that
    // was not stored needs no change and reports none.
    if (v.isEmpty() || (v.isString() && v.asString().empty())) {
        if (auto* cell = ws.cells.findToChange(r, c)) {
            cell->value = Variant();
            if (cell->extra) cell->extra->formula.clear();
            ws.cells.dropIfEmpty(r, c);
            ws.changed(r, c);
        }
        return;
    }
    auto& cell = ws.cells.ensure(r, c);
    cell.value = v;
    // A constant replaces a formula, so the old formula text must go as well or the cell would
    // still count as a formula cell.
    if (cell.extra) cell.extra->formula.clear();
    // A date gets a default format only where the cell has none, so a format chosen earlier
    // survives a new date.
    if (v.isDate() && cell.numberFormat().empty()) cell.ext().numberFormat = u"m/d/yyyy";
    ws.changed(r, c);
}

void writeFormula(WorksheetImpl& ws, int64_t r, int64_t c, const std::u16string& f) {
    // A lone "=" also takes this branch and is stored as a formula.
    if (!f.empty() && f[0] == u'=') {
        auto& cell = ws.cells.ensure(r, c);
        cell.value = Variant();
        cell.ext().formula = f;
        // A fresh state keeps the new formula from taking over the calculation state of the one it
        // replaces.
        cell.ext().calc = store::CalcState();
        // Set on each path of this file that stores a formula; a new path that stores one has to
        // set it too.
        ws.mayHoldFormulas = true;
        ws.changed(r, c);
        return;
    }
    // Text without a leading "=" is handled like something typed by the user, so parseTyped()
    // decides what kind of value it becomes.
    writeCell(ws, r, c, parseTyped(f));
}

namespace {

constexpr int64_t kMaxMaterialised = int64_t(1) << 25;  // beyond this the host runs out of memory too

void checkMaterialise(int64_t n) {
    // The limit itself is still allowed: 1048576 rows by 32 columns is exactly 33554432 cells and
    // passes, one more column does not.
    if (n > kMaxMaterialised) raiseError(7, u"Out of memory");
}

// Overlapping areas are counted once per area, so the sum can exceed the number of distinct cells.
int64_t cellCount(const std::vector<Rect>& areas) {
    int64_t n = 0;
    for (auto& a : areas) n += a.count();
    return n;
}

// Sets every cell of the areas, stored or not (refused where the host would run out of memory).
template <class Set>
void setEach(const std::vector<Rect>& areas, Set set) {
    // Checked over all areas before the first write, so a refusal leaves the sheet as it was.
    checkMaterialise(cellCount(areas));
    for (auto& a : areas)
        for (int64_t r = a.r1; r <= a.r2; ++r)
            for (int64_t c = a.c1; c <= a.c2; ++c) set(r, c);
}

// Clears a part of every stored cell of the areas, then drops the cells left with nothing.
template <class Clear>
void clearEach(WorksheetImpl& ws, const std::vector<Rect>& areas, Clear clear) {
    for (auto& a : areas) {
        // Works on stored cells alone, so whole rows, columns or sheets can be cleared without the
        // size limit of setEach(). Clearing and dropping are two passes, so no cell is removed
        // while this walk still stands on it.
        ws.cells.forEachToChange(a, [&](int64_t, int64_t, store::Cell& cell) {
            clear(cell);
            return true;
        });
        ws.cells.eraseIf(a, [](const store::Cell& cell) { return cell.empty(); });
        ws.changedArea(a);
    }
}

// Leaves format, colour and comment in place; clearEach() then drops the cell if it holds none of
// these.
void clearValue(store::Cell& cell) {
    cell.value = Variant();
    if (cell.extra) cell.extra->formula.clear();
}

// Tests the top left corner against 1 and the bottom right corner against the sheet size, which is
// enough only for a rectangle whose corners are in order.
bool inSheet(const Rect& r) { return r.r1 >= 1 && r.c1 >= 1 && r.r2 <= kRows && r.c2 <= kCols; }

// Find's text match: * and ? wildcards, ~ escapes, case folded unless asked.
bool wildMatch(std::u16string_view pat, std::u16string_view s, bool matchCase) {
    auto fold = [&](char16_t ch) -> char16_t {
        if (matchCase) return ch;
        if (ch >= u'A' && ch <= u'Z') return static_cast<char16_t>(ch + 32);
        // The Latin-1 capitals U+00C0 to U+00DE lie 32 below their small letters, as in ASCII:
        // U+00C9 becomes U+00E9. U+00D7 is the multiplication sign and has no small form.
        if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return static_cast<char16_t>(ch + 32);
        return ch;
    };
    // star is the place of the latest * in the pattern and mark the text position up to which it
    // has swallowed characters. For "a*c" and "abcc" the first c matches too early; the star then
    // takes one more character and the second c ends the match.
    size_t p = 0, t = 0, star = std::u16string_view::npos, mark = 0;
    while (t < s.size()) {
        if (p < pat.size() && pat[p] == u'*') {
            star = p++;
            mark = t;
            continue;
        }
        if (p < pat.size()) {
            // ~ makes the next character literal, so "~*" stands for a real star. A ~ at the very
            // end of the pattern has nothing to escape and is compared as itself.
            bool lit = pat[p] == u'~' && p + 1 < pat.size();
            char16_t pc = lit ? pat[p + 1] : pat[p];
            if ((!lit && pc == u'?') || fold(pc) == fold(s[t])) {
                p += lit ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (star != std::u16string_view::npos) {
            // On a mismatch the latest star swallows one more character and matching resumes right
            // after it. Going back to earlier stars is not needed, since the latest one can take
            // whatever they could have left.
            p = star + 1;
            t = ++mark;
            continue;
        }
        return false;
    }
    while (p < pat.size() && pat[p] == u'*') ++p;
    // The text is used up, so what remains of the pattern must have been stars. An empty pattern
    // therefore matches empty text alone.
    return p == pat.size();
}

// Holds the range itself and not a copy of its rectangles, so a range invalidated after this
// object was handed out is noticed at the next call.
class AreasImpl : public excel::Areas, public EngineObject {
public:
    AreasImpl(std::weak_ptr<Core> c, std::shared_ptr<RangeImpl> r) : EngineObject(std::move(c)), r_(std::move(r)) {}
    int64_t Count() override {
        enter(this, "Areas.Count");
        if (r_->invalid()) raiseError(com::errObjectRequired);
        return static_cast<int64_t>(r_->areas().size());
    }
    RangePtr Item(int64_t index) override {
        enter(this, "Areas.Item");
        if (r_->invalid()) raiseError(com::errObjectRequired);
        // Indexes run from 1 to the number of areas; 0 and negative numbers raise the subscript
        // error too.
        if (index < 1 || index > static_cast<int64_t>(r_->areas().size())) raiseError(com::errSubscript);
        return r_->ws().makeRange({r_->areas()[static_cast<size_t>(index - 1)]});
    }

private:
    std::shared_ptr<RangeImpl> r_;
};

// Reads and sets the fill colour of a whole range. The colour lives in the stored cells, so a cell
// without a record counts as having no colour.
class InteriorImpl : public excel::Interior, public EngineObject {
public:
    InteriorImpl(std::weak_ptr<Core> c, std::shared_ptr<RangeImpl> r) : EngineObject(std::move(c)), r_(std::move(r)) {}
    Variant ColorIndex() override {
        enter(this, "Interior.ColorIndex");
        if (r_->invalid()) raiseError(com::errObjectRequired);
        int64_t total = 0, colored = 0;
        long index = xlColorIndexNone;
        bool mixed = false;
        // Both sums run area by area, so a cell in two overlapping areas is counted twice on both
        // sides and the comparison below still holds.
        for (auto& a : r_->areas()) {
            total += a.count();
            r_->ws().cells.forEach(a, [&](int64_t, int64_t, const store::Cell& cell) {
                long ci = cell.colorIndex();
                if (ci == xlColorIndexNone) return true;
                // The first coloured cell sets the index; a later one with another index makes the
                // range mixed.
                if (colored++ == 0) index = ci;
                else if (ci != index) mixed = true;
                return true;
            });
        }
        if (colored == 0) return static_cast<long>(xlColorIndexNone);
        // Cells without a colour show up only as a difference between the sums. Three of four
        // cells coloured alike give 3 != 4, so the answer is Empty and not the shared index.
        if (mixed || colored != total) return Variant();
        return index;
    }
    void ColorIndex(const Variant& v) override {
        enter(this, "Interior.ColorIndex");
        if (r_->invalid()) raiseError(com::errObjectRequired);
        auto& ws = r_->ws();
        ws.requireUnprotected();
        long ci;
        // A value that does not convert to a number is reported as a failure of this property, not
        // as the conversion error raised inside.
        try {
            ci = com::roundToLong(v.toNumber());
        } catch (const com::Error&) {
            raiseError(com::errAppDefined, u"Unable to set the ColorIndex property of the Interior class");
        }
        // All three values remove the colour. Only stored cells are touched, so this works on a
        // whole sheet.
        if (ci == xlColorIndexNone || ci == xlColorIndexAutomatic || ci == 0) {
            clearEach(ws, r_->areas(), [](store::Cell& cell) {
                if (cell.extra) cell.extra->colorIndex = xlColorIndexNone;
            });
            return;
        }
        if (ci < 1 || ci > 56) raiseError(com::errAppDefined, u"Unable to set the ColorIndex property of the Interior class");
        // A colour has to be stored even in blank cells, so a record is created for each of them
        // and the size limit of setEach() applies.
        setEach(r_->areas(), [&](int64_t r, int64_t c) { ws.cells.ensure(r, c).ext().colorIndex = ci; });
    }

private:
    std::shared_ptr<RangeImpl> r_;
};

// Gives access to the validation rules, which belong to the sheet and not to this object. Reading
// uses the rule at the first cell of the range, while a change goes to each rule that overlaps the
// range, and so also to that rule's cells outside the range.
class ValidationImpl : public excel::Validation, public EngineObject {
public:
    ValidationImpl(std::weak_ptr<Core> c, std::shared_ptr<RangeImpl> r) : EngineObject(std::move(c)), r_(std::move(r)) {}
    void Delete() override {
        enter(this, "Validation.Delete");
        auto& ws = ws_();
        ws.requireUnprotected();
        ws.removeRules(r_->areas());
    }
    void Add(long type, const Variant& alertStyle, const Variant& op, const Variant& formula1,
             const Variant& formula2) override {
        enter(this, "Validation.Add");
        auto& ws = ws_();
        ws.requireUnprotected();
        // A cell may have one rule at most: if a single cell of the range is already covered, the
        // whole call is refused, and the caller must use Delete() first.
        for (auto& rule : ws.rules)
            for (auto& a : rule.areas)
                for (auto& b : r_->areas())
                    if (store::intersect(a, b)) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
        if (type < 0 || type > 7) raiseError(com::errAppDefined);
        // The rule is completed as a local value and joins the list on the last line, so an error
        // on the way leaves the sheet's rules unchanged.
        Rule rule;
        rule.type = type;
        rule.areas = r_->areas();
        // The top left cell of the first area is the anchor. typeEntryImpl() hands it to the
        // evaluation together with the tested cell, so that relative references can be read from
        // the right place.
        rule.anchorRow = rule.areas.front().r1;
        rule.anchorCol = rule.areas.front().c1;
        try {
            // Arguments left Empty keep the defaults of Rule.
            if (!alertStyle.isEmpty()) rule.alertStyle = com::roundToLong(alertStyle.toNumber());
            if (!op.isEmpty()) rule.op = com::roundToLong(op.toNumber());
            if (!formula1.isEmpty()) rule.formula1 = formula1.toText();
            if (!formula2.isEmpty()) rule.formula2 = formula2.toText();
        } catch (const com::Error&) {
            raiseError(com::errAppDefined);
        }
        if (rule.alertStyle < xlValidAlertStop || rule.alertStyle > xlValidAlertInformation) raiseError(com::errAppDefined);
        // An input-only rule just shows a message, so it is the one type that may come without a
        // first formula.
        if (type != xlValidateInputOnly && rule.formula1.empty()) raiseError(com::errAppDefined);
        ws.rules.push_back(std::move(rule));
    }
    long Type() override { return get("Validation.Type").type; }
    long AlertStyle() override { return get("Validation.AlertStyle").alertStyle; }
    void AlertStyle(long v) override {
        if (v < xlValidAlertStop || v > xlValidAlertInformation) {
            // Normally set() calls enter(); a refused value does not get that far, so it is called
            // here before the error is raised.
            enter(this, "Validation.AlertStyle");
            raiseError(com::errAppDefined);
        }
        set("Validation.AlertStyle", [&](Rule& r) { r.alertStyle = v; });
    }
    long Operator() override { return get("Validation.Operator").op; }
    std::u16string Formula1() override { return get("Validation.Formula1").formula1; }
    bool IgnoreBlank() override { return get("Validation.IgnoreBlank").ignoreBlank; }
    void IgnoreBlank(bool v) override { set("Validation.IgnoreBlank", [&](Rule& r) { r.ignoreBlank = v; }); }
    bool InCellDropdown() override { return get("Validation.InCellDropdown").inCellDropdown; }
    void InCellDropdown(bool v) override { set("Validation.InCellDropdown", [&](Rule& r) { r.inCellDropdown = v; }); }
    std::u16string InputTitle() override { return get("Validation.InputTitle").inputTitle; }
    void InputTitle(const std::u16string& v) override { set("Validation.InputTitle", [&](Rule& r) { r.inputTitle = v; }); }
    std::u16string ErrorTitle() override { return get("Validation.ErrorTitle").errorTitle; }
    void ErrorTitle(const std::u16string& v) override { set("Validation.ErrorTitle", [&](Rule& r) { r.errorTitle = v; }); }
    std::u16string InputMessage() override { return get("Validation.InputMessage").inputMessage; }
    void InputMessage(const std::u16string& v) override {
        set("Validation.InputMessage", [&](Rule& r) { r.inputMessage = v; });
    }
    std::u16string ErrorMessage() override { return get("Validation.ErrorMessage").errorMessage; }
    void ErrorMessage(const std::u16string& v) override {
        set("Validation.ErrorMessage", [&](Rule& r) { r.errorMessage = v; });
    }
    bool ShowInput() override { return get("Validation.ShowInput").showInput; }
    void ShowInput(bool v) override { set("Validation.ShowInput", [&](Rule& r) { r.showInput = v; }); }
    bool ShowError() override { return get("Validation.ShowError").showError; }
    void ShowError(bool v) override { set("Validation.ShowError", [&](Rule& r) { r.showError = v; }); }

private:
    WorksheetImpl& ws_() {
        if (r_->invalid()) raiseError(com::errObjectRequired);
        return r_->ws();
    }
    // The reference leads into the sheet's list of rules. The accessors above read one field from
    // it at once; it must not be kept across a change of the rules.
    const Rule& get(const char* member) {
        enter(this, member);
        auto& ws = ws_();
        const Rect& first = r_->areas().front();
        Rule* rule = ws.ruleAt(first.r1, first.c1);
        if (!rule) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
        return *rule;
    }
    template <class F>
    void set(const char* member, F f) {
        enter(this, member);
        auto& ws = ws_();
        ws.requireUnprotected();
        bool any = false;
        for (auto& rule : ws.rules) {
            // The overlap is collected first and f runs afterwards, so a rule that meets the range
            // in several places is changed once.
            bool hit = false;
            for (auto& a : rule.areas)
                for (auto& b : r_->areas())
                    if (store::intersect(a, b)) hit = true;
            if (hit) {
                f(rule);
                any = true;
            }
        }
        // A range without a rule is an error for the setters too; properties can be set only after
        // Add().
        if (!any) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
    }
    std::shared_ptr<RangeImpl> r_;
};

}  // namespace

// ---- Range -----------------------------------------------------------------------

std::shared_ptr<Core> RangeImpl::in(const char* member) {
    // Entry check of the Range members: a range whose cells were deleted, or whose sheet is gone,
    // raises an error before areas_ is used. Count() goes around it on purpose of its own result,
    // 0 for an invalid range.
    auto c = enter(this, member);
    if (invalid_ || ws_->sd.deleted) raiseError(com::errObjectRequired);
    return c;
}

std::shared_ptr<RangeImpl> RangeImpl::make(std::vector<Rect> areas, int mode) {
    return ws_->makeRange(std::move(areas), mode);
}

WorksheetPtr RangeImpl::Worksheet() {
    in("Range.Worksheet");
    return ws_;
}

Variant RangeImpl::Value() {
    in("Range.Value");
    // Only the first area is read. One cell gives its plain value, several give an array, so
    // callers must expect both forms.
    const Rect& a = areas_.front();
    if (a.count() == 1) return ws_->cellValue(a.r1, a.c1);
    checkMaterialise(a.count());
    com::VArray arr;
    arr.rows = a.rows();
    arr.cols = a.cols();
    // The array starts out as Empty values; the walk below then fills in the stored cells and
    // leaves the gaps as they are.
    arr.data.resize(static_cast<size_t>(a.count()));
    SheetSource src(*ws_);
    src.forEachStored(a.r1, a.c1, a.r2, a.c2, [&](int64_t r, int64_t c, const Variant& v) {
        arr.at(r - a.r1, c - a.c1) = v;
    });
    return arr;
}

void RangeImpl::Value(const Variant& v) {
    in("Range.Value");
    ws_->requireUnprotected();
    if (v.isObject()) {
        auto other = v.as<excel::Range>();
        if (!other) raiseError(com::errTypeMismatch);
        // The other range is read completely before the first write, so source and target may
        // overlap. The call then comes back here with a plain value or an array.
        Value(other->Value());
        return;
    }
    if (v.isArray()) {
        const auto& arr = v.asArray();
        // An array fills the first area alone, unlike a single value, which goes to all areas.
        const Rect& a = areas_.front();
        checkMaterialise(a.count());
        for (int64_t i = 0; i < a.rows(); ++i)
            for (int64_t j = 0; j < a.cols(); ++j) {
                // An array of one row or one column repeats across the target, and places beyond
                // its size get #N/A. A 1 by 3 array written to 2 by 4 cells fills both rows with
                // its three values and puts #N/A in the fourth column.
                int64_t si = arr.rows == 1 ? 0 : i, sj = arr.cols == 1 ? 0 : j;
                Variant x = (si < arr.rows && sj < arr.cols) ? arr.at(si, sj) : Variant(com::CVErr::NA);
                writeCell(*ws_, a.r1 + i, a.c1 + j, x);
            }
        return;
    }
    if (v.isEmpty() || (v.isString() && v.asString().empty())) {
        // Clearing touches stored cells only, so emptying entire columns avoids the size limit
        // that setEach() would impose.
        clearEach(*ws_, areas_, clearValue);
        return;
    }
    setEach(areas_, [&](int64_t r, int64_t c) { writeCell(*ws_, r, c, v); });
}

std::u16string RangeImpl::Text() {
    in("Range.Text");
    const Rect& a = areas_.front();
    const store::Cell* cell = ws_->cells.find(a.r1, a.c1);
    if (!cell) return u"";
    // A formula cell is shown through its calculated result, so cellValue() is used here and not
    // the stored value.
    return display::text(ws_->cellValue(a.r1, a.c1), cell->numberFormat());
}

std::u16string RangeImpl::Formula() {
    in("Range.Formula");
    const Rect& a = areas_.front();
    const store::Cell* cell = ws_->cells.find(a.r1, a.c1);
    if (!cell) return u"";
    if (cell->hasFormula()) return cell->extra->formula;
    // A constant is returned in general form, without the cell's number format.
    return display::general(cell->value);
}

void RangeImpl::Formula(const std::u16string& f) {
    in("Range.Formula");
    ws_->requireUnprotected();
    setEach(areas_, [&](int64_t r, int64_t c) { writeFormula(*ws_, r, c, f); });
}

bool RangeImpl::HasFormula() {
    in("Range.HasFormula");
    const Rect& a = areas_.front();
    const store::Cell* cell = ws_->cells.find(a.r1, a.c1);
    return cell && cell->hasFormula();
}

std::u16string RangeImpl::NumberFormat() {
    in("Range.NumberFormat");
    const Rect& a = areas_.front();
    const store::Cell* cell = ws_->cells.find(a.r1, a.c1);
    auto f = cell ? cell->numberFormat() : std::u16string();
    // The default format is stored as empty text; the setter makes the reverse change, so the name
    // "General" is never kept in a cell.
    return f.empty() ? u"General" : f;
}

void RangeImpl::NumberFormat(const std::u16string& f) {
    in("Range.NumberFormat");
    ws_->requireUnprotected();
    std::u16string fmt = com::equalsNoCase(f, u"General") ? u"" : f;
    if (fmt.empty()) {
        // Returning to the default needs no record, so stored cells lose their format and those
        // left with nothing are dropped. A real format has to create records, as below.
        clearEach(*ws_, areas_, [](store::Cell& cell) {
            if (cell.extra) cell.extra->numberFormat.clear();
        });
        return;
    }
    setEach(areas_, [&](int64_t r, int64_t c) { ws_->cells.ensure(r, c).ext().numberFormat = fmt; });
}

int64_t RangeImpl::Count() {
    enter(this, "Range.Count");
    // An invalid range has no cells and raises no error here, so Count can be used to test a range
    // after a deletion.
    if (invalid_) return 0;
    // A view made by Rows() or Columns() counts lines of the first area: for 3 rows by 4 columns
    // the answers are 3 and 4, and 12 without a mode.
    if (mode_ == RowsMode) return areas_.front().rows();
    if (mode_ == ColumnsMode) return areas_.front().cols();
    return cellCount(areas_);
}

std::u16string RangeImpl::Address(bool external) {
    in("Range.Address");
    auto text = address::absolute(areas_);
    if (!external) return text;
    // The book is held weakly; if it is gone, the brackets stay empty.
    auto b = ws_->sd.book.lock();
    std::u16string prefix = u"[" + (b ? b->name : std::u16string()) + u"]" + ws_->sd.name;
    // One character outside this set is enough for quoting. The book "Plan.xlsx" with the sheet
    // "My Data" gives '[Plan.xlsx]My Data'! because of the space.
    bool quote = std::any_of(prefix.begin(), prefix.end(), [](char16_t ch) {
        return !((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
                 ch == u'.' || ch == u'[' || ch == u']' || ch > 0x7F);
    });
    if (quote) {
        std::u16string q;
        for (char16_t ch : prefix) {
            q.push_back(ch);
            // An apostrophe inside the quotes is doubled, otherwise it would end the quoted name
            // early.
            if (ch == u'\'') q.push_back(ch);
        }
        prefix = u"'" + q + u"'";
    }
    return prefix + u"!" + text;
}

RangePtr RangeImpl::Cells() {
    in("Range.Cells");
    // A range without a row or column mode is its own set of cells; a Rows or Columns view is
    // rebuilt without its mode, so that counting goes by cells again.
    if (mode_ == CellsMode) return std::static_pointer_cast<Range>(shared_from_this());
    return make(areas_);
}

RangePtr RangeImpl::Cells(int64_t row, int64_t col) {
    in("Range.Cells");
    const Rect& a = areas_.front();
    // Counted from the top left cell of the first area and limited by the sheet, not by the range.
    // On a range starting at row 5, column 3, Cells(0, 1) is row 4, column 3.
    Rect r{a.r1 + row - 1, a.c1 + col - 1, a.r1 + row - 1, a.c1 + col - 1};
    if (!inSheet(r)) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
    return make({r});
}

RangePtr RangeImpl::Item(int64_t index) {
    in("Range.Item");
    // In a Rows or Columns view an item is a whole line of the first area, not a cell.
    if (mode_ == RowsMode) return Rows(index);
    if (mode_ == ColumnsMode) return Columns(index);
    if (index < 1) raiseError(com::errAppDefined);
    int64_t left = index;
    // The index runs through the areas in their order and through each area row by row. In an area
    // from B2 to D3, index 5 gives i = 4, so row 2 + 1 and column 2 + 1, which is C3.
    for (auto& a : areas_) {
        if (left <= a.count()) {
            int64_t i = left - 1;
            int64_t r = a.r1 + i / a.cols(), c = a.c1 + i % a.cols();
            return make({Rect{r, c, r, c}});
        }
        left -= a.count();
    }
    // beyond the cells: the host goes on below the first area, row by row
    const Rect& a = areas_.front();
    // Counts from the full index again and not from what is left after the other areas. For B2 to
    // D3 alone, index 8 gives i = 7 and so row 4, column 3.
    int64_t i = index - 1;
    Rect r{a.r1 + i / a.cols(), a.c1 + i % a.cols(), 0, 0};
    r.r2 = r.r1;
    r.c2 = r.c1;
    if (!inSheet(r)) raiseError(com::errAppDefined);
    return make({r});
}

RangePtr RangeImpl::Rows() {
    in("Range.Rows");
    // The rectangles stay the same; the mode alone makes Count() and Item() work by rows.
    return make(areas_, RowsMode);
}

RangePtr RangeImpl::Rows(int64_t index) {
    in("Range.Rows");
    const Rect& a = areas_.front();
    Rect r{a.r1 + index - 1, a.c1, a.r1 + index - 1, a.c2};
    // The index may exceed the number of rows of the range, as long as the row still lies on the
    // sheet.
    if (index < 1 || !inSheet(r)) raiseError(com::errAppDefined);
    return make({r});
}

RangePtr RangeImpl::Columns() {
    in("Range.Columns");
    return make(areas_, ColumnsMode);
}

RangePtr RangeImpl::Columns(int64_t index) {
    in("Range.Columns");
    const Rect& a = areas_.front();
    Rect r{a.r1, a.c1 + index - 1, a.r2, a.c1 + index - 1};
    // As with rows, a column to the right of the range is allowed while it is on the sheet.
    if (index < 1 || !inSheet(r)) raiseError(com::errAppDefined);
    return make({r});
}

int64_t RangeImpl::RowsCount() {
    in("Range.Rows");
    return areas_.front().rows();
}

int64_t RangeImpl::ColumnsCount() {
    in("Range.Columns");
    return areas_.front().cols();
}

int64_t RangeImpl::Row() {
    in("Range.Row");
    return areas_.front().r1;
}

int64_t RangeImpl::Column() {
    in("Range.Column");
    return areas_.front().c1;
}

RangePtr RangeImpl::EntireRow() {
    in("Range.EntireRow");
    std::vector<Rect> out;
    // Areas that share rows give the same rows more than once here; Delete() merges such repeats
    // before it removes anything.
    for (auto& a : areas_) out.push_back({a.r1, 1, a.r2, kCols});
    return make(out);
}

RangePtr RangeImpl::EntireColumn() {
    in("Range.EntireColumn");
    std::vector<Rect> out;
    for (auto& a : areas_) out.push_back({1, a.c1, kRows, a.c2});
    return make(out);
}

RangePtr RangeImpl::Offset(int64_t rows, int64_t cols) {
    in("Range.Offset");
    std::vector<Rect> out;
    for (auto& a : areas_) {
        Rect r{a.r1 + rows, a.c1 + cols, a.r2 + rows, a.c2 + cols};
        // One area leaving the sheet refuses the whole move; areas are not cut off at the edge.
        if (!inSheet(r)) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
        out.push_back(r);
    }
    return make(out, mode_);
}

RangePtr RangeImpl::Resize(int64_t rows, int64_t cols) {
    in("Range.Resize");
    const Rect& a = areas_.front();
    // Takes the first area alone and keeps its top left cell; further areas and a Rows or Columns
    // mode are dropped.
    Rect r{a.r1, a.c1, a.r1 + rows - 1, a.c1 + cols - 1};
    if (rows < 1 || cols < 1 || !inSheet(r)) raiseError(com::errAppDefined, u"Application-defined or object-defined error");
    return make({r});
}

RangePtr RangeImpl::End(long direction) {
    in("Range.End");
    const Rect& a = areas_.front();
    int64_t r = a.r1, c = a.c1;
    auto& cells = ws_->cells;
    auto full = [&](int64_t rr, int64_t cc) {
        const store::Cell* cell = cells.find(rr, cc);
        return cell && cell->hasContent();
    };
    bool vertical = direction == xlUp || direction == xlDown;
    bool back = direction == xlUp || direction == xlToLeft;
    if (!vertical && direction != xlToLeft && direction != xlToRight) raiseError(com::errAppDefined);
    int64_t pos = vertical ? r : c, limit = back ? 1 : (vertical ? kRows : kCols);
    // From here on, one moving position stands for a row or a column, so the same steps serve all
    // four directions.
    auto at = [&](int64_t p) { return vertical ? full(p, c) : full(r, p); };
    int64_t step = back ? -1 : 1;
    if (pos != limit) {
        // pos is not at the edge, so pos + step is still on the sheet. With rows 2, 3, 4 and 9
        // filled, moving down from 2 stops at 4, from 4 at 9, and from 9 at the last row.
        if (at(pos) && at(pos + step)) {
            // to the last filled cell of this block
            while (pos != limit && at(pos + step)) pos += step;
        } else {
            // to the next filled cell, or the edge of the sheet
            Rect line = vertical ? (back ? Rect{1, c, pos - 1, c} : Rect{pos + 1, c, kRows, c})
                                 : (back ? Rect{r, 1, r, pos - 1} : Rect{r, pos + 1, r, kCols});
            // Rows and columns start at 1, so 0 can mean that nothing was found.
            int64_t found = 0;
            auto take = [&](int64_t rr, int64_t cc, const store::Cell& cell) {
                // A stored cell may hold just a format or a comment; true lets the walk go on past
                // it, false ends the walk at the first cell with content.
                if (!cell.hasContent()) return true;
                found = vertical ? rr : cc;
                return false;
            };
            // Going up or left, the nearest cell is the last one of the line, so the walk has to
            // run backwards for its first hit to be the right one.
            if (back) cells.forEachReverse(line, take);
            else cells.forEach(line, take);
            pos = found ? found : limit;
        }
    }
    Rect out = vertical ? Rect{pos, c, pos, c} : Rect{r, pos, r, pos};
    return make({out});
}

std::shared_ptr<excel::Areas> RangeImpl::Areas() {
    in("Range.Areas");
    // Hands over the range itself, so the new object keeps it alive. Interior() and Validation()
    // do the same.
    return std::make_shared<AreasImpl>(core_, std::static_pointer_cast<RangeImpl>(shared_from_this()));
}

namespace {

// Collects cells line by line as runs of columns and joins equal runs of
// consecutive rows into rectangles.
class RectBuilder {
public:
    using Runs = std::vector<std::pair<int64_t, int64_t>>;
    // rows r1..r2 all hold these runs
    void feed(int64_t r1, int64_t r2, const Runs& runs) {
        // open_ holds the rectangles that may still grow downwards, ordered by left column. Runs
        // must come in ascending column order and rows from top to bottom, as one pass over both
        // lists pairs them up.
        std::vector<Rect> next;
        size_t j = 0;
        for (auto& run : runs) {
            while (j < open_.size() && open_[j].c1 < run.first) out_.push_back(open_[j++]);
            // A rectangle grows only if the run has exactly its columns and follows directly
            // below. Columns 2 to 4 in rows 3 and 4 form one rectangle; columns 2 to 5 in row 5
            // start another.
            if (j < open_.size() && open_[j].c1 == run.first && open_[j].c2 == run.second && open_[j].r2 == r1 - 1) {
                Rect x = open_[j++];
                x.r2 = r2;
                next.push_back(x);
            } else {
                next.push_back(Rect{r1, run.first, r2, run.second});
            }
        }
        while (j < open_.size()) out_.push_back(open_[j++]);
        // Rectangles that found no matching run were moved to out_, so feeding an empty list of
        // runs closes whatever was open.
        open_ = std::move(next);
    }
    std::vector<Rect> finish() {
        for (auto& x : open_) out_.push_back(x);
        open_.clear();
        // Rectangles are closed in the order in which they end, so they are sorted here by top row
        // and then by left column.
        std::sort(out_.begin(), out_.end(), [](const Rect& a, const Rect& b) {
            return a.r1 != b.r1 ? a.r1 < b.r1 : a.c1 < b.c1;
        });
        // The list is moved out, so a builder serves for one result.
        return std::move(out_);
    }

private:
    std::vector<Rect> open_, out_;
};

void appendRuns(RectBuilder::Runs& runs, int64_t c) {
    // Columns arrive in ascending order: 2, 3 and 5 become the runs 2 to 3 and 5 to 5.
    if (!runs.empty() && runs.back().second == c - 1) runs.back().second = c;
    else runs.push_back({c, c});
}

// For blanks: whether the cell is not blank; else whether it is of the type.
bool holdsSpecial(long type, const store::Cell& cell) {
    switch (type) {
        // The sense is reversed for this type: SpecialScan needs the filled cells, because it
        // derives the blanks from the gaps between them.
        case xlCellTypeBlanks: return cell.hasContent();
        // A formula cell can hold a value as well, so the test for a constant has to exclude
        // formulas explicitly.
        case xlCellTypeConstants: return !cell.value.isEmpty() && !cell.hasFormula();
        case xlCellTypeFormulas: return cell.hasFormula();
        default: return cell.comment() != nullptr;
    }
}

// The cells of one type inside a rectangle, from its stored cells in row order. Blanks are
// the gaps between the cells with content, rows without any stored cell included.
class SpecialScan {
public:
    SpecialScan(const Rect& scope, long type)
        : s_(scope), type_(type), blanks_(type == xlCellTypeBlanks), fedTo_(scope.r1 - 1) {}

    void visit(int64_t r, int64_t c, const store::Cell& cell) {
        // The row changes before the type is tested. A row whose stored cells hold formats alone
        // is thereby collected too, and for blanks it yields one run over the full width.
        if (r != row_) startRow(r);
        if (!holdsSpecial(type_, cell)) return;
        if (!blanks_) return appendRuns(runs_, c);
        // For blanks the run lies between the last filled column and this one. With columns 1 to 6
        // and content in 3 and 4, the runs are 1 to 2 here and 5 to 6 in flushRow().
        if (c > lastCol_ + 1) runs_.push_back({lastCol_ + 1, c - 1});
        lastCol_ = c;
    }

    std::vector<Rect> finish() {
        // The last row is still being collected at this point; the rows below it, down to the end
        // of the scope, follow afterwards.
        flushRow();
        feedRowsWithoutCells(s_.r2);
        return b_.finish();
    }

private:
    void startRow(int64_t r) {
        flushRow();
        row_ = r;
        // One column left of the scope, so a gap at the very start of the row is seen as a gap.
        lastCol_ = s_.c1 - 1;
    }
    void feedRowsWithoutCells(int64_t upTo) {
        if (upTo <= fedTo_) return;
        // For blanks such rows are blank over the full width. For other types an empty list is
        // fed, which closes the rectangles above the gap.
        b_.feed(fedTo_ + 1, upTo, blanks_ ? RectBuilder::Runs{{s_.c1, s_.c2}} : RectBuilder::Runs{});
        fedTo_ = upTo;
    }
    void flushRow() {
        if (!row_) return;
        if (blanks_ && lastCol_ < s_.c2) runs_.push_back({lastCol_ + 1, s_.c2});
        // The builder takes rows from top to bottom, so the skipped rows must be fed before this
        // one.
        feedRowsWithoutCells(row_ - 1);
        b_.feed(row_, row_, runs_);
        fedTo_ = row_;
        runs_.clear();
        // Marks the row as done, so that flushing again does not feed it twice.
        row_ = 0;
    }

    Rect s_;
    long type_;
    bool blanks_;
    int64_t fedTo_;    // rows up to here are fed
    int64_t row_ = 0;  // the row being collected, 0 for none
    int64_t lastCol_ = 0;
    RectBuilder::Runs runs_;
    RectBuilder b_;
};

std::vector<Rect> validationAreas(const std::vector<Rect>& scope, const std::vector<Rule>& rules) {
    std::vector<Rect> out;
    for (auto& s : scope)
        for (auto& rule : rules)
            for (auto& a : rule.areas)
                if (auto x = store::intersect(s, a)) out.push_back(*x);
    return out;
}

std::vector<Rect> cellsOfType(const store::CellStore& cells, const std::vector<Rect>& scope, long type) {
    std::vector<Rect> out;
    for (auto& s : scope) {
        // Each area gets a scan of its own, so cells in overlapping areas are reported for each of
        // them.
        SpecialScan scan(s, type);
        cells.forEach(s, [&](int64_t r, int64_t c, const store::Cell& cell) {
            scan.visit(r, c, cell);
            return true;
        });
        for (auto& x : scan.finish()) out.push_back(x);
    }
    return out;
}

}  // namespace

RangePtr RangeImpl::SpecialCells(long type) {
    in("Range.SpecialCells");
    // The search is cut to the used rectangle, so blanks beyond it are not reported, even when the
    // range covers whole columns.
    Rect used = ws_->usedRect();
    // The last cell belongs to the sheet: the range it is asked from makes no difference.
    if (type == xlCellTypeLastCell) return make({Rect{used.r2, used.c2, used.r2, used.c2}});
    std::vector<Rect> scope;
    // A single cell stands for the whole sheet, as in the host.
    if (Count() == 1) {
        scope.push_back(used);
    } else {
        for (auto& a : areas_)
            if (auto x = store::intersect(a, used)) scope.push_back(*x);
    }
    std::vector<Rect> result;
    if (type == xlCellTypeAllValidation) {
        result = validationAreas(scope, ws_->rules);
    } else if (type == xlCellTypeBlanks || type == xlCellTypeConstants || type == xlCellTypeFormulas ||
               type == xlCellTypeComments) {
        result = cellsOfType(ws_->cells, scope, type);
    } else {
        raiseError(com::errAppDefined, u"Unable to get the SpecialCells property of the Range class");
    }
    // Finding nothing raises an error and does not return null, so callers have to handle it as an
    // error.
    if (result.empty()) raiseError(com::errAppDefined, u"No cells were found.");
    return make(result);
}

void RangeImpl::Delete(std::optional<long> shift) {
    in("Range.Delete");
    ws_->requireUnprotected();
    auto keep = shared_from_this();  // deleting invalidates this range
    // Works on a copy, because deleting cells can change or invalidate this range's own areas in
    // the middle of the loop.
    std::vector<Rect> areas = areas_;
    // Complete rows or columns are removed as lines and ignore shift. A range over the whole sheet
    // passes both tests and is treated as rows.
    bool rows = std::all_of(areas.begin(), areas.end(), [](const Rect& a) { return a.c1 == 1 && a.c2 == kCols; });
    bool cols = std::all_of(areas.begin(), areas.end(), [](const Rect& a) { return a.r1 == 1 && a.r2 == kRows; });
    if (rows) {
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (auto& a : areas) spans.push_back({a.r1, a.r2});
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (auto& s : spans) {
            // Joins spans that overlap or touch: 2 to 4, 5 to 6 and 9 to 9 become 2 to 6 and 9 to
            // 9. Without this, shared rows would be deleted twice.
            if (!merged.empty() && s.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, s.second);
            else merged.push_back(s);
        }
        // From the bottom up, since deleting rows moves what lies below; the spans still to come
        // keep their numbers.
        for (auto it = merged.rbegin(); it != merged.rend(); ++it) ws_->deleteRows(it->first, it->second);
        return;
    }
    if (cols) {
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (auto& a : areas) spans.push_back({a.c1, a.c2});
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int64_t, int64_t>> merged;
        for (auto& s : spans) {
            // The same joining as for rows, so a column named by two areas is deleted once.
            if (!merged.empty() && s.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, s.second);
            else merged.push_back(s);
        }
        // From right to left, so the columns still to be deleted have not moved.
        for (auto it = merged.rbegin(); it != merged.rend(); ++it) ws_->deleteCols(it->first, it->second);
        return;
    }
    bool up;
    if (!shift) {
        // the host decides by shape: taller than wide moves cells left, otherwise up
        const Rect& a = areas.front();
        // 3 rows by 1 column moves cells left, while 2 by 2 counts as not taller and moves them
        // up.
        up = !(a.rows() > a.cols());
    } else if (*shift == xlShiftUp) {
        up = true;
    } else if (*shift == xlShiftToLeft || *shift == -4131 /* xlLeft */) {
        up = false;
    } else {
        raiseError(com::errAppDefined, u"Delete method of Range class failed");
    }
    std::sort(areas.begin(), areas.end(), [&](const Rect& x, const Rect& y) {
        // Areas farthest along the direction of movement come first: the lowest when cells move
        // up, the rightmost when they move left. Otherwise one deletion would shift the cells of
        // an area that is still waiting.
        return up ? (x.r1 != y.r1 ? x.r1 > y.r1 : x.c1 > y.c1) : (x.c1 != y.c1 ? x.c1 > y.c1 : x.r1 > y.r1);
    });
    for (auto& a : areas) {
        if (up) ws_->deleteShiftUp(a);
        else ws_->deleteShiftLeft(a);
    }
}

void RangeImpl::ClearContents() {
    in("Range.ClearContents");
    ws_->requireUnprotected();
    clearEach(*ws_, areas_, clearValue);
}

void RangeImpl::ClearComments() {
    in("Range.ClearComments");
    ws_->requireUnprotected();
    clearEach(*ws_, areas_, [](store::Cell& cell) {
        // Removes the comment alone; a cell that existed just for its comment is then dropped by
        // clearEach().
        if (cell.extra) cell.extra->comment.reset();
    });
}

namespace {

// A cell's place in Find's search order: its area, then by rows or by columns.
struct FindOrder {
    using Key = std::tuple<size_t, int64_t, int64_t>;
    // Keys compare part by part, so the area decides first, then the line and then the place in
    // it. Row 5, column 2 of the first area is (0, 5, 2) by rows and (0, 2, 5) by columns.
    bool byRows;
    Key keyOf(size_t area, int64_t r, int64_t c) const { return byRows ? Key{area, r, c} : Key{area, c, r}; }
    std::pair<int64_t, int64_t> cellOf(const Key& k) const {
        auto [a, x, y] = k;
        (void)a;
        return byRows ? std::pair{x, y} : std::pair{y, x};
    }
};

// The match after the start in the search direction, else the first one, wrapping around.
class FindHits {
public:
    FindHits(FindOrder::Key start, bool forward) : start_(start), forward_(forward) {}
    void offer(const FindOrder::Key& k) {
        // Keeps the nearest match beyond the start and, separately, the first match in the whole
        // order, so matches may be offered in any sequence. With matches in rows 2, 5 and 8, a
        // forward search from 5 gives 8, and one from 8 wraps to 2.
        if (isBefore(start_, k) && (!best_ || isBefore(k, *best_))) best_ = k;
        if (!wrap_ || isBefore(k, *wrap_)) wrap_ = k;
    }
    std::optional<FindOrder::Key> hit() const { return best_ ? best_ : wrap_; }

private:
    // Searching backwards merely swaps the comparison, so "first" and "after" above hold for both
    // directions.
    bool isBefore(const FindOrder::Key& a, const FindOrder::Key& b) const { return forward_ ? a < b : b < a; }
    FindOrder::Key start_;
    bool forward_;
    std::optional<FindOrder::Key> best_, wrap_;
};

std::u16string findPattern(const Variant& what, long lookAt) {
    Variant w = what;
    if (auto r = what.as<excel::Range>()) w = r->Value();
    // A range of several cells gives an array as its value and is refused here; a single cell has
    // been replaced by its value.
    if (w.isObject() || w.isArray()) raiseError(com::errTypeMismatch);
    std::u16string pat = display::general(w);
    // Matching a part is the same as matching the whole with a star on each side. An empty pattern
    // stays empty, so that Find() can give up at once and not match every cell.
    if (!pat.empty() && lookAt == xlPart) pat = u"*" + pat + u"*";
    return pat;
}

// Where the search starts: the After cell (which must lie in one of the areas), else the
// first cell.
FindOrder::Key findStart(const FindOrder& order, const std::vector<Rect>& areas, const WorksheetImpl& ws,
                         const RangePtr& after) {
    // The start cell is not "after" itself, so a match there is returned only when the search
    // wraps around to it. Backwards from the first cell, the result is the last match.
    if (!after) return order.keyOf(0, areas.front().r1, areas.front().c1);
    auto ar = rangeImpl(after);
    // The position has a meaning only on the sheet being searched, so an After cell from another
    // sheet is an error.
    if (&ar->ws() != &ws) raiseError(com::errAppDefined);
    int64_t sr = ar->areas().front().r1, sc = ar->areas().front().c1;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].contains(sr, sc)) return order.keyOf(i, sr, sc);
    raiseError(com::errAppDefined, u"Unable to get the Find property of the Range class");
}

// The text Find looks at: the formula or the constant, or the value as shown.
std::u16string findText(WorksheetImpl& ws, int64_t r, int64_t c, const store::Cell& cell, long lookIn) {
    if (lookIn == xlFormulas) return cell.hasFormula() ? cell.extra->formula : display::general(cell.value);
    // Compares what the user sees, so the number format takes part; for a formula it is the
    // calculated result.
    return display::text(cell.hasFormula() ? ws.cellValue(r, c) : cell.value, cell.numberFormat());
}

}  // namespace

RangePtr RangeImpl::Find(const Variant& what, const RangePtr& after, long lookIn, long lookAt, long searchOrder,
                         long searchDirection, bool matchCase) {
    in("Range.Find");
    std::u16string pat = findPattern(what, lookAt);
    if (pat.empty()) return nullptr;
    // Any value other than xlByColumns means by rows, and on the next line any other than
    // xlPrevious means forwards.
    FindOrder order{searchOrder != xlByColumns};
    FindHits hits(findStart(order, areas_, *ws_, after), searchDirection != xlPrevious);
    for (size_t i = 0; i < areas_.size(); ++i) {
        ws_->cells.forEach(areas_[i], [&](int64_t r, int64_t c, const store::Cell& cell) {
            // Cells with a format or comment alone are passed over, otherwise the pattern "*"
            // would match them.
            if (cell.hasContent() && wildMatch(pat, findText(*ws_, r, c, cell, lookIn), matchCase))
                hits.offer(order.keyOf(i, r, c));
            return true;
        });
    }
    auto hit = hits.hit();
    if (!hit) return nullptr;
    auto [r, c] = order.cellOf(*hit);
    return make({Rect{r, c, r, c}});
}

std::shared_ptr<excel::Interior> RangeImpl::Interior() {
    in("Range.Interior");
    return std::make_shared<InteriorImpl>(core_, std::static_pointer_cast<RangeImpl>(shared_from_this()));
}

void RangeImpl::Copy(const RangePtr& destination) {
    auto c = in("Range.Copy");
    // The clipboard keeps one rectangle, so several areas cannot be copied together.
    if (areas_.size() != 1) raiseError(com::errAppDefined, u"This action won't work on multiple selections.");
    const Rect& a = areas_.front();
    Core::Clip clip;
    clip.sheet = ws_;
    clip.area = a;
    ws_->cells.forEach(a, [&](int64_t r, int64_t cc, const store::Cell& cell) {
        // Positions are kept relative to the copied corner, which lets a paste place them
        // anywhere. Cells without a record are left out, so blanks are implied by the clip's area.
        clip.cells.push_back({{r - a.r1, cc - a.c1}, cell});
        return true;
    });
    // formula cells also carry their value, for a paste of values
    for (auto& [pos, cell] : clip.cells)
        if (cell.hasFormula()) cell.value = ws_->cellValue(a.r1 + pos.first, a.c1 + pos.second);
    if (destination) {
        auto d = rangeImpl(destination);
        auto& ws = d->ws();
        ws.requireUnprotected();
        // Only the top left cell of the destination counts; the size comes from the source.
        const Rect& t = d->areas().front();
        Rect target{t.r1, t.c1, t.r1 + a.rows() - 1, t.c1 + a.cols() - 1};
        if (!inSheet(target)) raiseError(com::errAppDefined);
        // Blanks in the source must blank the target, so the target is emptied first. The clip
        // already holds its own cells, so source and target may overlap.
        ws.cells.eraseIf(target, nullptr);
        for (auto& [pos, cell] : clip.cells) {
            store::Cell copy = cell;
            // The value taken along is meant for pasting values; a pasted formula has to produce
            // its own result in its new place.
            if (copy.hasFormula()) copy.value = Variant(), ws.mayHoldFormulas = true;
            ws.cells.ensure(target.r1 + pos.first, target.c1 + pos.second) = std::move(copy);
        }
        ws.changedArea(target);
        return;
    }
    // Reached only without a destination; a direct copy leaves an earlier clipboard as it was.
    c->clipboard = std::move(clip);
    c->app->cutCopyMode = 1;
}

void RangeImpl::PasteSpecial(long paste, long operation, bool skipBlanks, bool transpose) {
    auto c = in("Range.PasteSpecial");
    if (!c->clipboard) raiseError(com::errAppDefined, u"PasteSpecial method of Range class failed");
    ws_->requireUnprotected();
    const auto& clip = *c->clipboard;
    const Rect& t = areas_.front();
    // Transposing swaps the dimensions: a clip of 2 rows by 3 columns needs a target of 3 by 2.
    int64_t rows = transpose ? clip.area.cols() : clip.area.rows();
    int64_t cols = transpose ? clip.area.rows() : clip.area.cols();
    Rect target{t.r1, t.c1, t.r1 + rows - 1, t.c1 + cols - 1};
    if (!inSheet(target)) raiseError(com::errAppDefined, u"PasteSpecial method of Range class failed");
    bool valuesOnly = paste == xlPasteValues;
    auto cellsCopy = clip.cells;  // the clipboard may be this very sheet
    // The clip lists stored cells only, so blanks can reach the target just by clearing it first.
    // With skipBlanks the old contents stay wherever the clip has nothing.
    if (!skipBlanks) {
        // Pasting values keeps the formats of the target, so values and formulas are cleared in
        // place. Otherwise the records are removed completely.
        if (valuesOnly) {
            ws_->cells.forEachToChange(target, [](int64_t, int64_t, store::Cell& cell) {
                cell.value = Variant();
                if (cell.extra) cell.extra->formula.clear();
                return true;
            });
            ws_->cells.eraseIf(target, [](const store::Cell& cell) { return cell.empty(); });
        } else {
            ws_->cells.eraseIf(target, nullptr);
        }
    }
    for (auto& [pos, cell] : cellsCopy) {
        // Transposed, the relative place (0, 2) becomes (2, 0), so the offsets change roles along
        // with the dimensions.
        int64_t r = target.r1 + (transpose ? pos.second : pos.first);
        int64_t cc = target.c1 + (transpose ? pos.first : pos.second);
        if (valuesOnly) {
            // An Empty value is skipped, since writeCell() would clear the target even when
            // skipBlanks asks to keep it.
            if (!cell.value.isEmpty()) writeCell(*ws_, r, cc, cell.value);
        } else {
            // A cell holding just a format or comment counts as blank here, so it does not
            // overwrite the target.
            if (skipBlanks && !cell.hasContent()) continue;
            store::Cell copy = cell;
            if (copy.hasFormula()) copy.value = Variant(), ws_->mayHoldFormulas = true;
            ws_->cells.ensure(r, cc) = std::move(copy);
        }
    }
    ws_->changedArea(target);
    // The selection follows the paste only on the active sheet; elsewhere it stays unchanged.
    if (ws_->isActive()) {
        ws_->selection = {target};
        ws_->activeRow = target.r1;
        ws_->activeCol = target.c1;
        ws_->selectedShape.reset();
    }
}

void RangeImpl::Select() {
    in("Range.Select");
    // Checked before anything changes, so a refused call leaves selection, active cell and
    // selected shape untouched.
    if (!ws_->isActive()) raiseError(com::errAppDefined, u"Select method of Range class failed");
    ws_->selection = areas_;
    ws_->activeRow = areas_.front().r1;
    ws_->activeCol = areas_.front().c1;
    ws_->selectedShape.reset();
}

void RangeImpl::Activate() {
    in("Range.Activate");
    if (!ws_->isActive()) raiseError(com::errAppDefined, u"Activate method of Range class failed");
    int64_t r = areas_.front().r1, c = areas_.front().c1;
    // Inside the current selection only the active cell moves and the selection stays. A selected
    // shape takes the place of a cell selection, so the range is then selected afresh.
    bool inside = !ws_->selectedShape.lock() &&
                  std::any_of(ws_->selection.begin(), ws_->selection.end(), [&](const Rect& a) { return a.contains(r, c); });
    if (!inside) ws_->selection = areas_;
    ws_->activeRow = r;
    ws_->activeCol = c;
    ws_->selectedShape.reset();
}

std::shared_ptr<excel::Validation> RangeImpl::Validation() {
    in("Range.Validation");
    return std::make_shared<ValidationImpl>(core_, std::static_pointer_cast<RangeImpl>(shared_from_this()));
}

std::shared_ptr<excel::Comment> RangeImpl::Comment() {
    in("Range.Comment");
    const Rect& a = areas_.front();
    const store::Cell* cell = ws_->cells.find(a.r1, a.c1);
    if (!cell || !cell->comment()) return nullptr;
    // The comment object is tied to a range of this single cell, even when this range is larger; a
    // cell without a comment gives null.
    return makeComment(core_, make({Rect{a.r1, a.c1, a.r1, a.c1}}));
}

// ---- the user's typed entries -------------------------------------------------------

EntryResult typeEntryImpl(const std::shared_ptr<Core>& core, const RangePtr& cell, const std::u16string& typed) {
    auto r = rangeImpl(cell);
    auto& ws = r->ws();
    int64_t row = r->areas().front().r1, col = r->areas().front().c1;
    EntryResult res;
    // A refusal is returned as a result with a message and not raised as an error, because it
    // answers something the user typed.
    if (ws.sd.prot) {
        res.accepted = false;
        res.errorMessage = u"The cell or chart that you are trying to change is on a protected sheet.";
        return res;
    }
    bool isFormula = !typed.empty() && typed[0] == u'=';
    // A formula is calculated for its future place before it is stored, so a rule can judge its
    // result while the sheet is still unchanged.
    Variant v = isFormula ? ws.computeFormula(typed, row, col) : parseTyped(typed);
    if (Rule* rule = ws.ruleAt(row, col); rule && rule->showError && rule->type != xlValidateInputOnly) {
        bool ok = true;
        if (typed.empty() && rule->ignoreBlank) {
            ok = true;
        } else if (rule->type == xlValidateCustom) {
            SheetSource src(ws);
            // Puts the new value over the cell for this evaluation, so a rule that refers to its
            // own cell sees the entry and not the old content.
            src.overlay = std::make_tuple(row, col, v);
            Variant out;
            try {
                out = formula::evaluateAt(rule->formula1, src, rule->anchorRow, rule->anchorCol, row, col);
            } catch (...) {
                // A rule that cannot be evaluated counts as #VALUE!, which fails the test below.
                out = com::CVErr::Value;
            }
            // TRUE or a number other than 0 accepts the entry; text, Empty and errors do not.
            ok = (out.isBool() && out.asBool()) || (out.isNumber() && out.asDouble() != 0);
        }
        // Only the stop style refuses. With the other styles the entry is written and no message
        // is returned.
        if (!ok && rule->alertStyle == xlValidAlertStop) {
            res.accepted = false;
            res.errorTitle = rule->errorTitle;
            res.errorMessage = rule->errorMessage;
            return res;
        }
    }
    // For a formula the typed text is stored and not the result computed above, which served the
    // check alone.
    if (isFormula) writeFormula(ws, row, col, typed);
    else writeCell(ws, row, col, v);
    (void)core;
    return res;
}

}  // namespace excel::impl
