#pragma once
// A command-bar button's Click, received through its connection point: a COM sink answering
// the button events dispinterface that hands each Click to the add-in's handler.
#include <functional>

#include "platform/com/win32/dispatch_server.h"
#include "platform/office/win32/office_interfaces.h"

namespace office::win32 {

class ButtonEventsSink final : public com::win32::DispatchObject {
public:
    // ctrl is the button as the codec gives it; cancel comes in as the host passed it and
    // goes back as the handler leaves it.
    using Handler = std::function<void(const com::Variant& ctrl, bool& cancel)>;
    static ButtonEventsSink* create(Handler onClick, com::win32::ObjectCodec codec);

private:
    ButtonEventsSink(Handler onClick, com::win32::ObjectCodec codec);
    DISPID idOf(std::u16string_view name) const override;
    bool has(DISPID id) const override { return id == kDispidClick; }
    com::Variant call(DISPID id, com::win32::Call& call) override;
    bool queryOther(REFIID iid, void** out) override;
    Handler onClick_;
};

}  // namespace office::win32
