/*
 * Tests the sink from both ends: advised on a fake button that fires Click through an EventSource,
 * and invoked directly with the raw arguments a host would build. The first way covers binding,
 * unbinding and reference counts, the second the by-reference boolean, the argument count and the
 * name lookup.
 */
#include "platform/office/win32/button_events_sink.h"

#include <gtest/gtest.h>

#include "platform/com/win32/events.h"
#include "platform/com/win32/test_codec.h"

using namespace com;
using namespace com::win32;
using office::win32::ButtonEventsSink;

namespace {

// A menu button of the host's: its Click goes to the sinks advised on it.
class HostButton final : public DispatchObject {
public:
    HostButton() : DispatchObject(com::win32::testing::codec()), events_(this, {office::win32::DIID_CommandBarButtonEvents}) {}
    // Fires one Click with cancel false and returns what the sinks left there, so true means that
    // a handler cancelled.
    bool click() {
        auto self = std::make_shared<com::win32::testing::Remote>();
        self->ref = DispatchRef(this);
        Args args{Variant(self), Variant(false)};
        // The flags mark only the second argument as by reference, which is what lets the sink's
        // change come back in args[1].
        events_.fire(office::win32::DIID_CommandBarButtonEvents, office::win32::kDispidClick, args, {false, true},
                     codec());
        return args[1].toBool();
    }

private:
    DISPID idOf(std::u16string_view) const override { return DISPID_UNKNOWN; }
    bool has(DISPID) const override { return false; }
    Variant call(DISPID, Call&) override { return {}; }
    // The button has no members of its own; advise finds its connection point through this query.
    bool queryOther(REFIID iid, void** out) override { return events_.query(iid, out); }
    EventSource events_;
};

}  // namespace

TEST(ButtonEventsSink, ReceivesEachClickOfItsButtonAndCancelsTheDefault) {
    auto* button = new HostButton();
    std::vector<IDispatch*> clicked;
    auto* sink = ButtonEventsSink::create(
        [&](const Variant& ctrl, bool& cancel) {
            clicked.push_back(com::win32::testing::remoteOf(ctrl));
            cancel = true;
        },
        com::win32::testing::codec());
    const DWORD cookie = advise(button, office::win32::DIID_CommandBarButtonEvents, sink);
    EXPECT_TRUE(button->click());
    EXPECT_TRUE(button->click());
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0], static_cast<IDispatch*>(button));
    // Unadvising also ends the button's hold on the sink, so the test's Release below is the last
    // one and returns 0.
    unadvise(button, office::win32::DIID_CommandBarButtonEvents, cookie);
    EXPECT_FALSE(button->click()) << "unbound: no one cancels";
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_EQ(sink->Release(), 0u);
    EXPECT_EQ(button->Release(), 0u);
}

TEST(ButtonEventsSink, TakesCancelDefaultAsABooleanByReferenceAsTheHostSendsIt) {
    // Starts true, so finding false later proves that the handler saw the host's value.
    bool seen = true;
    auto* sink = ButtonEventsSink::create(
        [&](const Variant&, bool& cancel) {
            seen = cancel;
            cancel = true;
        },
        com::win32::testing::codec());
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];  // last first: CancelDefault, then Ctrl
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // The VARIANT holds the address of cancel, so the handler's answer lands in the local
    // variable, as VARIANT_TRUE.
    args[0].vt = VT_BYREF | VT_BOOL, args[0].pboolVal = &cancel;
    args[1].vt = VT_DISPATCH, args[1].pdispVal = nullptr;
    DISPPARAMS p{args, nullptr, 2, 0};
    EXPECT_EQ(sink->Invoke(office::win32::kDispidClick, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_FALSE(seen);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // With no arguments the sink's count check raises, and the caller sees that as
    // DISP_E_EXCEPTION.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(sink->Invoke(office::win32::kDispidClick, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_EXCEPTION);
    LPOLESTR name[1] = {const_cast<LPOLESTR>(L"click")};
    DISPID id = 0;
    EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, office::win32::kDispidClick);
    sink->Release();
}
