#pragma once
// The data organizer's tests: the add-in connected to an engine as the host sets it up, a
// ribbon id dispatched through Connect::RibbonHandler, frmMain driven by the scripted user,
// then cells, sheets, the progress line and the message checked.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "addin/undo_redo.h"
#include "dataorganizer/data_organizer_module.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"
#include "platform/office/ribbon.h"

namespace tvtest {

// Every new caption of the tool dialog's progress line.
class ProgressSeen : public forms::Observer {
public:
    std::vector<std::string> lines;
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.Name() == u"lblDOHeader1to4" && c.form().isShown()) lines.push_back(com::toUtf8(c.Caption()));
    }
};

class OrganizerTest : public AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        forms::addObserver(&progress);
        startHost();
        book = app()->ActiveWorkbook();
    }

    std::shared_ptr<excel::Application> app() { return engine->application(); }
    excel::WorksheetPtr ws() { return std::dynamic_pointer_cast<excel::Worksheet>(app()->ActiveSheet()); }

    // The ribbon's dispatcher for a control of that id, as Office calls it.
    void dispatch(const std::u16string& id) {
        auto control = std::make_shared<office::IRibbonControl>(id, u"", app());
        call(*connectObject(), u"RibbonHandler", {com::Variant(control)});
    }

    // Presses the tool, makes the user's choices on its page, then YES.
    void run(const std::u16string& id, std::initializer_list<forms::Action> choices = {}) {
        for (const auto& a : choices) user.then(a);
        user.click(u"frmMain", u"cmdYes");
        dispatch(id);
        EXPECT_EQ(user.pendingActions(), 0u) << "the dialog closed before the user was done";
    }
    static forms::Action choose(const char16_t* option) { return forms::Action::Choose(u"frmMain", option); }
    static forms::Action check(const char16_t* box, bool on) { return forms::Action::Check(u"frmMain", box, on); }

    // The message the run left in frmAlert ("" when none is shown).
    std::u16string message() {
        auto a = frmAlert::ifLoaded();
        return a && a->isShown() ? a->lblMessage->Caption() : u"";
    }

    std::shared_ptr<excel::Shape> addShape(const std::u16string& name, long type, excel::WorksheetPtr sheet = nullptr) {
        excel::ShapeSpec spec;
        spec.name = name;
        spec.type = type;
        return engine->addShape(sheet ? sheet : ws(), spec);
    }

    void select(const std::u16string& address) { app()->Range(address)->Select(); }

    // Writes a block of cells from its top-left corner: "" leaves a cell empty, "=..." is a
    // formula, anything else a text.
    void put(const std::u16string& topLeft, std::initializer_list<std::initializer_list<const char*>> rows) {
        auto origin = ws()->Range(topLeft);
        int64_t r = 1;
        for (const auto& row : rows) {
            int64_t c = 1;
            for (const char* v : row) {
                const std::u16string text = com::fromUtf8(v);
                auto cell = origin->Cells(r, c);
                if (!text.empty() && text[0] == u'=')
                    cell->Formula(text);
                else if (!text.empty())
                    cell->Value(com::Variant(text));
                ++c;
            }
            ++r;
        }
    }
    // A column of values from a cell down.
    void column(const std::u16string& top, std::initializer_list<const char*> values) {
        auto origin = ws()->Range(top);
        int64_t r = 1;
        for (const char* v : values) {
            const std::u16string text = com::fromUtf8(v);
            if (!text.empty()) origin->Cells(r, 1)->Value(com::Variant(text));
            ++r;
        }
    }
    // The cells of a range row by row as texts ("" for empty, "#N/A" for that error).
    std::vector<std::u16string> texts(const std::u16string& address, excel::WorksheetPtr sheet = nullptr) {
        if (!sheet) sheet = ws();
        std::vector<std::u16string> out;
        auto r = sheet->Range(address);
        for (int64_t i = 1; i <= r->Count(); ++i) {
            com::Variant v = r->Item(i)->Value();
            out.push_back(v.isError() ? com::errorText(v.asError()) : v.toText());
        }
        return out;
    }
    std::vector<std::u16string> sheetNames(excel::WorkbookPtr wb = nullptr) {
        if (!wb) wb = book;
        std::vector<std::u16string> out;
        for (auto& s : wb->Sheets()->items()) out.push_back(s->Name());
        return out;
    }
    bool hostResumed() {
        auto a = app();
        return a->ScreenUpdating() && a->DisplayAlerts() && a->EnableEvents() &&
               a->Calculation() == excel::xlCalculationAutomatic && a->AutoCorrect()->ReplaceText();
    }

    ProgressSeen progress;
    excel::WorkbookPtr book;
};

}  // namespace tvtest
