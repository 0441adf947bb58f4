#include "host/user_registry.h"

namespace host {

namespace hive = win::hive;

namespace {

hive::KeyPtr childOf(const hive::Key* k, const std::u16string& name) { return k ? hive::child(*k, name) : nullptr; }

// Fills out from now; false when nothing of it is kept.
bool keep(const hive::Key& now, const hive::Key* before, const hive::Key* brought, const hive::KeyPtr& out) {
    for (const auto& v : now.values) {
        const hive::Value* b = before ? hive::findValue(*before, v.name) : nullptr;
        const hive::Value* f = brought ? hive::findValue(*brought, v.name) : nullptr;
        if (f || !b || b->type != v.type || b->data != v.data) hive::setValue(*out, v.name, v.type, v.data);
    }
    for (const auto& c : now.children) {
        auto sub = hive::addChild(out, c->name);
        if (!keep(*c, childOf(before, c->name).get(), childOf(brought, c->name).get(), sub)) hive::removeKey(sub);
    }
    // A key the file names itself (not one it holds only as the path to others) stays, empty or not.
    const bool named = brought && (!brought->values.empty() || brought->children.empty());
    return named || !before || !out->values.empty() || !out->children.empty();
}

}  // namespace

hive::KeyPtr keptUserKeys(const hive::Key& now, const hive::Key& before, const hive::Key& brought) {
    auto root = std::make_shared<hive::Key>();
    root->name = now.name;
    keep(now, &before, &brought, root);
    return root;
}

}  // namespace host
