#pragma once
// Events through connection points: the source side keeps the sinks advised on it for each
// of its event dispinterfaces and calls them by DISPID; the sink side advises and unadvises.
#include <windows.h>
#include <ocidl.h>

#include <vector>

#include "platform/com/win32/variant_convert.h"

namespace com::win32 {

// A connection point container that lives inside its owner: every reference to it is a
// reference to the owner. Sinks are released when it goes.
class EventSource {
public:
    EventSource(IUnknown* owner, std::vector<IID> events);
    ~EventSource();
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // The owner's QueryInterface asks here for IConnectionPointContainer.
    bool query(REFIID iid, void** out);

    // Calls every sink advised for events with args (in call order); an argument marked in
    // byRef goes by reference and comes back as the sinks left it. Sinks that fail are passed
    // over (the event still reaches the others); the last failure is returned.
    HRESULT fire(const IID& events, DISPID id, Args& args, const std::vector<bool>& byRef, const ObjectCodec& codec);
    size_t sinkCount(const IID& events) const;

private:
    struct Point;
    struct Container : IConnectionPointContainer {
        EventSource* source;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override;
        HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
    };
    IUnknown* owner_;
    Container container_;
    std::vector<Point*> points_;
};

// The sink side. advise raises com::Error when the source has no such events.
DWORD advise(IUnknown* source, const IID& events, IUnknown* sink);
void unadvise(IUnknown* source, const IID& events, DWORD cookie) noexcept;

}  // namespace com::win32
