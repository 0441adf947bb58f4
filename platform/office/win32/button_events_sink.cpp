/*
 * Resolves the single event name Click, unpacks its two arguments for the add-in's handler and
 * puts the handler's cancel back into the argument list.
 */
#include "platform/office/win32/button_events_sink.h"

#include "platform/com/text.h"

namespace office::win32 {

ButtonEventsSink* ButtonEventsSink::create(Handler onClick, com::win32::ObjectCodec codec) {
    return new ButtonEventsSink(std::move(onClick), std::move(codec));
}

ButtonEventsSink::ButtonEventsSink(Handler onClick, com::win32::ObjectCodec codec)
    : DispatchObject(std::move(codec)), onClick_(std::move(onClick)) {}

DISPID ButtonEventsSink::idOf(std::u16string_view name) const {
    return com::equalsNoCase(name, u"Click") ? kDispidClick : DISPID_UNKNOWN;
}

com::Variant ButtonEventsSink::call(DISPID, com::win32::Call& c) {
    if (c.args.size() != 2) com::raiseError(com::win32::errWrongArgCount);
    bool cancel = c.args[1].toBool();
    onClick_(c.args[0], cancel);
    // Without this the host's by-reference argument would keep its old value. A handler that
    // throws skips it.
    c.args[1] = com::Variant(cancel);
    return {};
}

bool ButtonEventsSink::queryOther(REFIID iid, void** out) {
    // A dispinterface has no vtable of its own, so its id is answered with the plain IDispatch.
    if (!IsEqualIID(iid, DIID_CommandBarButtonEvents)) return false;
    *out = static_cast<IDispatch*>(this);
    return true;
}

}  // namespace office::win32
