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
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/com/text.h"
#include "platform/excel/engine_impl.h"

namespace excel::impl {

using json = nlohmann::ordered_json;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ": cannot be read");
    return ss.str();
}

namespace {

class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw std::runtime_error(source_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }
    void keys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
        if (!obj.is_object()) fail(where, "an object was expected");
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : allowed)
                if (it.key() == k) ok = true;
            if (!ok) fail(where, "unknown key \"" + it.key() + "\"");
        }
    }
    std::u16string text(const json& v, const std::string& where) const {
        if (!v.is_string()) fail(where, "a text was expected");
        return com::fromUtf8(v.get<std::string>());
    }
    double number(const json& v, const std::string& where) const {
        if (!v.is_number()) fail(where, "a number was expected");
        return v.get<double>();
    }
    long whole(const json& v, const std::string& where) const {
        double d = number(v, where);
        if (d < -2147483648.0 || d > 2147483647.0) fail(where, "a whole number out of range");
        if (d != static_cast<double>(static_cast<long>(d))) fail(where, "a whole number was expected");
        return static_cast<long>(d);
    }
    bool boolean(const json& v, const std::string& where) const {
        if (!v.is_boolean()) fail(where, "true or false was expected");
        return v.get<bool>();
    }
    Variant scalar(const json& v, const std::string& where) const {
        if (v.is_number()) return v.get<double>();
        if (v.is_boolean()) return v.get<bool>();
        if (v.is_string()) return com::fromUtf8(v.get<std::string>());
        if (v.is_object() && v.size() == 1 && v.contains("error")) {
            com::CVErr e;
            if (!v["error"].is_string() || !com::errorFromText(com::fromUtf8(v["error"].get<std::string>()), e))
                fail(where + ".error", "an error literal such as \"#N/A\" was expected");
            return e;
        }
        fail(where, "a number, true/false, a text or {\"error\": ...} was expected");
    }

private:
    std::string source_;
};

void readCell(const Reader& rd, WorksheetImpl& ws, const std::string& key, const json& v, const std::string& where) {
    auto pos = address::parseCell(com::fromUtf8(key));
    if (!pos) rd.fail(where, "not a cell reference");
    int64_t r = pos->r1, c = pos->c1;
    bool isObject = v.is_object() && !(v.size() == 1 && v.contains("error"));
    if (!isObject) {
        Variant x = rd.scalar(v, where);
        if (x.isString() && x.asString().empty()) return;
        ws.cells.ensure(r, c).value = x;
        return;
    }
    rd.keys(v, where, {"value", "formula", "colorIndex", "comment", "numberFormat"});
    if (v.contains("value") && v.contains("formula")) rd.fail(where, "both \"value\" and \"formula\"");
    store::Cell cell;
    if (v.contains("value")) {
        cell.value = rd.scalar(v["value"], where + ".value");
        if (cell.value.isString() && cell.value.asString().empty()) cell.value = Variant();
    }
    if (v.contains("formula")) {
        auto f = rd.text(v["formula"], where + ".formula");
        if (f.empty() || f[0] != u'=') rd.fail(where + ".formula", "a formula begins with \"=\"");
        cell.ext().formula = f;
        ws.mayHoldFormulas = true;
    }
    if (v.contains("colorIndex")) {
        long ci = rd.whole(v["colorIndex"], where + ".colorIndex");
        if (ci != xlColorIndexNone && (ci < 1 || ci > 56)) rd.fail(where + ".colorIndex", "not a colour index (1 to 56)");
        cell.ext().colorIndex = ci;
    }
    if (v.contains("comment")) cell.ext().comment = rd.text(v["comment"], where + ".comment");
    if (v.contains("numberFormat")) {
        auto f = rd.text(v["numberFormat"], where + ".numberFormat");
        if (!com::equalsNoCase(f, u"General")) cell.ext().numberFormat = f;
    }
    if (!cell.empty()) ws.cells.ensure(r, c) = std::move(cell);
}

ShapeSpec readShape(const Reader& rd, const json& v, const std::string& where) {
    rd.keys(v, where, {"name", "type", "text", "items"});
    ShapeSpec s;
    if (v.contains("name")) s.name = rd.text(v["name"], where + ".name");
    if (v.contains("type")) s.type = rd.whole(v["type"], where + ".type");
    if (v.contains("text")) {
        s.text = rd.text(v["text"], where + ".text");
        s.hasText = true;
    }
    if (v.contains("items")) {
        if (!v["items"].is_array()) rd.fail(where + ".items", "a list was expected");
        for (size_t i = 0; i < v["items"].size(); ++i)
            s.items.push_back(rd.text(v["items"][i], where + ".items[" + std::to_string(i) + "]"));
    }
    return s;
}

std::vector<Rect> readRange(const Reader& rd, const json& v, const std::string& where) {
    auto p = address::parse(rd.text(v, where));
    if (!p || !p->sheet.empty()) rd.fail(where, "not a range reference");
    return p->areas;
}

Rule readRule(const Reader& rd, const json& v, const std::string& where) {
    rd.keys(v, where, {"range", "type", "formula1", "formula2", "alertStyle", "operator", "ignoreBlank", "inCellDropdown",
                       "inputTitle", "errorTitle", "inputMessage", "errorMessage", "showInput", "showError", "anchor"});
    Rule r;
    if (!v.contains("range")) rd.fail(where, "\"range\" is missing");
    r.areas = readRange(rd, v["range"], where + ".range");
    r.anchorRow = r.areas.front().r1;
    r.anchorCol = r.areas.front().c1;
    if (v.contains("type")) r.type = rd.whole(v["type"], where + ".type");
    if (r.type < 0 || r.type > 7) rd.fail(where + ".type", "not a validation type (0 to 7)");
    if (v.contains("formula1")) r.formula1 = rd.text(v["formula1"], where + ".formula1");
    if (v.contains("formula2")) r.formula2 = rd.text(v["formula2"], where + ".formula2");
    if (v.contains("alertStyle")) r.alertStyle = rd.whole(v["alertStyle"], where + ".alertStyle");
    if (r.alertStyle < 1 || r.alertStyle > 3) rd.fail(where + ".alertStyle", "not an alert style (1 to 3)");
    if (v.contains("operator")) r.op = rd.whole(v["operator"], where + ".operator");
    if (v.contains("ignoreBlank")) r.ignoreBlank = rd.boolean(v["ignoreBlank"], where + ".ignoreBlank");
    if (v.contains("inCellDropdown")) r.inCellDropdown = rd.boolean(v["inCellDropdown"], where + ".inCellDropdown");
    if (v.contains("inputTitle")) r.inputTitle = rd.text(v["inputTitle"], where + ".inputTitle");
    if (v.contains("errorTitle")) r.errorTitle = rd.text(v["errorTitle"], where + ".errorTitle");
    if (v.contains("inputMessage")) r.inputMessage = rd.text(v["inputMessage"], where + ".inputMessage");
    if (v.contains("errorMessage")) r.errorMessage = rd.text(v["errorMessage"], where + ".errorMessage");
    if (v.contains("showInput")) r.showInput = rd.boolean(v["showInput"], where + ".showInput");
    if (v.contains("showError")) r.showError = rd.boolean(v["showError"], where + ".showError");
    if (v.contains("anchor")) {
        auto a = address::parseCell(rd.text(v["anchor"], where + ".anchor"));
        if (!a) rd.fail(where + ".anchor", "not a cell reference");
        r.anchorRow = a->r1;
        r.anchorCol = a->c1;
    }
    return r;
}

}  // namespace

std::shared_ptr<WorkbookImpl> loadWorkbook(const std::shared_ptr<Core>& core, const std::string& text,
                                           const std::string& sourceName) {
    Reader rd(sourceName);
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        rd.fail("", std::string("not valid JSON (") + e.what() + ")");
    }
    rd.keys(doc, "", {"name", "title", "addin", "sheets", "activeSheet"});
    auto wb = std::make_shared<WorkbookImpl>(core);
    if (doc.contains("name")) wb->name = rd.text(doc["name"], "name");
    else wb->name = com::fromUtf8(sourceName);
    if (wb->name.empty()) rd.fail("name", "a workbook needs a name");
    if (doc.contains("title")) wb->title = rd.text(doc["title"], "title");
    if (doc.contains("addin")) wb->isAddin = rd.boolean(doc["addin"], "addin");
    if (!doc.contains("sheets") || !doc["sheets"].is_array() || doc["sheets"].empty())
        rd.fail("sheets", "a list of at least one sheet was expected");
    const json& sheets = doc["sheets"];
    for (size_t i = 0; i < sheets.size(); ++i) {
        std::string where = "sheets[" + std::to_string(i) + "]";
        const json& s = sheets[i];
        rd.keys(s, where,
                {"name", "type", "visible", "protected", "cells", "shapes", "validation", "selection", "activeCell"});
        if (!s.contains("name")) rd.fail(where, "\"name\" is missing");
        auto name = rd.text(s["name"], where + ".name");
        if (!validSheetName(name)) rd.fail(where + ".name", "not a valid sheet name");
        if (wb->findSheet(name)) rd.fail(where + ".name", "a second sheet of that name");
        std::string type = "worksheet";
        if (s.contains("type")) {
            if (!s["type"].is_string()) rd.fail(where + ".type", "\"worksheet\" or \"chart\" was expected");
            type = s["type"].get<std::string>();
            if (type != "worksheet" && type != "chart") rd.fail(where + ".type", "\"worksheet\" or \"chart\" was expected");
        }
        long visible = xlSheetVisible;
        if (s.contains("visible")) {
            visible = rd.whole(s["visible"], where + ".visible");
            if (visible != xlSheetVisible && visible != xlSheetHidden && visible != xlSheetVeryHidden)
                rd.fail(where + ".visible", "-1, 0 or 2 was expected");
        }
        bool prot = s.contains("protected") && rd.boolean(s["protected"], where + ".protected");
        if (type == "chart") {
            for (const char* k : {"cells", "shapes", "validation", "selection", "activeCell"})
                if (s.contains(k)) rd.fail(where + "." + k, "a chart sheet has no cells");
            auto ch = newChart(core, wb, name);
            ch->sd.visible = visible;
            ch->sd.prot = prot;
            wb->sheets.push_back(ch);
            continue;
        }
        auto ws = newWorksheet(core, wb, name);
        ws->sd.visible = visible;
        ws->sd.prot = prot;
        if (s.contains("cells")) {
            const json& cells = s["cells"];
            if (!cells.is_object()) rd.fail(where + ".cells", "an object was expected");
            for (auto it = cells.begin(); it != cells.end(); ++it)
                readCell(rd, *ws, it.key(), it.value(), where + ".cells." + it.key());
        }
        if (s.contains("shapes")) {
            const json& shapes = s["shapes"];
            if (!shapes.is_array()) rd.fail(where + ".shapes", "a list was expected");
            for (size_t k = 0; k < shapes.size(); ++k)
                ws->shapes.push_back(
                    makeShape(core, ws, readShape(rd, shapes[k], where + ".shapes[" + std::to_string(k) + "]")));
        }
        if (s.contains("validation")) {
            const json& rules = s["validation"];
            if (!rules.is_array()) rd.fail(where + ".validation", "a list was expected");
            for (size_t k = 0; k < rules.size(); ++k) {
                std::string w = where + ".validation[" + std::to_string(k) + "]";
                Rule r = readRule(rd, rules[k], w);
                for (auto& other : ws->rules)
                    for (auto& a : other.areas)
                        for (auto& b : r.areas)
                            if (store::intersect(a, b)) rd.fail(w + ".range", "overlaps another rule");
                ws->rules.push_back(std::move(r));
            }
        }
        if (s.contains("selection")) ws->selection = readRange(rd, s["selection"], where + ".selection");
        if (s.contains("activeCell")) {
            auto a = address::parseCell(rd.text(s["activeCell"], where + ".activeCell"));
            if (!a) rd.fail(where + ".activeCell", "not a cell reference");
            ws->activeRow = a->r1;
            ws->activeCol = a->c1;
        } else {
            ws->activeRow = ws->selection.front().r1;
            ws->activeCol = ws->selection.front().c1;
        }
        wb->sheets.push_back(ws);
    }
    if (wb->visibleCount() == 0) rd.fail("sheets", "at least one sheet must be visible");
    if (doc.contains("activeSheet")) {
        auto name = rd.text(doc["activeSheet"], "activeSheet");
        auto s = wb->findSheet(name);
        if (!s) rd.fail("activeSheet", "no sheet of that name");
        if (internal(s)->sd.visible != xlSheetVisible) rd.fail("activeSheet", "the active sheet must be visible");
        wb->setActive(s);
    } else {
        wb->fixActive();
    }
    return wb;
}

namespace {

json scalarJson(const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Boolean: return v.asBool();
        case Variant::Type::Double: return v.asDouble();
        case Variant::Type::String: return com::toUtf8(v.asString());
        case Variant::Type::Error: return json{{"error", com::toUtf8(com::errorText(v.asError()))}};
        default: return nullptr;
    }
}

json shapeJson(const ShapeImpl& s) {
    json j;
    j["name"] = com::toUtf8(s.name);
    j["type"] = s.type;
    if (s.hasText) j["text"] = com::toUtf8(s.text);
    if (!s.items.empty()) {
        json items = json::array();
        for (auto& i : s.items) items.push_back(com::toUtf8(i->text));
        j["items"] = items;
    }
    return j;
}

}  // namespace

std::string saveWorkbook(WorkbookImpl& wb) {
    json doc;
    doc["name"] = com::toUtf8(wb.name);
    if (!wb.title.empty()) doc["title"] = com::toUtf8(wb.title);
    if (wb.isAddin) doc["addin"] = true;
    json sheets = json::array();
    for (auto& sp : wb.sheets) {
        auto* si = internal(sp);
        json s;
        s["name"] = com::toUtf8(si->sd.name);
        auto ws = std::dynamic_pointer_cast<WorksheetImpl>(sp);
        s["type"] = ws ? "worksheet" : "chart";
        s["visible"] = si->sd.visible;
        if (si->sd.prot) s["protected"] = true;
        if (ws) {
            json cells = json::object();
            ws->cells.forEach(Rect{1, 1, kRows, kCols}, [&](int64_t r, int64_t c, const store::Cell& cell) {
                std::string key = com::toUtf8(address::cellName(r, c));
                bool plain = !cell.extra || cell.extra->empty();
                if (plain && !cell.value.isEmpty()) {
                    cells[key] = scalarJson(cell.value);
                    return true;
                }
                json o = json::object();
                if (cell.hasFormula()) o["formula"] = com::toUtf8(cell.extra->formula);
                else if (!cell.value.isEmpty()) o["value"] = scalarJson(cell.value);
                if (cell.colorIndex() != xlColorIndexNone) o["colorIndex"] = cell.colorIndex();
                if (auto* cm = cell.comment()) o["comment"] = com::toUtf8(*cm);
                if (!cell.numberFormat().empty()) o["numberFormat"] = com::toUtf8(cell.numberFormat());
                cells[key] = o;
                return true;
            });
            if (!cells.empty()) s["cells"] = cells;
            if (!ws->shapes.empty()) {
                json shapes = json::array();
                for (auto& sh : ws->shapes) shapes.push_back(shapeJson(*sh));
                s["shapes"] = shapes;
            }
            if (!ws->rules.empty()) {
                json rules = json::array();
                for (auto& r : ws->rules) {
                    json j;
                    j["range"] = com::toUtf8(address::absolute(r.areas));
                    j["type"] = r.type;
                    if (!r.formula1.empty()) j["formula1"] = com::toUtf8(r.formula1);
                    if (!r.formula2.empty()) j["formula2"] = com::toUtf8(r.formula2);
                    j["alertStyle"] = r.alertStyle;
                    j["operator"] = r.op;
                    j["ignoreBlank"] = r.ignoreBlank;
                    j["inCellDropdown"] = r.inCellDropdown;
                    if (!r.inputTitle.empty()) j["inputTitle"] = com::toUtf8(r.inputTitle);
                    if (!r.errorTitle.empty()) j["errorTitle"] = com::toUtf8(r.errorTitle);
                    if (!r.inputMessage.empty()) j["inputMessage"] = com::toUtf8(r.inputMessage);
                    if (!r.errorMessage.empty()) j["errorMessage"] = com::toUtf8(r.errorMessage);
                    j["showInput"] = r.showInput;
                    j["showError"] = r.showError;
                    if (r.anchorRow != r.areas.front().r1 || r.anchorCol != r.areas.front().c1)
                        j["anchor"] = com::toUtf8(address::cellName(r.anchorRow, r.anchorCol));
                    rules.push_back(j);
                }
                s["validation"] = rules;
            }
            std::u16string sel;
            for (size_t i = 0; i < ws->selection.size(); ++i) {
                if (i) sel += u",";
                sel += address::relative(ws->selection[i]);
            }
            s["selection"] = com::toUtf8(sel);
            s["activeCell"] = com::toUtf8(address::cellName(ws->activeRow, ws->activeCol));
        }
        sheets.push_back(s);
    }
    doc["sheets"] = sheets;
    wb.fixActive();
    if (auto a = wb.active.lock()) doc["activeSheet"] = com::toUtf8(internal(a)->sd.name);
    return doc.dump(2) + "\n";
}

}  // namespace excel::impl
