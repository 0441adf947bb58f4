#pragma once
// Methods callable by name, as an automation client or the ribbon reaches them.
#include <functional>
#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace com {

class Dispatch {
public:
    // Arguments come by reference: a method may write back into them (ByRef).
    using Method = std::function<Variant(Args&)>;

    void add(std::u16string name, Method m);     // replaces a method of that name
    bool has(std::u16string_view name) const;    // without regard to case
    Variant invoke(std::u16string_view name, Args& args) const;  // unknown name raises 438
    Variant invoke(std::u16string_view name) const;
    const std::vector<std::u16string>& names() const { return order_; }  // in the order added

private:
    struct Entry {
        std::u16string key;
        Method method;
    };
    const Entry* find(std::u16string_view name) const;
    std::vector<Entry> entries_;
    std::vector<std::u16string> order_;
};

// An object that exposes a dispatch table (the add-in object, the ribbon's callbacks target).
class Dispatchable {
public:
    virtual ~Dispatchable() = default;
    virtual const Dispatch& dispatch() const = 0;
};

}  // namespace com
