/*
 * Runs the suspend and resume functions and the guard against an in-process engine that logs
 * property writes and can make chosen calls fail. Most tests compare the log with the two expected
 * sequences below, which proves the order as well as the values; a put that failed does not appear
 * in it. Faults are set just before the step they should hit.
 */
#include "addin/excel_suspend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"

namespace {

using GlobalVariableAndFunctions::resumeExcelUpdates;
using GlobalVariableAndFunctions::SuspendGuard;
using GlobalVariableAndFunctions::suspendExcelUpdates;

// In the form writes() builds: booleans as words, enumerations as their numbers, here -4135 for
// manual calculation.
const std::vector<std::string> kSuspendWrites = {
    "AutoCorrect.ReplaceText=False", "DisplayAlerts=False", "EnableCancelKey=2",
    "ScreenUpdating=False",          "Calculation=-4135",   "EnableEvents=False",
};
// EnableCancelKey has no entry because resuming leaves it alone; -4105 is automatic calculation.
const std::vector<std::string> kResumeWrites = {
    "AutoCorrect.ReplaceText=True", "DisplayAlerts=True", "Calculation=-4105",
    "ScreenUpdating=True",          "EnableEvents=True",
};

// The first list is taken by value, so the shared constants stay unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SuspendTest : public ::testing::Test {
protected:
    void SetUp() override {
        tv::resetState();
        engine = excel::Engine::create();
        app = engine->application();
        tv::state().xlApp = app;
        book = engine->newWorkbook();
        // A user who had switched these off before running a tool.
        app->Calculation(excel::xlCalculationManual);
        // Resuming writes fixed values rather than restoring these, so expectResumed can pass only
        // if the puts were really made.
        app->AutoCorrect()->ReplaceText(false);
        app->EnableCancelKey(excel::xlInterrupt);
        // Must come last, or the writes made above would show up in each test's log.
        engine->clearPropertyWrites();
    }
    // Drops the application from the shared state, so it does not leak into the next test.
    void TearDown() override { tv::resetState(); }

    std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (auto& w : engine->propertyWrites())
            out.push_back(w.name + "=" + (w.value.isBool() ? (w.value.asBool() ? "True" : "False")
                                                            : com::toUtf8(w.value.toText())));
        return out;
    }
    void expectResumed() {
        EXPECT_TRUE(app->AutoCorrect()->ReplaceText());
        EXPECT_TRUE(app->DisplayAlerts());
        EXPECT_TRUE(app->ScreenUpdating());
        EXPECT_TRUE(app->EnableEvents());
        EXPECT_EQ(app->Calculation(), excel::xlCalculationAutomatic);
        // SetUp left this at xlInterrupt, so the value shows that suspending set it and resuming
        // did not touch it.
        EXPECT_EQ(app->EnableCancelKey(), excel::xlErrorHandler);
    }

    std::shared_ptr<excel::Engine> engine;
    std::shared_ptr<excel::Application> app;
    excel::WorkbookPtr book;
};

TEST_F(SuspendTest, SuspendThenResumeWritesTheFixedValuesInOrder) {
    suspendExcelUpdates();
    EXPECT_FALSE(app->ScreenUpdating());
    EXPECT_EQ(app->Calculation(), excel::xlCalculationManual);
    resumeExcelUpdates();
    EXPECT_EQ(writes(), concat(kSuspendWrites, kResumeWrites));
    expectResumed();
}

TEST_F(SuspendTest, GuardResumesWhenTheWorkBetweenFails) {
    // Fetched before the fault is set; the fault then hits the first Range.Value call, made inside
    // the guard's scope.
    auto cell = app->Range(u"A1");
    engine->injectFault(nullptr, "Range.Value", 1, com::errAppDefined);
    try {
        SuspendGuard quiet;
        EXPECT_TRUE(quiet.suspended());
        cell->Value(com::Variant(u"x"));
        FAIL() << "the injected fault did not fire";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errAppDefined);
    }
    // By now the guard has been destroyed by unwinding, so its resume writes are in the log.
    EXPECT_EQ(writes(), concat(kSuspendWrites, kResumeWrites));
    expectResumed();
}

TEST_F(SuspendTest, GuardResumesOnceWhenResumedEarly) {
    {
        SuspendGuard quiet;
        quiet.resume();
    }
    // Five resume writes, not ten: the destructor adds nothing after the early resume.
    EXPECT_EQ(writes(), concat(kSuspendWrites, kResumeWrites));
}

TEST_F(SuspendTest, FailingSuspendIsSkippedAndStillResumed) {
    // ScreenUpdating is the fourth put, so three are logged and the last two are never tried. The
    // fault fires once, which lets the resume's own ScreenUpdating put succeed.
    engine->injectFault(nullptr, "Application.ScreenUpdating", 1, com::errAppDefined);
    {
        SuspendGuard quiet;
        EXPECT_FALSE(quiet.suspended());
    }
    EXPECT_EQ(writes(), concat({"AutoCorrect.ReplaceText=False", "DisplayAlerts=False", "EnableCancelKey=2"},
                               kResumeWrites));
    expectResumed();
}

TEST_F(SuspendTest, StrictGuardResumesThenPassesTheFailureOn) {
    engine->injectFault(nullptr, "Application.Calculation", 1, com::errAppDefined);
    // No guard object ever exists here, so the resume writes checked below can come only from its
    // constructor.
    EXPECT_THROW(SuspendGuard quiet(true), com::Error);
    EXPECT_EQ(writes(), concat({"AutoCorrect.ReplaceText=False", "DisplayAlerts=False", "EnableCancelKey=2",
                                "ScreenUpdating=False"},
                               kResumeWrites));
    expectResumed();
}

TEST_F(SuspendTest, APutThatFailsOnceIsMadeOnTheSecondTry) {
    for (const char* member : {"AutoCorrect.ReplaceText", "Application.DisplayAlerts", "Application.Calculation",
                               "Application.ScreenUpdating", "Application.EnableEvents"}) {
        SCOPED_TRACE(member);
        // Suspended anew for each member, and before the fault is set, so that the fault falls on
        // the resume.
        suspendExcelUpdates();
        engine->clearPropertyWrites();
        engine->injectFault(nullptr, member, 1, com::errAppDefined);
        EXPECT_NO_THROW(resumeExcelUpdates());
        // The failed first try leaves no entry and the retry follows at once, so the log looks
        // like an undisturbed resume.
        EXPECT_EQ(writes(), kResumeWrites);
    }
}

TEST_F(SuspendTest, APutThatKeepsFailingDoesNotStopTheOthers) {
    suspendExcelUpdates();
    engine->clearPropertyWrites();
    // The last argument keeps the fault firing, so the second try fails too.
    engine->injectFault(nullptr, "AutoCorrect.ReplaceText", 1, com::errAppDefined, true);
    EXPECT_THROW(resumeExcelUpdates(), com::Error);
    // Everything but the first entry: the other four puts were still made, although the call ended
    // by throwing.
    EXPECT_EQ(writes(), std::vector<std::string>(kResumeWrites.begin() + 1, kResumeWrites.end()));
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_TRUE(app->EnableEvents());
}

TEST_F(SuspendTest, NoApplicationIsAnObjectError) {
    tv::state().xlApp = nullptr;
    try {
        suspendExcelUpdates();
        FAIL();
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errObjectVariable);
    }
    // The constructor skips the object error, and at the end of the scope the destructor's resume
    // fails on all five settings and swallows the error.
    SuspendGuard quiet;  // neither throws
    EXPECT_FALSE(quiet.suspended());
}

}  // namespace
