#pragma once
// Where the host calls the add-in (connection events, ribbon callbacks, menu clicks) no
// exception may leave: a failing step ends quietly and what it did so far stays done.
#include <exception>

#include "platform/forms/forms.h"

namespace tv {

// Runs f; any failure ends it quietly. Only the forms toolkit's own faults (a script that
// cannot go on) pass.
template <class F>
void atBoundary(F&& f) {
    try {
        f();
    } catch (const forms::FormsError&) {
        throw;
    } catch (const std::exception&) {
    }
}

}  // namespace tv
