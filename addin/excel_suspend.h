#pragma once
// Putting the host into a quiet, fast state around a long tool run, and back.
//
// Workers bracket their work with ONE SuspendGuard:
//
//     void removeEmptyRows() {
//         GlobalVariableAndFunctions::SuspendGuard quiet;   // suspends now
//         ...                                             // any exit, a failure too,
//     }                                                   // resumes here
//
// so that the host is never left with screen updating, events or alerts off or with manual
// calculation, whatever path the worker takes.
#include <exception>
#include <functional>
#include <optional>

#include "platform/com/error.h"

namespace GlobalVariableAndFunctions {

// AutoCorrect.ReplaceText := False, DisplayAlerts := False, EnableCancelKey := 2,
// ScreenUpdating := False, Calculation := manual, EnableEvents := False, in this order.
// A failing put ends it and goes to the caller (com::Error).
void suspendExcelUpdates();

// AutoCorrect.ReplaceText := True, DisplayAlerts := True, Calculation := automatic,
// ScreenUpdating := True, EnableEvents := True, in this order (EnableCancelKey stays 2).
// Each put is made on its own and tried once more when it fails, so one refused property
// neither keeps the others off nor leaves the host suspended after a passing refusal; the
// first put that failed twice is then passed on (com::Error).
void resumeExcelUpdates();

// One put of a setting that must come back: tried, and tried once more when it fails. True
// when it was made; else the failure goes into *failure (when given and still empty).
bool putSetting(const std::function<void()>& put, std::optional<com::Error>* failure = nullptr);

// Suspends in its constructor, resumes in its destructor (never throws).
class SuspendGuard {
public:
    // Default: a failing suspend is skipped, as the workers skip a failing step; whatever was
    // switched off is still switched back on at the end. With rethrow, the failure goes to the
    // caller after the host has been resumed (for callers without an error rule of their own).
    explicit SuspendGuard(bool rethrow = false);
    ~SuspendGuard() noexcept;
    SuspendGuard(const SuspendGuard&) = delete;
    SuspendGuard& operator=(const SuspendGuard&) = delete;

    // False when the suspend failed part of the way.
    bool suspended() const noexcept { return suspended_; }
    // Resumes now instead of at the end of the scope (a second resume is not made).
    void resume() noexcept;

private:
    bool suspended_ = false;
    bool active_ = true;
};

}  // namespace GlobalVariableAndFunctions
