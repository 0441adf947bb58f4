// Worksheets: cells through the formula engine, deletions that keep held ranges live,
// shapes, comments and drawing objects.
#include <algorithm>

#include "platform/com/text.h"
#include "platform/excel/engine_impl.h"

namespace excel::impl {

using com::raiseError;

// ---- formula cells -----------------------------------------------------------

Variant WorksheetImpl::cellValue(int64_t r, int64_t c) {
    // A place with no stored cell reads as an empty Variant. Reading a formula cell may run a
    // calculation, so this is not a plain lookup.
    const store::Cell* cell = cells.find(r, c);
    if (!cell) return Variant();
    if (cell->hasFormula()) return formulaValue(r, c, *cell);
    return cell->value;
}

// Returns the cached result when the calculator says it is current, and calculates first
// otherwise. The result is a reference into the stored cell, so copy it before doing anything that
// may change or remove that cell. After calculate, the `cell` argument may be stale, which is why
// the place is looked up again.
const Variant& WorksheetImpl::formulaValue(int64_t r, int64_t c, const store::Cell& cell) {
    auto co = core();
    if (co->calc.current(cell)) return cell.extra->calc.value;
    co->calc.calculate(*this, r, c);
    return cells.find(r, c)->extra->calc.value;  // calculating may have given the column its own cells
}

Variant WorksheetImpl::computeFormula(const std::u16string& f, int64_t r, int64_t c) {
    auto co = core();
    formula::Program program(f);
    // The program's references go to the calculator before evaluation starts. Keep this order;
    // Evaluate follows the same one.
    co->calc.prepare(*this, program.references());
    SheetSource src(*this);
    return program.evaluateInCell(src, r, c);
}

void WorksheetImpl::changed(int64_t r, int64_t c) { core()->calc.changed(*this, r, c); }
void WorksheetImpl::changedArea(const Rect& area) { core()->calc.changedArea(*this, area); }
void WorksheetImpl::changedAll() { core()->calc.invalidateAll(); }

// The overlay is a row, a column and a value that stand in for one cell while a formula is
// evaluated. The sheet itself is not changed, and other places are read from it as usual.
Variant SheetSource::value(int64_t row, int64_t col) {
    if (overlay && std::get<0>(*overlay) == row && std::get<1>(*overlay) == col) return std::get<2>(*overlay);
    return ws_.cellValue(row, col);
}

void SheetSource::forEachStored(int64_t r1, int64_t c1, int64_t r2, int64_t c2,
                                const std::function<void(int64_t, int64_t, const Variant&)>& fn) {
    // The request is cut to the grid, so a start of 0 becomes 1 and an end past the last row
    // becomes kRows. A request wholly outside it ends up inverted and delivers nothing.
    Rect rc{std::max<int64_t>(r1, 1), std::max<int64_t>(c1, 1), std::min(r2, kRows), std::min(c2, kCols)};
    if (rc.r1 > rc.r2 || rc.c1 > rc.c2) return;
    // The overlay must reach fn in its proper place among the stored cells, whether or not a cell
    // is stored there. With cells in rows 1 and 3 of a column and the overlay in row 2, fn sees
    // rows 1, 2, 3.
    bool pending = overlay && rc.contains(std::get<0>(*overlay), std::get<1>(*overlay));
    int64_t orow = pending ? std::get<0>(*overlay) : 0, ocol = pending ? std::get<1>(*overlay) : 0;
    // Clearing `pending` first makes sure the overlay is handed over once. An empty overlay value
    // delivers nothing, yet it still hides the stored cell at its place.
    auto deliverOverlay = [&] {
        pending = false;
        const Variant& v = std::get<2>(*overlay);
        if (!v.isEmpty()) fn(orow, ocol, v);
    };
    ws_.cells.forEach(rc, [&](int64_t r, int64_t c, const store::Cell& cell) {
        if (pending) {
            if (r == orow && c == ocol) {
                deliverOverlay();
                return true;
            }
            // The walk has gone past the overlay's place without meeting a stored cell there, so
            // the overlay goes first. This relies on forEach going row by row and left to right.
            if (r > orow || (r == orow && c > ocol)) deliverOverlay();
        }
        if (cell.hasFormula()) {
            const Variant& v = ws_.formulaValue(r, c, cell);
            if (!v.isEmpty()) fn(r, c, v);
        } else if (!cell.value.isEmpty()) {
            fn(r, c, cell.value);
        }
        return true;
    });
    // No stored cell came at or after the overlay's place, so it is still waiting. This also
    // covers an area with no stored cells.
    if (pending) deliverOverlay();
}

formula::CellSource* SheetSource::sheet(std::u16string_view name) {
    auto b = ws_.sd.book.lock();
    if (!b) return nullptr;
    auto ws = b->worksheet(name);
    if (!ws) return nullptr;
    // A formula that names its own sheet must get this same source, or it would read past the
    // overlay.
    if (ws.get() == &ws_) return this;
    auto key = com::asciiLower(name);
    // Sources for other sheets are made once per name, with case ignored, and are owned by
    // others_. The returned pointer is therefore good only as long as this source lives.
    auto& slot = others_[key];
    if (!slot) slot = std::make_unique<SheetSource>(*ws);
    return slot.get();
}

// ---- the worksheet -------------------------------------------------------------

std::shared_ptr<RangeImpl> WorksheetImpl::makeRange(std::vector<Rect> areas, int mode) {
    // Each range is listed in live_ through a weak pointer, so deletions can move or invalidate it
    // without keeping it alive. A range built without this function would miss those updates.
    auto r = std::make_shared<RangeImpl>(core_, self(), std::move(areas), mode);
    live_.push_back(r);
    // Expired entries are cleared only when the list outgrows its limit, which keeps the cost per
    // new range low. If 50 live entries remain, the next clearing waits until there are more than
    // 100.
    if (live_.size() > pruneAt_) {
        live_.erase(std::remove_if(live_.begin(), live_.end(), [](auto& w) { return w.expired(); }), live_.end());
        pruneAt_ = std::max<size_t>(64, live_.size() * 2);
    }
    return r;
}

// A sheet with no stored cells reports A1 rather than nothing, so callers get a valid rectangle in
// either case.
Rect WorksheetImpl::usedRect() {
    auto b = cells.bounds();
    return b ? *b : Rect{1, 1, 1, 1};
}

// Call this before the first change, as the shape and comment methods below do, so that a refused
// call leaves the sheet as it was.
void WorksheetImpl::requireUnprotected() {
    if (sd.prot)
        raiseError(com::errAppDefined, u"The cell or chart that you are trying to change is on a protected sheet.");
}

bool WorksheetImpl::isActive() {
    auto b = sd.book.lock();
    return b && b->active.lock().get() == this;
}

bool WorksheetImpl::hasContent() { return cells.size() > 0 || !shapes.empty(); }

// Objects held by callers can outlive the sheet's place in the book, so each listed range is
// invalidated here. The core may already be gone by then; in that case only the calculator step is
// skipped.
void WorksheetImpl::markDeleted() {
    sd.deleted = true;
    if (auto co = core_.lock()) co->calc.invalidateAll();  // nothing may read the sheet's cells now
    for (auto& w : live_)
        if (auto r = w.lock()) r->invalidate();
    live_.clear();
}

long WorksheetImpl::Type() {
    in("Type");
    return xlWorksheet;
}

RangePtr WorksheetImpl::UsedRange() {
    in("UsedRange");
    return makeRange({usedRect()});
}

RangePtr WorksheetImpl::Cells() {
    in("Cells");
    return makeRange({Rect{1, 1, kRows, kCols}});
}

RangePtr WorksheetImpl::Range(const std::u16string& addr) {
    in("Range");
    // A sheet name in the address is accepted only if it is this sheet's own, with case ignored:
    // on a sheet named Data, "data!A1" works and "Other!A1" raises the same error as an address
    // that cannot be parsed.
    auto p = address::parse(addr);
    if (!p || (!p->sheet.empty() && !formula::equalNoCase(p->sheet, sd.name)))
        raiseError(com::errAppDefined, u"Method 'Range' of object '_Worksheet' failed");
    return makeRange(p->areas);
}

RangePtr WorksheetImpl::Range(const RangePtr& cell1, const RangePtr& cell2) {
    in("Range");
    auto a = rangeImpl(cell1), b = rangeImpl(cell2);
    // Both ranges must lie on this very sheet, since the result keeps only coordinates and would
    // otherwise point to unrelated cells.
    if (&a->ws() != this || &b->ws() != this) raiseError(com::errAppDefined);
    // The box grows over every area of both ranges, so the order of the corners doesn't matter: B5
    // and D2 give B2:D5.
    Rect box = a->areas().front();
    for (auto* r : {&a->areas(), &b->areas()})
        for (auto& x : *r) {
            box.r1 = std::min(box.r1, x.r1);
            box.c1 = std::min(box.c1, x.c1);
            box.r2 = std::max(box.r2, x.r2);
            box.c2 = std::max(box.c2, x.c2);
        }
    return makeRange({box});
}

RangePtr WorksheetImpl::Rows() {
    in("Rows");
    // The rectangle is the same as for Cells; only the mode tells the range to work in rows.
    return makeRange({Rect{1, 1, kRows, kCols}}, RangeImpl::RowsMode);
}

RangePtr WorksheetImpl::Columns() {
    in("Columns");
    return makeRange({Rect{1, 1, kRows, kCols}}, RangeImpl::ColumnsMode);
}

// Works like computeFormula but passes no home cell, because the text is not evaluated on behalf
// of a particular cell.
Variant WorksheetImpl::Evaluate(const std::u16string& f) {
    auto co = in("Evaluate");
    formula::Program program(f);
    co->calc.prepare(*this, program.references());
    SheetSource src(*this);
    return program.evaluate(src);
}

SheetPtr WorksheetImpl::deepCopy(const std::u16string& name) {
    auto ws = std::make_shared<WorksheetImpl>(core_);
    // This takes over the book link and the protection along with the other sheet data; the name
    // and the deleted flag are then set anew. live_ is left out, so ranges held on the source
    // sheet stay with that sheet.
    ws->sd = sd;
    ws->sd.name = name;
    ws->sd.deleted = false;
    ws->cells = cells;
    ws->mayHoldFormulas = mayHoldFormulas;
    ws->rules = rules;
    ws->selection = selection;
    ws->activeRow = activeRow;
    ws->activeCol = activeCol;
    ws->shapeCounter = shapeCounter;
    // Shapes are held by shared pointer, so copying the list would make both sheets share them.
    // Each one is cloned and tied to the new sheet instead.
    for (auto& s : shapes) ws->shapes.push_back(s->clone(ws));
    return ws;
}

// ---- deleting ------------------------------------------------------------------

namespace {

// Where an area goes when `band` is deleted and the cells after it move up (vertical)
// or left. Areas that do not lie within the band's columns (rows) stay as they are;
// whole columns (rows) keep their full extent, as the host's references do.
std::optional<Rect> moved(Rect a, const Rect& band, bool vertical) {
    // Take rows 3 to 5 as the band. An area over rows 2 to 8 becomes 2 to 5, one over 4 to 9
    // becomes 3 to 6, and one over 4 to 5 gets top 3 and bottom 2, which means nothing is left of
    // it.
    if (vertical) {
        if (a.c1 < band.c1 || a.c2 > band.c2) return a;
        if (a.r2 < band.r1 || (a.r1 == 1 && a.r2 == kRows)) return a;
        int64_t k = band.rows();
        int64_t top = a.r1 < band.r1 ? a.r1 : (a.r1 > band.r2 ? a.r1 - k : band.r1);
        // The grid doesn't get shorter, so an area that reaches the last row still reaches it
        // afterwards: with that band, row 10 to the end becomes row 7 to the end.
        int64_t bot = a.r2 > band.r2 ? (a.r2 == kRows ? kRows : a.r2 - k) : band.r1 - 1;
        if (top > bot) return std::nullopt;
        a.r1 = top;
        a.r2 = bot;
        return a;
    }
    // The same steps with rows and columns swapped, so a change to one half is needed in the other
    // too.
    if (a.r1 < band.r1 || a.r2 > band.r2) return a;
    if (a.c2 < band.c1 || (a.c1 == 1 && a.c2 == kCols)) return a;
    int64_t k = band.cols();
    int64_t left = a.c1 < band.c1 ? a.c1 : (a.c1 > band.c2 ? a.c1 - k : band.c1);
    int64_t right = a.c2 > band.c2 ? (a.c2 == kCols ? kCols : a.c2 - k) : band.c1 - 1;
    if (left > right) return std::nullopt;
    a.c1 = left;
    a.c2 = right;
    return a;
}

}  // namespace

// Brings everything that remembers places on this sheet in line with a deletion: held ranges,
// validation rules, the selection and the active cell. Call it once per deletion with the band
// that was removed, since a second call would move them all again.
void WorksheetImpl::adjustAll(const Rect& band, bool vertical) {
    // held ranges
    size_t out = 0;
    for (size_t i = 0; i < live_.size(); ++i) {
        auto r = live_[i].lock();
        if (!r) continue;
        // The list is compacted while it is read. `out` never gets ahead of `i`, so no entry is
        // overwritten before it has been looked at. Invalid ranges stay listed until their holders
        // let go.
        live_[out++] = live_[i];
        if (r->invalid()) continue;
        auto& areas = r->mutableAreas();
        std::vector<Rect> next;
        for (auto& a : areas)
            if (auto m = moved(a, band, vertical)) next.push_back(*m);
        // A range survives as long as one of its areas does. Once all are gone it is invalid for
        // good, even though other cells now fill the place.
        if (next.empty()) r->invalidate();
        else areas = std::move(next);
    }
    live_.resize(out);
    pruneAt_ = std::max<size_t>(64, live_.size() * 2);
    // validation rules
    for (auto it = rules.begin(); it != rules.end();) {
        std::vector<Rect> next;
        for (auto& a : it->areas)
            if (auto m = moved(a, band, vertical)) next.push_back(*m);
        if (next.empty()) {
            it = rules.erase(it);
            continue;
        }
        // The anchor moves as a one-cell area. If its own cell was deleted, it goes to the top
        // left of the first area left: with rows 3 to 5 removed, a rule on A4:A9 anchored at A4
        // becomes A3:A6 anchored at A3.
        auto anchor = moved(Rect{it->anchorRow, it->anchorCol, it->anchorRow, it->anchorCol}, band, vertical);
        if (anchor) {
            it->anchorRow = anchor->r1;
            it->anchorCol = anchor->c1;
        } else {
            it->anchorRow = next.front().r1;
            it->anchorCol = next.front().c1;
        }
        it->areas = std::move(next);
        ++it;
    }
    // the selection keeps its place when its cells go
    for (auto& a : selection)
        if (auto m = moved(a, band, vertical)) a = *m;
    // If the active cell itself was deleted, its row and column stay the same and now mean the
    // cell that moved in.
    if (auto m = moved(Rect{activeRow, activeCol, activeRow, activeCol}, band, vertical)) {
        activeRow = m->r1;
        activeCol = m->c1;
    }
}

void WorksheetImpl::deleteRows(int64_t r1, int64_t r2) {
    changedAll();  // formulas read places, and cells moved
    cells.deleteRows(r1, r2);
    // The band spans all columns, so the width test in moved() holds back no area and the rows
    // alone decide.
    adjustAll(Rect{r1, 1, r2, kCols}, true);
}

void WorksheetImpl::deleteCols(int64_t c1, int64_t c2) {
    changedAll();  // formulas read places, and cells moved
    cells.deleteCols(c1, c2);
    adjustAll(Rect{1, c1, kRows, c2}, false);
}

void WorksheetImpl::deleteShiftUp(const Rect& band) {
    changedAll();  // formulas read places, and cells moved
    cells.shiftUp(band);
    // The band may be narrow here, so areas that stick out at its sides stay put. Deleting B3:C4
    // moves a held B10 to B8, but a held A10:B10 keeps its place.
    adjustAll(band, true);
}

void WorksheetImpl::deleteShiftLeft(const Rect& band) {
    changedAll();  // formulas read places, and cells moved
    cells.shiftLeft(band);
    // Deleting B3:C4 this way moves a held F3 to D3, while a held F3:F9 stays because it reaches
    // below the band.
    adjustAll(band, false);
}

// If areas overlap, the rule that comes first in the list wins. The pointer leads into `rules`, so
// don't keep it across a call that adds or erases rules.
Rule* WorksheetImpl::ruleAt(int64_t r, int64_t c) {
    for (auto& rule : rules)
        for (auto& a : rule.areas)
            if (a.contains(r, c)) return &rule;
    return nullptr;
}

void WorksheetImpl::removeRules(const std::vector<Rect>& areas) {
    for (auto it = rules.begin(); it != rules.end();) {
        // Each cut works on the pieces left by the one before it, so overlapping cuts do no harm.
        // Removing A4:A5 from a rule on A1:A10 leaves A1:A3 and A6:A10.
        std::vector<Rect> left = it->areas;
        for (auto& cut : areas) {
            std::vector<Rect> next;
            for (auto& a : left)
                for (auto& piece : store::subtract(a, cut)) next.push_back(piece);
            left = std::move(next);
        }
        if (left.empty()) {
            it = rules.erase(it);
        } else {
            // Only the areas change; the rule's anchor stays where it was, even if that cell was
            // cut away.
            it->areas = std::move(left);
            ++it;
        }
    }
}

// ---- shapes ----------------------------------------------------------------------

namespace {

// Shares ownership of the shape, so a caller may hold this object after the shape is deleted. The
// memory stays valid, and the `deleted` flag turns later use into an error.
class CharactersImpl : public excel::Characters, public EngineObject {
public:
    CharactersImpl(std::weak_ptr<Core> c, std::shared_ptr<ShapeImpl> s) : EngineObject(std::move(c)), s_(std::move(s)) {}
    std::u16string Text() override {
        enter(this, "Characters.Text");
        if (s_->deleted) raiseError(com::errObjectRequired);
        return s_->text;
    }
    void Text(const std::u16string& v) override {
        enter(this, "Characters.Text");
        if (s_->deleted) raiseError(com::errObjectRequired);
        if (auto ws = s_->sheet.lock()) ws->requireUnprotected();
        s_->text = v;
        // Set even for an empty string: from now on TextEffect accepts the shape, and TextFrame
        // does so whatever its type.
        s_->hasText = true;
    }

private:
    std::shared_ptr<ShapeImpl> s_;
};

class TextFrameImpl : public excel::TextFrame, public EngineObject {
public:
    TextFrameImpl(std::weak_ptr<Core> c, std::shared_ptr<ShapeImpl> s) : EngineObject(std::move(c)), s_(std::move(s)) {}
    // This call doesn't test for a deleted shape; the returned object does so whenever its text is
    // read or written.
    std::shared_ptr<excel::Characters> Characters() override {
        enter(this, "TextFrame.Characters");
        return std::make_shared<CharactersImpl>(core_, s_);
    }

private:
    std::shared_ptr<ShapeImpl> s_;
};

class TextEffectImpl : public excel::TextEffectFormat, public EngineObject {
public:
    TextEffectImpl(std::weak_ptr<Core> c, std::shared_ptr<ShapeImpl> s) : EngineObject(std::move(c)), s_(std::move(s)) {}
    std::u16string Text() override {
        enter(this, "TextEffectFormat.Text");
        if (s_->deleted) raiseError(com::errObjectRequired);
        return s_->text;
    }

private:
    std::shared_ptr<ShapeImpl> s_;
};

class GroupShapesImpl : public excel::GroupShapes, public EngineObject {
public:
    GroupShapesImpl(std::weak_ptr<Core> c, std::shared_ptr<ShapeImpl> s) : EngineObject(std::move(c)), s_(std::move(s)) {}
    int64_t Count() override {
        enter(this, "GroupShapes.Count");
        // Reads the group's current list on each call, so a member deleted on its own drops out at
        // once and those after it move down one index.
        return static_cast<int64_t>(s_->items.size());
    }
    std::shared_ptr<Shape> Item(int64_t index) override {
        enter(this, "GroupShapes.Item");
        // Indexes start at 1, so 0 and Count + 1 both raise the subscript error.
        if (index < 1 || index > static_cast<int64_t>(s_->items.size())) raiseError(com::errSubscript);
        return s_->items[static_cast<size_t>(index - 1)];
    }

private:
    std::shared_ptr<ShapeImpl> s_;
};

// Keeps no list of its own: calls read the sheet's current shapes, so deletions show at once. The
// shared pointer keeps the sheet object alive while a caller holds the collection.
class ShapesImpl : public excel::Shapes, public EngineObject {
public:
    ShapesImpl(std::weak_ptr<Core> c, std::shared_ptr<WorksheetImpl> ws) : EngineObject(std::move(c)), ws_(std::move(ws)) {}
    int64_t Count() override {
        enter(this, "Shapes.Count");
        return static_cast<int64_t>(ws_->shapes.size());
    }
    std::shared_ptr<Shape> Item(int64_t index) override {
        enter(this, "Shapes.Item");
        if (index < 1 || index > static_cast<int64_t>(ws_->shapes.size())) raiseError(com::errSubscript);
        return ws_->shapes[static_cast<size_t>(index - 1)];
    }
    std::shared_ptr<Shape> Item(const std::u16string& name) override {
        enter(this, "Shapes.Item");
        // Case is ignored, and among shapes with the same name the first in sheet order is
        // returned.
        for (auto& s : ws_->shapes)
            if (com::equalsNoCase(s->name, name)) return s;
        raiseError(com::errSubscript);
    }
    // Returns a separate list that shares ownership of the shapes, so a caller can delete shapes
    // while looping over it.
    std::vector<std::shared_ptr<Shape>> items() override {
        enter(this, "Shapes.items");
        return {ws_->shapes.begin(), ws_->shapes.end()};
    }

private:
    std::shared_ptr<WorksheetImpl> ws_;
};

// The values index the name table in member(), so the order here and the order of its rows must
// match.
enum class Kind { Drawing, Pictures, Charts };

class DrawingObjectsImpl : public excel::DrawingObjects, public EngineObject {
public:
    DrawingObjectsImpl(std::weak_ptr<Core> c, std::shared_ptr<WorksheetImpl> ws, Kind k)
        : EngineObject(std::move(c)), ws_(std::move(ws)), kind_(k) {}
    int64_t Count() override {
        enter(this, member("Count"));
        return std::count_if(ws_->shapes.begin(), ws_->shapes.end(), [&](auto& s) { return matches(*s); });
    }
    void Delete() override {
        enter(this, member("Delete"));
        ws_->requireUnprotected();
        auto& v = ws_->shapes;
        // Marking comes before erasing, so that a shape still held by a caller reports an error on
        // use instead of acting as if it were on the sheet.
        for (auto& s : v)
            if (matches(*s)) s->deleted = true;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& s) { return s->deleted; }), v.end());
    }

private:
    // Picks the text by the first letter alone: 'D' means Delete and anything else Count. Another
    // member would need its own column and test.
    const char* member(const char* m) {
        static const char* names[3][2] = {{"DrawingObjects.Count", "DrawingObjects.Delete"},
                                          {"Pictures.Count", "Pictures.Delete"},
                                          {"ChartObjects.Count", "ChartObjects.Delete"}};
        return names[static_cast<int>(kind_)][m[0] == 'D' ? 1 : 0];
    }
    bool matches(const ShapeImpl& s) const {
        switch (kind_) {
            // Drawing takes in everything but comments, so pictures and charts are counted here as
            // well as under their own kinds.
            case Kind::Drawing: return s.type != msoComment;
            case Kind::Pictures: return s.type == msoPicture;
            case Kind::Charts: return s.type == msoChart;
        }
        return false;
    }
    std::shared_ptr<WorksheetImpl> ws_;
    Kind kind_;
};

// Refers to its cell through a range instead of a cell pointer. When rows or columns are deleted,
// a range from makeRange moves with its cell, and so the comment follows.
class CommentImpl : public excel::Comment, public EngineObject {
public:
    CommentImpl(std::weak_ptr<Core> c, std::shared_ptr<RangeImpl> cell) : EngineObject(std::move(c)), cell_(std::move(cell)) {}
    std::u16string Text() override {
        enter(this, "Comment.Text");
        return *find()->comment();
    }
    void Delete() override {
        enter(this, "Comment.Delete");
        cell_->ws().requireUnprotected();
        // Called for its checks: it raises an error if the range is invalid or the comment is
        // gone, so the next lines can rely on the cell and its extra data being there.
        find();
        const Rect& a = cell_->areas().front();
        cell_->ws().cells.findToChange(a.r1, a.c1)->extra->comment.reset();
        // A cell that held nothing but the comment must not stay in the store, where it would
        // still count towards hasContent.
        cell_->ws().cells.dropIfEmpty(a.r1, a.c1);
    }

private:
    // Looks the cell up afresh on each call, because the store may have changed or the cell moved
    // since the last one.
    const store::Cell* find() {
        if (cell_->invalid()) raiseError(com::errObjectRequired);
        const Rect& a = cell_->areas().front();
        auto* cell = cell_->ws().cells.find(a.r1, a.c1);
        if (!cell || !cell->comment()) raiseError(com::errObjectRequired);
        return cell;
    }
    std::shared_ptr<RangeImpl> cell_;
};

class CommentsImpl : public excel::Comments, public EngineObject {
public:
    CommentsImpl(std::weak_ptr<Core> c, std::shared_ptr<WorksheetImpl> ws) : EngineObject(std::move(c)), ws_(std::move(ws)) {}
    int64_t Count() override {
        enter(this, "Comments.Count");
        int64_t n = 0;
        ws_->cells.forEach(Rect{1, 1, kRows, kCols}, [&](int64_t, int64_t, const store::Cell& cell) {
            if (cell.comment()) ++n;
            return true;
        });
        return n;
    }
    std::shared_ptr<excel::Comment> Item(int64_t index) override {
        enter(this, "Comments.Item");
        int64_t n = 0, row = 0, col = 0;
        ws_->cells.forEach(Rect{1, 1, kRows, kCols}, [&](int64_t r, int64_t c, const store::Cell& cell) {
            // The counter goes up only on cells with a comment, and returning false ends the walk.
            // With comments in A1, C1 and B2, index 3 gives B2.
            if (cell.comment() && ++n == index) {
                row = r;
                col = c;
                return false;
            }
            return true;
        });
        // Rows start at 1, so 0 means that nothing was found. Zero, negative and too large indexes
        // all end here.
        if (!row) raiseError(com::errSubscript);
        return std::make_shared<CommentImpl>(core_, ws_->makeRange({Rect{row, col, row, col}}));
    }

private:
    std::shared_ptr<WorksheetImpl> ws_;
};

}  // namespace

// Doesn't check that the cell has a comment; the first call to Text or Delete on the result does.
std::shared_ptr<excel::Comment> makeComment(const std::weak_ptr<Core>& c, std::shared_ptr<RangeImpl> cell) {
    return std::make_shared<CommentImpl>(c, std::move(cell));
}

std::shared_ptr<excel::Shapes> WorksheetImpl::Shapes() {
    in("Shapes");
    return std::make_shared<ShapesImpl>(core_, self());
}
std::shared_ptr<excel::DrawingObjects> WorksheetImpl::DrawingObjects() {
    in("DrawingObjects");
    return std::make_shared<DrawingObjectsImpl>(core_, self(), Kind::Drawing);
}
std::shared_ptr<excel::DrawingObjects> WorksheetImpl::Pictures() {
    in("Pictures");
    return std::make_shared<DrawingObjectsImpl>(core_, self(), Kind::Pictures);
}
std::shared_ptr<excel::DrawingObjects> WorksheetImpl::ChartObjects() {
    in("ChartObjects");
    return std::make_shared<DrawingObjectsImpl>(core_, self(), Kind::Charts);
}
std::shared_ptr<excel::Comments> WorksheetImpl::Comments() {
    in("Comments");
    return std::make_shared<CommentsImpl>(core_, self());
}

long ShapeImpl::Type() {
    enter(this, "Shape.Type");
    if (deleted) raiseError(com::errObjectRequired);
    return type;
}
std::u16string ShapeImpl::Name() {
    enter(this, "Shape.Name");
    if (deleted) raiseError(com::errObjectRequired);
    return name;
}
std::shared_ptr<excel::TextFrame> ShapeImpl::TextFrame() {
    enter(this, "Shape.TextFrame");
    if (deleted) raiseError(com::errObjectRequired);
    // A text box or an autoshape has a frame even without text. Other types need text, or the
    // hasText flag, first.
    if (!hasText && type != msoAutoShape && type != msoTextBox)
        raiseError(com::errAppDefined, u"The specified value is out of range.");
    // The shared pointer comes back as a base type and is cast to the real one. This works only
    // for shapes owned by a shared_ptr, which is how makeShape and clone create them.
    return std::make_shared<TextFrameImpl>(core_, std::static_pointer_cast<ShapeImpl>(shared_from_this()));
}
std::shared_ptr<excel::GroupShapes> ShapeImpl::GroupItems() {
    enter(this, "Shape.GroupItems");
    if (deleted) raiseError(com::errObjectRequired);
    if (type != msoGroup && type != msoSmartArt) raiseError(com::errAppDefined, u"This member can only be accessed for a group.");
    return std::make_shared<GroupShapesImpl>(core_, std::static_pointer_cast<ShapeImpl>(shared_from_this()));
}
std::shared_ptr<excel::TextEffectFormat> ShapeImpl::TextEffect() {
    enter(this, "Shape.TextEffect");
    if (deleted) raiseError(com::errObjectRequired);
    if (!hasText) raiseError(com::errAppDefined, u"The specified value is out of range.");
    return std::make_shared<TextEffectImpl>(core_, std::static_pointer_cast<ShapeImpl>(shared_from_this()));
}
void ShapeImpl::Delete() {
    enter(this, "Shape.Delete");
    if (deleted) raiseError(com::errObjectRequired);
    auto ws = sheet.lock();
    if (ws) ws->requireUnprotected();
    std::vector<std::shared_ptr<ShapeImpl>>* list = nullptr;
    // A group's member is listed in its group and not on the sheet, so it must be taken out of
    // that list. Protection is tested before either list is touched.
    if (auto g = group.lock()) list = &g->items;
    else if (ws) list = &ws->shapes;
    if (list) list->erase(std::remove(list->begin(), list->end(), shared_from_this()), list->end());
    deleted = true;
}

// The copy starts without a group; for members the caller's loop sets it. The deleted flag is not
// carried over.
std::shared_ptr<ShapeImpl> ShapeImpl::clone(const std::weak_ptr<WorksheetImpl>& ws) const {
    auto s = std::make_shared<ShapeImpl>(core_);
    s->sheet = ws;
    s->name = name;
    s->type = type;
    s->text = text;
    s->hasText = hasText;
    for (auto& i : items) {
        // Members are cloned in turn, groups within groups included, and then linked to the new
        // group, so deleting a copied member leaves the source group alone.
        auto m = i->clone(ws);
        m->group = s;
        s->items.push_back(m);
    }
    return s;
}

std::shared_ptr<ShapeImpl> makeShape(const std::shared_ptr<Core>& core, const std::shared_ptr<WorksheetImpl>& ws,
                                     const ShapeSpec& spec) {
    // Builds the shape but doesn't add it to the sheet's list; that is up to the caller.
    auto s = std::make_shared<ShapeImpl>(core);
    s->sheet = ws;
    s->type = spec.type;
    s->text = spec.text;
    // The flag on its own allows a shape whose text is present but empty.
    s->hasText = spec.hasText || !spec.text.empty();
    // Goes up for named shapes too, and deleting a shape doesn't lower it, so numbers are not
    // reused. With the counter at 3, an unnamed text box becomes "TextBox 4".
    ++ws->shapeCounter;
    if (spec.name.empty()) {
        const char* base = "Shape ";
        switch (spec.type) {
            case msoTextBox: base = "TextBox "; break;
            case msoPicture: base = "Picture "; break;
            case msoChart: base = "Chart "; break;
            case msoSmartArt: base = "Diagram "; break;
            case msoGroup: base = "Group "; break;
            case msoTextEffect: base = "WordArt "; break;
            case msoComment: base = "Comment "; break;
            default: break;
        }
        s->name = com::fromUtf8(base + std::to_string(ws->shapeCounter));
    } else {
        s->name = spec.name;
    }
    int n = 0;
    for (auto& t : spec.items) {
        auto m = std::make_shared<ShapeImpl>(core);
        // Members get the sheet as well as the group, because protection is looked up through the
        // shape's own sheet.
        m->sheet = ws;
        m->group = s;
        m->type = spec.type == msoSmartArt ? msoAutoShape : msoTextBox;
        m->text = t;
        m->hasText = true;
        // Members are numbered from 1 within their parent and leave the sheet's counter alone, as
        // in "Group 2 Item 1".
        m->name = s->name + com::fromUtf8(" Item " + std::to_string(++n));
        s->items.push_back(m);
    }
    return s;
}

}  // namespace excel::impl
