// The add-in object connected as the application connects it on Windows: through its COM
// identity, with the application's IDispatch (the engine served), the add-in seeing it
// through excel.h. Everything it took at connection is let go at disconnection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/win32/dispatch_server.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_client.h"
#include "platform/excel/win32/model_server.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"
#include "platform/office/win32/addin_server.h"
#include "platform/office/win32/ribbon_objects.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(AddinOverCom, TheLegacyMenuIsBuiltAndRemovedThroughTheApplicationsIDispatch) {
    auto engine = excel::Engine::create(u"11.0");
    auto bars = office::CommandBars::create();
    engine->setCommandBars(bars);
    engine->setCOMAddIns(std::make_shared<office::COMAddIns>());
    engine->newWorkbook(u"Book1");
    {
        office::IClassFactory* factory = nullptr;
        ASSERT_EQ(TvDllGetClassObject(u"TallyvaneQV.Connect", &factory), office::kSOk);
        auto* addin = office::win32::AddinServer::create(factory->CreateInstance(),
                                                         office::win32::addinCodec(excel::win32::clientCodec()));
        IDispatch* app = excel::win32::serveApplication(engine->application());
        EXPECT_EQ(addin->OnConnection(app, 0, nullptr, nullptr), S_OK);
        app->Release();  // the add-in holds its own reference
        EXPECT_THAT(bars->describe(), HasSubstr("popup \"Tally&vane\""));
        EXPECT_GT(excel::win32::buttonSinkCount(), 0u) << "the menu's buttons have the add-in's sinks";

        EXPECT_EQ(addin->OnDisconnection(0, nullptr), S_OK);
        EXPECT_THAT(bars->describe(), Not(HasSubstr("Tally&vane")));
        EXPECT_EQ(excel::win32::buttonSinkCount(), 0u);
        addin->Release();
    }
    EXPECT_EQ(com::win32::objectsAlive(), 0) << "the application, its objects and every sink are released";
}

}  // namespace
