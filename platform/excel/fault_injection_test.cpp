// The engine's fault injection: a named member, or any member, failing on its k-th call, once
// or from then on, and the count of faults that fired.
#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/com/test_support.h"
#include "platform/excel/engine.h"

namespace {

using com::errorOf;

using namespace excel;

struct FaultInjection : ::testing::Test {
    std::shared_ptr<Engine> engine = Engine::create();
    std::shared_ptr<Application> app = engine->application();
    WorkbookPtr wb = engine->newWorkbook(u"Book1");
    WorksheetPtr ws = std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(1));

};

TEST_F(FaultInjection, AnyMemberFailsOnItsKthCallOnce) {
    engine->injectFault(nullptr, "*", 3, com::errAppDefined);
    EXPECT_EQ(errorOf([&] { ws->Name(); }), 0);                 // 1
    EXPECT_EQ(errorOf([&] { app->ScreenUpdating(); }), 0);      // 2
    EXPECT_EQ(errorOf([&] { ws->Range(u"A1"); }), com::errAppDefined);  // 3
    EXPECT_EQ(errorOf([&] { ws->Range(u"A1"); }), 0);
    EXPECT_EQ(engine->faultsFired(), 1);
}

TEST_F(FaultInjection, APersistentAnyFaultKeepsFailingTheMemberThatFailed) {
    engine->injectFault(nullptr, "*", 2, com::errAppDefined, true);
    EXPECT_EQ(errorOf([&] { app->ScreenUpdating(true); }), 0);
    EXPECT_EQ(errorOf([&] { app->DisplayAlerts(true); }), com::errAppDefined);
    EXPECT_EQ(errorOf([&] { app->ScreenUpdating(true); }), 0);  // another member passes
    EXPECT_EQ(errorOf([&] { app->DisplayAlerts(false); }), com::errAppDefined);
    EXPECT_EQ(engine->faultsFired(), 2);
    engine->clearFaults();
    EXPECT_EQ(engine->faultsFired(), 0);
    EXPECT_EQ(errorOf([&] { app->DisplayAlerts(true); }), 0);
}

TEST_F(FaultInjection, ASheetCallCountsOnceForAnyMember) {
    // A sheet's member answers to "Worksheet.Name" and "Sheet.Name"; as a call it is one.
    engine->injectFault(nullptr, "*", 2, com::errAppDefined);
    EXPECT_EQ(errorOf([&] { ws->Name(); }), 0);
    EXPECT_EQ(errorOf([&] { ws->Name(); }), com::errAppDefined);
}

TEST_F(FaultInjection, NamedFaultsAreCountedToo) {
    engine->injectFault(nullptr, "Range.Value", 1, com::errAppDefined);
    EXPECT_EQ(errorOf([&] { ws->Range(u"A1")->Value(); }), com::errAppDefined);
    EXPECT_EQ(engine->faultsFired(), 1);
}

}  // namespace
