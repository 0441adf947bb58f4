#pragma once
// What the count tools' tests share: the add-in connected to an engine as the host does it,
// a workbook to fill, and the count pages read while the dialog is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "addin/state.h"
#include "dialogs/frm_main.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace tvtest {

inline std::string u8(const std::u16string& s) { return com::toUtf8(s); }

// The statistics page's five counters and its status, as the user reads them.
struct Stats {
    std::string words, chars, charsSpaces, visible, hidden, status;
    bool operator==(const Stats&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Stats& s) {
    return o << "{" << s.words << "/" << s.chars << "/" << s.charsSpaces << " sheets " << s.visible << "+"
             << s.hidden << " \"" << s.status << "\"}";
}

// The duplicate-count page's figures.
struct Entries {
    std::string header, selected, unique, duplicate, distinct;
    bool operator==(const Entries&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Entries& e) {
    return o << "{\"" << e.header << "\" sel " << e.selected << " u" << e.unique << " d" << e.duplicate << " x"
             << e.distinct << "}";
}

// Every new text of the labels a count writes while it runs, in order.
class StatusLog : public forms::Observer {
public:
    std::vector<std::string> lines;
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.Name() == u"lblStatus" || c.Name() == u"lblCT4to5Header") lines.push_back(u8(c.Caption()));
    }
    bool contains(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
    long count(const std::string& s) const {
        long n = 0;
        for (const auto& l : lines) n += l == s;
        return n;
    }
};

class CountToolsTest : public tvtest::AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        forms::addObserver(&status);
    }
    void TearDown() override {
        forms::removeObserver(&status);
        AddinTest::TearDown();
    }

    // The host started with one workbook "Book1" holding "Sheet1".
    void start(const std::u16string& version = u"16.0") {
        engine = excel::Engine::create(version);
        book = engine->newWorkbook();
        startHost(version);
    }

    excel::WorksheetPtr sheet(const std::u16string& name = u"Sheet1") {
        return std::dynamic_pointer_cast<excel::Worksheet>(book->Sheets()->Item(name));
    }
    void set(const std::u16string& cell, const com::Variant& v, const std::u16string& on = u"Sheet1") {
        sheet(on)->Range(cell)->Value(v);
    }
    void select(const std::u16string& address, const std::u16string& on = u"Sheet1") {
        sheet(on)->Activate();
        sheet(on)->Range(address)->Select();
    }

    static Stats statsPage() {
        auto f = frmMain::get();
        return {u8(f->ctrWords->Caption()),       u8(f->ctrChars->Caption()),       u8(f->ctrCharsSpaces->Caption()),
                u8(f->ctrSheetsVisible->Caption()), u8(f->ctrSheetsHidden->Caption()), u8(f->lblStatus->Caption())};
    }
    static Entries entriesPage() {
        auto f = frmMain::get();
        return {u8(f->lblCT4to5Header->Caption()), u8(f->lblSelectedCells->Caption()), u8(f->lblUnique->Caption()),
                u8(f->lblDuplicate->Caption()), u8(f->lblDistinct->Caption())};
    }

    // Presses a count command of the ribbon. While its dialog is open, reads the page, then
    // takes each user step and reads the page again; finally closes the dialog with X.
    template <class Read>
    auto pressAndRead(const std::u16string& id, Read read, std::vector<forms::Action> steps = {}) {
        std::vector<decltype(read())> pages;
        user.call([&] { pages.push_back(read()); });
        for (auto& a : steps) {
            user.then(a);
            user.call([&] { pages.push_back(read()); });
        }
        user.click(u"frmMain", u"cmdExit");
        ribbon()->press(id);
        return pages;
    }
    std::vector<Stats> stats(const std::u16string& id, std::vector<forms::Action> steps = {}) {
        return pressAndRead(id, &CountToolsTest::statsPage, std::move(steps));
    }
    std::vector<Entries> entries(const std::u16string& id, std::vector<forms::Action> steps = {}) {
        return pressAndRead(id, &CountToolsTest::entriesPage, std::move(steps));
    }
    // A command that only shows a message: the message, after OK.
    std::string messageOf(const std::u16string& id) {
        seen.events.clear();
        user.click(u"frmAlert", u"CommandButton1");
        ribbon()->press(id);
        for (const auto& e : seen.events)
            if (e.rfind("shown frmAlert: ", 0) == 0) return e.substr(16);
        return "(no message)";
    }

    excel::WorkbookPtr book;
    StatusLog status;
};

}  // namespace tvtest
