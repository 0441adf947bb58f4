#pragma once
// The object model served through IDispatch: what a host that plays the application hands
// to an add-in. Every object of excel.h (and Office's command bars and COM add-ins that the
// application reaches) answers the members of model_members.h, names without case;
// results that are objects go out served the same way. A command-bar button answers
// _CommandBarButtonEvents through its connection point. Nothing thrown gets out.
#include <windows.h>
#include <oaidl.h>

#include <memory>

#include "platform/com/win32/variant_convert.h"
#include "platform/excel/excel.h"

namespace excel::win32 {

// The application as IDispatch, with one reference for the caller.
IDispatch* serveApplication(const std::shared_ptr<excel::Application>& app);

// How the server's objects cross: ours go out served, and come back as the objects behind
// them; a foreign IDispatch comes in as a com::Object holding it.
const com::win32::ObjectCodec& serverCodec();

// The object behind one of our served IDispatch, or null for any other.
com::ObjectPtr servedObject(IDispatch* d);

// Sinks advised on buttons and not yet unadvised (their connections hold them).
size_t buttonSinkCount();

}  // namespace excel::win32
