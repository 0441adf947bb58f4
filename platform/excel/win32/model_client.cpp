/*
 * Drives Excel and Office objects through late-bound IDispatch calls, behind the C++ interfaces of
 * the object model. A proxy holds one dispatch reference and turns its members into property
 * reads, property writes or method calls by name, converting the Variant that comes back. Objects
 * pass through clientCodec(): they arrive as Untyped, then typed or a probing function such as
 * sheetOf or controlOf picks the proxy class, and proxyFor hands out the live proxy if there is
 * one. Callers enter through applicationOver and proxyOver, while button clicks come the other way
 * through ClickSink. The shared state is the map of live proxies and the member-id caches kept per
 * interface.
 */
#include "platform/excel/win32/model_client.h"

#include <cmath>
#include <map>
#include <typeindex>
#include <utility>

#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/events.h"
#include "platform/com/win32/late_bound.h"
#include "platform/excel/win32/model_members.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"
#include "platform/office/win32/office_interfaces.h"

namespace excel::win32 {

namespace {

using com::Args;
using com::ObjectPtr;
using com::Variant;
using com::win32::Access;
using com::win32::DispatchRef;
using com::win32::DispIdCache;
namespace m = members;

// The application's object a proxy stands for.
class Held {
public:
    explicit Held(DispatchRef r) : ref_(std::move(r)) {}
    // Virtual because refOf and dispatchOf find this base by dynamic_cast, and defined further
    // down because it needs the map of live proxies.
    virtual ~Held();
    // A borrowed pointer: it is valid while this proxy lives, and whoever keeps it longer must
    // take a reference.
    IDispatch* dispatch() const { return ref_.get(); }
    // Called by proxyFor right after construction, with the same pair that forms the map key, so
    // that the destructor can find the entry again.
    void known(IUnknown* identity, std::type_index type) {
        identity_ = identity;
        type_ = type;
    }

private:
    DispatchRef ref_;
    // An uncounted pointer, used just for comparison. It stays null for an object that was never
    // entered in the map.
    IUnknown* identity_ = nullptr;
    // std::type_index has no default constructor, so void marks a type not yet set.
    std::type_index type_ = typeid(void);
};

// The live proxy of each of the application's objects (by its COM identity) and static
// type: the same object seen twice is the same proxy, so that the add-in's comparisons of
// references hold as they do against the engine.
using KnownKey = std::pair<IUnknown*, std::type_index>;
// Built on first use and shared by all proxy types. The entries are weak, so the map does not keep
// a proxy or its COM object alive. It is used without a lock, so proxies have to be made and
// dropped on one thread.
std::map<KnownKey, std::weak_ptr<com::Object>>& knownProxies() {
    static std::map<KnownKey, std::weak_ptr<com::Object>> all;
    return all;
}

// Takes the proxy's entry out of the map. The body runs before ref_ is destroyed, so the COM
// object still exists here and its address cannot yet belong to another object while the entry is
// there.
Held::~Held() {
    // Untyped objects are made without proxyFor and have no entry to remove.
    if (!identity_) return;
    auto& all = knownProxies();
    auto it = all.find({identity_, type_});
    // By now this proxy's own weak entry has expired. An entry that is still live belongs to a
    // newer proxy under the same key and has to stay.
    if (it != all.end() && it->second.expired()) all.erase(it);
}

// COM promises the same IUnknown pointer for an object whichever interface is asked, while its
// IDispatch pointers may differ. That makes this pointer fit for a map key. If the query fails,
// the dispatch pointer itself stands in as the identity.
IUnknown* identityOf(IDispatch* d) {
    IUnknown* u = nullptr;
    if (FAILED(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u))) || !u) return d;
    u->Release();  // only compared: the object is held by its IDispatch
    return u;
}

// Returns the live proxy of this class for the object, or makes and enters a new one. The
// reference must not be empty, since identityOf calls through it; typed and the probing functions
// test for that first.
template <class P>
std::shared_ptr<P> proxyFor(DispatchRef r) {
    IUnknown* id = identityOf(r.get());
    // The type is part of the key, so one object may have two proxies of different classes. It
    // also makes the static_pointer_cast below right: an entry under typeid(P) was stored by
    // proxyFor for that same class.
    const KnownKey key{id, std::type_index(typeid(P))};
    auto& all = knownProxies();
    if (auto it = all.find(key); it != all.end())
        if (auto live = it->second.lock()) return std::static_pointer_cast<P>(live);
    // The identity had to be read before this line, as the reference is moved away here.
    auto p = std::make_shared<P>(std::move(r));
    p->known(id, key.second);
    // Assignment and not insert: an expired entry may still sit under this key and must be
    // replaced.
    all[key] = std::static_pointer_cast<com::Object>(p);
    return p;
}

// An object as it came in, before a member's static type says what it is.
struct Untyped final : com::Object, Held {
    using Held::Held;
};

// Gets the dispatch reference out of a Variant. Empty and a null object both give an empty
// reference, which callers turn into a null proxy; a number, a text or an object that is not a
// Held raises a type mismatch.
DispatchRef refOf(const Variant& v) {
    if (v.isEmpty()) return {};  // an object member that gave nothing at all
    if (!v.isObject()) com::raiseError(com::errTypeMismatch);
    if (!v.asObject()) return {};
    // A cast across to a sibling base: com::Object knows nothing of Held, but both Untyped and the
    // proxies derive from the two.
    auto* h = dynamic_cast<Held*>(v.asObject().get());
    if (!h) com::raiseError(com::errTypeMismatch);
    return DispatchRef(h->dispatch());
}

// Wraps an object result in the proxy class the caller names, or gives null for no object. The
// class is not checked against the object, so it must follow from the member that was read; where
// it may vary, sheetOf, controlOf or selectionOf is used instead.
template <class P>
std::shared_ptr<P> typed(const Variant& v) {
    DispatchRef r = refOf(v);
    return r ? proxyFor<P>(std::move(r)) : nullptr;
}

// Whether the object answers a name (asked afresh: objects of one member may be of
// different classes).
bool answers(IDispatch* d, const char16_t* name) {
    // On Windows wchar_t has 16 bits like char16_t, so the pointer can be reinterpreted. The const
    // is dropped because GetIDsOfNames takes a plain LPOLESTR.
    LPOLESTR names[1] = {const_cast<LPOLESTR>(reinterpret_cast<const wchar_t*>(name))};
    DISPID id = DISPID_UNKNOWN;
    // Only the lookup's success counts; the id is dropped and the member itself is not run.
    return SUCCEEDED(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// Reads a count, index or row number into 64 bits. In the default rounding mode halves go to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int64_t whole(const Variant& v) {
    const double d = std::nearbyint(v.toNumber());
    // The bound lies just under the int64_t limit of about 9.223e18, beyond which the cast would
    // be undefined. Writing the test as a negated "less than" also catches NaN, for which each
    // comparison is false.
    if (!(std::fabs(d) < 9.2e18)) com::raiseError(com::errOverflow, u"Overflow");
    return static_cast<int64_t>(d);
}
// For enumeration values, ids and other numbers that fit a Windows long of 32 bits; whole serves
// the wider ones.
long lng(const Variant& v) { return com::roundToLong(v.toNumber()); }
// Whole numbers travel as doubles, which are exact up to 2^53 (9007199254740992), far beyond any
// row, column or sheet index.
Variant num(int64_t n) { return Variant(static_cast<double>(n)); }
Variant missing() { return com::win32::missing(); }
// An optional object argument: left out when null.
Variant optional(const ObjectPtr& o) { return o ? Variant(o) : missing(); }
// An optional value argument: left out when Empty (excel.h's "not given").
Variant optional(const Variant& v) { return v.isEmpty() ? missing() : v; }

// The base of the proxies: it joins a model interface to Held and supplies the get, put and call
// that the members are written with. The derived classes choose between them by what the host's
// member is, a property or a method.
template <class I>
class Proxy : public I, public Held {
public:
    explicit Proxy(DispatchRef r) : Held(std::move(r)) {}

protected:
    // One cache per class of object: each class numbers its members its own way.
    static DispIdCache& ids() {
        // A static in a class template exists once per interface. All Range proxies share one
        // cache, and worksheets and chart sheets have one each, although both come from
        // SheetProxyOf.
        static DispIdCache cache;
        return cache;
    }
    // The arguments serve properties that take some, such as an Item with its index or a Range
    // with its address. They go by position.
    Variant get(const m::Member& mb, const Args& a = {}) const {
        return com::win32::invoke(dispatch(), ids(), mb.name, Access::Get, a, clientCodec());
    }
    // Const because the proxy itself does not change, only the host's object behind it.
    void put(const m::Member& mb, const Variant& v) const {
        com::win32::invoke(dispatch(), ids(), mb.name, Access::Put, Args{v}, clientCodec());
    }
    Variant call(const m::Member& mb, const Args& a = {}) const {
        return com::win32::invoke(dispatch(), ids(), mb.name, Access::Method, a, clientCodec());
    }
    std::u16string text(const m::Member& mb) const { return get(mb).toText(); }
    bool flag(const m::Member& mb) const { return get(mb).toBool(); }
};

// Proxies return one another, so a class is often needed before it is complete. The functions
// declared here are defined once their proxy classes are, which lets earlier members call them.
class WorkbookProxy;
class WorksheetProxy;
class RangeProxy;
SheetPtr sheetOf(const Variant& v);
RangePtr rangeOf(const Variant& v);
ObjectPtr selectionOf(const Variant& v);

// ---- the proxies ---------------------------------------------------------------

class AreasProxy final : public Proxy<excel::Areas> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::Areas::Count)); }
    RangePtr Item(int64_t index) override;
};

class InteriorProxy final : public Proxy<excel::Interior> {
public:
    using Proxy::Proxy;
    // The Variant is handed on unconverted, since the answer is not always a number: Excel gives
    // Null for a range whose cells differ in colour.
    Variant ColorIndex() override { return get(m::Interior::ColorIndex); }
    void ColorIndex(const Variant& v) override { put(m::Interior::ColorIndex, v); }
};

class ValidationProxy final : public Proxy<excel::Validation> {
public:
    using Proxy::Proxy;
    using V = std::u16string;
    void Delete() override { call(m::Validation::Delete); }
    void Add(long type, const Variant& alertStyle, const Variant& op, const Variant& formula1,
             const Variant& formula2) override {
        // Arguments go by position, so one that was not given still has to fill its place. With
        // only formula1 set, the list is type, missing, missing, formula1, missing; dropping the
        // gaps would make the formula the alert style.
        call(m::Validation::Add, {Variant(type), optional(alertStyle), optional(op), optional(formula1), optional(formula2)});
    }
    long Type() override { return lng(get(m::Validation::Type)); }
    long AlertStyle() override { return lng(get(m::Validation::AlertStyle)); }
    void AlertStyle(long v) override { put(m::Validation::AlertStyle, Variant(v)); }
    long Operator() override { return lng(get(m::Validation::Operator)); }
    V Formula1() override { return text(m::Validation::Formula1); }
    bool IgnoreBlank() override { return flag(m::Validation::IgnoreBlank); }
    void IgnoreBlank(bool v) override { put(m::Validation::IgnoreBlank, v); }
    bool InCellDropdown() override { return flag(m::Validation::InCellDropdown); }
    void InCellDropdown(bool v) override { put(m::Validation::InCellDropdown, v); }
    V InputTitle() override { return text(m::Validation::InputTitle); }
    void InputTitle(const V& v) override { put(m::Validation::InputTitle, v); }
    V ErrorTitle() override { return text(m::Validation::ErrorTitle); }
    void ErrorTitle(const V& v) override { put(m::Validation::ErrorTitle, v); }
    V InputMessage() override { return text(m::Validation::InputMessage); }
    void InputMessage(const V& v) override { put(m::Validation::InputMessage, v); }
    V ErrorMessage() override { return text(m::Validation::ErrorMessage); }
    void ErrorMessage(const V& v) override { put(m::Validation::ErrorMessage, v); }
    bool ShowInput() override { return flag(m::Validation::ShowInput); }
    void ShowInput(bool v) override { put(m::Validation::ShowInput, v); }
    bool ShowError() override { return flag(m::Validation::ShowError); }
    void ShowError(bool v) override { put(m::Validation::ShowError, v); }
};

class CommentProxy final : public Proxy<excel::Comment> {
public:
    using Proxy::Proxy;
    // Excel's Comment.Text is a method, unlike the Text properties of other objects, hence call
    // and not the text helper.
    std::u16string Text() override { return call(m::Comment::Text).toText(); }
    void Delete() override { call(m::Comment::Delete); }
};

class CommentsProxy final : public Proxy<excel::Comments> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::Comments::Count)); }
    std::shared_ptr<excel::Comment> Item(int64_t index) override {
        return typed<CommentProxy>(call(m::Comments::Item, {num(index)}));
    }
};

class CharactersProxy final : public Proxy<excel::Characters> {
public:
    using Proxy::Proxy;
    std::u16string Text() override { return text(m::Characters::Text); }
    void Text(const std::u16string& v) override { put(m::Characters::Text, v); }
};

class TextFrameProxy final : public Proxy<excel::TextFrame> {
public:
    using Proxy::Proxy;
    // Characters is a method in Excel. Called without a start and a length it covers the whole
    // text of the frame.
    std::shared_ptr<excel::Characters> Characters() override {
        return typed<CharactersProxy>(call(m::TextFrame::Characters));
    }
};

class TextEffectProxy final : public Proxy<excel::TextEffectFormat> {
public:
    using Proxy::Proxy;
    std::u16string Text() override { return text(m::TextEffectFormat::Text); }
};

class GroupShapesProxy;

class ShapeProxy final : public Proxy<excel::Shape> {
public:
    using Proxy::Proxy;
    long Type() override { return lng(get(m::Shape::Type)); }
    std::u16string Name() override { return text(m::Shape::Name); }
    std::shared_ptr<excel::TextFrame> TextFrame() override { return typed<TextFrameProxy>(get(m::Shape::TextFrame)); }
    // Defined after GroupShapesProxy, because typed needs the complete class to construct it.
    std::shared_ptr<excel::GroupShapes> GroupItems() override;
    std::shared_ptr<excel::TextEffectFormat> TextEffect() override {
        return typed<TextEffectProxy>(get(m::Shape::TextEffect));
    }
    void Delete() override { call(m::Shape::Delete); }
};

class GroupShapesProxy final : public Proxy<excel::GroupShapes> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::GroupShapes::Count)); }
    std::shared_ptr<excel::Shape> Item(int64_t index) override {
        return typed<ShapeProxy>(get(m::GroupShapes::Item, {num(index)}));
    }
};

std::shared_ptr<excel::GroupShapes> ShapeProxy::GroupItems() { return typed<GroupShapesProxy>(get(m::Shape::GroupItems)); }

class ShapesProxy final : public Proxy<excel::Shapes> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::Shapes::Count)); }
    std::shared_ptr<excel::Shape> Item(int64_t index) override {
        return typed<ShapeProxy>(get(m::Shapes::Item, {num(index)}));
    }
    std::shared_ptr<excel::Shape> Item(const std::u16string& name) override {
        return typed<ShapeProxy>(get(m::Shapes::Item, {name}));
    }
    // For Each as a snapshot: the members at the call, by index.
    std::vector<std::shared_ptr<excel::Shape>> items() override {
        // Count is read once and the members are fetched by indexes starting at 1, so three shapes
        // are read as 1, 2 and 3. The caller can then delete shapes while walking the result,
        // without the renumbering of the rest making it skip one.
        std::vector<std::shared_ptr<excel::Shape>> all;
        for (int64_t i = 1, n = Count(); i <= n; ++i) all.push_back(Item(i));
        return all;
    }
};

class DrawingObjectsProxy final : public Proxy<excel::DrawingObjects> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::DrawingObjects::Count)); }
    void Delete() override { call(m::DrawingObjects::Delete); }
};

class SheetsProxy final : public Proxy<excel::Sheets> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::Sheets::Count)); }
    // Goes through sheetOf for each item, because a Sheets collection can mix worksheets and chart
    // sheets.
    SheetPtr Item(int64_t index) override { return sheetOf(get(m::Sheets::Item, {num(index)})); }
    SheetPtr Item(const std::u16string& name) override { return sheetOf(get(m::Sheets::Item, {name})); }
    std::vector<SheetPtr> items() override {
        std::vector<SheetPtr> all;
        for (int64_t i = 1, n = Count(); i <= n; ++i) all.push_back(Item(i));
        return all;
    }
};

// Sheet's members, for chart sheets and worksheets alike.
template <class I>
class SheetProxyOf : public Proxy<I> {
public:
    using Proxy<I>::Proxy;
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    long Type() override { return lng(this->get(m::Sheet::Type)); }
    std::u16string Name() override { return this->text(m::Sheet::Name); }
    void Name(const std::u16string& v) override { this->put(m::Sheet::Name, v); }
    // A number and not a flag, as Excel has three states: -1 for visible, 0 for hidden and 2 for
    // very hidden. A conversion to bool would lose the last.
    long Visible() override { return lng(this->get(m::Sheet::Visible)); }
    void Visible(long v) override { this->put(m::Sheet::Visible, Variant(v)); }
    void Delete() override { this->call(m::Sheet::Delete); }
    // The cast picks the object overload of optional, which turns null into a left-out argument.
    // Excel then puts the copy in a new workbook instead of before a given sheet.
    void Copy(const SheetPtr& before) override { this->call(m::Sheet::Copy, {optional(ObjectPtr(before))}); }
    void Activate() override { this->call(m::Sheet::Activate); }
    void Select() override { this->call(m::Sheet::Select); }
    int64_t Index() override { return whole(this->get(m::Sheet::Index)); }
    // Defined after WorkbookProxy, which it constructs.
    WorkbookPtr Parent() override;
    bool ProtectContents() override { return this->flag(m::Sheet::ProtectContents); }
};

// What sheetOf gives for a sheet without a used range; it carries just the members that both kinds
// of sheet share.
class SheetProxy final : public SheetProxyOf<excel::Sheet> {
public:
    using SheetProxyOf::SheetProxyOf;
};

class WorksheetProxy final : public SheetProxyOf<excel::Worksheet> {
public:
    using SheetProxyOf::SheetProxyOf;
    RangePtr UsedRange() override { return rangeOf(get(m::Worksheet::UsedRange)); }
    RangePtr Cells() override { return rangeOf(get(m::Worksheet::Cells)); }
    RangePtr Range(const std::u16string& address) override {
        return rangeOf(get(m::Worksheet::Range, {address}));
    }
    // The two corners are both required. They are sent as given, so a null is not turned into a
    // left-out argument here.
    RangePtr Range(const RangePtr& cell1, const RangePtr& cell2) override {
        return rangeOf(get(m::Worksheet::Range, {Variant(cell1), Variant(cell2)}));
    }
    RangePtr Rows() override { return rangeOf(get(m::Worksheet::Rows)); }
    RangePtr Columns() override { return rangeOf(get(m::Worksheet::Columns)); }
    // The result is left as it comes, since a formula may yield a number, a text, an error, an
    // array or an object. An object is not typed here.
    Variant Evaluate(const std::u16string& formula) override { return call(m::Worksheet::Evaluate, {formula}); }
    std::shared_ptr<excel::Shapes> Shapes() override { return typed<ShapesProxy>(get(m::Worksheet::Shapes)); }
    // This and the next two are methods in Excel that accept an index. Without one they give the
    // whole collection and not a single member.
    std::shared_ptr<excel::DrawingObjects> DrawingObjects() override {
        return typed<DrawingObjectsProxy>(call(m::Worksheet::DrawingObjects));
    }
    std::shared_ptr<excel::DrawingObjects> Pictures() override {
        return typed<DrawingObjectsProxy>(call(m::Worksheet::Pictures));
    }
    std::shared_ptr<excel::DrawingObjects> ChartObjects() override {
        return typed<DrawingObjectsProxy>(call(m::Worksheet::ChartObjects));
    }
    std::shared_ptr<excel::Comments> Comments() override { return typed<CommentsProxy>(get(m::Worksheet::Comments)); }
};

class RangeProxy final : public Proxy<excel::Range> {
public:
    using Proxy::Proxy;
    WorksheetPtr Worksheet() override { return typed<WorksheetProxy>(get(m::Range::Worksheet)); }
    // For one cell Excel gives a single value, for several cells a two-dimensional array, so the
    // Variant passes through in both directions as it is.
    Variant Value() override { return get(m::Range::Value); }
    void Value(const Variant& v) override { put(m::Range::Value, v); }
    std::u16string Text() override { return text(m::Range::Text); }
    std::u16string Formula() override { return text(m::Range::Formula); }
    void Formula(const std::u16string& f) override { put(m::Range::Formula, f); }
    bool HasFormula() override { return flag(m::Range::HasFormula); }
    std::u16string NumberFormat() override { return text(m::Range::NumberFormat); }
    void NumberFormat(const std::u16string& f) override { put(m::Range::NumberFormat, f); }
    int64_t Count() override { return whole(get(m::Range::Count)); }
    // For cell A1 of Sheet1 in Book1, false gives $A$1 and true gives [Book1]Sheet1!$A$1. The
    // three missing arguments keep Excel's defaults for the places before the fourth.
    std::u16string Address(bool external) override {
        // External is the fourth of Address's arguments.
        if (!external) return text(m::Range::Address);
        return get(m::Range::Address, {missing(), missing(), missing(), Variant(true)}).toText();
    }
    RangePtr Cells() override { return rangeOf(get(m::Range::Cells)); }
    // Row and column count from 1 at the range's own top left cell, and may point outside the
    // range: Cells(2, 3) of B2 is D3.
    RangePtr Cells(int64_t row, int64_t col) override {
        return rangeOf(get(m::Range::Cells, {num(row), num(col)}));
    }
    // A single index runs along the row first and then down, so in A1:B2 item 3 is A2.
    RangePtr Item(int64_t index) override { return rangeOf(get(m::Range::Item, {num(index)})); }
    RangePtr Rows() override { return rangeOf(get(m::Range::Rows)); }
    RangePtr Rows(int64_t index) override { return rangeOf(get(m::Range::Rows, {num(index)})); }
    RangePtr Columns() override { return rangeOf(get(m::Range::Columns)); }
    RangePtr Columns(int64_t index) override { return rangeOf(get(m::Range::Columns, {num(index)})); }
    // Rows.Count and Columns.Count: the rows (columns) of the first area, as the host counts them.
    int64_t RowsCount() override { return lineCount(m::Range::Rows); }
    // Through lineCount, as the row count above: reading Count on the range itself would count
    // cells.
    int64_t ColumnsCount() override { return lineCount(m::Range::Columns); }
    int64_t Row() override { return whole(get(m::Range::Row)); }
    int64_t Column() override { return whole(get(m::Range::Column)); }
    RangePtr EntireRow() override { return rangeOf(get(m::Range::EntireRow)); }
    RangePtr EntireColumn() override { return rangeOf(get(m::Range::EntireColumn)); }
    // Both numbers may be negative or zero: B2 moved by 1 row and -1 column is A3.
    RangePtr Offset(int64_t rows, int64_t cols) override {
        return rangeOf(get(m::Range::Offset, {num(rows), num(cols)}));
    }
    // The top left cell stays and the size is replaced, not added to: B2 resized to 3 rows and 2
    // columns is B2:C4.
    RangePtr Resize(int64_t rows, int64_t cols) override {
        return rangeOf(get(m::Range::Resize, {num(rows), num(cols)}));
    }
    RangePtr End(long direction) override { return rangeOf(get(m::Range::End, {Variant(direction)})); }
    std::shared_ptr<excel::Areas> Areas() override { return typed<AreasProxy>(get(m::Range::Areas)); }
    // Excel reports an error when no cell matches, instead of giving an empty range.
    RangePtr SpecialCells(long type) override {
        return rangeOf(call(m::Range::SpecialCells, {Variant(type)}));
    }
    // Without a shift the argument list stays empty, and Excel picks the direction from the shape
    // of the range.
    void Delete(std::optional<long> shift) override {
        call(m::Range::Delete, shift ? Args{Variant(*shift)} : Args{});
    }
    void ClearContents() override { call(m::Range::ClearContents); }
    void ClearComments() override { call(m::Range::ClearComments); }
    // Excel remembers look-in, look-at, search order and case from the last search, including one
    // made in its dialog, so they are sent with each call. A null "after" is left out, and the
    // search then begins behind the first cell and reaches that cell last. No match comes back as
    // null.
    RangePtr Find(const Variant& what, const RangePtr& after, long lookIn, long lookAt, long searchOrder,
                  long searchDirection, bool matchCase) override {
        return rangeOf(call(m::Range::Find, {what, optional(ObjectPtr(after)), Variant(lookIn), Variant(lookAt),
                                                       Variant(searchOrder), Variant(searchDirection), Variant(matchCase)}));
    }
    std::shared_ptr<excel::Interior> Interior() override { return typed<InteriorProxy>(get(m::Range::Interior)); }
    // A null destination is left out, and Excel then copies to the clipboard.
    void Copy(const RangePtr& destination) override { call(m::Range::Copy, {optional(ObjectPtr(destination))}); }
    void PasteSpecial(long paste, long operation, bool skipBlanks, bool transpose) override {
        call(m::Range::PasteSpecial, {Variant(paste), Variant(operation), Variant(skipBlanks), Variant(transpose)});
    }
    void Select() override { call(m::Range::Select); }
    void Activate() override { call(m::Range::Activate); }
    std::shared_ptr<excel::Validation> Validation() override { return typed<ValidationProxy>(get(m::Range::Validation)); }
    // Null for a cell without a comment, since typed passes an absent object on as null.
    std::shared_ptr<excel::Comment> Comment() override { return typed<CommentProxy>(get(m::Range::Comment)); }

private:
    // Counts the rows or columns of the range: for B2:D10, Rows gives 9 and Columns gives 3. It
    // works on the bare reference, so no proxy is made or entered in the map for an object needed
    // for one read.
    int64_t lineCount(const m::Member& lines) {
        DispatchRef r = refOf(get(lines));
        // Invoking needs an object, so an absent one is raised as an error here and not counted as
        // 0.
        if (!r) com::raiseError(com::errObjectVariable);
        // Rows and Columns are themselves Range objects, so the cache of the Range proxies holds
        // the right ids for them.
        return whole(com::win32::invoke(r.get(), ids(), m::Range::Count.name, Access::Get, {}, clientCodec()));
    }
};

// Placed here, with AreasProxy::Item below, because making a RangeProxy needs the complete class.
RangePtr rangeOf(const Variant& v) { return typed<RangeProxy>(v); }

RangePtr AreasProxy::Item(int64_t index) { return rangeOf(get(m::Areas::Item, {num(index)})); }

class WorkbookProxy final : public Proxy<excel::Workbook> {
public:
    using Proxy::Proxy;
    std::u16string Name() override { return text(m::Workbook::Name); }
    std::u16string FullName() override { return text(m::Workbook::FullName); }
    // The active sheet may be a chart sheet, so its kind is asked and not assumed.
    SheetPtr ActiveSheet() override { return sheetOf(get(m::Workbook::ActiveSheet)); }
    std::shared_ptr<excel::Sheets> Worksheets() override { return typed<SheetsProxy>(get(m::Workbook::Worksheets)); }
    // Unlike Worksheets, this collection also holds the chart sheets. One proxy class serves both,
    // as the kind is settled item by item.
    std::shared_ptr<excel::Sheets> Sheets() override { return typed<SheetsProxy>(get(m::Workbook::Sheets)); }
    void Activate() override { call(m::Workbook::Activate); }
    // Giving the answer keeps Excel from asking whether to save. A workbook that was never saved
    // may still need a file name when it is true.
    void Close(bool saveChanges) override { call(m::Workbook::Close, {Variant(saveChanges)}); }
    bool IsAddin() override { return flag(m::Workbook::IsAddin); }
    std::u16string Title() override { return text(m::Workbook::Title); }
};

// Outside the class body because it constructs a WorkbookProxy; as a member of a template it
// serves both kinds of sheet.
template <class I>
WorkbookPtr SheetProxyOf<I>::Parent() {
    return typed<WorkbookProxy>(this->get(m::Sheet::Parent));
}

class WorkbooksProxy final : public Proxy<excel::Workbooks> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::Workbooks::Count)); }
    WorkbookPtr Item(int64_t index) override { return typed<WorkbookProxy>(get(m::Workbooks::Item, {num(index)})); }
    WorkbookPtr Item(const std::u16string& name) override {
        return typed<WorkbookProxy>(get(m::Workbooks::Item, {name}));
    }
    WorkbookPtr Add() override { return typed<WorkbookProxy>(call(m::Workbooks::Add)); }
    WorkbookPtr Open(const std::u16string& path) override {
        return typed<WorkbookProxy>(call(m::Workbooks::Open, {path}));
    }
};

class WorksheetFunctionProxy final : public Proxy<excel::WorksheetFunction> {
public:
    using Proxy::Proxy;
    double CountA(const RangePtr& r) override { return call(m::WorksheetFunction::CountA, {Variant(r)}).toNumber(); }
    double CountIf(const RangePtr& r, const Variant& criteria) override {
        return call(m::WorksheetFunction::CountIf, {Variant(r), criteria}).toNumber();
    }
    // The worksheet function also shrinks runs of spaces inside the text to one, so "  a   b "
    // becomes "a b".
    std::u16string Trim(const Variant& v) override { return call(m::WorksheetFunction::Trim, {v}).toText(); }
    std::u16string Clean(const Variant& v) override { return call(m::WorksheetFunction::Clean, {v}).toText(); }
};

class AddInProxy final : public Proxy<excel::AddIn> {
public:
    using Proxy::Proxy;
    std::u16string Name() override { return text(m::AddIn::Name); }
    std::u16string Title() override { return text(m::AddIn::Title); }
    std::u16string FullName() override { return text(m::AddIn::FullName); }
    bool Installed() override { return flag(m::AddIn::Installed); }
    // More than a stored flag: setting it makes Excel load or unload the add-in.
    void Installed(bool v) override { put(m::AddIn::Installed, v); }
};

class AddInsProxy final : public Proxy<excel::AddIns> {
public:
    using Proxy::Proxy;
    int64_t Count() override { return whole(get(m::AddIns::Count)); }
    std::shared_ptr<excel::AddIn> Item(int64_t index) override {
        return typed<AddInProxy>(get(m::AddIns::Item, {num(index)}));
    }
    std::shared_ptr<excel::AddIn> Item(const std::u16string& title) override {
        return typed<AddInProxy>(get(m::AddIns::Item, {title}));
    }
    std::shared_ptr<excel::AddIn> Add(const std::u16string& filename, bool copyFile) override {
        return typed<AddInProxy>(call(m::AddIns::Add, {filename, Variant(copyFile)}));
    }
};

class AutoCorrectProxy final : public Proxy<excel::AutoCorrect> {
public:
    using Proxy::Proxy;
    bool ReplaceText() override { return flag(m::AutoCorrect::ReplaceText); }
    void ReplaceText(bool v) override { put(m::AutoCorrect::ReplaceText, v); }
};

// ---- Office's objects ----------------------------------------------------------

office::CommandBarControlPtr controlOf(const Variant& v);

// The add-in's sink as the button's connection point calls it: Click(Ctrl, CancelDefault),
// passed on while the add-in still holds its sink (sinks are held weakly, as the host does).
class ClickSink final : public com::win32::DispatchObject {
public:
    explicit ClickSink(std::weak_ptr<office::CommandBarButtonEvents> sink)
        : DispatchObject(clientCodec()), sink_(std::move(sink)) {}

private:
    // Names match without regard to case, as Automation names do. Any name but Click is unknown.
    DISPID idOf(std::u16string_view name) const override {
        return com::equalsNoCase(name, u"Click") ? office::win32::kDispidClick : DISPID_UNKNOWN;
    }
    bool has(DISPID id) const override { return id == office::win32::kDispidClick; }
    // Handles one click. The argument count is checked first, as both places are read below. When
    // the add-in's sink is gone the click is dropped without an error and the cancel argument
    // stays as it came.
    Variant call(DISPID, com::win32::Call& c) override {
        if (c.args.size() != 2) com::raiseError(com::win32::errWrongArgCount);
        // The strong pointer keeps the sink alive for the whole call, even if the handler drops
        // the add-in's own reference.
        auto sink = sink_.lock();
        if (!sink) return {};
        bool cancel = c.args[1].toBool();
        // controlOf gives the same live proxy the add-in may already hold for this button, so it
        // can compare references. The cancel flag goes in by reference, and the handler may change
        // it.
        sink->Click(std::dynamic_pointer_cast<office::CommandBarButton>(controlOf(c.args[0])), cancel);
        // Written back into the argument, which is how the handler's decision gets out of this
        // call.
        c.args[1] = Variant(cancel);
        return {};
    }
    // The connection point asks for the events interface by its own id. That is a dispinterface,
    // whose events are delivered through IDispatch::Invoke, so the ordinary dispatch pointer
    // answers for it.
    bool queryOther(REFIID iid, void** out) override {
        if (!IsEqualIID(iid, office::win32::DIID_CommandBarButtonEvents)) return false;
        *out = static_cast<IDispatch*>(this);
        return true;
    }
    std::weak_ptr<office::CommandBarButtonEvents> sink_;
};

class ControlsProxy;
std::shared_ptr<office::CommandBarControls> controlsOf(const Variant& v);

// A control's members, for buttons and pop-ups alike.
template <class I>
class ControlProxyOf : public Proxy<I> {
public:
    using Proxy<I>::Proxy;
    long Type() const override { return lng(this->get(m::CommandBarControl::Type)); }
    long Id() const override { return lng(this->get(m::CommandBarControl::Id)); }
    std::u16string Caption() const override { return this->text(m::CommandBarControl::Caption); }
    void Caption(const std::u16string& v) override { this->put(m::CommandBarControl::Caption, v); }
    std::u16string Tag() const override { return this->text(m::CommandBarControl::Tag); }
    void Tag(const std::u16string& v) override { this->put(m::CommandBarControl::Tag, v); }
    std::u16string Parameter() const override { return this->text(m::CommandBarControl::Parameter); }
    void Parameter(const std::u16string& v) override { this->put(m::CommandBarControl::Parameter, v); }
    std::u16string TooltipText() const override { return this->text(m::CommandBarControl::TooltipText); }
    void TooltipText(const std::u16string& v) override { this->put(m::CommandBarControl::TooltipText, v); }
    std::u16string OnAction() const override { return this->text(m::CommandBarControl::OnAction); }
    void OnAction(const std::u16string& v) override { this->put(m::CommandBarControl::OnAction, v); }
    bool Visible() const override { return this->flag(m::CommandBarControl::Visible); }
    void Visible(bool v) override { this->put(m::CommandBarControl::Visible, v); }
    bool Enabled() const override { return this->flag(m::CommandBarControl::Enabled); }
    void Enabled(bool v) override { this->put(m::CommandBarControl::Enabled, v); }
    bool BeginGroup() const override { return this->flag(m::CommandBarControl::BeginGroup); }
    void BeginGroup(bool v) override { this->put(m::CommandBarControl::BeginGroup, v); }
    long Index() const override { return lng(this->get(m::CommandBarControl::Index)); }
    ObjectPtr Parent() const override;
    void Delete(const Variant& temporary) override { this->call(m::CommandBarControl::Delete, {optional(temporary)}); }
};

class ButtonProxy final : public ControlProxyOf<office::CommandBarButton> {
public:
    using ControlProxyOf::ControlProxyOf;
    long FaceId() const override { return lng(get(m::CommandBarControl::FaceId)); }
    void FaceId(long v) override { put(m::CommandBarControl::FaceId, Variant(v)); }
    long Style() const override { return lng(get(m::CommandBarControl::Style)); }
    void Style(long v) override { put(m::CommandBarControl::Style, Variant(v)); }
    // The connection stays with the button, however many proxies stand for it: the add-in's
    // Unadvise or the button's deletion ends it.
    long Advise(const std::shared_ptr<office::CommandBarButtonEvents>& sink) override {
        // The sink is counted by COM references and not by a smart pointer. This function owns the
        // first one and has to give it back on both paths below.
        auto* s = new ClickSink(sink);
        DWORD cookie = 0;
        try {
            cookie = com::win32::advise(dispatch(), office::win32::DIID_CommandBarButtonEvents, s);
        } catch (...) {
            // No connection was made, so this release lets the sink go before the error travels
            // on.
            s->Release();
            throw;
        }
        s->Release();  // the connection holds it
        // The cookie is cast to long here and back to DWORD in Unadvise. Both have 32 bits on
        // Windows, so the value survives even if it shows as negative.
        return static_cast<long>(cookie);
    }
    void Unadvise(long cookie) override {
        com::win32::unadvise(dispatch(), office::win32::DIID_CommandBarButtonEvents, static_cast<DWORD>(cookie));
    }
    // Nothing is read from the host's answer; the result is a fixed false and tells nothing about
    // the click.
    bool Execute() override {
        call(m::CommandBarControl::Execute);
        return false;
    }
};

class PopupProxy final : public ControlProxyOf<office::CommandBarPopup> {
public:
    using ControlProxyOf::ControlProxyOf;
    std::shared_ptr<office::CommandBarControls> Controls() const override {
        // Fetched on the first call and then kept for the life of this proxy. A null result is not
        // remembered, so the next call asks again.
        if (!controls_) controls_ = controlsOf(get(m::CommandBarControl::Controls));
        return controls_;
    }

private:
    // Held as the host's pop-up holds its controls: a loop over Controls()->items() may
    // outlive the caller's reference to them.
    mutable std::shared_ptr<office::CommandBarControls> controls_;
};

class ControlsProxy final : public Proxy<office::CommandBarControls> {
public:
    using Proxy::Proxy;
    long Count() const override { return lng(get(m::CommandBarControls::Count)); }
    office::CommandBarControlPtr Item(const Variant& index) const override {
        return controlOf(get(m::CommandBarControls::Item, {index}));
    }
    // All five arguments are optional and go by position, so an Empty one is sent as missing to
    // hold its place.
    office::CommandBarControlPtr Add(const Variant& type, const Variant& id, const Variant& parameter,
                                     const Variant& before, const Variant& temporary) override {
        return controlOf(call(m::CommandBarControls::Add,
                              {optional(type), optional(id), optional(parameter), optional(before), optional(temporary)}));
    }
    // A snapshot at the call, as For Each takes it.
    const std::vector<office::CommandBarControlPtr>& items() const override {
        // Filled apart and moved over at the end, so an error in Count or Item leaves the earlier
        // snapshot whole.
        std::vector<office::CommandBarControlPtr> all;
        for (long i = 1, n = Count(); i <= n; ++i) all.push_back(Item(Variant(i)));
        snapshot_ = std::move(all);
        return snapshot_;
    }

private:
    // Keeps the items, and so their proxies, alive until the next items() call or the end of this
    // object. The returned reference points here: a second items() call on the same collection
    // replaces the elements, so it must not happen inside a loop over the first.
    mutable std::vector<office::CommandBarControlPtr> snapshot_;
};

std::shared_ptr<office::CommandBarControls> controlsOf(const Variant& v) { return typed<ControlsProxy>(v); }

// A pop-up or a button, as the control's Type says.
office::CommandBarControlPtr controlOf(const Variant& v) {
    // Takes the reference out once and uses it for both the probe and the proxy. Null stays null,
    // as when FindControl finds nothing.
    DispatchRef r = refOf(v);
    if (!r) return nullptr;
    // The object's class is not known yet, so a fresh cache is used. An id remembered from another
    // class could name a different member here.
    com::win32::DispIdCache probe;
    const long type = lng(com::win32::invoke(r.get(), probe, m::CommandBarControl::Type.name, Access::Get, {}, clientCodec()));
    if (type == office::msoControlPopup) return proxyFor<PopupProxy>(std::move(r));
    // Any type other than a pop-up ends as a button proxy.
    return proxyFor<ButtonProxy>(std::move(r));
}

class CommandBarProxy final : public Proxy<office::CommandBar> {
public:
    using Proxy::Proxy;
    std::u16string Name() const override { return text(m::CommandBar::Name); }
    long Index() const override { return lng(get(m::CommandBar::Index)); }
    bool Visible() const override { return flag(m::CommandBar::Visible); }
    void Visible(bool v) override { put(m::CommandBar::Visible, v); }
    bool Enabled() const override { return flag(m::CommandBar::Enabled); }
    void Enabled(bool v) override { put(m::CommandBar::Enabled, v); }
    std::shared_ptr<office::CommandBarControls> Controls() const override {
        // Kept after the first successful read, so that a loop over Controls()->items() does not
        // lose the vector it walks when the temporary pointer goes.
        if (!controls_) controls_ = controlsOf(get(m::CommandBar::Controls));
        return controls_;
    }
    office::CommandBarControlPtr FindControl(const Variant& type, const Variant& id, const Variant& tag,
                                             const Variant& visible, const Variant& recursive) const override {
        return controlOf(call(m::CommandBar::FindControl,
                              {optional(type), optional(id), optional(tag), optional(visible), optional(recursive)}));
    }

private:
    mutable std::shared_ptr<office::CommandBarControls> controls_;  // as the host's bar holds them
};

// Placed after PopupProxy, ButtonProxy and CommandBarProxy, since it can make any of them.
template <class I>
ObjectPtr ControlProxyOf<I>::Parent() const {
    // A bar or a pop-up: only a pop-up has a type.
    DispatchRef r = refOf(this->get(m::CommandBarControl::Parent));
    if (!r) return nullptr;
    // controlOf takes a Variant and finds the reference through Held, so the bare reference is
    // wrapped in an Untyped for the way there.
    if (answers(r.get(), u"Type")) return controlOf(Variant(ObjectPtr(std::make_shared<Untyped>(std::move(r)))));
    return proxyFor<CommandBarProxy>(std::move(r));
}

class CommandBarsProxy final : public Proxy<office::CommandBars> {
public:
    using Proxy::Proxy;
    long Count() const override { return lng(get(m::CommandBars::Count)); }
    std::shared_ptr<office::CommandBar> Item(const Variant& index) const override {
        return typed<CommandBarProxy>(get(m::CommandBars::Item, {index}));
    }
    office::CommandBarControlPtr FindControl(const Variant& type, const Variant& id, const Variant& tag,
                                             const Variant& visible) const override {
        return controlOf(call(m::CommandBars::FindControl, {optional(type), optional(id), optional(tag), optional(visible)}));
    }
    std::shared_ptr<office::CommandBar> ActiveMenuBar() const override {
        return typed<CommandBarProxy>(get(m::CommandBars::ActiveMenuBar));
    }
};

class COMAddInProxy final : public Proxy<office::COMAddIn> {
public:
    using Proxy::Proxy;
    std::u16string ProgId() const override { return text(m::COMAddIn::ProgId); }
    std::u16string Guid() const override { return text(m::COMAddIn::Guid); }
    std::u16string Description() const override { return text(m::COMAddIn::Description); }
    void Description(const std::u16string& v) override { put(m::COMAddIn::Description, v); }
    bool Connect() const override { return flag(m::COMAddIn::Connect); }
    void Connect(bool v) override { put(m::COMAddIn::Connect, v); }
    // Left untyped, because an add-in may expose an object of any class. A value that is not an
    // object reads as null.
    ObjectPtr Object() const override {
        Variant v = get(m::COMAddIn::Object);
        return v.isObject() ? v.asObject() : nullptr;
    }
    void Object(const ObjectPtr& v) override { put(m::COMAddIn::Object, Variant(v)); }
};

class COMAddInsProxy final : public Proxy<office::COMAddIns> {
public:
    using Proxy::Proxy;
    long Count() const override { return lng(get(m::COMAddIns::Count)); }
    std::shared_ptr<office::COMAddIn> Item(const Variant& index) const override {
        return typed<COMAddInProxy>(call(m::COMAddIns::Item, {index}));
    }
    void Update() override { call(m::COMAddIns::Update); }
};

// The root of the model: workbooks, ranges, command bars and add-ins are reached from here. Only
// applicationOver makes it.
class ApplicationProxy final : public Proxy<excel::Application> {
public:
    using Proxy::Proxy;
    std::u16string Version() override { return text(m::Application::Version); }
    // Null when no workbook is open.
    WorkbookPtr ActiveWorkbook() override { return typed<WorkbookProxy>(get(m::Application::ActiveWorkbook)); }
    SheetPtr ActiveSheet() override { return sheetOf(get(m::Application::ActiveSheet)); }
    RangePtr ActiveCell() override { return rangeOf(get(m::Application::ActiveCell)); }
    ObjectPtr Selection() override { return selectionOf(get(m::Application::Selection)); }
    RangePtr Cells() override { return rangeOf(get(m::Application::Cells)); }
    RangePtr Range(const std::u16string& address) override {
        return rangeOf(get(m::Application::Range, {address}));
    }
    // Null when the ranges do not meet: A1:B2 and B2:C3 give B2, while A1 and C3 give null.
    RangePtr Intersect(const RangePtr& a, const RangePtr& b) override {
        return rangeOf(call(m::Application::Intersect, {Variant(a), Variant(b)}));
    }
    std::shared_ptr<excel::Workbooks> Workbooks() override { return typed<WorkbooksProxy>(get(m::Application::Workbooks)); }
    std::shared_ptr<excel::Sheets> Sheets() override { return typed<SheetsProxy>(get(m::Application::Sheets)); }
    std::shared_ptr<excel::Sheets> Worksheets() override { return typed<SheetsProxy>(get(m::Application::Worksheets)); }
    std::shared_ptr<excel::WorksheetFunction> WorksheetFunction() override {
        return typed<WorksheetFunctionProxy>(get(m::Application::WorksheetFunction));
    }
    std::shared_ptr<excel::AddIns> AddIns() override { return typed<AddInsProxy>(get(m::Application::AddIns)); }
    std::shared_ptr<office::COMAddIns> COMAddIns() override { return typed<COMAddInsProxy>(get(m::Application::COMAddIns)); }
    std::shared_ptr<office::CommandBars> CommandBars() override {
        return typed<CommandBarsProxy>(get(m::Application::CommandBars));
    }
    std::shared_ptr<excel::AutoCorrect> AutoCorrect() override {
        return typed<AutoCorrectProxy>(get(m::Application::AutoCorrect));
    }
    bool DisplayAlerts() override { return flag(m::Application::DisplayAlerts); }
    void DisplayAlerts(bool v) override { put(m::Application::DisplayAlerts, v); }
    bool ScreenUpdating() override { return flag(m::Application::ScreenUpdating); }
    void ScreenUpdating(bool v) override { put(m::Application::ScreenUpdating, v); }
    bool EnableEvents() override { return flag(m::Application::EnableEvents); }
    void EnableEvents(bool v) override { put(m::Application::EnableEvents, v); }
    long EnableCancelKey() override { return lng(get(m::Application::EnableCancelKey)); }
    void EnableCancelKey(long v) override { put(m::Application::EnableCancelKey, Variant(v)); }
    long Calculation() override { return lng(get(m::Application::Calculation)); }
    void Calculation(long v) override { put(m::Application::Calculation, Variant(v)); }
    // False for no mode, else xlCopy (1) or xlCut (2).
    long CutCopyMode() override {
        // The answer changes type with the state, so a bool is sorted out before the number is
        // read: False gives 0.
        const Variant v = get(m::Application::CutCopyMode);
        return v.isBool() ? (v.asBool() ? 1 : 0) : lng(v);
    }
    // The reverse of the getter: 0 is sent as the bool False, with which Excel ends the mode and
    // removes the moving border.
    void CutCopyMode(long v) override { put(m::Application::CutCopyMode, v == 0 ? Variant(false) : Variant(v)); }
    // A Variant because the value is either a text or False. False means that Excel shows its own
    // messages, and writing it hands the bar back to Excel.
    Variant StatusBar() override { return get(m::Application::StatusBar); }
    void StatusBar(const Variant& v) override { put(m::Application::StatusBar, v); }
};

// A chart sheet or a worksheet: only worksheets have a used range.
SheetPtr sheetOf(const Variant& v) {
    // The kind is probed at run time, since one member may return either. A worksheet always gets
    // a WorksheetProxy this way, the same class that Range.Worksheet uses, so both give the same
    // proxy for one sheet.
    DispatchRef r = refOf(v);
    if (!r) return nullptr;
    if (answers(r.get(), u"UsedRange")) return proxyFor<WorksheetProxy>(std::move(r));
    return proxyFor<SheetProxy>(std::move(r));
}

// The selection is a range, a shape, or something the add-in does not know.
ObjectPtr selectionOf(const Variant& v) {
    DispatchRef r = refOf(v);
    if (!r) return nullptr;
    // Tested in this order, with one name lookup each. The first name that the object answers
    // decides its class.
    if (answers(r.get(), u"Address")) return proxyFor<RangeProxy>(std::move(r));
    if (answers(r.get(), u"TextFrame")) return proxyFor<ShapeProxy>(std::move(r));
    // Not entered in the map, so two reads of such a selection give two different objects. The
    // dispatch pointer can still be had through dispatchOf.
    return std::make_shared<Untyped>(std::move(r));
}

}  // namespace

// The conversions that invoke and ClickSink use for objects in Variants. A single instance lives
// to the end of the program, so references to it may be kept.
const com::win32::ObjectCodec& clientCodec() {
    static const com::win32::ObjectCodec codec{
        [](const ObjectPtr& o) -> IDispatch* {
            // Gives null for a null object and for one that is not a proxy from here.
            IDispatch* d = dispatchOf(o);
            // dispatchOf only lends its pointer, so the one handed out needs a reference of its
            // own.
            if (d) d->AddRef();
            return d;
        },
        [](IDispatch* d) -> ObjectPtr { return std::make_shared<Untyped>(DispatchRef(d)); },
        [](IDispatch* d) -> ObjectPtr { return applicationOver(d); }};
    return codec;
}

// No reference is added: the result is valid as long as the object lives. A null argument or an
// object that holds no dispatch pointer gives null.
IDispatch* dispatchOf(const com::Object* o) {
    auto* h = dynamic_cast<const Held*>(o);
    return h ? h->dispatch() : nullptr;
}

namespace {
// Packs a raw pointer as if a member had returned it, so that proxyOver can use the same typing
// functions. A null pointer becomes a null object and ends as a null proxy.
Variant held(IDispatch* d) { return d ? Variant(clientCodec().fromDispatch(d)) : Variant(ObjectPtr()); }
}  // namespace

// The specializations wrap a pointer from outside, such as an event argument, and share the live
// proxies with the rest. For a workbook, worksheet, range or shape the caller's type is taken at
// its word.
template <>
std::shared_ptr<excel::Workbook> proxyOver<excel::Workbook>(IDispatch* d) {
    return typed<WorkbookProxy>(held(d));
}
// Probes the object, so the result may be a worksheet behind the Sheet interface.
template <>
std::shared_ptr<excel::Sheet> proxyOver<excel::Sheet>(IDispatch* d) {
    return sheetOf(held(d));
}
template <>
std::shared_ptr<excel::Worksheet> proxyOver<excel::Worksheet>(IDispatch* d) {
    return typed<WorksheetProxy>(held(d));
}
template <>
std::shared_ptr<excel::Range> proxyOver<excel::Range>(IDispatch* d) {
    return rangeOf(held(d));
}
template <>
std::shared_ptr<excel::Shape> proxyOver<excel::Shape>(IDispatch* d) {
    return typed<ShapeProxy>(held(d));
}

template <>
std::shared_ptr<office::CommandBarButton> proxyOver<office::CommandBarButton>(IDispatch* d) {
    // controlOf may find a pop-up, in which case the cast gives null.
    return std::dynamic_pointer_cast<office::CommandBarButton>(controlOf(held(d)));
}

// The entry point for the whole model. Repeated calls with the same application give the same
// proxy while one is alive, and null gives null.
std::shared_ptr<excel::Application> applicationOver(IDispatch* app) {
    if (!app) return nullptr;
    return proxyFor<ApplicationProxy>(DispatchRef(app));
}

}  // namespace excel::win32
