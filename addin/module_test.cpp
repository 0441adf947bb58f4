// The built module as the host loads it: registered by its own entry point, found
// through the registry, created by its factory, connected, its ribbon built.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"
#include "platform/office/com_addins.h"
#include "platform/office/ribbon.h"
#include "platform/win/registry.h"

// Linux only: the test reads what the loaded module registers in the hive, which the two
// share only while the platform libraries are shared; on Windows each binary holds its
// own copy of them.
#ifndef _WIN32
namespace {

std::u16string readDefault(const std::u16string& key) {
    win::HKEY h = 0;
    if (win::RegOpenKeyExW(win::kHkeyClassesRoot, key.c_str(), 0, win::kKeyRead, &h) != win::kErrorSuccess) return {};
    win::DWORD type = 0, size = 0;
    std::u16string s;
    if (win::RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) == win::kErrorSuccess) {
        std::vector<win::BYTE> b(size);
        win::RegQueryValueExW(h, nullptr, nullptr, &type, b.data(), &size);
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
        while (!s.empty() && s.back() == u'\0') s.pop_back();
    }
    win::RegCloseKey(h);
    return s;
}

TEST(TallyvaneModule, LoadsRegistersConnectsAndShowsItsTab) {
    forms::reset();
    win::useMemoryHive();
    auto module = office::ComModule::open(TV_MODULE_PATH);
    ASSERT_EQ(module->registerServer(), office::kSOk);
    auto path = com::toUtf8(readDefault(u"CLSID\\{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F31}\\InprocServer32"));
    EXPECT_EQ(std::filesystem::weakly_canonical(path), std::filesystem::weakly_canonical(TV_MODULE_PATH));
    // The companion files lie beside the module.
    auto folder = std::filesystem::path(TV_MODULE_PATH).parent_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Tallyvane QV 3.0.xla"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "sample.xls"));

    auto engine = excel::Engine::create();
    engine->newWorkbook();
    auto addins = std::make_shared<office::COMAddIns>();
    engine->setCOMAddIns(addins);
    addins->setApplication(engine->application());
    addins->setRibbonEnabled(true);
    addins->loadFromRegistry();
    addins->connectStartupAddIns();
    auto item = addins->Item(com::Variant(u"TallyvaneQV.Connect"));
    EXPECT_EQ(item->loadError(), u"");
    EXPECT_EQ(item->ribbonError(), u"");
    ASSERT_TRUE(item->Connect());
    ASSERT_TRUE(item->ribbon());
    EXPECT_EQ(item->ribbon()->render().rfind("TallyvaneQV.Tab tab \"Tallyvane\"\n  grpDataCleaning_04 group \"Statistics\"\n", 0), 0u);
    EXPECT_TRUE(engine->application()->AddIns()->Item(u"Tallyvane QV")->Installed());
    EXPECT_EQ(module->canUnloadNow(), office::kSFalse);
    addins->shutdown();
    EXPECT_FALSE(engine->application()->AddIns()->Item(u"Tallyvane QV")->Installed());
    EXPECT_EQ(module->unregisterServer(), office::kSOk);
    EXPECT_EQ(readDefault(u"TallyvaneQV.Connect\\CLSID"), u"");
    forms::reset();
}

}  // namespace
#endif  // _WIN32
