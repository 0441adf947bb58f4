#pragma once
// The user folder's registry file where the system's registry is the real one: imported at
// start-up, written back at quit with what the run keeps of the user's registry.
#include "platform/win/hive_format.h"

namespace host {

// What the file keeps of the user's registry as it is now: every key and value the file
// brought (with the data they have now), and whatever the run added or changed against the
// registry as it found it. What the run deleted is gone; keys of the system's that the run
// left alone stay out. The result is a new root named as now's.
win::hive::KeyPtr keptUserKeys(const win::hive::Key& now, const win::hive::Key& before,
                               const win::hive::Key& brought);

}  // namespace host
