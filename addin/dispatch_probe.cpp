/*
 * Keeps one unowned log pointer; notes go into the caller's vector while it is set and are dropped
 * otherwise.
 */
#include "addin/dispatch_probe.h"

namespace tv {

namespace {
std::vector<DispatchCall>* g_probe = nullptr;
}

// The vector must outlive its registration, so pass nullptr before destroying it.
void setDispatchProbe(std::vector<DispatchCall>* log) { g_probe = log; }

void noteDispatch(std::u16string procedure, std::u16string action) {
    if (g_probe) g_probe->push_back({std::move(procedure), std::move(action)});
}

}  // namespace tv
