/*
 * Switches the application held in the shared state into a quiet mode and back by writing fixed
 * values. The earlier settings are not saved, so a user's own manual calculation becomes automatic
 * after a run. SuspendGuard ties the two halves to a scope and makes a single resume attempt, even
 * after a suspend that stopped halfway.
 */
#include "addin/excel_suspend.h"

#include <functional>
#include <optional>

#include "addin/state.h"
#include "platform/com/error.h"

namespace GlobalVariableAndFunctions {

namespace {

excel::Application& app() {
    auto& a = tv::state().xlApp;
    if (!a) com::raiseError(com::errObjectVariable);
    return *a;
}

}  // namespace

void suspendExcelUpdates() {
    excel::Application& x = app();
    auto autoCorrect = x.AutoCorrect();
    if (!autoCorrect) com::raiseError(com::errObjectVariable);
    autoCorrect->ReplaceText(false);
    x.DisplayAlerts(false);
    x.EnableCancelKey(excel::xlErrorHandler);
    x.ScreenUpdating(false);
    x.Calculation(excel::xlCalculationManual);
    x.EnableEvents(false);
}

void resumeExcelUpdates() {
    // Each step fetches the application anew inside put, so a missing application or AutoCorrect
    // object counts as a failed step too. Only com::Error is held back; another exception type
    // ends the sequence at once.
    std::optional<com::Error> first;
    auto put = [&first](const std::function<void()>& step) {
        try {
            step();
        } catch (const com::Error& e) {
            if (!first) first = e;
        }
    };
    put([] {
        auto autoCorrect = app().AutoCorrect();
        if (!autoCorrect) com::raiseError(com::errObjectVariable);
        autoCorrect->ReplaceText(true);
    });
    put([] { app().DisplayAlerts(true); });
    put([] { app().Calculation(excel::xlCalculationAutomatic); });
    put([] { app().ScreenUpdating(true); });
    put([] { app().EnableEvents(true); });
    if (first) throw *first;
}

SuspendGuard::SuspendGuard(bool rethrow) {
    try {
        suspendExcelUpdates();
        suspended_ = true;
    } catch (const com::Error&) {
        if (rethrow) {
            // A constructor that throws gets no destructor call, so the resume has to happen here.
            resume();
            throw;
        }
    }
}

SuspendGuard::~SuspendGuard() noexcept { resume(); }

void SuspendGuard::resume() noexcept {
    if (!active_) return;
    // Cleared before the attempt, so the destructor does not repeat a resume that failed.
    active_ = false;
    try {
        resumeExcelUpdates();
    } catch (...) {
        // Nothing more can be done here: every put has been tried.
    }
}

}  // namespace GlobalVariableAndFunctions
