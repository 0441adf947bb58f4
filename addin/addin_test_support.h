#pragma once
// What the add-in's tests share: a host as the host program sets it up (an engine
// application, the COM add-in list, the registration, the ribbon), a scripted user,
// a folder standing for the module's own, and a record of what the user saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "addin/connect.h"
#include "addin/dispatch_probe.h"
#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"
#include "platform/forms/scripted_agent.h"
#include "platform/office/com_addins.h"
#include "platform/office/host_call.h"
#include "platform/office/ribbon.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace tvtest {

inline std::filesystem::path resourcesDir() {
#ifdef TV_RESOURCES_DIR
    return TV_RESOURCES_DIR;
#else
    const char* src = std::getenv("TV_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "resources";
#endif
}

// What the user saw, in order: forms shown and closed (the message window with its
// text), message boxes asked.
class SeenByUser : public forms::Observer {
public:
    std::vector<std::string> events;
    void formShown(const forms::UserForm& f) override {
        std::string e = "shown " + com::toUtf8(f.Name());
        if (auto* a = dynamic_cast<const frmAlert*>(&f)) e += ": " + com::toUtf8(a->lblMessage->Caption());
        events.push_back(e);
    }
    void formClosed(const forms::UserForm& f) override { events.push_back("closed " + com::toUtf8(f.Name())); }
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.Name() == u"lblMessage" && c.form().isShown())
            events.push_back("message: " + com::toUtf8(c.Caption()));
    }
    void messageBoxAsked(const std::u16string& prompt, int, const std::u16string&) override {
        events.push_back("msgbox: " + com::toUtf8(prompt));
    }
};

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

inline constexpr char16_t kUndo[] = u"btnUndo_02";

inline std::u16string a1(const char16_t* col, std::size_t row) { return col + com::fromUtf8(std::to_string(row)); }

// The user's steps on a tool's page of frmMain.
inline forms::Action typeIn(const char16_t* control, std::u16string text) {
    return forms::Action::Type(u"frmMain", control, std::move(text));
}
inline forms::Action tick(const char16_t* control, bool on) { return forms::Action::Check(u"frmMain", control, on); }
inline forms::Action pick(const char16_t* control) { return forms::Action::Choose(u"frmMain", control); }

class AddinTest : public ::testing::Test {
protected:
    void SetUp() override {
        forms::reset();
        forms::setUserAgent(&user);
        forms::addObserver(&seen);
        win::useMemoryHive();
        tv::resetState();
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tallyvane-addin-" + std::to_string(rd()));
        std::filesystem::create_directories(folder);
        placeCompanionFiles();
        win::setModuleFolderOverride(com::fromUtf8(folder.string()));
        tv::setDispatchProbe(&calls);
    }

    void TearDown() override {
        if (addins) addins->shutdown();
        addins.reset();
        tv::setDispatchProbe(nullptr);
        win::setModuleFolderOverride(u"");
        forms::reset();
        tv::resetState();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void placeCompanionFiles(bool addinFile = true) {
        namespace fs = std::filesystem;
        if (addinFile)
            fs::copy_file(resourcesDir() / "companion_addin.json", folder / "Tallyvane QV 3.0.xla",
                          fs::copy_options::overwrite_existing);
        fs::copy_file(resourcesDir() / "sample_workbook.json", folder / "sample.xls",
                      fs::copy_options::overwrite_existing);
    }

    // The host's start: the application, the add-in registered and listed with load
    // behaviour 3, created through the module's class factory, connected, its ribbon built.
    void startHost(const std::u16string& version = u"16.0", bool withWorkbook = true) {
        if (!engine) engine = excel::Engine::create(version);
        engine->setVersion(version);
        if (withWorkbook && engine->application()->Workbooks()->Count() == 0) engine->newWorkbook();
        addins = std::make_shared<office::COMAddIns>();
        engine->setCOMAddIns(addins);
        addins->setApplication(app ? app : engine->application());
        auto v = com::parseNumber(version);
        addins->setRibbonEnabled(v && *v >= 12);
        ASSERT_EQ(TvDllRegisterServer(), office::kSOk);
        office::IClassFactory* factory = nullptr;
        ASSERT_EQ(TvDllGetClassObject(Connect::kProgId, &factory), office::kSOk);
        addins->registerFactory(Connect::kProgId, std::shared_ptr<office::IClassFactory>(factory, [](auto*) {}));
        addins->loadFromRegistry();
        addins->connectStartupAddIns();
        ASSERT_EQ(addin()->loadError(), u"");
        ASSERT_EQ(addin()->ribbonError(), u"");
    }

    std::shared_ptr<office::COMAddIn> addin() { return addins->Item(com::Variant(u"TallyvaneQV.Connect")); }
    std::shared_ptr<office::RibbonHost> ribbon() { return addin()->ribbon(); }
    std::shared_ptr<Connect> connectObject() { return std::dynamic_pointer_cast<Connect>(addin()->instance()); }

    // An automation client's call of a public method of the add-in object.
    com::Variant call(Connect& c, const std::u16string& method, com::Args args = {}) {
        return c.dispatch().invoke(method, args);
    }

    // The active sheet and its cells.
    excel::WorksheetPtr ws() {
        return std::dynamic_pointer_cast<excel::Worksheet>(engine->application()->ActiveSheet());
    }
    excel::RangePtr cell(const std::u16string& a) { return ws()->Range(a); }

    // A cell's content from a test's shorthand: "=..." a formula (a text when formulaShorthand
    // is off), "#N/A" an error, "TRUE" a logical value, "num:12.5" a number, "empty", anything
    // else a text.
    void put(const std::u16string& address, const std::u16string& what) {
        auto c = cell(address);
        com::CVErr e;
        if (formulaShorthand && what.rfind(u"=", 0) == 0)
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
    // A column of inputs from row 1 down, and its first n cells as describe reads them.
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

    // The ribbon's dispatcher for a control of that id, placed on the ribbon or not, as the
    // host's `dispatch ID` does.
    void dispatchId(const std::u16string& id) {
        auto control = std::make_shared<office::IRibbonControl>(id, u"", engine->application());
        office::HostCall hostCall;
        call(*connectObject(), u"RibbonHandler", {com::Variant(control)});
    }
    void undo() { dispatchId(kUndo); }

    // Dispatches a tool of frmMain, performs the page's actions and presses YES.
    void confirmTool(const std::u16string& id, const std::vector<forms::Action>& onPage) {
        for (const auto& a : onPage) user.then(a);
        user.click(u"frmMain", u"cmdYes");
        dispatchId(id);
        EXPECT_EQ(user.pendingActions(), 0u) << "the dialog closed before all page actions ran";
    }
    // The same; returns the alert's message (and closes the alert, as the user would).
    std::u16string runTool(const std::u16string& id, const std::vector<forms::Action>& onPage = {}) {
        confirmTool(id, onPage);
        return takeAlert();
    }
    std::u16string takeAlert() {
        auto alert = frmAlert::ifLoaded();
        if (!alert) return u"(no alert)";
        std::u16string m = alert->lblMessage->Caption();
        frmAlert::unload();
        return m;
    }

    std::shared_ptr<excel::Engine> engine;
    std::shared_ptr<excel::Application> app;  // when set: what the add-in is given instead
    std::shared_ptr<office::COMAddIns> addins;
    forms::ScriptedAgent user;
    SeenByUser seen;
    std::vector<tv::DispatchCall> calls;
    std::filesystem::path folder;
    bool formulaShorthand = true;
};

}  // namespace tvtest
