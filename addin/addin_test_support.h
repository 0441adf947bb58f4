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
        ASSERT_EQ(DllRegisterServer(), office::S_OK);
        office::IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(Connect::kProgId, &factory), office::S_OK);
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

    std::shared_ptr<excel::Engine> engine;
    std::shared_ptr<excel::Application> app;  // when set: what the add-in is given instead
    std::shared_ptr<office::COMAddIns> addins;
    forms::ScriptedAgent user;
    SeenByUser seen;
    std::vector<tv::DispatchCall> calls;
    std::filesystem::path folder;
};

}  // namespace tvtest
