#include "platform/excel/win32/model_server.h"

#include <olectl.h>

#include <cmath>
#include <map>
#include <vector>

#include "platform/com/text.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/late_bound.h"
#include "platform/excel/win32/model_members.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"
#include "platform/office/win32/office_interfaces.h"

namespace excel::win32 {

namespace {

using com::ObjectPtr;
using com::Variant;
using com::win32::Call;
namespace m = members;

constexpr long errArgNotOptional = 449;

// Asked of an IDispatch to learn whether it is one of ours: {4E0D7A2B-93C1-4F55-8A6E-1B2C3D4E5F60}.
constexpr IID IID_Served = {0x4E0D7A2B, 0x93C1, 0x4F55, {0x8A, 0x6E, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};

// A foreign object that came in: kept as its IDispatch so that it can go out again.
struct Foreign : com::Object {
    com::win32::DispatchRef ref;
};

// Range.Rows and Range.Columns give a range that counts and indexes rows (columns).
enum class Lines { Cells, Rows, Columns };
struct LinesOf : com::Object {
    RangePtr range;
    Lines lines;
};

class Served;
using Handler = Variant (*)(Served&, Call&);

struct ClassTable {
    const m::Member* members = nullptr;
    long count = 0;
    std::vector<Handler> handlers;  // by DISPID
    bool hasDefault = false;        // DISPID_VALUE: Item, or for a range without arguments Value
    long defaultId = 0;
    long defaultNoArgsId = 0;

    template <size_t N>
    ClassTable(const m::Member (&all)[N], long dflt = 0, long dfltNoArgs = 0)
        : members(all), count(N), handlers(N + 1), hasDefault(dflt != 0), defaultId(dflt),
          defaultNoArgsId(dfltNoArgs ? dfltNoArgs : dflt) {}
    void on(const m::Member& mb, Handler h) { handlers.at(mb.id) = h; }
};

struct ButtonBinding;
std::map<DWORD, ButtonBinding>& bindings();
void pruneBindings();

class Served;

// The served object of each engine object that has one: an object crosses as the same COM
// identity for as long as someone holds it, as the application's own objects do.
std::map<const com::Object*, Served*>& servedOnes() {
    static std::map<const com::Object*, Served*> all;
    return all;
}

class Served final : public com::win32::DispatchObject {
public:
    Served(ObjectPtr o, const ClassTable& t, Lines lines = Lines::Cells)
        : DispatchObject(serverCodec()), obj_(std::move(o)), table_(t), lines_(lines) {
        container_.owner = this;
        if (lines_ == Lines::Cells) servedOnes()[obj_.get()] = this;
    }
    ~Served() override {
        auto& all = servedOnes();
        auto it = all.find(obj_.get());
        if (it != all.end() && it->second == this) all.erase(it);
    }
    template <class T>
    T& as() {
        return static_cast<T&>(*obj_);
    }
    const ObjectPtr& object() const { return obj_; }
    Lines lines() const { return lines_; }

private:
    DISPID idOf(std::u16string_view name) const override {
        for (long i = 0; i < table_.count; ++i)
            if (com::equalsNoCase(table_.members[i].name, name)) return table_.members[i].id;
        return DISPID_UNKNOWN;
    }
    bool has(DISPID id) const override {
        return (id == DISPID_VALUE && table_.hasDefault) || (id >= 1 && id <= table_.count);
    }
    Variant call(DISPID id, Call& c) override {
        if (id == DISPID_VALUE) {
            const size_t indexes = c.args.size() - (c.isPut() ? 1 : 0);
            id = indexes == 0 ? table_.defaultNoArgsId : table_.defaultId;
        }
        const m::Member& mb = table_.members[id - 1];
        if (c.isPut() && !(mb.kinds & m::Put)) com::raiseError(com::errNotSupported);
        Handler h = table_.handlers.at(id);
        if (!h) com::raiseError(com::errNotSupported);
        return h(*this, c);
    }
    bool queryOther(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_Served)) {
            *out = static_cast<IDispatch*>(this);
            return true;
        }
        if (IsEqualIID(iid, IID_IConnectionPointContainer) &&
            std::dynamic_pointer_cast<office::CommandBarButton>(obj_)) {
            *out = static_cast<IConnectionPointContainer*>(&container_);
            return true;
        }
        return false;
    }

    // A button's events: one connection point, bound to the button itself so that a sink
    // stays advised however many times the button crosses.
    struct Container : IConnectionPointContainer {
        Served* owner;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override { return owner->QueryInterface(iid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }
        HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
            if (out) *out = nullptr;
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
    };

    ObjectPtr obj_;
    const ClassTable& table_;
    Lines lines_;
    Container container_;
};

// ---- arguments ----------------------------------------------------------------

bool given(const Call& c, size_t i) { return i < c.args.size() && !com::win32::isMissing(c.args[i]); }

void atMost(const Call& c, size_t n) {
    if (c.args.size() > n + (c.isPut() ? 1 : 0)) com::raiseError(com::win32::errWrongArgCount);
}

const Variant& arg(const Call& c, size_t i) {
    if (!given(c, i)) com::raiseError(errArgNotOptional, u"Argument not optional");
    return c.args[i];
}

const Variant& putValue(const Call& c) { return c.args.back(); }
Variant optArg(const Call& c, size_t i) { return given(c, i) ? c.args[i] : Variant(); }

std::u16string text(const Variant& v) { return v.toText(); }
long lng(const Variant& v) { return com::roundToLong(v.toNumber()); }
int64_t whole(const Variant& v) {
    const double d = std::nearbyint(v.toNumber());
    if (!(std::fabs(d) < 9.2e18)) com::raiseError(com::errOverflow, u"Overflow");
    return static_cast<int64_t>(d);
}
Variant num(int64_t n) { return Variant(static_cast<double>(n)); }

// An object argument: Nothing is null; anything but an object of type T raises 13.
template <class T>
std::shared_ptr<T> object(const Variant& v) {
    if (!v.isObject()) com::raiseError(com::errTypeMismatch);
    if (!v.asObject()) return nullptr;
    auto p = std::dynamic_pointer_cast<T>(v.asObject());
    if (!p) com::raiseError(com::errTypeMismatch);
    return p;
}

template <class T>
std::shared_ptr<T> optObject(const Call& c, size_t i) {
    return given(c, i) ? object<T>(c.args[i]) : nullptr;
}

ObjectPtr lines(RangePtr r, Lines l) {
    if (!r) return nullptr;
    auto o = std::make_shared<LinesOf>();
    o->range = std::move(r);
    o->lines = l;
    return o;
}

// A property: get, or put with the value last.
template <class G, class P>
Variant prop(const Call& c, G get, P put) {
    atMost(c, 0);
    if (c.isPut()) {
        put(putValue(c));
        return {};
    }
    return get();
}

#define TV_ON(cls, member) t.on(m::cls::member, +[](Served & s, Call & c) -> Variant
#define TV_SELF(cls) auto& o = s.as<cls>()

// ---- the tables ----------------------------------------------------------------

const ClassTable& applicationTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Application::all);
        TV_ON(Application, Version) { return s.as<Application>().Version(); });
        TV_ON(Application, ActiveWorkbook) { return Variant(s.as<Application>().ActiveWorkbook()); });
        TV_ON(Application, ActiveSheet) { return Variant(s.as<Application>().ActiveSheet()); });
        TV_ON(Application, ActiveCell) { return Variant(s.as<Application>().ActiveCell()); });
        TV_ON(Application, Selection) { return Variant(s.as<Application>().Selection()); });
        TV_ON(Application, Cells) {
            TV_SELF(Application);
            atMost(c, 2);
            if (given(c, 0)) return Variant(o.Cells()->Cells(whole(arg(c, 0)), whole(arg(c, 1))));
            return Variant(o.Cells());
        });
        TV_ON(Application, Range) {
            atMost(c, 1);
            return Variant(s.as<Application>().Range(text(arg(c, 0))));
        });
        TV_ON(Application, Intersect) {
            atMost(c, 2);
            return Variant(s.as<Application>().Intersect(object<excel::Range>(arg(c, 0)), object<excel::Range>(arg(c, 1))));
        });
        TV_ON(Application, Workbooks) { return Variant(s.as<Application>().Workbooks()); });
        TV_ON(Application, Sheets) { return Variant(s.as<Application>().Sheets()); });
        TV_ON(Application, Worksheets) { return Variant(s.as<Application>().Worksheets()); });
        TV_ON(Application, WorksheetFunction) { return Variant(s.as<Application>().WorksheetFunction()); });
        TV_ON(Application, AddIns) { return Variant(s.as<Application>().AddIns()); });
        TV_ON(Application, COMAddIns) { return Variant(s.as<Application>().COMAddIns()); });
        TV_ON(Application, CommandBars) { return Variant(s.as<Application>().CommandBars()); });
        TV_ON(Application, AutoCorrect) { return Variant(s.as<Application>().AutoCorrect()); });
        TV_ON(Application, DisplayAlerts) {
            TV_SELF(Application);
            return prop(c, [&] { return Variant(o.DisplayAlerts()); }, [&](const Variant& v) { o.DisplayAlerts(v.toBool()); });
        });
        TV_ON(Application, ScreenUpdating) {
            TV_SELF(Application);
            return prop(c, [&] { return Variant(o.ScreenUpdating()); }, [&](const Variant& v) { o.ScreenUpdating(v.toBool()); });
        });
        TV_ON(Application, EnableEvents) {
            TV_SELF(Application);
            return prop(c, [&] { return Variant(o.EnableEvents()); }, [&](const Variant& v) { o.EnableEvents(v.toBool()); });
        });
        TV_ON(Application, EnableCancelKey) {
            TV_SELF(Application);
            return prop(c, [&] { return Variant(o.EnableCancelKey()); }, [&](const Variant& v) { o.EnableCancelKey(lng(v)); });
        });
        TV_ON(Application, Calculation) {
            TV_SELF(Application);
            return prop(c, [&] { return Variant(o.Calculation()); }, [&](const Variant& v) { o.Calculation(lng(v)); });
        });
        TV_ON(Application, CutCopyMode) {
            TV_SELF(Application);
            // The host reads False for no mode and takes True or False as well as numbers.
            return prop(
                c, [&] { const long v = o.CutCopyMode(); return v == 0 ? Variant(false) : Variant(v); },
                [&](const Variant& v) { o.CutCopyMode(v.isBool() ? (v.asBool() ? 1 : 0) : lng(v)); });
        });
        TV_ON(Application, StatusBar) {
            TV_SELF(Application);
            return prop(c, [&] { return o.StatusBar(); }, [&](const Variant& v) { o.StatusBar(v); });
        });
        return t;
    }();
    return table;
}

const ClassTable& workbooksTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Workbooks::all, m::Workbooks::Item.id);
        TV_ON(Workbooks, Count) { return num(s.as<Workbooks>().Count()); });
        TV_ON(Workbooks, Item) {
            TV_SELF(Workbooks);
            atMost(c, 1);
            const Variant& i = arg(c, 0);
            return Variant(i.isString() ? o.Item(i.asString()) : o.Item(whole(i)));
        });
        TV_ON(Workbooks, Add) { atMost(c, 1); return Variant(s.as<Workbooks>().Add()); });
        TV_ON(Workbooks, Open) { return Variant(s.as<Workbooks>().Open(text(arg(c, 0)))); });
        return t;
    }();
    return table;
}

const ClassTable& workbookTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Workbook::all);
        TV_ON(Workbook, Name) { return s.as<Workbook>().Name(); });
        TV_ON(Workbook, FullName) { return s.as<Workbook>().FullName(); });
        TV_ON(Workbook, ActiveSheet) { return Variant(s.as<Workbook>().ActiveSheet()); });
        TV_ON(Workbook, Worksheets) { return Variant(s.as<Workbook>().Worksheets()); });
        TV_ON(Workbook, Sheets) { return Variant(s.as<Workbook>().Sheets()); });
        TV_ON(Workbook, Activate) { atMost(c, 0); s.as<Workbook>().Activate(); return {}; });
        TV_ON(Workbook, Close) {
            atMost(c, 3);
            s.as<Workbook>().Close(given(c, 0) && c.args[0].toBool());
            return {};
        });
        TV_ON(Workbook, IsAddin) { return s.as<Workbook>().IsAddin(); });
        TV_ON(Workbook, Title) { return s.as<Workbook>().Title(); });
        return t;
    }();
    return table;
}

const ClassTable& sheetsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Sheets::all, m::Sheets::Item.id);
        TV_ON(Sheets, Count) { return num(s.as<Sheets>().Count()); });
        TV_ON(Sheets, Item) {
            TV_SELF(Sheets);
            atMost(c, 1);
            const Variant& i = arg(c, 0);
            return Variant(i.isString() ? o.Item(i.asString()) : o.Item(whole(i)));
        });
        return t;
    }();
    return table;
}

// Sheet's members, for chart sheets and worksheets alike.
void sheetMembers(ClassTable& t) {
    TV_ON(Sheet, Type) { return Variant(s.as<Sheet>().Type()); });
    TV_ON(Sheet, Name) {
        TV_SELF(Sheet);
        return prop(c, [&] { return Variant(o.Name()); }, [&](const Variant& v) { o.Name(text(v)); });
    });
    TV_ON(Sheet, Visible) {
        TV_SELF(Sheet);
        return prop(c, [&] { return Variant(o.Visible()); },
                    [&](const Variant& v) { o.Visible(v.isBool() ? (v.asBool() ? xlSheetVisible : xlSheetHidden) : lng(v)); });
    });
    TV_ON(Sheet, Delete) { atMost(c, 0); s.as<Sheet>().Delete(); return {}; });
    TV_ON(Sheet, Copy) {
        atMost(c, 2);
        // Only a copy placed before a sheet is made here.
        if (given(c, 1)) com::raiseError(com::errInvalidCall, u"Copy After is not supported");
        s.as<Sheet>().Copy(optObject<excel::Sheet>(c, 0));
        return {};
    });
    TV_ON(Sheet, Activate) { atMost(c, 0); s.as<Sheet>().Activate(); return {}; });
    TV_ON(Sheet, Select) { atMost(c, 1); s.as<Sheet>().Select(); return {}; });
    TV_ON(Sheet, Index) { return num(s.as<Sheet>().Index()); });
    TV_ON(Sheet, Parent) { return Variant(s.as<Sheet>().Parent()); });
    TV_ON(Sheet, ProtectContents) { return s.as<Sheet>().ProtectContents(); });
}

const ClassTable& sheetTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Sheet::all);
        sheetMembers(t);
        return t;
    }();
    return table;
}

const ClassTable& worksheetTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Worksheet::all);
        sheetMembers(t);  // the same names come first in both lists, so the DISPIDs agree
        TV_ON(Worksheet, UsedRange) { return Variant(s.as<Worksheet>().UsedRange()); });
        TV_ON(Worksheet, Cells) {
            TV_SELF(Worksheet);
            atMost(c, 2);
            if (given(c, 0)) return Variant(o.Cells()->Cells(whole(arg(c, 0)), whole(arg(c, 1))));
            return Variant(o.Cells());
        });
        TV_ON(Worksheet, Range) {
            TV_SELF(Worksheet);
            atMost(c, 2);
            const Variant& a = arg(c, 0);
            if (a.isString() && !given(c, 1)) return Variant(o.Range(a.asString()));
            if (a.isString()) return Variant(o.Range(o.Range(a.asString()), object<excel::Range>(arg(c, 1))));
            auto b = arg(c, 1);
            return Variant(o.Range(object<excel::Range>(a), b.isString() ? o.Range(b.asString()) : object<excel::Range>(b)));
        });
        TV_ON(Worksheet, Rows) {
            TV_SELF(Worksheet);
            atMost(c, 1);
            return Variant(lines(given(c, 0) ? o.Rows()->Rows(whole(c.args[0])) : o.Rows(), Lines::Rows));
        });
        TV_ON(Worksheet, Columns) {
            TV_SELF(Worksheet);
            atMost(c, 1);
            return Variant(lines(given(c, 0) ? o.Columns()->Columns(whole(c.args[0])) : o.Columns(), Lines::Columns));
        });
        TV_ON(Worksheet, Evaluate) { atMost(c, 1); return s.as<Worksheet>().Evaluate(text(arg(c, 0))); });
        TV_ON(Worksheet, Shapes) { return Variant(s.as<Worksheet>().Shapes()); });
        TV_ON(Worksheet, DrawingObjects) { atMost(c, 0); return Variant(s.as<Worksheet>().DrawingObjects()); });
        TV_ON(Worksheet, Pictures) { atMost(c, 0); return Variant(s.as<Worksheet>().Pictures()); });
        TV_ON(Worksheet, ChartObjects) { atMost(c, 0); return Variant(s.as<Worksheet>().ChartObjects()); });
        TV_ON(Worksheet, Comments) { return Variant(s.as<Worksheet>().Comments()); });
        return t;
    }();
    return table;
}

const ClassTable& areasTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Areas::all, m::Areas::Item.id);
        TV_ON(Areas, Count) { return num(s.as<Areas>().Count()); });
        TV_ON(Areas, Item) { atMost(c, 1); return Variant(s.as<Areas>().Item(whole(arg(c, 0)))); });
        return t;
    }();
    return table;
}

const ClassTable& rangeTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Range::all, m::Range::Item.id, m::Range::Value.id);
        TV_ON(Range, Worksheet) { return Variant(s.as<Range>().Worksheet()); });
        TV_ON(Range, Value) {
            TV_SELF(Range);
            atMost(c, 1);  // RangeValueDataType is taken and left alone
            if (c.isPut()) {
                o.Value(putValue(c));
                return {};
            }
            return o.Value();
        });
        TV_ON(Range, Text) { return s.as<Range>().Text(); });
        TV_ON(Range, Formula) {
            TV_SELF(Range);
            return prop(c, [&] { return Variant(o.Formula()); }, [&](const Variant& v) { o.Formula(text(v)); });
        });
        TV_ON(Range, HasFormula) { return s.as<Range>().HasFormula(); });
        TV_ON(Range, NumberFormat) {
            TV_SELF(Range);
            return prop(c, [&] { return Variant(o.NumberFormat()); }, [&](const Variant& v) { o.NumberFormat(text(v)); });
        });
        TV_ON(Range, Count) {
            TV_SELF(Range);
            switch (s.lines()) {
                case Lines::Rows: return num(o.RowsCount());
                case Lines::Columns: return num(o.ColumnsCount());
                default: return num(o.Count());
            }
        });
        TV_ON(Range, Address) {
            // RowAbsolute, ColumnAbsolute, ReferenceStyle, External, RelativeTo: addresses
            // are absolute A1 here.
            atMost(c, 5);
            for (size_t i : {0u, 1u})
                if (given(c, i) && !c.args[i].toBool()) com::raiseError(com::errInvalidCall, u"Relative addresses are not supported");
            if (given(c, 2) && lng(c.args[2]) != 1) com::raiseError(com::errInvalidCall, u"Only A1 references are supported");
            if (given(c, 4)) com::raiseError(com::errInvalidCall, u"RelativeTo is not supported");
            return s.as<Range>().Address(given(c, 3) && c.args[3].toBool());
        });
        TV_ON(Range, Cells) {
            TV_SELF(Range);
            atMost(c, 2);
            if (given(c, 0)) return Variant(o.Cells(whole(arg(c, 0)), whole(arg(c, 1))));
            return Variant(o.Cells());
        });
        TV_ON(Range, Item) {
            TV_SELF(Range);
            atMost(c, 2);
            if (given(c, 1)) return Variant(o.Cells(whole(arg(c, 0)), whole(c.args[1])));
            const int64_t i = whole(arg(c, 0));
            switch (s.lines()) {
                case Lines::Rows: return Variant(lines(o.Rows(i), Lines::Rows));
                case Lines::Columns: return Variant(lines(o.Columns(i), Lines::Columns));
                default: return Variant(o.Item(i));
            }
        });
        TV_ON(Range, Rows) {
            TV_SELF(Range);
            atMost(c, 1);
            return Variant(lines(given(c, 0) ? o.Rows(whole(c.args[0])) : o.Rows(), Lines::Rows));
        });
        TV_ON(Range, Columns) {
            TV_SELF(Range);
            atMost(c, 1);
            return Variant(lines(given(c, 0) ? o.Columns(whole(c.args[0])) : o.Columns(), Lines::Columns));
        });
        TV_ON(Range, Row) { return num(s.as<Range>().Row()); });
        TV_ON(Range, Column) { return num(s.as<Range>().Column()); });
        TV_ON(Range, EntireRow) { return Variant(s.as<Range>().EntireRow()); });
        TV_ON(Range, EntireColumn) { return Variant(s.as<Range>().EntireColumn()); });
        TV_ON(Range, Offset) {
            atMost(c, 2);
            return Variant(s.as<Range>().Offset(given(c, 0) ? whole(c.args[0]) : 0, given(c, 1) ? whole(c.args[1]) : 0));
        });
        TV_ON(Range, Resize) {
            TV_SELF(Range);
            atMost(c, 2);
            return Variant(o.Resize(given(c, 0) ? whole(c.args[0]) : o.RowsCount(),
                                    given(c, 1) ? whole(c.args[1]) : o.ColumnsCount()));
        });
        TV_ON(Range, End) { atMost(c, 1); return Variant(s.as<Range>().End(lng(arg(c, 0)))); });
        TV_ON(Range, Areas) { return Variant(s.as<Range>().Areas()); });
        TV_ON(Range, SpecialCells) {
            atMost(c, 2);
            if (given(c, 1)) com::raiseError(com::errInvalidCall, u"SpecialCells Value is not supported");
            return Variant(s.as<Range>().SpecialCells(lng(arg(c, 0))));
        });
        TV_ON(Range, Delete) {
            atMost(c, 1);
            s.as<Range>().Delete(given(c, 0) ? std::optional<long>(lng(c.args[0])) : std::nullopt);
            return {};
        });
        TV_ON(Range, ClearContents) { atMost(c, 0); s.as<Range>().ClearContents(); return {}; });
        TV_ON(Range, ClearComments) { atMost(c, 0); s.as<Range>().ClearComments(); return {}; });
        TV_ON(Range, Find) {
            atMost(c, 9);  // MatchByte and SearchFormat are taken and left alone
            return Variant(s.as<Range>().Find(arg(c, 0), optObject<excel::Range>(c, 1),
                                              given(c, 2) ? lng(c.args[2]) : xlValues, given(c, 3) ? lng(c.args[3]) : xlWhole,
                                              given(c, 4) ? lng(c.args[4]) : xlByRows, given(c, 5) ? lng(c.args[5]) : xlNext,
                                              given(c, 6) && c.args[6].toBool()));
        });
        TV_ON(Range, Interior) { return Variant(s.as<Range>().Interior()); });
        TV_ON(Range, Copy) {
            atMost(c, 1);
            s.as<Range>().Copy(optObject<excel::Range>(c, 0));
            return {};
        });
        TV_ON(Range, PasteSpecial) {
            atMost(c, 4);
            s.as<Range>().PasteSpecial(given(c, 0) ? lng(c.args[0]) : xlPasteAll,
                                       given(c, 1) ? lng(c.args[1]) : xlPasteSpecialOperationNone,
                                       given(c, 2) && c.args[2].toBool(), given(c, 3) && c.args[3].toBool());
            return {};
        });
        TV_ON(Range, Select) { atMost(c, 0); s.as<Range>().Select(); return {}; });
        TV_ON(Range, Activate) { atMost(c, 0); s.as<Range>().Activate(); return {}; });
        TV_ON(Range, Validation) { return Variant(s.as<Range>().Validation()); });
        TV_ON(Range, Comment) { return Variant(s.as<Range>().Comment()); });
        return t;
    }();
    return table;
}

const ClassTable& interiorTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Interior::all);
        TV_ON(Interior, ColorIndex) {
            TV_SELF(Interior);
            return prop(c, [&] { return o.ColorIndex(); }, [&](const Variant& v) { o.ColorIndex(v); });
        });
        return t;
    }();
    return table;
}

#define TV_TEXT_PROP(ns, cls, member)                                                                   \
    TV_ON(ns, member) {                                                                                 \
        TV_SELF(cls);                                                                                   \
        return prop(c, [&] { return Variant(o.member()); }, [&](const Variant& v) { o.member(text(v)); }); \
    })
#define TV_BOOL_PROP(ns, cls, member)                                                                      \
    TV_ON(ns, member) {                                                                                    \
        TV_SELF(cls);                                                                                      \
        return prop(c, [&] { return Variant(o.member()); }, [&](const Variant& v) { o.member(v.toBool()); }); \
    })

const ClassTable& validationTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Validation::all);
        TV_ON(Validation, Delete) { atMost(c, 0); s.as<Validation>().Delete(); return {}; });
        TV_ON(Validation, Add) {
            atMost(c, 5);
            s.as<Validation>().Add(lng(arg(c, 0)), optArg(c, 1), optArg(c, 2), optArg(c, 3), optArg(c, 4));
            return {};
        });
        TV_ON(Validation, Type) { return Variant(s.as<Validation>().Type()); });
        TV_ON(Validation, AlertStyle) {
            TV_SELF(Validation);
            return prop(c, [&] { return Variant(o.AlertStyle()); }, [&](const Variant& v) { o.AlertStyle(lng(v)); });
        });
        TV_ON(Validation, Operator) { return Variant(s.as<Validation>().Operator()); });
        TV_ON(Validation, Formula1) { return s.as<Validation>().Formula1(); });
        TV_BOOL_PROP(Validation, Validation, IgnoreBlank);
        TV_BOOL_PROP(Validation, Validation, InCellDropdown);
        TV_TEXT_PROP(Validation, Validation, InputTitle);
        TV_TEXT_PROP(Validation, Validation, ErrorTitle);
        TV_TEXT_PROP(Validation, Validation, InputMessage);
        TV_TEXT_PROP(Validation, Validation, ErrorMessage);
        TV_BOOL_PROP(Validation, Validation, ShowInput);
        TV_BOOL_PROP(Validation, Validation, ShowError);
        return t;
    }();
    return table;
}

const ClassTable& shapesTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Shapes::all, m::Shapes::Item.id);
        TV_ON(Shapes, Count) { return num(s.as<Shapes>().Count()); });
        TV_ON(Shapes, Item) {
            TV_SELF(Shapes);
            atMost(c, 1);
            const Variant& i = arg(c, 0);
            return Variant(i.isString() ? o.Item(i.asString()) : o.Item(whole(i)));
        });
        return t;
    }();
    return table;
}

const ClassTable& shapeTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Shape::all);
        TV_ON(Shape, Type) { return Variant(s.as<Shape>().Type()); });
        TV_ON(Shape, Name) { return s.as<Shape>().Name(); });
        TV_ON(Shape, TextFrame) { return Variant(s.as<Shape>().TextFrame()); });
        TV_ON(Shape, GroupItems) { return Variant(s.as<Shape>().GroupItems()); });
        TV_ON(Shape, TextEffect) { return Variant(s.as<Shape>().TextEffect()); });
        TV_ON(Shape, Delete) { atMost(c, 0); s.as<Shape>().Delete(); return {}; });
        return t;
    }();
    return table;
}

const ClassTable& groupShapesTable() {
    static const ClassTable table = [] {
        ClassTable t(m::GroupShapes::all, m::GroupShapes::Item.id);
        TV_ON(GroupShapes, Count) { return num(s.as<GroupShapes>().Count()); });
        TV_ON(GroupShapes, Item) { atMost(c, 1); return Variant(s.as<GroupShapes>().Item(whole(arg(c, 0)))); });
        return t;
    }();
    return table;
}

const ClassTable& textFrameTable() {
    static const ClassTable table = [] {
        ClassTable t(m::TextFrame::all);
        TV_ON(TextFrame, Characters) {
            if (given(c, 0) || given(c, 1)) com::raiseError(com::errInvalidCall, u"Characters Start and Length are not supported");
            return Variant(s.as<TextFrame>().Characters());
        });
        return t;
    }();
    return table;
}

const ClassTable& charactersTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Characters::all);
        TV_TEXT_PROP(Characters, Characters, Text);
        return t;
    }();
    return table;
}

const ClassTable& textEffectTable() {
    static const ClassTable table = [] {
        ClassTable t(m::TextEffectFormat::all);
        TV_ON(TextEffectFormat, Text) { return s.as<TextEffectFormat>().Text(); });
        return t;
    }();
    return table;
}

const ClassTable& drawingObjectsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::DrawingObjects::all);
        TV_ON(DrawingObjects, Count) { return num(s.as<DrawingObjects>().Count()); });
        TV_ON(DrawingObjects, Delete) { atMost(c, 0); s.as<DrawingObjects>().Delete(); return {}; });
        return t;
    }();
    return table;
}

const ClassTable& commentsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Comments::all, m::Comments::Item.id);
        TV_ON(Comments, Count) { return num(s.as<Comments>().Count()); });
        TV_ON(Comments, Item) { atMost(c, 1); return Variant(s.as<Comments>().Item(whole(arg(c, 0)))); });
        return t;
    }();
    return table;
}

const ClassTable& commentTable() {
    static const ClassTable table = [] {
        ClassTable t(m::Comment::all);
        TV_ON(Comment, Text) {
            if (given(c, 0)) com::raiseError(com::errInvalidCall, u"Setting a comment's text is not supported");
            return s.as<Comment>().Text();
        });
        TV_ON(Comment, Delete) { atMost(c, 0); s.as<Comment>().Delete(); return {}; });
        return t;
    }();
    return table;
}

const ClassTable& worksheetFunctionTable() {
    static const ClassTable table = [] {
        ClassTable t(m::WorksheetFunction::all);
        TV_ON(WorksheetFunction, CountA) {
            atMost(c, 1);
            return s.as<WorksheetFunction>().CountA(object<excel::Range>(arg(c, 0)));
        });
        TV_ON(WorksheetFunction, CountIf) {
            atMost(c, 2);
            return s.as<WorksheetFunction>().CountIf(object<excel::Range>(arg(c, 0)), arg(c, 1));
        });
        TV_ON(WorksheetFunction, Trim) { atMost(c, 1); return s.as<WorksheetFunction>().Trim(arg(c, 0)); });
        TV_ON(WorksheetFunction, Clean) { atMost(c, 1); return s.as<WorksheetFunction>().Clean(arg(c, 0)); });
        return t;
    }();
    return table;
}

const ClassTable& addInsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::AddIns::all, m::AddIns::Item.id);
        TV_ON(AddIns, Count) { return num(s.as<AddIns>().Count()); });
        TV_ON(AddIns, Item) {
            TV_SELF(AddIns);
            atMost(c, 1);
            const Variant& i = arg(c, 0);
            return Variant(i.isString() ? o.Item(i.asString()) : o.Item(whole(i)));
        });
        TV_ON(AddIns, Add) {
            atMost(c, 2);
            return Variant(s.as<AddIns>().Add(text(arg(c, 0)), given(c, 1) && c.args[1].toBool()));
        });
        return t;
    }();
    return table;
}

const ClassTable& addInTable() {
    static const ClassTable table = [] {
        ClassTable t(m::AddIn::all);
        TV_ON(AddIn, Name) { return s.as<AddIn>().Name(); });
        TV_ON(AddIn, Title) { return s.as<AddIn>().Title(); });
        TV_ON(AddIn, FullName) { return s.as<AddIn>().FullName(); });
        TV_BOOL_PROP(AddIn, AddIn, Installed);
        return t;
    }();
    return table;
}

const ClassTable& autoCorrectTable() {
    static const ClassTable table = [] {
        ClassTable t(m::AutoCorrect::all);
        TV_BOOL_PROP(AutoCorrect, AutoCorrect, ReplaceText);
        return t;
    }();
    return table;
}

// ---- Office's objects ----------------------------------------------------------

const ClassTable& commandBarsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::CommandBars::all, m::CommandBars::Item.id);
        TV_ON(CommandBars, Count) { return Variant(s.as<office::CommandBars>().Count()); });
        TV_ON(CommandBars, Item) { atMost(c, 1); return Variant(s.as<office::CommandBars>().Item(arg(c, 0))); });
        TV_ON(CommandBars, FindControl) {
            atMost(c, 4);
            return Variant(s.as<office::CommandBars>().FindControl(optArg(c, 0), optArg(c, 1), optArg(c, 2), optArg(c, 3)));
        });
        TV_ON(CommandBars, ActiveMenuBar) { return Variant(s.as<office::CommandBars>().ActiveMenuBar()); });
        return t;
    }();
    return table;
}

const ClassTable& commandBarTable() {
    static const ClassTable table = [] {
        ClassTable t(m::CommandBar::all);
        TV_ON(CommandBar, Name) { return s.as<office::CommandBar>().Name(); });
        TV_ON(CommandBar, Index) { return Variant(s.as<office::CommandBar>().Index()); });
        TV_BOOL_PROP(CommandBar, office::CommandBar, Visible);
        TV_BOOL_PROP(CommandBar, office::CommandBar, Enabled);
        TV_ON(CommandBar, Controls) { return Variant(s.as<office::CommandBar>().Controls()); });
        TV_ON(CommandBar, FindControl) {
            atMost(c, 5);
            return Variant(s.as<office::CommandBar>().FindControl(optArg(c, 0), optArg(c, 1), optArg(c, 2), optArg(c, 3),
                                                                  optArg(c, 4)));
        });
        return t;
    }();
    return table;
}

const ClassTable& commandBarControlsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::CommandBarControls::all, m::CommandBarControls::Item.id);
        TV_ON(CommandBarControls, Count) { return Variant(s.as<office::CommandBarControls>().Count()); });
        TV_ON(CommandBarControls, Item) { atMost(c, 1); return Variant(s.as<office::CommandBarControls>().Item(arg(c, 0))); });
        TV_ON(CommandBarControls, Add) {
            atMost(c, 5);
            return Variant(s.as<office::CommandBarControls>().Add(optArg(c, 0), optArg(c, 1), optArg(c, 2), optArg(c, 3),
                                                                  optArg(c, 4)));
        });
        return t;
    }();
    return table;
}

template <class T>
T& kindOf(Served& s) {
    auto* p = dynamic_cast<T*>(s.object().get());
    if (!p) com::raiseError(com::errNotSupported);
    return *p;
}

const ClassTable& commandBarControlTable() {
    static const ClassTable table = [] {
        ClassTable t(m::CommandBarControl::all);
        using Ctl = office::CommandBarControl;
        TV_ON(CommandBarControl, Type) { return Variant(s.as<Ctl>().Type()); });
        TV_ON(CommandBarControl, Id) { return Variant(s.as<Ctl>().Id()); });
        TV_TEXT_PROP(CommandBarControl, Ctl, Caption);
        TV_TEXT_PROP(CommandBarControl, Ctl, Tag);
        TV_TEXT_PROP(CommandBarControl, Ctl, Parameter);
        TV_TEXT_PROP(CommandBarControl, Ctl, TooltipText);
        TV_TEXT_PROP(CommandBarControl, Ctl, OnAction);
        TV_BOOL_PROP(CommandBarControl, Ctl, Visible);
        TV_BOOL_PROP(CommandBarControl, Ctl, Enabled);
        TV_BOOL_PROP(CommandBarControl, Ctl, BeginGroup);
        TV_ON(CommandBarControl, Index) { return Variant(s.as<Ctl>().Index()); });
        TV_ON(CommandBarControl, Parent) { return Variant(s.as<Ctl>().Parent()); });
        TV_ON(CommandBarControl, Delete) {
            atMost(c, 1);
            s.as<Ctl>().Delete(optArg(c, 0));
            pruneBindings();  // its sinks are unbound: their connections go too
            return {};
        });
        TV_ON(CommandBarControl, FaceId) {
            auto& o = kindOf<office::CommandBarButton>(s);
            return prop(c, [&] { return Variant(o.FaceId()); }, [&](const Variant& v) { o.FaceId(lng(v)); });
        });
        TV_ON(CommandBarControl, Style) {
            auto& o = kindOf<office::CommandBarButton>(s);
            return prop(c, [&] { return Variant(o.Style()); }, [&](const Variant& v) { o.Style(lng(v)); });
        });
        TV_ON(CommandBarControl, Execute) { atMost(c, 0); kindOf<office::CommandBarButton>(s).Execute(); return {}; });
        TV_ON(CommandBarControl, Controls) { return Variant(kindOf<office::CommandBarPopup>(s).Controls()); });
        return t;
    }();
    return table;
}

const ClassTable& comAddInsTable() {
    static const ClassTable table = [] {
        ClassTable t(m::COMAddIns::all, m::COMAddIns::Item.id);
        TV_ON(COMAddIns, Count) { return Variant(s.as<office::COMAddIns>().Count()); });
        TV_ON(COMAddIns, Item) { atMost(c, 1); return Variant(s.as<office::COMAddIns>().Item(arg(c, 0))); });
        TV_ON(COMAddIns, Update) { atMost(c, 0); s.as<office::COMAddIns>().Update(); return {}; });
        return t;
    }();
    return table;
}

const ClassTable& comAddInTable() {
    static const ClassTable table = [] {
        ClassTable t(m::COMAddIn::all);
        using AI = office::COMAddIn;
        TV_ON(COMAddIn, ProgId) { return s.as<AI>().ProgId(); });
        TV_ON(COMAddIn, Guid) { return s.as<AI>().Guid(); });
        TV_TEXT_PROP(COMAddIn, AI, Description);
        TV_BOOL_PROP(COMAddIn, AI, Connect);
        TV_ON(COMAddIn, Object) {
            auto& o = s.as<AI>();
            return prop(c, [&] { return Variant(o.Object()); }, [&](const Variant& v) { o.Object(object<com::Object>(v)); });
        });
        return t;
    }();
    return table;
}

#undef TV_TEXT_PROP
#undef TV_BOOL_PROP
#undef TV_SELF
#undef TV_ON

// ---- serving -------------------------------------------------------------------

IDispatch* serve(const ObjectPtr& o) {
    if (!o) return nullptr;
    if (auto f = std::dynamic_pointer_cast<Foreign>(o)) {
        f->ref.get()->AddRef();
        return f->ref.get();
    }
    if (auto l = std::dynamic_pointer_cast<LinesOf>(o)) return new Served(l->range, rangeTable(), l->lines);
    if (auto it = servedOnes().find(o.get()); it != servedOnes().end()) {
        it->second->AddRef();
        return it->second;
    }
    const ClassTable* t = nullptr;
    com::Object* p = o.get();
    // Most specific first: a Worksheet is a Sheet, a button a control.
    if (dynamic_cast<Range*>(p)) t = &rangeTable();
    else if (dynamic_cast<Worksheet*>(p)) t = &worksheetTable();
    else if (dynamic_cast<Sheet*>(p)) t = &sheetTable();
    else if (dynamic_cast<Application*>(p)) t = &applicationTable();
    else if (dynamic_cast<Workbooks*>(p)) t = &workbooksTable();
    else if (dynamic_cast<Workbook*>(p)) t = &workbookTable();
    else if (dynamic_cast<Sheets*>(p)) t = &sheetsTable();
    else if (dynamic_cast<Areas*>(p)) t = &areasTable();
    else if (dynamic_cast<Interior*>(p)) t = &interiorTable();
    else if (dynamic_cast<Validation*>(p)) t = &validationTable();
    else if (dynamic_cast<Shapes*>(p)) t = &shapesTable();
    else if (dynamic_cast<Shape*>(p)) t = &shapeTable();
    else if (dynamic_cast<GroupShapes*>(p)) t = &groupShapesTable();
    else if (dynamic_cast<TextFrame*>(p)) t = &textFrameTable();
    else if (dynamic_cast<Characters*>(p)) t = &charactersTable();
    else if (dynamic_cast<TextEffectFormat*>(p)) t = &textEffectTable();
    else if (dynamic_cast<DrawingObjects*>(p)) t = &drawingObjectsTable();
    else if (dynamic_cast<Comments*>(p)) t = &commentsTable();
    else if (dynamic_cast<Comment*>(p)) t = &commentTable();
    else if (dynamic_cast<WorksheetFunction*>(p)) t = &worksheetFunctionTable();
    else if (dynamic_cast<AddIns*>(p)) t = &addInsTable();
    else if (dynamic_cast<AddIn*>(p)) t = &addInTable();
    else if (dynamic_cast<AutoCorrect*>(p)) t = &autoCorrectTable();
    else if (dynamic_cast<office::CommandBars*>(p)) t = &commandBarsTable();
    else if (dynamic_cast<office::CommandBar*>(p)) t = &commandBarTable();
    else if (dynamic_cast<office::CommandBarControls*>(p)) t = &commandBarControlsTable();
    else if (dynamic_cast<office::CommandBarControl*>(p)) t = &commandBarControlTable();
    else if (dynamic_cast<office::COMAddIns*>(p)) t = &comAddInsTable();
    else if (dynamic_cast<office::COMAddIn*>(p)) t = &comAddInTable();
    if (!t) return nullptr;
    return new Served(o, *t);
}

// ---- button events -------------------------------------------------------------

// One advised sink: the button's own event binding calls it with Click(Ctrl, CancelDefault).
class SinkCaller final : public office::CommandBarButtonEvents {
public:
    explicit SinkCaller(IDispatch* sink) : sink_(sink) {}
    void Click(const std::shared_ptr<office::CommandBarButton>& ctrl, bool& cancel) override {
        com::win32::VariantHolder button;
        com::win32::toVariant(Variant(ctrl), button.get(), serverCodec());
        VARIANT_BOOL flag = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        VARIANT args[2];  // last argument first
        VariantInit(&args[0]);
        args[0].vt = VT_BYREF | VT_BOOL;
        args[0].pboolVal = &flag;
        args[1] = *button;  // borrowed: button frees it
        DISPPARAMS p{args, nullptr, 2, 0};
        EXCEPINFO ei{};
        // A failing sink does not stop the click reaching the others.
        const HRESULT hr = sink_.get()->Invoke(office::win32::kDispidClick, IID_NULL, LOCALE_USER_DEFAULT,
                                               DISPATCH_METHOD, &p, nullptr, &ei, nullptr);
        com::win32::clearExcepinfo(&ei);
        if (SUCCEEDED(hr)) cancel = flag != VARIANT_FALSE;
    }

private:
    com::win32::DispatchRef sink_;
};

struct ButtonBinding {
    std::weak_ptr<office::CommandBarButton> button;
    long buttonCookie = 0;
    std::shared_ptr<SinkCaller> caller;
};

std::map<DWORD, ButtonBinding>& bindings() {
    static std::map<DWORD, ButtonBinding> all;
    return all;
}

// Connections of buttons deleted or gone release their sinks.
void pruneBindings() {
    auto& all = bindings();
    for (auto it = all.begin(); it != all.end();) {
        auto b = it->second.button.lock();
        if (!b || b->deleted()) {
            auto caller = std::move(it->second.caller);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

class ButtonPoint final : public IConnectionPoint {
public:
    ButtonPoint(IConnectionPointContainer* container, std::shared_ptr<office::CommandBarButton> button)
        : container_(container), button_(std::move(button)) {
        container_->AddRef();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override {
        if (!out) return E_POINTER;
        *out = office::win32::DIID_CommandBarButtonEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
        if (!out) return E_POINTER;
        *out = container_;
        container_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        IDispatch* d = nullptr;
        if (FAILED(sink->QueryInterface(office::win32::DIID_CommandBarButtonEvents, reinterpret_cast<void**>(&d))) || !d)
            return CONNECT_E_CANNOTCONNECT;
        com::win32::DispatchRef held(d, false);
        return com::win32::guarded(nullptr, [&]() -> HRESULT {
            pruneBindings();
            auto caller = std::make_shared<SinkCaller>(held.get());
            static DWORD next = 1;
            ButtonBinding b{button_, button_->Advise(caller), caller};
            bindings().emplace(next, std::move(b));
            *cookie = next++;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        return com::win32::guarded(nullptr, [&]() -> HRESULT {
            auto& all = bindings();
            auto it = all.find(cookie);
            if (it == all.end()) return CONNECT_E_NOCONNECTION;
            if (auto b = it->second.button.lock(); b && !b->deleted()) b->Unadvise(it->second.buttonCookie);
            auto caller = std::move(it->second.caller);  // released after the map lets go
            all.erase(it);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }

private:
    ~ButtonPoint() { container_->Release(); }
    std::atomic<ULONG> refs_{1};
    IConnectionPointContainer* container_;
    std::shared_ptr<office::CommandBarButton> button_;
};

HRESULT Served::Container::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, office::win32::DIID_CommandBarButtonEvents)) return CONNECT_E_NOCONNECTION;
    return com::win32::guarded(nullptr, [&]() -> HRESULT {
        *out = new ButtonPoint(this, std::dynamic_pointer_cast<office::CommandBarButton>(owner->object()));
        return S_OK;
    });
}

}  // namespace

const com::win32::ObjectCodec& serverCodec() {
    static const com::win32::ObjectCodec codec{
        [](const ObjectPtr& o) -> IDispatch* { return serve(o); },
        [](IDispatch* d) -> ObjectPtr {
            if (ObjectPtr mine = servedObject(d)) return mine;
            auto f = std::make_shared<Foreign>();
            f->ref = com::win32::DispatchRef(d);
            return f;
        }};
    return codec;
}

com::ObjectPtr servedObject(IDispatch* d) {
    if (!d) return nullptr;
    IDispatch* mine = nullptr;
    if (FAILED(d->QueryInterface(IID_Served, reinterpret_cast<void**>(&mine))) || !mine) return nullptr;
    ObjectPtr o = static_cast<Served*>(mine)->object();
    mine->Release();
    return o;
}

IDispatch* serveApplication(const std::shared_ptr<excel::Application>& app) {
    try {
        return serve(app);
    } catch (...) {
        return nullptr;
    }
}

size_t buttonSinkCount() {
    pruneBindings();
    return bindings().size();
}

}  // namespace excel::win32
