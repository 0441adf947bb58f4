#pragma once
// The duplicate cleaner's tests drive it as the host does: the add-in connected, a command
// dispatched by its ribbon id, frmMain or frmDupPrev driven by the scripted user, then cells,
// rules and the message window checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/frm_dup_prev.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"
#include "platform/office/host_call.h"
#include "platform/office/ribbon.h"

namespace dctest {

// Ribbon ids of the family (not placed on this build's ribbon).
inline constexpr char16_t kKeepFirst[] = u"btnDelDupsKF_25";
inline constexpr char16_t kRemoveAll[] = u"btnDelAllDups_26";
inline constexpr char16_t kSecondList[] = u"btnDelDupsList_28";
inline constexpr char16_t kUniques[] = u"btnDelAllUnq_31";
inline constexpr char16_t kPreventer[] = u"btnDupPreventer_30";
inline constexpr char16_t kUndo[] = u"btnUndo_02";

inline std::u16string a1(const char16_t* col, std::size_t row) { return col + com::fromUtf8(std::to_string(row)); }

// A cell as a test reads it: "'text'", "number 12.5", "bool True", "#N/A", "empty".
inline std::string describe(const excel::RangePtr& c) {
    if (c->HasFormula()) return "formula " + com::toUtf8(c->Formula());
    const com::Variant v = c->Value();
    switch (v.type()) {
        case com::Variant::Type::Empty: return "empty";
        case com::Variant::Type::String: return "'" + com::toUtf8(v.asString()) + "'";
        case com::Variant::Type::Double: return "number " + com::toUtf8(com::formatGeneral(v.asDouble()));
        case com::Variant::Type::Boolean: return v.asBool() ? "bool True" : "bool False";
        case com::Variant::Type::Error: return com::toUtf8(com::errorText(v.asError()));
        default: return "?";
    }
}

// Captions the workers write while frmMain is shown (the progress and the cell count).
class PageCaptions : public forms::Observer {
public:
    std::vector<std::u16string> progress, counts;
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.form().Name() != u"frmMain") return;
        if (c.Name() == u"lblDOHeader1to4") progress.push_back(c.Caption());
        if (c.Name() == u"lblDOSelCells") counts.push_back(c.Caption());
    }
};

class DuplicateCleanerTest : public tvtest::AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        startHost();
        ws()->Name(u"Data");
        forms::addObserver(&page);
    }

    excel::WorksheetPtr ws() {
        return std::dynamic_pointer_cast<excel::Worksheet>(engine->application()->ActiveSheet());
    }
    excel::RangePtr cell(const std::u16string& a) { return ws()->Range(a); }
    void select(const std::u16string& range, const std::u16string& active = u"") {
        ws()->Range(range)->Select();
        if (!active.empty()) ws()->Range(active)->Activate();
    }
    std::u16string selection() {
        auto r = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
        return r ? r->Address() : u"(none)";
    }

    // A cell's content from a test's shorthand: "#N/A" an error, "TRUE" a logical value,
    // "num:12.5" a number, "empty", anything else a text.
    void put(const std::u16string& address, const std::u16string& what) {
        auto c = cell(address);
        com::CVErr e;
        if (com::errorFromText(what, e))
            c->Value(com::Variant(e));
        else if (what == u"TRUE")
            c->Value(com::Variant(true));
        else if (what.rfind(u"num:", 0) == 0)
            c->Value(com::Variant(*com::parseNumber(what.substr(4))));
        else if (what != u"empty")
            c->Value(com::Variant(what));
    }
    void column(const char16_t* col, const std::vector<std::u16string>& inputs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) put(a1(col, i + 1), inputs[i]);
    }
    std::vector<std::string> readColumn(const char16_t* col, std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(describe(cell(a1(col, i + 1))));
        return out;
    }
    // Every cell of the used range, for comparing a sheet before and after.
    std::vector<std::string> sheetContent() {
        std::vector<std::string> out;
        auto used = ws()->UsedRange();
        const int64_t rows = used->RowsCount(), cols = used->ColumnsCount();
        for (int64_t r = 1; r <= rows; ++r)
            for (int64_t c = 1; c <= cols; ++c) {
                auto x = used->Cells(r, c);
                out.push_back(com::toUtf8(x->Address()) + " " + describe(x));
            }
        return out;
    }

    // The ribbon's dispatcher for a control of that id, as the host's `dispatch ID` does.
    void dispatchId(const std::u16string& id) {
        auto control = std::make_shared<office::IRibbonControl>(id, u"", engine->application());
        office::HostCall hostCall;
        call(*connectObject(), u"RibbonHandler", {com::Variant(control)});
    }

    // Dispatches the tool, performs the page's actions, presses YES; returns the alert's
    // message (and closes the alert, as the user would).
    std::u16string runTool(const std::u16string& id, const std::vector<forms::Action>& onPage = {}) {
        for (const auto& a : onPage) user.then(a);
        user.click(u"frmMain", u"cmdYes");
        dispatchId(id);
        EXPECT_EQ(user.pendingActions(), 0u) << "the dialog closed before all page actions ran";
        EXPECT_FALSE(frmMain::loaded());
        return takeAlert();
    }
    // Opens frmDupPrev, performs the actions (the last of which closes it).
    std::u16string runPreventer(const std::vector<forms::Action>& actions) {
        for (const auto& a : actions) user.then(a);
        dispatchId(kPreventer);
        EXPECT_EQ(user.pendingActions(), 0u);
        EXPECT_FALSE(frmDupPrev::loaded());
        return takeAlert();
    }
    std::u16string takeAlert() {
        auto alert = frmAlert::ifLoaded();
        if (!alert) return u"(no alert)";
        std::u16string m = alert->lblMessage->Caption();
        frmAlert::unload();
        return m;
    }
    void undo() { dispatchId(kUndo); }

    PageCaptions page;
};

inline forms::Action pick(const char16_t* control) { return forms::Action::Choose(u"frmMain", control); }

}  // namespace dctest
