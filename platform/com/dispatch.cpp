/*
 * Keeps a table of callables under lower-cased names and runs them on request. Adding and looking
 * up fold names the same way, so case never separates two entries.
 */
#include "platform/com/dispatch.h"

#include "platform/com/error.h"
#include "platform/com/text.h"

namespace com {

// The pointer refers into entries_, so a later add may invalidate it.
const Dispatch::Entry* Dispatch::find(std::u16string_view name) const {
    auto key = asciiLower(name);
    for (const auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

void Dispatch::add(std::u16string name, Method m) {
    auto key = asciiLower(name);
    for (auto& e : entries_) {
        if (e.key == key) {
            // Only the callable changes; names() keeps the first spelling and position.
            e.method = std::move(m);
            return;
        }
    }
    entries_.push_back({key, std::move(m)});
    order_.push_back(std::move(name));
}

bool Dispatch::has(std::u16string_view name) const { return find(name) != nullptr; }

Variant Dispatch::invoke(std::u16string_view name, Args& args) const {
    const Entry* e = find(name);
    if (!e) raiseError(errNotSupported, u"Object doesn't support this property or method: " + std::u16string(name));
    return e->method(args);
}

Variant Dispatch::invoke(std::u16string_view name) const {
    Args none;
    return invoke(name, none);
}

}  // namespace com
