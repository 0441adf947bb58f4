/*
 * Switches the host's settings off and back on through the application held in the shared state.
 * Suspending stops at the first failure, while resuming tries every setting and reports the first
 * failure at the end. SuspendGuard ties the two to a scope.
 */
#include "addin/excel_suspend.h"

#include <functional>
#include <optional>

#include "addin/state.h"
#include "platform/com/error.h"

namespace GlobalVariableAndFunctions {

namespace {

// Looked up afresh on each call; a missing application becomes a com::Error, which putSetting and
// the guard can catch.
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

bool putSetting(const std::function<void()>& put, std::optional<com::Error>* failure) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            put();
            return true;
        } catch (const com::Error& e) {
            // Only the second attempt is recorded, and an earlier setting's failure is never
            // overwritten.
            if (failure && attempt == 1 && !*failure) *failure = e;
        }
    }
    return false;
}

void resumeExcelUpdates() {
    std::optional<com::Error> first;
    putSetting(
        [] {
            // Fetched inside the lambda so that a failing lookup is also retried and recorded, and
            // the later puts still run.
            auto autoCorrect = app().AutoCorrect();
            if (!autoCorrect) com::raiseError(com::errObjectVariable);
            autoCorrect->ReplaceText(true);
        },
        &first);
    putSetting([] { app().DisplayAlerts(true); }, &first);
    putSetting([] { app().Calculation(excel::xlCalculationAutomatic); }, &first);
    putSetting([] { app().ScreenUpdating(true); }, &first);
    putSetting([] { app().EnableEvents(true); }, &first);
    if (first) throw *first;
}

SuspendGuard::SuspendGuard(bool rethrow) {
    try {
        suspendExcelUpdates();
        suspended_ = true;
    } catch (const com::Error&) {
        if (rethrow) {
            // The destructor does not run for an object whose constructor throws, so the host must
            // be resumed here.
            resume();
            throw;
        }
    }
}

SuspendGuard::~SuspendGuard() noexcept { resume(); }

void SuspendGuard::resume() noexcept {
    if (!active_) return;
    // Cleared before the puts, so the destructor after an early resume does nothing.
    active_ = false;
    try {
        resumeExcelUpdates();
    } catch (...) {
        // Nothing more can be done here: every put has been tried.
    }
}

}  // namespace GlobalVariableAndFunctions
