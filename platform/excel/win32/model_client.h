#pragma once
// The object model over an application's IDispatch: every object of excel.h as a proxy
// that calls the application's object by name (model_members.h), DISPIDs looked up once
// per class of object and kept, values converted as they cross, the application's
// failures raised as com::Error with its numbers.
#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "platform/com/win32/variant_convert.h"
#include "platform/excel/excel.h"

namespace office {
class CommandBarButton;
}

namespace excel::win32 {

// The application behind app (which gets a reference of its own). Null for null.
std::shared_ptr<excel::Application> applicationOver(IDispatch* app);

// How objects cross from the add-in's side: proxies go out as the IDispatch they hold,
// an IDispatch comes in as an untyped com::Object holding it (the proxies type it), and
// the application an add-in connects to as applicationOver's. The add-in object's codec
// is office::win32::addinCodec(clientCodec()).
const com::win32::ObjectCodec& clientCodec();

// The IDispatch a proxy holds (no reference added), or null for anything else.
IDispatch* dispatchOf(const com::Object* o);
inline IDispatch* dispatchOf(const com::ObjectPtr& o) { return dispatchOf(o.get()); }

// The proxy of static type T over one of the application's objects (for a host or a test
// that got it some other way than through the model). Null for null.
template <class T>
std::shared_ptr<T> proxyOver(IDispatch* d);
template <> std::shared_ptr<excel::Workbook> proxyOver<excel::Workbook>(IDispatch* d);
template <> std::shared_ptr<excel::Sheet> proxyOver<excel::Sheet>(IDispatch* d);  // a Worksheet when it is one
template <> std::shared_ptr<excel::Worksheet> proxyOver<excel::Worksheet>(IDispatch* d);
template <> std::shared_ptr<excel::Range> proxyOver<excel::Range>(IDispatch* d);
template <> std::shared_ptr<excel::Shape> proxyOver<excel::Shape>(IDispatch* d);
// A button's proxy; null for a pop-up or anything without a control's Type.
template <> std::shared_ptr<office::CommandBarButton> proxyOver<office::CommandBarButton>(IDispatch* d);

}  // namespace excel::win32
