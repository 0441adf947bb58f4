/*
 * Keeps one shared AddinState, built on first use; a reset assigns over it, so references from
 * state() stay valid.
 */
#include "addin/state.h"

namespace tv {

namespace {
AddinState& storage() {
    static AddinState s;
    return s;
}
}  // namespace

AddinState& state() { return storage(); }

void resetState() { storage() = AddinState{}; }

}  // namespace tv
