// Workbook files: JSON, UTF-8.
//
//   { "name": "Book1.xlsx",            workbook name (optional: the file name)
//     "title": "My Tools",             optional: the title an add-in file is listed by
//     "addin": true,                   optional: the file is an add-in workbook
//     "sheets": [ { "name", "type": "worksheet"|"chart", "visible": -1|0|2, "protected": bool,
//                   "cells": { "A1": 1 | true | "text" | {"error": "#N/A"}
//                              | {"value"|"formula", "colorIndex", "comment", "numberFormat"} },
//                   "shapes": [ {"name", "type", "text", "items": [..]} ],
//                   "validation": [ {"range", "type", "formula1", "formula2", "alertStyle", "operator",
//                                    "ignoreBlank", "inCellDropdown", "inputTitle", "errorTitle",
//                                    "inputMessage", "errorMessage", "showInput", "showError",
//                                    "anchor" (only when not the range's first cell)} ],
//                   "selection": "A1:B2", "activeCell": "A1" } ],
//     "activeSheet": "Data" }
//
// Reading builds the whole workbook aside and fails with the file and the place of
// the first fault; nothing is added to the application until it has all been read.
// Both ways run in time linear in the file: cells stream into and out of the store, in
// row order when saved.
#include <cmath>
#include <concepts>
#include <fstream>
#include <sstream>
#include <set>
#include <stdexcept>

#include "platform/com/text.h"
#include "platform/excel/engine_impl.h"
#include "platform/excel/json_text.h"

namespace excel::impl {

using jsontext::Value;

// Reads the whole file into memory as bytes. Binary mode stops Windows from translating line ends.
// An empty file sets a fail flag only on the string stream, which is not checked, so it comes back
// as an empty text and not as an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ": cannot be read");
    return ss.str();
}

namespace {

// A place in the file: a text, or what makes one when a fault needs it (cells are many).
template <class W>
std::string placeOf(const W& where) {
    // Cell readers pass a lambda, so the place text is only put together once a fault needs it.
    // Rarer parts of the file pass a ready string.
    if constexpr (std::invocable<const W&>) return where();
    else return std::string(where);
}

// Checks and converts values that are already parsed, and turns a mismatch into an exception
// naming the file and the place. It holds no state but the source name, so the loader and the free
// read functions below share one instance by const reference.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Source "book.json", place "sheets[0].name" and what "a text was expected" give "book.json:
    // sheets[0].name: a text was expected". An empty place drops out together with its colon, for
    // faults of the file as a whole.
    template <class W>
    [[noreturn]] void fail(const W& where, const std::string& what) const {
        std::string w = placeOf(where);
        throw std::runtime_error(source_ + ": " + (w.empty() ? "" : w + ": ") + what);
    }
    // Refuses a key outside the allowed list, so a misspelt setting is reported instead of being
    // dropped in silence. Callers run it before their find calls, which also settles that the
    // value is an object.
    template <class W>
    void keys(const Value& obj, const W& where, std::initializer_list<const char*> allowed) const {
        if (!obj.isObject()) fail(where, "an object was expected");
        for (const auto& m : obj.members) {
            bool ok = false;
            for (const char* k : allowed)
                if (m.name == k) ok = true;
            if (!ok) fail(where, "unknown key \"" + m.name + "\"");
        }
    }
    template <class W>
    std::u16string text(const Value& v, const W& where) const {
        if (!v.isString()) fail(where, "a text was expected");
        return v.text;
    }
    template <class W>
    double number(const Value& v, const W& where) const {
        if (!v.isNumber()) fail(where, "a number was expected");
        // Stops an infinity or NaN from the parser before it can reach a cell or the integer
        // conversion in whole.
        if (!std::isfinite(v.number)) fail(where, "a number out of range");
        return v.number;
    }
    template <class W>
    long whole(const Value& v, const W& where) const {
        double d = number(v, where);
        // The range is tested before the cast, because long has 32 bits on Windows and converting
        // a double that does not fit is undefined. So 3000000000 fails here, 2.5 fails on the next
        // line, and 7.0 passes as 7.
        if (d < -2147483648.0 || d > 2147483647.0) fail(where, "a whole number out of range");
        if (d != std::floor(d)) fail(where, "a whole number was expected");
        return static_cast<long>(d);
    }
    template <class W>
    bool boolean(const Value& v, const W& where) const {
        if (!v.isBool()) fail(where, "true or false was expected");
        return v.boolean;
    }
    // Reads a cell's bare value: a number, a boolean, a text or an object whose single member is
    // "error". A JSON null matches none of these and is refused; a blank cell is expressed by an
    // empty text or by leaving the entry out.
    template <class W>
    Variant scalar(const Value& v, const W& where) const {
        if (v.isNumber()) return number(v, where);
        if (v.isBool()) return v.boolean;
        if (v.isString()) return v.text;
        if (v.isObject() && v.members.size() == 1 && v.members[0].name == "error") {
            com::CVErr e;
            const Value& t = v.members[0].value;
            // The error text must be one that errorFromText knows, which fills e. The place passed
            // to fail is a lambda around the caller's own, so ".error" is added only when the
            // fault is raised.
            if (!t.isString() || !com::errorFromText(t.text, e))
                fail([&] { return placeOf(where) + ".error"; }, "an error literal such as \"#N/A\" was expected");
            return e;
        }
        fail(where, "a number, true/false, a text or {\"error\": ...} was expected");
    }

private:
    std::string source_;
};

// Tells a bare error value from the long form of a cell, as both are JSON objects. With a second
// member, as in {"error": "#N/A", "colorIndex": 3}, it is no error object, and readCellObject then
// refuses "error" as an unknown key.
bool isErrorObject(const Value& v) { return v.isObject() && v.members.size() == 1 && v.members[0].name == "error"; }

// Fills a cell from the long form. The cell belongs to the caller and is not in the store yet, so
// a fault halfway leaves no partly read cell behind. Keys that are absent leave the cell's fields
// as they were.
void readCellObject(const Reader& rd, store::Cell& cell, const Value& v, const std::string& where) {
    rd.keys(v, where, {"value", "formula", "colorIndex", "comment", "numberFormat"});
    const Value* value = v.find("value");
    const Value* formula = v.find("formula");
    if (value && formula) rd.fail(where, "both \"value\" and \"formula\"");
    if (value) {
        cell.value = rd.scalar(*value, where + ".value");
        // An empty text counts as no value, as it does in the short form, so a cell written as
        // {"value": ""} can still turn out empty and stay out of the store.
        if (cell.value.isString() && cell.value.asString().empty()) cell.value = Variant();
    }
    if (formula) {
        auto f = rd.text(*formula, where + ".formula");
        // The text is kept with its "=" and is not parsed here, so a formula with wrong syntax
        // passes this check.
        if (f.empty() || f[0] != u'=') rd.fail(where + ".formula", "a formula begins with \"=\"");
        cell.ext().formula = f;
    }
    if (const Value* ci = v.find("colorIndex")) {
        long n = rd.whole(*ci, where + ".colorIndex");
        // xlColorIndexNone is let through beside 1 to 56, so a file may state "no colour"
        // outright. 0 and 57 are refused.
        if (n != xlColorIndexNone && (n < 1 || n > 56)) rd.fail(where + ".colorIndex", "not a colour index (1 to 56)");
        cell.ext().colorIndex = n;
    }
    if (const Value* cm = v.find("comment")) cell.ext().comment = rd.text(*cm, where + ".comment");
    if (const Value* nf = v.find("numberFormat")) {
        auto f = rd.text(*nf, where + ".numberFormat");
        // "General" in any letter case is the same as having no format, so it is not stored.
        // Otherwise a cell with nothing else in it would be kept for its format alone.
        if (!com::equalsNoCase(f, u"General")) cell.ext().numberFormat = f;
    }
}

// blank: the cells whose entries so far held nothing (and so are not stored), so that a
// second entry for one of them is refused too.
void readCell(const Reader& rd, WorksheetImpl& ws, const std::string& key, const Value& v, const std::string& cellsAt,
              std::set<std::pair<int64_t, int64_t>>& blank) {
    // Captures by reference and builds the text on demand. It must not outlive this call, since it
    // refers to the caller's key and place.
    auto where = [&] { return cellsAt + "." + key; };
    // Widens the key byte by byte with no UTF-8 decoding, which is enough for the plain letters
    // and digits of a cell name.
    std::u16string name(key.begin(), key.end());
    auto pos = address::parseCell(name);
    if (!pos) rd.fail(where, "not a cell reference");
    int64_t r = pos->r1, c = pos->c1;
    // The test is on the parsed position, not on the key's text, so two spellings that parse to
    // the same cell collide. Checking blank.empty() first saves a set lookup per cell in the usual
    // sheet where no entry was blank.
    if (ws.cells.find(r, c) || (!blank.empty() && blank.count({r, c}))) rd.fail(where, "a second entry for this cell");
    // The short form: a bare value or a bare error goes straight into the store, without building
    // the extra parts of a cell.
    if (!v.isObject() || isErrorObject(v)) {
        Variant x = rd.scalar(v, where);
        // Remembered in blank and not stored, so that the store holds only cells with content. A
        // later entry for the same position still fails the check above.
        if (x.isString() && x.asString().empty()) {
            blank.insert({r, c});
            return;
        }
        ws.cells.ensure(r, c).value = std::move(x);
        return;
    }
    store::Cell cell;
    readCellObject(rd, cell, v, where());
    // The cell goes directly into the store, so the sheet's flag has to be raised here by hand. It
    // is only ever set, never cleared, while cells are read.
    if (cell.hasFormula()) ws.mayHoldFormulas = true;
    if (cell.empty()) blank.insert({r, c});
    else ws.cells.ensure(r, c) = std::move(cell);
}

ShapeSpec readShape(const Reader& rd, const Value& v, const std::string& where) {
    rd.keys(v, where, {"name", "type", "text", "items"});
    ShapeSpec s;
    if (const Value* n = v.find("name")) s.name = rd.text(*n, where + ".name");
    if (const Value* t = v.find("type")) s.type = rd.whole(*t, where + ".type");
    if (const Value* t = v.find("text")) {
        s.text = rd.text(*t, where + ".text");
        // Set even when the text is "", so a shape with an empty text stays distinct from one with
        // no text. The saver tests this flag and not the text, which keeps the difference through
        // a save and a load.
        s.hasText = true;
    }
    if (const Value* items = v.find("items")) {
        if (!items->isArray()) rd.fail(where + ".items", "a list was expected");
        for (size_t i = 0; i < items->items.size(); ++i)
            s.items.push_back(rd.text(items->items[i], where + ".items[" + std::to_string(i) + "]"));
    }
    return s;
}

// Accepts one or several areas but no sheet name, since a selection or a rule belongs to the sheet
// it is written under.
std::vector<Rect> readRange(const Reader& rd, const Value& v, const std::string& where) {
    auto p = address::parse(rd.text(v, where));
    if (!p || !p->sheet.empty()) rd.fail(where, "not a range reference");
    return p->areas;
}

// Each table pairs a JSON key with the member it fills, so a new text or flag needs one more row
// here, its key in readRule's allowed list and a line in BookSaver::rule. A key that is absent
// leaves the Rule's default.
void readRuleTexts(const Reader& rd, Rule& r, const Value& v, const std::string& where) {
    const std::pair<const char*, std::u16string Rule::*> texts[] = {
        {"formula1", &Rule::formula1},     {"formula2", &Rule::formula2},         {"inputTitle", &Rule::inputTitle},
        {"errorTitle", &Rule::errorTitle}, {"inputMessage", &Rule::inputMessage}, {"errorMessage", &Rule::errorMessage},
    };
    for (const auto& [key, field] : texts)
        if (const Value* t = v.find(key)) r.*field = rd.text(*t, where + "." + key);
    const std::pair<const char*, bool Rule::*> flags[] = {
        {"ignoreBlank", &Rule::ignoreBlank}, {"inCellDropdown", &Rule::inCellDropdown},
        {"showInput", &Rule::showInput},     {"showError", &Rule::showError},
    };
    for (const auto& [key, field] : flags)
        if (const Value* b = v.find(key)) r.*field = rd.boolean(*b, where + "." + key);
}

Rule readRule(const Reader& rd, const Value& v, const std::string& where) {
    rd.keys(v, where, {"range", "type", "formula1", "formula2", "alertStyle", "operator", "ignoreBlank", "inCellDropdown",
                       "inputTitle", "errorTitle", "inputMessage", "errorMessage", "showInput", "showError", "anchor"});
    Rule r;
    const Value* range = v.find("range");
    if (!range) rd.fail(where, "\"range\" is missing");
    r.areas = readRange(rd, *range, where + ".range");
    // The anchor starts as the top left cell of the first area and is replaced only by an "anchor"
    // key. For areas B2:C5 and E1 it is row 2, column 2.
    r.anchorRow = r.areas.front().r1;
    r.anchorCol = r.areas.front().c1;
    if (const Value* t = v.find("type")) r.type = rd.whole(*t, where + ".type");
    // Runs whether or not "type" was given, so the default in Rule must itself lie within 0 to 7.
    // The same holds for alertStyle and its range below.
    if (r.type < 0 || r.type > 7) rd.fail(where + ".type", "not a validation type (0 to 7)");
    if (const Value* a = v.find("alertStyle")) r.alertStyle = rd.whole(*a, where + ".alertStyle");
    if (r.alertStyle < 1 || r.alertStyle > 3) rd.fail(where + ".alertStyle", "not an alert style (1 to 3)");
    if (const Value* o = v.find("operator")) r.op = rd.whole(*o, where + ".operator");
    readRuleTexts(rd, r, v, where);
    if (const Value* a = v.find("anchor")) {
        auto cell = address::parseCell(rd.text(*a, where + ".anchor"));
        if (!cell) rd.fail(where + ".anchor", "not a cell reference");
        r.anchorRow = cell->r1;
        r.anchorCol = cell->c1;
    }
    return r;
}

// Reads the workbook from the text in one pass: small values whole, each sheet's cells one
// by one straight into its store.
class BookLoader {
public:
    BookLoader(const Reader& rd, const std::shared_ptr<Core>& core, std::string_view text)
        : rd_(rd), core_(core), p_(text) {}

    std::shared_ptr<WorkbookImpl> load(const std::string& sourceName) {
        if (!p_.beginObject()) {
            // Parses the stray value to its end before complaining about its kind. Broken JSON
            // thus surfaces as a syntax error, and only well-formed JSON of the wrong kind gets
            // this message.
            p_.value();
            p_.end();
            rd_.fail("", "an object was expected");
        }
        wb_ = std::make_shared<WorkbookImpl>(core_);
        // "sheets" is missing from the allowed list because the lambda takes it first and reads it
        // straight from the parser. The other members are kept and looked at after the closing
        // brace, so they may come before or after the sheets.
        Value top = members({"name", "title", "addin", "activeSheet"}, "", [&](const std::string& k) {
            if (k != "sheets") return false;
            if (sawSheets_) rd_.fail("sheets", "given twice");
            sawSheets_ = true;
            readSheets();
            return true;
        });
        // Text after the closing brace is refused here, before the remaining members are judged.
        // Faults inside sheets have been thrown by then, as those are checked while they stream.
        p_.end();
        if (const Value* n = top.find("name")) wb_->name = rd_.text(*n, "name");
        else wb_->name = com::fromUtf8(sourceName);
        if (wb_->name.empty()) rd_.fail("name", "a workbook needs a name");
        if (const Value* t = top.find("title")) wb_->title = rd_.text(*t, "title");
        if (const Value* a = top.find("addin")) wb_->isAddin = rd_.boolean(*a, "addin");
        if (wb_->sheets.empty()) rd_.fail("sheets", "a list of at least one sheet was expected");
        if (wb_->visibleCount() == 0) rd_.fail("sheets", "at least one sheet must be visible");
        // Looked up only now because it needs the full list of sheets. A name that is unknown or
        // belongs to a hidden sheet is a fault; only a missing key leaves the choice to fixActive.
        if (const Value* a = top.find("activeSheet")) {
            auto name = rd_.text(*a, "activeSheet");
            auto s = wb_->findSheet(name);
            if (!s) rd_.fail("activeSheet", "no sheet of that name");
            if (internal(s)->sd.visible != xlSheetVisible) rd_.fail("activeSheet", "the active sheet must be visible");
            wb_->setActive(s);
        } else {
            wb_->fixActive();
        }
        return wb_;
    }

private:
    // The members of the object just opened: those `stream` takes are read by it, the allowed
    // others are kept whole.
    template <class Stream>
    Value members(std::initializer_list<const char*> allowed, const std::string& where, Stream&& stream) {
        Value obj;
        obj.kind = Value::Kind::Object;
        std::string k;
        while (p_.member(k)) {
            // The streaming callback must consume the member's value from the parser whenever it
            // returns true, and must leave the parser alone when it returns false, because the
            // value is then read below.
            if (stream(k)) continue;
            bool ok = false;
            for (const char* a : allowed)
                if (k == a) ok = true;
            if (!ok) rd_.fail(where, "unknown key \"" + k + "\"");
            // Repeats are caught here for the kept members only. Streamed ones never enter obj, so
            // their callbacks keep flags of their own.
            if (obj.find(k)) rd_.fail(where.empty() ? k : where + "." + k, "given twice");
            Value item = p_.value();
            obj.members.push_back(jsontext::Member{k, std::move(item)});
        }
        return obj;
    }

    // Reads the sheets one at a time, so only one sheet's kept members are in memory beside the
    // workbook. The index serves just the fault places, such as "sheets[2]".
    void readSheets() {
        if (!p_.beginArray()) {
            p_.value();
            rd_.fail("sheets", "a list of at least one sheet was expected");
        }
        for (size_t i = 0; p_.element(); ++i) readSheet("sheets[" + std::to_string(i) + "]");
    }

    // Reads one sheet and adds it to the workbook as the last step. Until then the sheet is not in
    // the list, so the check for a second sheet of that name cannot meet the sheet itself.
    void readSheet(const std::string& where) {
        if (!p_.beginObject()) {
            p_.value();
            rd_.fail(where, "an object was expected");
        }
        auto ws = newWorksheet(core_, wb_, u"");  // cells arrive before or after the name
        bool hasCells = false;
        Value s = members({"name", "type", "visible", "protected", "shapes", "validation", "selection", "activeCell"},
                          where, [&](const std::string& k) {
                              if (k != "cells") return false;
                              if (hasCells) rd_.fail(where + ".cells", "given twice");
                              // Set even for an empty "cells" object, so a chart sheet that has
                              // the key at all is refused further down.
                              hasCells = true;
                              readCells(*ws, where + ".cells");
                              return true;
                          });
        const Value* nameValue = s.find("name");
        if (!nameValue) rd_.fail(where, "\"name\" is missing");
        auto name = rd_.text(*nameValue, where + ".name");
        if (!validSheetName(name)) rd_.fail(where + ".name", "not a valid sheet name");
        if (wb_->findSheet(name)) rd_.fail(where + ".name", "a second sheet of that name");
        std::string type = "worksheet";
        if (const Value* t = s.find("type")) {
            if (!t->isString() || (t->text != u"worksheet" && t->text != u"chart"))
                rd_.fail(where + ".type", "\"worksheet\" or \"chart\" was expected");
            type = com::toUtf8(t->text);
        }
        long visible = xlSheetVisible;
        if (const Value* v = s.find("visible")) {
            visible = rd_.whole(*v, where + ".visible");
            if (visible != xlSheetVisible && visible != xlSheetHidden && visible != xlSheetVeryHidden)
                rd_.fail(where + ".visible", "-1, 0 or 2 was expected");
        }
        const Value* protectedValue = s.find("protected");
        bool prot = protectedValue && rd_.boolean(*protectedValue, where + ".protected");
        if (type == "chart") {
            if (hasCells) rd_.fail(where + ".cells", "a chart sheet has no cells");
            for (const char* k : {"shapes", "validation", "selection", "activeCell"})
                if (s.find(k)) rd_.fail(where + "." + k, "a chart sheet has no cells");
            // The kind is known only after all members are read, so the worksheet made above to
            // receive cells is dropped here and a chart takes its place.
            auto ch = newChart(core_, wb_, name);
            ch->sd.visible = visible;
            ch->sd.prot = prot;
            wb_->sheets.push_back(ch);
            return;
        }
        ws->sd.name = name;
        ws->sd.visible = visible;
        ws->sd.prot = prot;
        readSheetParts(*ws, s, where);
        wb_->sheets.push_back(ws);
    }

    void readCells(WorksheetImpl& ws, const std::string& where) {
        if (!p_.beginObject()) {
            p_.value();
            rd_.fail(where, "an object was expected");
        }
        std::string k;
        // Lives for one sheet's cells only; the same position on another sheet is no repeat.
        std::set<std::pair<int64_t, int64_t>> blank;
        while (p_.member(k)) readCell(rd_, ws, k, p_.value(), where, blank);
    }

    void readSheetParts(WorksheetImpl& ws, const Value& s, const std::string& where) {
        if (const Value* shapes = s.find("shapes")) {
            if (!shapes->isArray()) rd_.fail(where + ".shapes", "a list was expected");
            // A shared pointer to the sheet, which makeShape needs for tying the shape to its
            // owner.
            auto self = ws.self();
            for (size_t k = 0; k < shapes->items.size(); ++k)
                ws.shapes.push_back(makeShape(
                    core_, self, readShape(rd_, shapes->items[k], where + ".shapes[" + std::to_string(k) + "]")));
        }
        if (const Value* rules = s.find("validation")) {
            if (!rules->isArray()) rd_.fail(where + ".validation", "a list was expected");
            for (size_t k = 0; k < rules->items.size(); ++k) {
                std::string w = where + ".validation[" + std::to_string(k) + "]";
                Rule r = readRule(rd_, rules->items[k], w);
                // Compares the new rule with those already accepted on this sheet, area by area,
                // so no cell falls under two rules. With a first rule on A1:A5, a second on A5:B9
                // is refused because both hold A5. Areas within one rule are not compared with
                // each other.
                for (auto& other : ws.rules)
                    for (auto& a : other.areas)
                        for (auto& b : r.areas)
                            if (store::intersect(a, b)) rd_.fail(w + ".range", "overlaps another rule");
                ws.rules.push_back(std::move(r));
            }
        }
        // When the key is absent the selection of a new worksheet stays. It must hold at least one
        // area, as the code below takes its first cell when no active cell is given.
        if (const Value* sel = s.find("selection")) ws.selection = readRange(rd_, *sel, where + ".selection");
        if (const Value* ac = s.find("activeCell")) {
            auto a = address::parseCell(rd_.text(*ac, where + ".activeCell"));
            if (!a) rd_.fail(where + ".activeCell", "not a cell reference");
            ws.activeRow = a->r1;
            ws.activeCol = a->c1;
        } else {
            ws.activeRow = ws.selection.front().r1;
            ws.activeCol = ws.selection.front().c1;
        }
    }

    // A reference, so the Reader has to outlive the loader; loadWorkbook keeps it as a local
    // around the call.
    const Reader& rd_;
    std::shared_ptr<Core> core_;
    jsontext::Parser p_;
    std::shared_ptr<WorkbookImpl> wb_;
    // A flag and not a look at the sheet list, because an empty "sheets" list leaves no sheet
    // behind and a second one would go unnoticed.
    bool sawSheets_ = false;
};

}  // namespace

// Builds a workbook that is not yet added to the application; the caller gets it only when the
// whole text was good. sourceName serves twice: as the start of fault messages and as the
// workbook's name when the file gives none.
std::shared_ptr<WorkbookImpl> loadWorkbook(const std::shared_ptr<Core>& core, const std::string& text,
                                           const std::string& sourceName) {
    Reader rd(sourceName);
    try {
        return BookLoader(rd, core, text).load(sourceName);
    } catch (const jsontext::SyntaxError& e) {
        // Gives a parser fault the same form as the others, with the file named. fail never
        // returns, so no return value is needed after it.
        rd.fail("", "not valid JSON (" + e.what + ")");
    }
}

namespace {

// Writes the file's JSON with two spaces an indent level, one member or element a line.
class Writer {
public:
    std::string out;

    // Each open needs a matching close. The stack has one entry per open level, true while nothing
    // was written in it, and its depth also sets the indent.
    void open(char c) {
        out += c;
        first_.push_back(true);
    }
    void close(char c) {
        // An empty object or list stays on one line as {} or []. The level is popped before the
        // line break, so the closing bracket lines up with the line that opened it.
        bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        out += c;
    }
    // Writes the separator and the key; the caller must follow with exactly one value. In a list,
    // item takes its place before each element. Both need an open level, since next looks at the
    // top of the stack.
    void key(std::string_view k) {
        next();
        jsontext::writeKey(out, k);
    }
    void item() { next(); }
    void text(std::u16string_view s) { jsontext::writeString(out, s); }
    void whole(long n) { out += std::to_string(n); }
    void boolean(bool b) { out += b ? "true" : "false"; }
    void textMember(std::string_view k, std::u16string_view s) {
        key(k);
        text(s);
    }

private:
    void next() {
        // The comma goes in front of each entry but the first, so writers of optional members need
        // not know whether another one follows.
        if (!first_.back()) out += ',';
        first_.back() = false;
        newline();
    }
    void newline() {
        out += '\n';
        out.append(2 * first_.size(), ' ');
    }
    std::vector<bool> first_;
};

// Writes the form BookLoader reads, leaving out most parts that are empty or off. An instance
// serves one save, because save moves the finished text out of the writer.
class BookSaver {
public:
    explicit BookSaver(WorkbookImpl& wb) : wb_(wb) {}

    std::string save() {
        // One allocation up front: growing a text of tens of megabytes by doubling copies it
        // through memory several times over.
        size_t cells = 0;
        for (auto& sp : wb_.sheets)
            if (auto ws = std::dynamic_pointer_cast<WorksheetImpl>(sp)) cells += static_cast<size_t>(ws->cells.size());
        // A rough guess of 32 bytes a cell plus 4096 for the rest: 1000 cells reserve 36096 bytes.
        // A low guess costs a reallocation, not correctness.
        w_.out.reserve(4096 + 32 * cells);
        w_.open('{');
        w_.textMember("name", wb_.name);
        if (!wb_.title.empty()) w_.textMember("title", wb_.title);
        if (wb_.isAddin) {
            w_.key("addin");
            w_.boolean(true);
        }
        w_.key("sheets");
        w_.open('[');
        for (auto& sp : wb_.sheets) sheet(sp);
        w_.close(']');
        // Saving may change the workbook here: the active sheet is settled first, so that the name
        // written is that of a current one. The reference held in wb_.active is weak, hence the
        // lock before use.
        wb_.fixActive();
        if (auto a = wb_.active.lock()) w_.textMember("activeSheet", internal(a)->sd.name);
        w_.close('}');
        w_.out += '\n';
        return std::move(w_.out);
    }

private:
    void sheet(const SheetPtr& sp) {
        auto* si = internal(sp);
        // Null for a chart sheet, which then gets the type "chart" and no worksheet parts. The
        // reader refuses cells, shapes, validation and a selection on a chart.
        auto ws = std::dynamic_pointer_cast<WorksheetImpl>(sp);
        w_.item();
        w_.open('{');
        w_.textMember("name", si->sd.name);
        w_.textMember("type", ws ? u"worksheet" : u"chart");
        w_.key("visible");
        w_.whole(si->sd.visible);
        if (si->sd.prot) {
            w_.key("protected");
            w_.boolean(true);
        }
        if (ws) worksheetParts(*ws);
        w_.close('}');
    }

    void worksheetParts(WorksheetImpl& ws) {
        if (ws.cells.size() > 0) {
            w_.key("cells");
            w_.open('{');
            ws.cells.forEach(Rect{1, 1, kRows, kCols}, [&](int64_t r, int64_t c, const store::Cell& cell) {
                // this-> is needed because the lambda's parameter cell hides the method of the
                // same name.
                this->cell(ws, r, c, cell);
                return true;
            });
            w_.close('}');
        }
        if (!ws.shapes.empty()) {
            w_.key("shapes");
            w_.open('[');
            for (auto& sh : ws.shapes) shape(*sh);
            w_.close(']');
        }
        if (!ws.rules.empty()) {
            w_.key("validation");
            w_.open('[');
            for (auto& r : ws.rules) rule(r);
            w_.close(']');
        }
        // Several areas are joined with commas into one reference, such as "A1:B2,D4", which
        // readRange takes apart again.
        std::u16string sel;
        for (size_t i = 0; i < ws.selection.size(); ++i) {
            if (i) sel += u",";
            sel += address::relative(ws.selection[i]);
        }
        w_.textMember("selection", sel);
        w_.textMember("activeCell", address::cellName(ws.activeRow, ws.activeCol));
    }

    void scalar(const WorksheetImpl& ws, int64_t r, int64_t c, const Variant& v) {
        switch (v.type()) {
            case Variant::Type::Boolean: w_.boolean(v.asBool()); return;
            case Variant::Type::Double:
                // JSON has no form for an infinity or NaN, so the save stops and names the cell,
                // as in "Data!B3: a number a file cannot hold". The text exists only in memory at
                // this point, and the exception discards it.
                if (!jsontext::writeNumber(w_.out, v.asDouble()))
                    throw std::runtime_error(com::toUtf8(ws.sd.name + u"!" + address::cellName(r, c)) +
                                             ": a number a file cannot hold");
                return;
            case Variant::Type::String: w_.text(v.asString()); return;
            case Variant::Type::Error:
                // The same single-member object that isErrorObject looks for. It serves both as a
                // bare cell value and under "value" in the long form.
                w_.open('{');
                w_.textMember("error", com::errorText(v.asError()));
                w_.close('}');
                return;
            default: w_.out += "null"; return;
        }
    }

    void cell(const WorksheetImpl& ws, int64_t r, int64_t c, const store::Cell& cell) {
        std::u16string name = address::cellName(r, c);
        std::string key(name.begin(), name.end());
        // The extra part may exist and still hold nothing, so both cases count as plain. A cell
        // with just the number 1 becomes "A1": 1, while one that also has colour 3 becomes an
        // object with "value" and "colorIndex".
        bool plain = !cell.extra || cell.extra->empty();
        if (plain && !cell.value.isEmpty()) {
            w_.key(key);
            scalar(ws, r, c, cell.value);
            return;
        }
        w_.key(key);
        w_.open('{');
        // A formula cell is written without its current value, since the reader refuses an entry
        // with both "value" and "formula".
        if (cell.hasFormula()) {
            w_.textMember("formula", cell.extra->formula);
        } else if (!cell.value.isEmpty()) {
            w_.key("value");
            scalar(ws, r, c, cell.value);
        }
        if (cell.colorIndex() != xlColorIndexNone) {
            w_.key("colorIndex");
            w_.whole(cell.colorIndex());
        }
        if (auto* cm = cell.comment()) w_.textMember("comment", *cm);
        if (!cell.numberFormat().empty()) w_.textMember("numberFormat", cell.numberFormat());
        w_.close('}');
    }

    void shape(const ShapeImpl& s) {
        w_.item();
        w_.open('{');
        w_.textMember("name", s.name);
        w_.key("type");
        w_.whole(s.type);
        if (s.hasText) w_.textMember("text", s.text);
        if (!s.items.empty()) {
            w_.key("items");
            w_.open('[');
            for (auto& i : s.items) {
                w_.item();
                w_.text(i->text);
            }
            w_.close(']');
        }
        w_.close('}');
    }

    void rule(const Rule& r) {
        w_.item();
        w_.open('{');
        w_.textMember("range", address::absolute(r.areas));
        w_.key("type");
        w_.whole(r.type);
        if (!r.formula1.empty()) w_.textMember("formula1", r.formula1);
        if (!r.formula2.empty()) w_.textMember("formula2", r.formula2);
        w_.key("alertStyle");
        w_.whole(r.alertStyle);
        w_.key("operator");
        w_.whole(r.op);
        w_.key("ignoreBlank");
        w_.boolean(r.ignoreBlank);
        w_.key("inCellDropdown");
        w_.boolean(r.inCellDropdown);
        if (!r.inputTitle.empty()) w_.textMember("inputTitle", r.inputTitle);
        if (!r.errorTitle.empty()) w_.textMember("errorTitle", r.errorTitle);
        if (!r.inputMessage.empty()) w_.textMember("inputMessage", r.inputMessage);
        if (!r.errorMessage.empty()) w_.textMember("errorMessage", r.errorMessage);
        w_.key("showInput");
        w_.boolean(r.showInput);
        w_.key("showError");
        w_.boolean(r.showError);
        // Left out when it equals what readRule would derive from the first area. For a rule on
        // B2:B9, anchor B2 is omitted and anchor B3 is written.
        if (r.anchorRow != r.areas.front().r1 || r.anchorCol != r.areas.front().c1)
            w_.textMember("anchor", address::cellName(r.anchorRow, r.anchorCol));
        w_.close('}');
    }

    WorkbookImpl& wb_;
    Writer w_;
};

}  // namespace

std::string saveWorkbook(WorkbookImpl& wb) { return BookSaver(wb).save(); }

}  // namespace excel::impl
