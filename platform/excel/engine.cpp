// The engine, the application, workbooks and the sheet members that both kinds of sheet share.
#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/com/text.h"
#include "platform/excel/display.h"
#include "platform/excel/engine_impl.h"

namespace excel::impl {

using com::Error;
using com::raiseError;

namespace {

// Counts one call down on the faults of a list; the index of the one that fires now, or -1.
long dueFault(std::vector<Core::Fault>& list, const com::Object* obj) {
    // An entry aimed at another object is skipped without being counted. The scan stops at the
    // first entry that is due, so entries behind it are not counted down by that call.
    for (size_t i = 0; i < list.size(); ++i) {
        Core::Fault& f = list[i];
        if (f.target && f.target != obj) continue;
        // With remaining 3, two matching calls bring it to 2 and then 1, and the third call finds
        // 1 and fires. The value never drops below 1, so a persistent entry left in the list stays
        // due on every later call.
        if (f.remaining > 1) {
            --f.remaining;
            continue;
        }
        return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

// Runs at the start of a member call and raises the injected error when a fault is due. The "*"
// list is looked at first; if it fires, the raise leaves before the member's own list is counted.
// countAny is false when a caller checks a second name for the same call.
void Core::checkFault(const com::Object* obj, const char* member, bool countAny) {
    // "*": the k-th call of any member; persistent, it then keeps failing that member.
    if (auto any = faults.find("*"); countAny && any != faults.end()) {
        const long i = dueFault(any->second, obj);
        if (i >= 0) {
            // Copied, not referenced, because the erase below destroys the entry while its target,
            // error number and persistent flag are still needed.
            const Fault fired = any->second[static_cast<size_t>(i)];
            any->second.erase(any->second.begin() + i);
            if (any->second.empty()) faults.erase(any);
            // The "*" entry is gone by now, so a persistent fault lives on under the member it
            // happened to hit, with a count of 1. That member then fails on each further call for
            // the same target, while other members work again.
            if (fired.persistent) faults[member].push_back({fired.target, 1, fired.err, true});
            ++faultsFired;
            raiseError(fired.err);
        }
    }
    auto it = faults.find(member);
    if (it == faults.end()) return;
    const long i = dueFault(it->second, obj);
    if (i < 0) return;
    // The error number is read before the erase, since the entry may not exist when the error is
    // raised.
    const long err = it->second[static_cast<size_t>(i)].err;
    // A one-shot fault is removed once it fires, and an emptied list goes with it, so that
    // faults.empty() becomes true again and sheet calls can skip building member names.
    if (!it->second[static_cast<size_t>(i)].persistent) {
        it->second.erase(it->second.begin() + i);
        if (it->second.empty()) faults.erase(it);
    }
    ++faultsFired;
    raiseError(err);
}

// Gives the engine's own view of a sheet, with access to its sd block. The result is null for a
// null pointer or for a sheet that is not one of this engine's classes, so pointers that come from
// a caller need a check. Sheets taken from a workbook's own list are used without one.
SheetInternal* internal(const SheetPtr& s) { return s ? dynamic_cast<SheetInternal*>(s.get()) : nullptr; }

// Checks the form of a name only; whether the name is already taken is left to the caller. The
// length limit counts UTF-16 units, so a character outside the basic plane uses two of the 31.
bool validSheetName(std::u16string_view name) {
    if (name.empty() || name.size() > 31) return false;
    for (char16_t ch : name)
        if (ch == u':' || ch == u'\\' || ch == u'/' || ch == u'?' || ch == u'*' || ch == u'[' || ch == u']')
            return false;
    // An apostrophe is allowed inside a name but not at either end, because references put quotes
    // around sheet names, as in 'My Sheet'!A1.
    if (name.front() == u'\'' || name.back() == u'\'') return false;
    return true;
}

// Turns typed text into a cell value by trying the narrowest reading first: empty, number, TRUE or
// FALSE, error text such as "#N/A", and at last plain text. Letter case does not matter for the
// two logical words.
Variant parseTyped(const std::u16string& typed) {
    if (typed.empty()) return Variant();
    try {
        if (auto d = com::parseNumber(typed)) return *d;
    } catch (const com::Error&) {
        return typed;  // beyond a Double ("1e99999"): the host keeps what was typed as text
    }
    if (com::equalsNoCase(typed, u"TRUE")) return true;
    if (com::equalsNoCase(typed, u"FALSE")) return false;
    com::CVErr e;
    if (com::errorFromText(typed, e)) return e;
    return typed;
}

// Creates the sheet and links it to its workbook, but does not put it into wb->sheets; the caller
// chooses the position. The name is taken as given, so it must have been checked before. The link
// back to the workbook is weak, because the workbook owns its sheets and a strong one would form a
// cycle.
std::shared_ptr<WorksheetImpl> newWorksheet(const std::shared_ptr<Core>& core, const std::shared_ptr<WorkbookImpl>& wb,
                                            const std::u16string& name) {
    auto ws = std::make_shared<WorksheetImpl>(core);
    ws->sd.book = wb;
    ws->sd.name = name;
    core->calc.invalidateAll();  // a formula may name the sheet
    return ws;
}

// Like newWorksheet, this leaves adding to the workbook's list and checking the name to the
// caller. A chart sheet has no cells for a formula to read, so no calculated values are dropped.
std::shared_ptr<ChartImpl> newChart(const std::shared_ptr<Core>& core, const std::shared_ptr<WorkbookImpl>& wb,
                                    const std::u16string& name) {
    auto ch = std::make_shared<ChartImpl>(core);
    ch->sd.book = wb;
    ch->sd.name = name;
    return ch;
}

// ---- Sheet members shared by both kinds --------------------------------------

template <class Base>
std::shared_ptr<Core> SheetCommon<Base>::in(const char* member) {
    // Entry step of the sheet members. Each call is looked up under two names, for example
    // "Worksheet.Name" and "Sheet.Name", so a fault can be set for one kind of sheet or for both.
    // Faults come before the check for a deleted sheet, so an injected error wins on a dead sheet
    // too.
    auto c = core();
    if (!c->faults.empty()) {
        std::string m = std::string(kind()) + "." + member;
        c->checkFault(this, m.c_str());
        m = std::string("Sheet.") + member;
        c->checkFault(this, m.c_str(), false);  // one call, counted once by "*"
    }
    alive();
    return c;
}

template <class Base>
void SheetCommon<Base>::alive() {
    if (sd.deleted) raiseError(com::errObjectRequired);
}

// Gives the owning workbook or raises. It fails both when the workbook object is gone and when it
// still exists but has been closed, so callers can use the result without a null check.
template <class Base>
std::shared_ptr<WorkbookImpl> SheetCommon<Base>::book() {
    auto b = sd.book.lock();
    if (!b || b->closed) raiseError(com::errObjectRequired);
    return b;
}

template <class Base>
std::u16string SheetCommon<Base>::Name() {
    in("Name");
    return sd.name;
}

template <class Base>
void SheetCommon<Base>::Name(const std::u16string& v) {
    in("Name");
    auto b = book();
    if (!validSheetName(v)) raiseError(com::errAppDefined, u"You typed an invalid name for a sheet or chart.");
    // The sheet itself is left out of the comparison, so changing only the case of its own name,
    // "data" to "Data", is accepted although names are compared without case.
    for (auto& s : b->sheets)
        if (s.get() != this && formula::equalNoCase(internal(s)->sd.name, v))
            raiseError(com::errAppDefined, u"That name is already taken. Try a different one.");
    sd.name = v;
    core()->calc.invalidateAll();  // formulas naming it, or the new name, read other cells now
}

template <class Base>
long SheetCommon<Base>::Visible() {
    in("Visible");
    return sd.visible;
}

template <class Base>
void SheetCommon<Base>::Visible(long v) {
    in("Visible");
    // Accepts 1 as another way to say visible. It is mapped before the range check, so sd.visible
    // only ever gets one of the three named constants here.
    if (v == 1) v = xlSheetVisible;
    if (v != xlSheetVisible && v != xlSheetHidden && v != xlSheetVeryHidden) raiseError(com::errAppDefined);
    auto b = book();
    // A workbook must keep at least one visible sheet. The count includes this sheet, so a count
    // of 1 means it is the last one. Going from hidden to very hidden is not limited, as it does
    // not change the count.
    if (v != xlSheetVisible && sd.visible == xlSheetVisible && b->visibleCount() <= 1)
        raiseError(com::errAppDefined, u"Unable to set the Visible property of the Worksheet class");
    sd.visible = v;
    // Runs after the new state is stored, because fixActive skips hidden sheets and must already
    // see this one as hidden. The search starts at this sheet's position, so the next visible
    // sheet to the right is preferred.
    if (v != xlSheetVisible) b->fixActive(b->indexOf(this));
}

template <class Base>
void SheetCommon<Base>::Delete() {
    auto c = in("Delete");
    auto b = book();
    // The last visible sheet cannot be deleted, while a hidden one can, since removing it leaves
    // the visible count as it was.
    if (sd.visible == xlSheetVisible && b->visibleCount() <= 1)
        raiseError(com::errAppDefined, u"Delete method of Worksheet class failed");
    // The question is asked only if alerts are on, a handler is set and the sheet holds something.
    // Without a handler the deletion goes ahead unasked. A refusal returns quietly with nothing
    // changed and no error.
    if (c->app->displayAlerts && c->alertHandler && hasContent()) {
        if (!c->alertHandler(u"The sheet \"" + sd.name + u"\" holds data. Delete it permanently?")) return;
    }
    // The position is taken before the erase. Afterwards the same index names the sheet that
    // followed, which is where fixActive begins to look for a new active sheet.
    int64_t idx = b->indexOf(this);
    auto keep = this->shared_from_this();  // the caller may hold the only other reference
    b->sheets.erase(b->sheets.begin() + idx);
    markDeleted();
    b->fixActive(idx);
}

// Puts a copy in front of the given sheet, or at the end of this sheet's own workbook if there is
// none. The given sheet may belong to another open workbook; the copy then goes there, and its
// name has to be free there, not in the source workbook.
template <class Base>
void SheetCommon<Base>::Copy(const SheetPtr& before) {
    auto c = in("Copy");
    auto b = book();
    std::shared_ptr<WorkbookImpl> target = b;
    int64_t pos = static_cast<int64_t>(b->sheets.size());
    if (before) {
        auto bi = internal(before);
        if (!bi || bi->sd.deleted) raiseError(com::errObjectRequired);
        target = bi->sd.book.lock();
        if (!target || target->closed) raiseError(com::errObjectRequired);
        pos = target->indexOf(before.get());
        if (pos < 0) raiseError(com::errAppDefined);
    }
    // "Data" -> "Data (2)"; a copy of "Data (2)" is "Data (3)".
    std::u16string base = sd.name;
    // The shortest name with a counter is five characters, such as "A (2)". For "Data (2)" the "
    // (" is found at 4, the digits between it and the closing bracket pass the test, and the base
    // becomes "Data". The check on open makes sure at least one digit stands there, so "Data ()"
    // keeps its full name as the base.
    if (base.size() > 4 && base.back() == u')') {
        auto open = base.rfind(u" (");
        if (open != std::u16string::npos && open + 2 < base.size() - 1 &&
            std::all_of(base.begin() + static_cast<std::ptrdiff_t>(open + 2), base.end() - 1,
                        [](char16_t ch) { return ch >= u'0' && ch <= u'9'; }))
            base = base.substr(0, open);
    }
    std::u16string name;
    // Takes the lowest free number from 2 up. The loop ends because a workbook has a finite number
    // of sheets. If "Data (2)" and "Data (4)" exist, the copy becomes "Data (3)".
    for (int n = 2;; ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        name = base + com::fromUtf8(suffix);
        if (!target->findSheet(name)) break;
    }
    // A long name is refused, not shortened. The suffix " (2)" takes four characters, so a base of
    // 27 still fits into 31 and one of 28 fails. This comes before deepCopy, so a failure leaves
    // both workbooks unchanged.
    if (name.size() > 31) raiseError(com::errAppDefined, u"Copy method of Worksheet class failed");
    SheetPtr copy = deepCopy(name);
    auto ci = internal(copy);
    // The copied sheet must point to the workbook that will own it. It is also made visible
    // whatever the source was, because it becomes the active sheet below.
    ci->sd.book = target;
    ci->sd.visible = xlSheetVisible;
    target->sheets.insert(target->sheets.begin() + pos, copy);
    c->calc.invalidateAll();
    target->setActive(copy);
    c->app->active = target;
}

template <class Base>
void SheetCommon<Base>::Activate() {
    auto c = in("Activate");
    auto b = book();
    // A hidden sheet cannot become active. Without this check fixActive would replace it again at
    // the next read of the active sheet.
    if (sd.visible != xlSheetVisible) raiseError(com::errAppDefined, u"Activate method of Worksheet class failed");
    b->setActive(selfSheet());
    // Activating a sheet also brings its workbook to the front, so later unqualified Range and
    // Cells calls refer to this sheet.
    c->app->active = b;
}

template <class Base>
void SheetCommon<Base>::Select() {
    auto c = in("Select");
    auto b = book();
    if (sd.visible != xlSheetVisible) raiseError(com::errAppDefined, u"Select method of Worksheet class failed");
    b->setActive(selfSheet());
    c->app->active = b;
}

template <class Base>
int64_t SheetCommon<Base>::Index() {
    in("Index");
    // Counts from 1 over all sheets of the workbook, hidden ones and charts included. It can
    // therefore differ from the position in Worksheets: with a chart first and a sheet second, the
    // sheet has Index 2 but is Worksheets item 1.
    return book()->indexOf(this) + 1;
}

template <class Base>
WorkbookPtr SheetCommon<Base>::Parent() {
    in("Parent");
    return book();
}

template <class Base>
bool SheetCommon<Base>::ProtectContents() {
    in("ProtectContents");
    return sd.prot;
}

// The template bodies stand in this source file, so both forms are instantiated here for other
// source files to link against. A further base class would need its own line.
template class SheetCommon<Sheet>;
template class SheetCommon<Worksheet>;

long ChartImpl::Type() {
    in("Type");
    return xlChart;
}

// The whole shared block is copied, including protection, visibility and the link to the old
// workbook. Copy then replaces the link and the visibility; any other caller would have to do the
// same.
SheetPtr ChartImpl::deepCopy(const std::u16string& name) {
    auto c = std::make_shared<ChartImpl>(core_);
    c->sd = sd;
    c->sd.name = name;
    return c;
}

// ---- Sheets collection -------------------------------------------------------

namespace {

// A view of a workbook's sheets, either all of them or the worksheets alone. It keeps no list of
// its own: each call reads the workbook again, so sheets added or deleted later are seen. It holds
// the workbook object strongly, and so has to check for a closed workbook on every call.
class SheetsImpl : public excel::Sheets, public EngineObject {
public:
    SheetsImpl(std::weak_ptr<Core> c, std::shared_ptr<WorkbookImpl> wb, bool worksheetsOnly)
        : EngineObject(std::move(c)), wb_(std::move(wb)), only_(worksheetsOnly) {}
    int64_t Count() override {
        enter(this, only_ ? "Worksheets.Count" : "Sheets.Count");
        return static_cast<int64_t>(list().size());
    }
    SheetPtr Item(int64_t index) override {
        enter(this, only_ ? "Worksheets.Item" : "Sheets.Item");
        auto l = list();
        // Positions start at 1, so 0 and Count + 1 both raise the subscript error. The check comes
        // before the cast to an unsigned index, which would turn a negative number into a huge
        // one.
        if (index < 1 || index > static_cast<int64_t>(l.size())) raiseError(com::errSubscript);
        return l[static_cast<size_t>(index - 1)];
    }
    SheetPtr Item(const std::u16string& name) override {
        enter(this, only_ ? "Worksheets.Item" : "Sheets.Item");
        for (auto& s : list())
            if (formula::equalNoCase(internal(s)->sd.name, name)) return s;
        raiseError(com::errSubscript);
    }
    // Returns a copy of the list, so a caller may delete or add sheets while looping over it.
    std::vector<SheetPtr> items() override {
        enter(this, only_ ? "Worksheets.items" : "Sheets.items");
        return list();
    }

private:
    std::vector<SheetPtr> list() {
        wb_->checkOpen();
        if (!only_) return wb_->sheets;
        std::vector<SheetPtr> out;
        for (auto& s : wb_->sheets)
            if (dynamic_cast<WorksheetImpl*>(s.get())) out.push_back(s);
        return out;
    }
    std::shared_ptr<WorkbookImpl> wb_;
    bool only_;
};

}  // namespace

// ---- Workbook ----------------------------------------------------------------

void WorkbookImpl::checkOpen() const {
    if (closed) raiseError(com::errObjectRequired);
}

// Compares object identity, not names, and counts from 0. The result is -1 for null or for a sheet
// that is not in this workbook; callers test for it before using the result as a position where
// that can happen.
int64_t WorkbookImpl::indexOf(const Sheet* s) const {
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == s) return static_cast<int64_t>(i);
    return -1;
}

int64_t WorkbookImpl::visibleCount() const {
    int64_t n = 0;
    for (auto& s : sheets)
        if (internal(s)->sd.visible == xlSheetVisible) ++n;
    return n;
}

// Looks at hidden sheets and charts too, as all kinds share one set of names. The comparison
// ignores case, and a missing name gives null, not an error.
SheetPtr WorkbookImpl::findSheet(std::u16string_view n) const {
    for (auto& s : sheets)
        if (formula::equalNoCase(internal(s)->sd.name, n)) return s;
    return nullptr;
}

// Gives null in two cases: no sheet has the name, or the sheet with that name is a chart.
std::shared_ptr<WorksheetImpl> WorkbookImpl::worksheet(std::u16string_view n) const {
    return std::dynamic_pointer_cast<WorksheetImpl>(findSheet(n));
}

// Makes sure the active sheet is one that exists and is visible. A good one is kept; otherwise the
// search goes right from removedIndex, then left. With A, B, C and B deleted, index 1 is now C,
// which is chosen. With C deleted, start is 2, the first loop finds nothing, and the second begins
// at 1 and picks B. A negative index starts from the front.
void WorkbookImpl::fixActive(int64_t removedIndex) {
    auto a = active.lock();
    if (a && indexOf(a.get()) >= 0 && internal(a)->sd.visible == xlSheetVisible) return;
    int64_t n = static_cast<int64_t>(sheets.size());
    int64_t start = removedIndex < 0 ? 0 : std::min(removedIndex, n);
    for (int64_t i = start; i < n; ++i)
        if (internal(sheets[i])->sd.visible == xlSheetVisible) return setActive(sheets[i]);
    for (int64_t i = std::min(start, n) - 1; i >= 0; --i)
        if (internal(sheets[i])->sd.visible == xlSheetVisible) return setActive(sheets[i]);
    // No visible sheet is left, so the workbook has no active sheet and readers of active get
    // null.
    active.reset();
}

std::u16string WorkbookImpl::Name() {
    enter(this, "Workbook.Name");
    checkOpen();
    return name;
}
std::u16string WorkbookImpl::FullName() {
    enter(this, "Workbook.FullName");
    checkOpen();
    return fullName.empty() ? name : fullName;
}
SheetPtr WorkbookImpl::ActiveSheet() {
    enter(this, "Workbook.ActiveSheet");
    checkOpen();
    // The stored sheet may have been hidden or removed since it was set, so it is repaired before
    // it is handed out.
    fixActive();
    return active.lock();
}
std::shared_ptr<excel::Sheets> WorkbookImpl::Worksheets() {
    enter(this, "Workbook.Worksheets");
    checkOpen();
    return std::make_shared<SheetsImpl>(core_, self(), true);
}
std::shared_ptr<excel::Sheets> WorkbookImpl::Sheets() {
    enter(this, "Workbook.Sheets");
    checkOpen();
    return std::make_shared<SheetsImpl>(core_, self(), false);
}
void WorkbookImpl::Activate() {
    auto c = enter(this, "Workbook.Activate");
    checkOpen();
    // An add-in workbook ignores the call without an error and the current active workbook stays.
    if (!isAddin) c->app->active = self();
}
void WorkbookImpl::Close(bool saveChanges) {
    auto c = enter(this, "Workbook.Close");
    checkOpen();
    // Saving happens only for a workbook that has a path; one that was never stored in a file is
    // closed without writing, even if saveChanges is true.
    if (saveChanges && !fullName.empty()) {
        std::string text = saveWorkbook(*this);
        std::ofstream out(com::toUtf8(fullName), std::ios::binary);
        // If the file cannot be opened, the error leaves before removeWorkbook, so the workbook
        // stays open and its sheets remain usable.
        if (!out || !(out << text)) raiseError(com::errAppDefined, u"Cannot save " + fullName);
    }
    c->app->removeWorkbook(this);
}
bool WorkbookImpl::IsAddin() {
    enter(this, "Workbook.IsAddin");
    return isAddin;
}
std::u16string WorkbookImpl::Title() {
    enter(this, "Workbook.Title");
    return title;
}

// ---- Workbooks ---------------------------------------------------------------

namespace {

// Accepts both kinds of slash, so "a/b\\c.json" gives "c.json". A path without a slash is returned
// whole.
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads and builds a workbook but does not register it; the caller passes it to addWorkbook.
// Storing the path lets Close write back to it and lets Open recognise a file that is already
// open. asAddin can only turn the add-in mark on, so a mark set by loadWorkbook stays.
std::shared_ptr<WorkbookImpl> openFile(const std::shared_ptr<Core>& c, const std::string& path, bool asAddin) {
    std::string text = readFile(path);
    auto wb = loadWorkbook(c, text, baseName(path));
    wb->fullName = com::fromUtf8(path);
    if (asAddin) wb->isAddin = true;
    return wb;
}

class WorkbooksImpl : public excel::Workbooks, public EngineObject {
public:
    using EngineObject::EngineObject;
    int64_t Count() override {
        auto c = enter(this, "Workbooks.Count");
        return static_cast<int64_t>(c->app->books.size());
    }
    WorkbookPtr Item(int64_t index) override {
        auto c = enter(this, "Workbooks.Item");
        auto& b = c->app->books;
        if (index < 1 || index > static_cast<int64_t>(b.size())) raiseError(com::errSubscript);
        return b[static_cast<size_t>(index - 1)];
    }
    WorkbookPtr Item(const std::u16string& name) override {
        auto c = enter(this, "Workbooks.Item");
        for (auto& b : c->app->books) {
            // A workbook can be named with or without its extension: "Report.xlsx" is found by
            // "report.xlsx" and by "report". Only the last dot counts, so "a.b.xlsx" is found by
            // "a.b" but not by "a". The first match in opening order wins.
            if (com::equalsNoCase(b->name, name)) return b;
            auto dot = b->name.rfind(u'.');
            if (dot != std::u16string::npos && com::equalsNoCase(b->name.substr(0, dot), name)) return b;
        }
        raiseError(com::errSubscript);
    }
    WorkbookPtr Add() override {
        auto c = enter(this, "Workbooks.Add");
        auto wb = std::make_shared<WorkbookImpl>(core_);
        // The counter only goes up, so the number of a closed workbook is not given out again.
        // Engine::newWorkbook draws from the same counter.
        wb->name = u"Book" + com::fromUtf8(std::to_string(++c->app->bookCounter));
        wb->sheets.push_back(newWorksheet(c, wb, u"Sheet1"));
        wb->setActive(wb->sheets.front());
        c->app->addWorkbook(wb);
        return wb;
    }
    WorkbookPtr Open(const std::u16string& path) override {
        auto c = enter(this, "Workbooks.Open");
        // A file that is already open is brought to the front and not read again, so unsaved
        // changes in it survive. Paths are compared exactly, so another spelling of the same path
        // counts as another file.
        for (auto& b : c->app->books)
            if (b->fullName == path) {
                c->app->active = b;
                return b;
            }
        try {
            auto wb = openFile(c, com::toUtf8(path), false);
            c->app->addWorkbook(wb);
            return wb;
        } catch (const std::runtime_error& e) {
            raiseError(com::errAppDefined, com::fromUtf8(e.what()));
        }
    }
};

class WorksheetFunctionImpl : public excel::WorksheetFunction, public EngineObject {
public:
    using EngineObject::EngineObject;
    double CountA(const RangePtr& r) override {
        enter(this, "WorksheetFunction.CountA");
        auto ri = rangeImpl(r);
        SheetSource src(ri->ws());
        double n = 0;
        // Each area is counted by itself and the results are added, so a cell that lies in two
        // overlapping areas counts twice.
        for (auto& a : ri->areas()) n += formula::countA(src, a.r1, a.c1, a.r2, a.c2);
        return n;
    }
    double CountIf(const RangePtr& r, const Variant& criteria) override {
        enter(this, "WorksheetFunction.CountIf");
        auto ri = rangeImpl(r);
        SheetSource src(ri->ws());
        Variant crit = criteria;
        // Criteria may be given as a cell; then its value is used, not the range object.
        if (auto cr = criteria.as<RangeImpl>()) crit = cr->Value();
        double n = 0;
        for (auto& a : ri->areas()) n += formula::countIf(src, a.r1, a.c1, a.r2, a.c2, crit);
        return n;
    }
    std::u16string Trim(const Variant& v) override {
        enter(this, "WorksheetFunction.Trim");
        return formula::trim(textOf(v, u"Trim"));
    }
    std::u16string Clean(const Variant& v) override {
        enter(this, "WorksheetFunction.Clean");
        return formula::clean(textOf(v, u"Clean"));
    }

private:
    // Reduces an argument to text for Trim and Clean. A range is replaced by its value first, so
    // the checks below see the cell's content: an error value in the cell fails the call, as does
    // a range whose value is an array. Numbers and logical values take their General form, so True
    // becomes "TRUE".
    static std::u16string textOf(const Variant& v, const std::u16string& fn) {
        Variant x = v;
        if (auto r = v.as<excel::Range>()) x = r->Value();
        if (x.isError() || x.isArray() || x.isObject())
            raiseError(com::errAppDefined, u"Unable to get the " + fn + u" property of the WorksheetFunction class");
        return display::general(x);
    }
};

class AutoCorrectImpl : public excel::AutoCorrect, public EngineObject {
public:
    using EngineObject::EngineObject;
    bool ReplaceText() override {
        auto c = enter(this, "AutoCorrect.ReplaceText");
        return c->app->replaceText;
    }
    void ReplaceText(bool v) override {
        auto c = enter(this, "AutoCorrect.ReplaceText");
        c->app->replaceText = v;
        c->app->record("AutoCorrect.ReplaceText", v);
    }
};

std::u16string fileNameOf(const std::u16string& path) {
    auto slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

class AddInsImpl : public excel::AddIns, public EngineObject {
public:
    using EngineObject::EngineObject;
    int64_t Count() override {
        auto c = enter(this, "AddIns.Count");
        return static_cast<int64_t>(c->app->addIns.size());
    }
    // Entries keep the order in which they were added. The list holds registered add-ins whether
    // or not they are installed, so an entry found here may have no open workbook.
    std::shared_ptr<AddIn> Item(int64_t index) override {
        auto c = enter(this, "AddIns.Item");
        auto& l = c->app->addIns;
        if (index < 1 || index > static_cast<int64_t>(l.size())) raiseError(com::errSubscript);
        return l[static_cast<size_t>(index - 1)];
    }
    std::shared_ptr<AddIn> Item(const std::u16string& title) override {
        auto c = enter(this, "AddIns.Item");
        for (auto& a : c->app->addIns)
            if (com::equalsNoCase(a->title, title)) return a;
        raiseError(com::errSubscript);
    }
    std::shared_ptr<AddIn> Add(const std::u16string& filename, bool copyFile) override {
        auto c = enter(this, "AddIns.Add");
        // The host refuses to register an add-in while no ordinary workbook is open. Add-in
        // workbooks do not count, as they are kept in another list.
        if (c->app->books.empty()) raiseError(com::errAppDefined, u"Add method of AddIns class failed");
        // Adding the same path twice gives back the existing entry, so its installed state is kept
        // and Count does not grow.
        for (auto& a : c->app->addIns)
            if (a->path == filename) return a;
        std::u16string title;
        try {
            // The file is loaded only to read its title and to prove that it can be read. This
            // workbook is dropped at the end of the block; the entry starts out not installed, and
            // Installed(true) loads the file again.
            auto wb = loadWorkbook(c, readFile(com::toUtf8(filename)), com::toUtf8(fileNameOf(filename)));
            title = wb->title;
        } catch (const std::runtime_error& e) {
            raiseError(com::errAppDefined, com::fromUtf8(e.what()));
        }
        auto a = std::make_shared<AddInImpl>(core_);
        a->path = filename;
        a->fileName = fileNameOf(filename);
        // A file without a title is listed under its name without the extension: "tools.xlam"
        // gives "tools". That is then the key for Item by title.
        if (title.empty()) {
            title = a->fileName;
            auto dot = title.rfind(u'.');
            if (dot != std::u16string::npos) title.resize(dot);
        }
        a->title = title;
        c->app->addIns.push_back(a);
        return a;
    }
};

}  // namespace

// ---- AddIn -------------------------------------------------------------------

std::u16string AddInImpl::Name() {
    enter(this, "AddIn.Name");
    return fileName;
}
std::u16string AddInImpl::Title() {
    enter(this, "AddIn.Title");
    return title;
}
std::u16string AddInImpl::FullName() {
    enter(this, "AddIn.FullName");
    return path;
}
// Installed is not a stored flag: it means that the add-in's workbook is still open. If that
// workbook is closed in another way, this turns false by itself.
bool AddInImpl::Installed() {
    enter(this, "AddIn.Installed");
    auto b = book.lock();
    return b && !b->closed;
}
void AddInImpl::Installed(bool v) {
    auto c = enter(this, "AddIn.Installed");
    auto b = book.lock();
    bool now = b && !b->closed;
    // Setting the state it already has does nothing, so a second True neither loads the file twice
    // nor replaces the open workbook.
    if (v == now) return;
    if (v) {
        try {
            auto wb = openFile(c, com::toUtf8(path), true);
            c->app->addWorkbook(wb);
            // Only a weak link is kept; the application's list owns the workbook. That is why it
            // is registered before this assignment and why the link must be locked before each
            // use.
            book = wb;
        } catch (const std::runtime_error& e) {
            raiseError(com::errAppDefined, com::fromUtf8(e.what()));
        }
    } else {
        // Closes the add-in's workbook and marks its sheets deleted. The entry itself stays in the
        // AddIns list and can be installed again.
        c->app->removeWorkbook(b.get());
        book.reset();
    }
}

// ---- Application -------------------------------------------------------------

void AppImpl::record(const char* name, Variant v) { core()->writes.push_back({name, std::move(v)}); }

void AppImpl::addWorkbook(const std::shared_ptr<WorkbookImpl>& wb) {
    // An add-in file opens hidden: not among Workbooks, never active.
    if (wb->isAddin) {
        addinBooks.push_back(wb);
        return;
    }
    // Being added makes an ordinary workbook the active one, so the last opened is in front.
    books.push_back(wb);
    active = wb;
}

// Takes a workbook out of whichever list holds it, marks it closed and picks a new active one.
// Null is ignored, and a workbook in neither list is not marked.
void AppImpl::removeWorkbook(WorkbookImpl* wb) {
    if (!wb) return;
    auto drop = [&](std::vector<std::shared_ptr<WorkbookImpl>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == wb) {
                // The list may hold the last reference, so this one keeps the workbook alive after
                // the erase while it and its sheets are marked.
                auto keep = *it;
                list.erase(it);
                keep->closed = true;
                // Callers may still hold pointers to these sheets. Marking them makes later member
                // calls raise an error where they would otherwise work on a closed workbook.
                for (auto& s : keep->sheets) internal(s)->markDeleted();
                return true;
            }
        return false;
    };
    if (!drop(books)) drop(addinBooks);
    auto a = active.lock();
    // If the erase freed the workbook, the weak link is already empty; if a caller still holds it,
    // the pointer or the closed mark tells. Closing a workbook in the background changes nothing
    // here. Otherwise the most recently added of those left becomes active.
    if (!a || a.get() == wb || a->closed) {
        if (books.empty()) active.reset();
        else active = books.back();
    }
}

std::shared_ptr<WorkbookImpl> AppImpl::activeBook() {
    auto a = active.lock();
    if (a && a->closed) return nullptr;
    return a;
}

// For members that cannot work without cells: it raises when no workbook is active, when no sheet
// is visible, or when the active sheet is a chart. ActiveCell and Selection return null in these
// cases and so do not use it.
std::shared_ptr<WorksheetImpl> AppImpl::activeWorksheet() {
    auto b = activeBook();
    if (!b) raiseError(com::errAppDefined);
    b->fixActive();
    auto ws = std::dynamic_pointer_cast<WorksheetImpl>(b->active.lock());
    if (!ws) raiseError(com::errAppDefined);
    return ws;
}

std::u16string AppImpl::Version() { return enter(this, "Application.Version")->version; }

WorkbookPtr AppImpl::ActiveWorkbook() {
    enter(this, "Application.ActiveWorkbook");
    return activeBook();
}
SheetPtr AppImpl::ActiveSheet() {
    enter(this, "Application.ActiveSheet");
    auto b = activeBook();
    if (!b) return nullptr;
    b->fixActive();
    return b->active.lock();
}
RangePtr AppImpl::ActiveCell() {
    enter(this, "Application.ActiveCell");
    auto b = activeBook();
    if (!b) return nullptr;
    // The active sheet is repaired first, so that the cell does not come from a sheet that has
    // been hidden or deleted.
    b->fixActive();
    auto ws = std::dynamic_pointer_cast<WorksheetImpl>(b->active.lock());
    if (!ws) return nullptr;
    return ws->makeRange({Rect{ws->activeRow, ws->activeCol, ws->activeRow, ws->activeCol}});
}
com::ObjectPtr AppImpl::Selection() {
    enter(this, "Application.Selection");
    auto b = activeBook();
    if (!b) return nullptr;
    b->fixActive();
    auto ws = std::dynamic_pointer_cast<WorksheetImpl>(b->active.lock());
    if (!ws) return nullptr;
    // A selected shape takes precedence over cells. The link is weak and the shape may be marked
    // deleted while someone still holds it, so both are checked; after that the cell selection
    // shows again.
    if (auto sh = ws->selectedShape.lock(); sh && !sh->deleted) return sh;
    return ws->makeRange(ws->selection);
}
RangePtr AppImpl::Cells() {
    enter(this, "Application.Cells");
    return activeWorksheet()->Cells();
}
RangePtr AppImpl::Range(const std::u16string& addr) {
    enter(this, "Application.Range");
    // The address is parsed before a workbook is looked for, so a bad address gives its own
    // message even when nothing is open.
    auto p = address::parse(addr);
    if (!p) raiseError(com::errAppDefined, u"Method 'Range' of object '_Global' failed");
    std::shared_ptr<WorksheetImpl> ws;
    if (p->sheet.empty()) {
        ws = activeWorksheet();
    } else {
        auto b = activeBook();
        if (!b) raiseError(com::errAppDefined);
        // A sheet name in the address, as in Data!A1, is looked up in the active workbook only. A
        // chart with that name counts as not found, since it has no cells.
        ws = b->worksheet(p->sheet);
        if (!ws) raiseError(com::errAppDefined, u"Method 'Range' of object '_Global' failed");
    }
    return ws->makeRange(p->areas);
}
RangePtr AppImpl::Intersect(const RangePtr& a, const RangePtr& b) {
    enter(this, "Application.Intersect");
    auto x = rangeImpl(a), y = rangeImpl(b);
    // Ranges on different sheets raise an error, while ranges on one sheet that do not touch give
    // null. Sheets are compared by identity, so equal names in two workbooks do not match.
    if (&x->ws() != &y->ws()) raiseError(com::errAppDefined, u"Method 'Intersect' of object '_Application' failed");
    std::vector<Rect> out;
    // Every area of one is cut with every area of the other, and each overlap becomes an area of
    // the result. A1:B2 with B2:C3 gives B2. Two ranges of two areas each can give up to four
    // areas, which are not merged here.
    for (auto& p : x->areas())
        for (auto& q : y->areas())
            if (auto r = store::intersect(p, q)) out.push_back(*r);
    if (out.empty()) return nullptr;
    return x->ws().makeRange(std::move(out));
}
std::shared_ptr<excel::Workbooks> AppImpl::Workbooks() {
    enter(this, "Application.Workbooks");
    return std::make_shared<WorkbooksImpl>(core_);
}
std::shared_ptr<excel::Sheets> AppImpl::Sheets() {
    enter(this, "Application.Sheets");
    // The collection is tied to the workbook that is active now; making another one active later
    // does not redirect it.
    auto b = activeBook();
    if (!b) raiseError(com::errObjectVariable);
    return std::make_shared<SheetsImpl>(core_, b, false);
}
std::shared_ptr<excel::Sheets> AppImpl::Worksheets() {
    enter(this, "Application.Worksheets");
    auto b = activeBook();
    if (!b) raiseError(com::errObjectVariable);
    return std::make_shared<SheetsImpl>(core_, b, true);
}
std::shared_ptr<excel::WorksheetFunction> AppImpl::WorksheetFunction() {
    enter(this, "Application.WorksheetFunction");
    return std::make_shared<WorksheetFunctionImpl>(core_);
}
std::shared_ptr<excel::AddIns> AppImpl::AddIns() {
    enter(this, "Application.AddIns");
    return std::make_shared<AddInsImpl>(core_);
}
std::shared_ptr<office::COMAddIns> AppImpl::COMAddIns() {
    enter(this, "Application.COMAddIns");
    return comAddIns;
}
std::shared_ptr<office::CommandBars> AppImpl::CommandBars() {
    enter(this, "Application.CommandBars");
    return commandBars;
}
std::shared_ptr<excel::AutoCorrect> AppImpl::AutoCorrect() {
    enter(this, "Application.AutoCorrect");
    return std::make_shared<AutoCorrectImpl>(core_);
}

bool AppImpl::DisplayAlerts() {
    enter(this, "Application.DisplayAlerts");
    return displayAlerts;
}
void AppImpl::DisplayAlerts(bool v) {
    enter(this, "Application.DisplayAlerts");
    displayAlerts = v;
    // Each assignment is logged, even if the value does not change, so the log shows the order of
    // writes. Delete reads this flag to decide whether to ask.
    record("DisplayAlerts", v);
}
bool AppImpl::ScreenUpdating() {
    enter(this, "Application.ScreenUpdating");
    return screenUpdating;
}
void AppImpl::ScreenUpdating(bool v) {
    enter(this, "Application.ScreenUpdating");
    screenUpdating = v;
    record("ScreenUpdating", v);
}
bool AppImpl::EnableEvents() {
    enter(this, "Application.EnableEvents");
    return enableEvents;
}
void AppImpl::EnableEvents(bool v) {
    enter(this, "Application.EnableEvents");
    enableEvents = v;
    record("EnableEvents", v);
}
long AppImpl::EnableCancelKey() {
    enter(this, "Application.EnableCancelKey");
    return enableCancelKey;
}
void AppImpl::EnableCancelKey(long v) {
    enter(this, "Application.EnableCancelKey");
    // The constants form one unbroken range from 0 to 2, so two comparisons are enough. A refused
    // value is neither stored nor logged.
    if (v < xlDisabled || v > xlErrorHandler) raiseError(com::errAppDefined);
    enableCancelKey = v;
    record("EnableCancelKey", v);
}
long AppImpl::Calculation() {
    enter(this, "Application.Calculation");
    return calculation;
}
void AppImpl::Calculation(long v) {
    enter(this, "Application.Calculation");
    if (v != xlCalculationManual && v != xlCalculationAutomatic && v != 2 /* semi-automatic */)
        raiseError(com::errAppDefined);
    calculation = v;
    record("Calculation", v);
}
long AppImpl::CutCopyMode() {
    enter(this, "Application.CutCopyMode");
    return cutCopyMode;
}
void AppImpl::CutCopyMode(long v) {
    auto c = enter(this, "Application.CutCopyMode");
    // Only 0 has an effect: it ends copy mode and drops what was copied, so nothing is left to
    // paste. Other values leave the mode alone but still appear in the log.
    if (v == 0) {
        cutCopyMode = 0;
        c->clipboard.reset();
    }
    record("CutCopyMode", v);
}
Variant AppImpl::StatusBar() {
    enter(this, "Application.StatusBar");
    return statusBar;
}
void AppImpl::StatusBar(const Variant& v) {
    enter(this, "Application.StatusBar");
    // True is stored as False, so reading it back gives False. The log below keeps the value as it
    // was assigned.
    statusBar = v.isBool() && v.asBool() ? Variant(false) : v;
    record("StatusBar", v);
}

// ---- Engine ------------------------------------------------------------------

namespace {

// The outer control of the engine, used by the host program and not by the code that runs against
// the object model. It owns the shared Core. Its methods call the lists directly and do not go
// through enter.
class EngineImpl : public Engine {
public:
    explicit EngineImpl(std::u16string version) : core_(std::make_shared<Core>()) {
        core_->version = std::move(version);
        core_->app = std::make_shared<AppImpl>(core_);
    }
    ~EngineImpl() override {
        // Break the links from the shared state to the objects.
        core_->clipboard.reset();
        core_->app.reset();
    }

    std::shared_ptr<Application> application() override { return core_->app; }
    void setVersion(std::u16string v) override { core_->version = std::move(v); }
    void setCOMAddIns(std::shared_ptr<office::COMAddIns> a) override { core_->app->comAddIns = std::move(a); }
    void setCommandBars(std::shared_ptr<office::CommandBars> b) override { core_->app->commandBars = std::move(b); }
    // Refers to the live log, not a copy: later property writes show up in it, and
    // clearPropertyWrites empties it for whoever holds the reference.
    const std::vector<PropertyWrite>& propertyWrites() override { return core_->writes; }
    void clearPropertyWrites() override { core_->writes.clear(); }

    WorkbookPtr newWorkbook(const std::u16string& name) override {
        auto& app = *core_->app;
        auto wb = std::make_shared<WorkbookImpl>(core_);
        wb->name = name.empty() ? u"Book" + com::fromUtf8(std::to_string(++app.bookCounter)) : name;
        wb->sheets.push_back(newWorksheet(core_, wb, u"Sheet1"));
        wb->setActive(wb->sheets.front());
        app.addWorkbook(wb);
        return wb;
    }
    WorkbookPtr openWorkbookFile(const std::string& path) override {
        // Read errors reach the caller as the C++ exceptions they are; only Workbooks.Open turns
        // them into host errors.
        auto wb = openFile(core_, path, false);
        core_->app->addWorkbook(wb);
        return wb;
    }
    WorkbookPtr loadWorkbookJson(const std::string& json, const std::string& sourceName) override {
        auto wb = loadWorkbook(core_, json, sourceName);
        core_->app->addWorkbook(wb);
        return wb;
    }
    std::string saveWorkbookJson(const WorkbookPtr& wb) override { return saveWorkbook(*book(wb)); }
    void saveWorkbookFile(const WorkbookPtr& wb, const std::string& path) override {
        // The text is built completely before any file is opened, so a workbook that is closed or
        // cannot be saved leaves the disk untouched.
        std::string text = saveWorkbook(*book(wb));
        std::string tmp = path + ".tmp";
        {
            // Writing goes to a temporary file next to the target, so a failed write does not
            // damage the old one. The explicit flush brings buffered write errors out while they
            // can still be reported, and the block closes the stream before the rename.
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out || !(out << text) || !out.flush()) throw std::runtime_error(path + ": cannot be written");
        }
        if (std::rename(tmp.c_str(), path.c_str()) != 0) {
            std::remove(tmp.c_str());
            throw std::runtime_error(path + ": cannot be written");
        }
    }

    WorksheetPtr addWorksheet(const WorkbookPtr& wbp, const std::u16string& name) override {
        auto wb = book(wbp);
        // An empty name asks for the next free one. Both kinds then pass the same check, which
        // raises before anything is created. The sheet goes to the end and does not become active.
        auto n = name.empty() ? nextName(*wb, u"Sheet") : name;
        checkNewName(*wb, n);
        auto ws = newWorksheet(core_, wb, n);
        wb->sheets.push_back(ws);
        return ws;
    }
    SheetPtr addChartSheet(const WorkbookPtr& wbp, const std::u16string& name) override {
        auto wb = book(wbp);
        auto n = name.empty() ? nextName(*wb, u"Chart") : name;
        checkNewName(*wb, n);
        auto ch = newChart(core_, wb, n);
        wb->sheets.push_back(ch);
        return ch;
    }
    void setProtected(const SheetPtr& sheet, bool on) override {
        auto si = internal(sheet);
        if (!si) raiseError(com::errObjectRequired);
        // Sets the flag that ProtectContents reports. It works on both kinds of sheet, and on a
        // sheet that is not active or visible.
        si->sd.prot = on;
    }
    std::shared_ptr<Shape> addShape(const WorksheetPtr& ws, const ShapeSpec& spec) override {
        auto w = std::dynamic_pointer_cast<WorksheetImpl>(ws);
        if (!w) raiseError(com::errObjectRequired);
        auto s = makeShape(core_, w, spec);
        w->shapes.push_back(s);
        return s;
    }
    void addComment(const RangePtr& cell, const std::u16string& text) override {
        auto r = rangeImpl(cell);
        // Only the top left cell of the first area gets the comment: for B2:C5 that is B2. The
        // cell is created if it did not exist, and an earlier comment is replaced.
        const Rect& a = r->areas().front();
        r->ws().cells.ensure(a.r1, a.c1).ext().comment = text;
    }
    void selectShape(const std::shared_ptr<Shape>& shape) override {
        auto s = std::dynamic_pointer_cast<ShapeImpl>(shape);
        if (!s) raiseError(com::errObjectRequired);
        auto ws = s->sheet.lock();
        if (!ws) raiseError(com::errObjectRequired);
        // Marks the shape as selected on its own sheet but does not activate that sheet, so
        // Selection returns it only while that sheet is the active one.
        ws->selectedShape = s;
    }
    EntryResult typeEntry(const RangePtr& cell, const std::u16string& typed) override;

    // Plans an error for the k-th matching call, counted from now. A null target matches any
    // object, and k below 1 is treated as 1, the next call. With k = 3, two calls pass and the
    // third raises. The member is a name such as "Worksheet.Name", or "*" for the count over all
    // members.
    void injectFault(const com::Object* target, const std::string& member, int k, long errNumber,
                     bool persistent) override {
        core_->faults[member].push_back({target, std::max(k, 1), errNumber, persistent});
    }
    void clearFaults() override {
        core_->faults.clear();
        // The counter goes back to 0 together with the plans, so a new run starts from a known
        // state.
        core_->faultsFired = 0;
    }
    int64_t faultsFired() const override { return core_->faultsFired; }
    void setAlertHandler(std::function<bool(const std::u16string&)> h) override { core_->alertHandler = std::move(h); }
    std::vector<WorkbookPtr> addinWorkbooks() override {
        return {core_->app->addinBooks.begin(), core_->app->addinBooks.end()};
    }
    uint64_t formulaEvaluations() override { return core_->calc.evaluations(); }

private:
    // Guards the methods that take a workbook from outside: null, an object of another class and a
    // closed workbook all raise the same error.
    static std::shared_ptr<WorkbookImpl> book(const WorkbookPtr& wb) {
        auto b = std::dynamic_pointer_cast<WorkbookImpl>(wb);
        if (!b || b->closed) raiseError(com::errObjectRequired);
        return b;
    }
    // Starts at 1 and takes the first gap, so with Sheet1 and Sheet3 present the result is Sheet2.
    // Names of charts count as taken too.
    static std::u16string nextName(const WorkbookImpl& wb, const std::u16string& base) {
        for (int n = 1;; ++n) {
            auto name = base + com::fromUtf8(std::to_string(n));
            if (!wb.findSheet(name)) return name;
        }
    }
    static void checkNewName(const WorkbookImpl& wb, const std::u16string& n) {
        if (!validSheetName(n) || wb.findSheet(n)) raiseError(com::errAppDefined, u"Invalid sheet name: " + n);
    }
    std::shared_ptr<Core> core_;
};

}  // namespace

// Declared outside the unnamed namespace on purpose: inside it, the declaration would mean a
// separate function private to this source file. EngineImpl::typeEntry needs it, so its body
// follows here and not in the class.
EntryResult typeEntryImpl(const std::shared_ptr<Core>& core, const RangePtr& cell, const std::u16string& typed);

EntryResult EngineImpl::typeEntry(const RangePtr& cell, const std::u16string& typed) {
    return typeEntryImpl(core_, cell, typed);
}

}  // namespace excel::impl

namespace excel {
// The one place where the concrete class becomes an Engine; EngineImpl sits in an unnamed
// namespace, so other source files can create it only through this call.
std::shared_ptr<Engine> Engine::create(std::u16string version) {
    return std::make_shared<impl::EngineImpl>(std::move(version));
}
}  // namespace excel
