#pragma once
// The text cleaner's tests drive it as the host does: the add-in connected, a command
// dispatched by its ribbon id, frmMain driven by the scripted user, then cells and the alert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"
#include "platform/office/host_call.h"

namespace tctest {

// Ribbon ids of the fourteen tools (not placed on this build's ribbon).
inline constexpr char16_t kNumbers[] = u"btnDelNumbers_07";
inline constexpr char16_t kAlphabets[] = u"btnDelAlphabets_08";
inline constexpr char16_t kUserDefined[] = u"btnDelUserDefine_09";
inline constexpr char16_t kCaps[] = u"btnDelAllCaps_10";
inline constexpr char16_t kLower[] = u"btnDelLowerCase_11";
inline constexpr char16_t kAllSpaces[] = u"btnDelAllSpaces_13";
inline constexpr char16_t kLTSpaces[] = u"btnDelLTSpaces_14";
inline constexpr char16_t kExtraSpaces[] = u"btnDelExtraSpaces_15";
inline constexpr char16_t kAllBefore[] = u"btnDelBeforeNth_17";
inline constexpr char16_t kAllAfter[] = u"btnDelAfterNth_18";
inline constexpr char16_t kXBefore[] = u"btnDelXchrBeforeNth_19";
inline constexpr char16_t kXAfter[] = u"btnDelXchrAfterNth_20";
inline constexpr char16_t kLeading[] = u"btnDelLeadingXchr_21";
inline constexpr char16_t kTrailing[] = u"btnDelTrailingXchr_22";
inline constexpr char16_t kUndo[] = u"btnUndo_02";

// A cell as a test reads it: "'text'", "number 12.5", "formula =1+2", "bool True", "#N/A", "empty".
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

class TextCleanerTest : public tvtest::AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        startHost();
        ws()->Name(u"Data");
    }

    excel::WorksheetPtr ws() {
        return std::dynamic_pointer_cast<excel::Worksheet>(engine->application()->ActiveSheet());
    }
    excel::RangePtr cell(const std::u16string& a) { return ws()->Range(a); }

    // A cell's content from a test's shorthand: "=..." a formula, "#N/A" an error, "TRUE"
    // a logical value, "num:12.5" a number, "empty", anything else a text.
    void put(const std::u16string& address, const std::u16string& what) {
        auto c = cell(address);
        com::CVErr e;
        if (what.rfind(u"=", 0) == 0)
            c->Formula(what);
        else if (com::errorFromText(what, e))
            c->Value(com::Variant(e));
        else if (what == u"TRUE")
            c->Value(com::Variant(true));
        else if (what.rfind(u"num:", 0) == 0)
            c->Value(com::Variant(*com::parseNumber(what.substr(4))));
        else if (what != u"empty")
            c->Value(com::Variant(what));
    }
    // A column of inputs from A1 down.
    void column(const std::vector<std::u16string>& inputs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) put(u"A" + com::fromUtf8(std::to_string(i + 1)), inputs[i]);
    }
    std::vector<std::string> readColumn(std::size_t n) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(describe(cell(u"A" + com::fromUtf8(std::to_string(i + 1)))));
        return out;
    }
    // Every stored cell of the used range, for comparing a sheet before and after.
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
};

inline forms::Action typeIn(const char16_t* control, std::u16string text) {
    return forms::Action::Type(u"frmMain", control, std::move(text));
}
inline forms::Action tick(const char16_t* control, bool on) { return forms::Action::Check(u"frmMain", control, on); }
inline forms::Action pick(const char16_t* control) { return forms::Action::Choose(u"frmMain", control); }

}  // namespace tctest
