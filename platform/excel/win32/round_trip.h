#pragma once
// Tests' view of the object model as an add-in gets it on Windows: the engine served
// through IDispatch and seen again through the client.
#include <memory>

#include "platform/com/win32/dispatch_server.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_client.h"
#include "platform/excel/win32/model_server.h"

namespace excel::win32::testing {

// The application over a served engine. Release the view before checking counts.
inline std::shared_ptr<Application> overCom(const std::shared_ptr<Application>& engineApp) {
    IDispatch* d = serveApplication(engineApp);
    auto app = applicationOver(d);
    d->Release();
    return app;
}

// The engine's object behind a client's proxy (null for anything else).
template <class T>
std::shared_ptr<T> engineSide(const com::ObjectPtr& proxy) {
    return std::dynamic_pointer_cast<T>(servedObject(dispatchOf(proxy)));
}

}  // namespace excel::win32::testing
