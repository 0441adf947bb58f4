#pragma once
// The calling side of IDispatch: members by name, their DISPIDs looked up once per class
// of object and kept, failures raised as com::Error with the callee's number.
#include <windows.h>
#include <oaidl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/win32/variant_convert.h"

namespace com::win32 {

// DISPIDs by name (without case) for one class of object: objects of different classes
// may give the same name different DISPIDs, so each class needs a cache of its own.
class DispIdCache {
public:
    DISPID lookup(IDispatch* d, std::u16string_view name);  // raises 438 for an unknown name
    size_t size() const { return ids_.size(); }

private:
    std::vector<std::pair<std::u16string, DISPID>> ids_;  // lower-cased names
};

enum class Access : WORD {
    Get = DISPATCH_PROPERTYGET | DISPATCH_METHOD,  // as clients ask for a value that may be either
    Method = DISPATCH_METHOD,
    Put = DISPATCH_PROPERTYPUT,
    PutRef = DISPATCH_PROPERTYPUTREF,
};

// One call; for a put the value is the last of args. Raises 91 on a null object.
Variant invoke(IDispatch* d, DispIdCache& cache, std::u16string_view name, Access how, const Args& args,
               const ObjectCodec& codec);

// A counted reference to a callee's IDispatch.
class DispatchRef {
public:
    DispatchRef() = default;
    explicit DispatchRef(IDispatch* d, bool addRef = true) : d_(d) {
        if (d_ && addRef) d_->AddRef();
    }
    DispatchRef(const DispatchRef& o) : DispatchRef(o.d_) {}
    DispatchRef& operator=(DispatchRef o) {
        std::swap(d_, o.d_);
        return *this;
    }
    ~DispatchRef() { reset(); }
    void reset() {
        if (d_) d_->Release();
        d_ = nullptr;
    }
    IDispatch* get() const { return d_; }
    explicit operator bool() const { return d_ != nullptr; }

private:
    IDispatch* d_ = nullptr;
};

}  // namespace com::win32
