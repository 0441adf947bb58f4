#pragma once
// Helpers of the conversion tests: a callee's IDispatch held as a com::Object, and our
// own dispatchable objects served as IDispatch.
#include <functional>
#include <memory>

#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/late_bound.h"

namespace com::win32::testing {

// What a caller holds for an object that lives on the other side.
struct Remote : Object {
    DispatchRef ref;
};

inline ObjectCodec& codec() {
    static ObjectCodec c{
        [](const ObjectPtr& o) -> IDispatch* {
            if (auto r = std::dynamic_pointer_cast<Remote>(o)) {
                r->ref.get()->AddRef();
                return r->ref.get();
            }
            if (auto d = std::dynamic_pointer_cast<const Dispatchable>(o)) return DispatchTable::create(d, codec());
            return nullptr;
        },
        [](IDispatch* d) -> ObjectPtr {
            auto r = std::make_shared<Remote>();
            r->ref = DispatchRef(d);
            return r;
        }};
    return c;
}

inline IDispatch* remoteOf(const Variant& v) {
    auto r = v.as<Remote>();
    return r ? r->ref.get() : nullptr;
}

// The number of the com::Error f raises, 0 when it raises none.
inline long raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace com::win32::testing
