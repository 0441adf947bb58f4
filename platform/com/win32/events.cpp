/*
 * Lets an owner object raise COM events by lending it a connection point container and a
 * connection point for each event interface, which all share the owner's reference count. A sink
 * arrives through FindConnectionPoint and Advise, which stores its IDispatch under a cookie; fire
 * then calls the stored sinks, and Unadvise or the destructor drops them. The free functions at
 * the end walk the same path from outside, starting at a source's IUnknown. No lock is taken here,
 * so the sink lists rely on calls arriving one at a time.
 */
#include "platform/com/win32/events.h"

#include <olectl.h>

#include "platform/com/win32/error_convert.h"

namespace com::win32 {

// The connection point of one event interface. It has no count of its own: AddRef and Release go
// to the owner, so a client holding a point keeps the whole owner alive, and EventSource deletes
// the point directly.
struct EventSource::Point : IConnectionPoint {
    EventSource* source;
    IID events;
    // Each entry owns one reference to its sink, taken by QueryInterface in Advise and given back
    // in Unadvise or ~EventSource.
    std::vector<std::pair<DWORD, IDispatch*>> sinks;
    // Cookies start at 1, so 0 can mean no connection; the free unadvise returns at once for it.
    DWORD next = 1;
    virtual ~Point() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
            *out = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return source->owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return source->owner_->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override {
        if (!out) return E_POINTER;
        *out = events;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
        if (!out) return E_POINTER;
        *out = &source->container_;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (!sink || !cookie) return E_POINTER;
        *cookie = 0;
        IDispatch* d = nullptr;
        // A sink answers the event interface itself, which is a dispinterface.
        if (FAILED(sink->QueryInterface(events, reinterpret_cast<void**>(&d))) || !d) return CONNECT_E_CANNOTCONNECT;
        // The list takes over the reference in d only once emplace_back succeeds. If that throws,
        // the reference is given back here and the exception stays inside the COM call.
        try {
            sinks.emplace_back(next, d);
        } catch (...) {
            d->Release();
            return E_OUTOFMEMORY;
        }
        *cookie = next++;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        for (auto it = sinks.begin(); it != sinks.end(); ++it)
            if (it->first == cookie) {
                // The entry leaves the list before Release, because releasing a sink may run its
                // destructor, and a call back into this point from there must find the list
                // already consistent.
                IDispatch* d = it->second;
                sinks.erase(it);
                d->Release();
                return S_OK;
            }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
};

HRESULT EventSource::Container::QueryInterface(REFIID iid, void** out) { return source->owner_->QueryInterface(iid, out); }
ULONG EventSource::Container::AddRef() { return source->owner_->AddRef(); }
ULONG EventSource::Container::Release() { return source->owner_->Release(); }

HRESULT EventSource::Container::EnumConnectionPoints(IEnumConnectionPoints** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT EventSource::Container::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (Point* p : source->points_)
        if (IsEqualIID(p->events, iid)) {
            *out = p;
            p->AddRef();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

EventSource::EventSource(IUnknown* owner, std::vector<IID> events) : owner_(owner) {
    container_.source = this;
    for (const IID& iid : events) {
        auto* p = new Point();
        p->source = this;
        p->events = iid;
        points_.push_back(p);
    }
}

EventSource::~EventSource() {
    for (Point* p : points_) {
        for (auto& s : p->sinks) s.second->Release();
        delete p;
    }
}

// The pointer goes out without an AddRef, so the owner's QueryInterface has to count it.
bool EventSource::query(REFIID iid, void** out) {
    if (!IsEqualIID(iid, IID_IConnectionPointContainer)) return false;
    *out = static_cast<IConnectionPointContainer*>(&container_);
    return true;
}

size_t EventSource::sinkCount(const IID& events) const {
    for (const Point* p : points_)
        if (IsEqualIID(p->events, events)) return p->sinks.size();
    return 0;
}

HRESULT EventSource::fire(const IID& events, DISPID id, Args& args, const std::vector<bool>& byRef,
                          const ObjectCodec& codec) {
    Point* point = nullptr;
    for (Point* p : points_)
        if (IsEqualIID(p->events, events)) point = p;
    if (!point) return CONNECT_E_NOCONNECTION;
    // A sink may unadvise, or advise another, while it handles the event.
    std::vector<IDispatch*> sinks;
    // The copy holds its own reference to each sink, so one unadvised midway stays valid until its
    // turn is over. A sink advised during the event first hears the next one.
    for (auto& s : point->sinks) {
        s.second->AddRef();
        sinks.push_back(s.second);
    }
    HRESULT last = S_OK;
    for (IDispatch* sink : sinks) {
        const size_t n = args.size();
        // Built anew from args for each sink, so what one sink writes by reference is what the
        // next one receives.
        std::vector<VariantHolder> values(n);
        std::vector<VARIANT> passed(n);
        try {
            for (size_t k = 0; k < n; ++k) {
                // With n = 2, args[0] goes to passed[1] and args[1] to passed[0].
                VARIANT& slot = passed[n - 1 - k];  // last argument first
                toVariant(args[k], values[k].get(), codec);
                if (k < byRef.size() && byRef[k]) {
                    // The slot only points at values[k], so the sink's write lands there and can
                    // be read back after Invoke.
                    VariantInit(&slot);
                    slot.vt = VT_BYREF | VT_VARIANT;
                    slot.pvarVal = values[k].get();
                } else {
                    slot = *values[k];  // borrowed: values[k] frees it
                }
            }
            DISPPARAMS p{n ? passed.data() : nullptr, nullptr, static_cast<UINT>(n), 0};
            EXCEPINFO ei{};
            const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, nullptr, &ei, nullptr);
            clearExcepinfo(&ei);
            // A later success does not overwrite an earlier failure.
            if (FAILED(hr)) last = hr;
            for (size_t k = 0; k < n && k < byRef.size(); ++k)
                if (byRef[k]) args[k] = fromVariant(*values[k], codec);
        } catch (const Error& e) {
            last = toExcepinfo(e, nullptr);
        }
        sink->Release();
    }
    return last;
}

DWORD advise(IUnknown* source, const IID& events, IUnknown* sink) {
    if (!source || !sink) raiseError(errObjectVariable);
    IConnectionPointContainer* c = nullptr;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c));
    if (FAILED(hr) || !c) throw fromHresult(FAILED(hr) ? hr : E_NOINTERFACE, nullptr, u"ConnectionPointContainer");
    IConnectionPoint* p = nullptr;
    hr = c->FindConnectionPoint(events, &p);
    // The point holds its own reference, so the container can go before Advise is called.
    c->Release();
    if (FAILED(hr) || !p) throw fromHresult(FAILED(hr) ? hr : E_NOINTERFACE, nullptr, u"ConnectionPoint");
    DWORD cookie = 0;
    hr = p->Advise(sink, &cookie);
    p->Release();
    if (FAILED(hr)) throw fromHresult(hr, nullptr, u"Advise");
    return cookie;
}

// Failures are dropped without a report, so a source that has no such events or no longer knows
// the cookie is simply left alone.
void unadvise(IUnknown* source, const IID& events, DWORD cookie) noexcept {
    if (!source || !cookie) return;
    IConnectionPointContainer* c = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&c))) || !c) return;
    IConnectionPoint* p = nullptr;
    if (SUCCEEDED(c->FindConnectionPoint(events, &p)) && p) {
        p->Unadvise(cookie);
        p->Release();
    }
    c->Release();
}

}  // namespace com::win32
