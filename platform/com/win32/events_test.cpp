/*
 * Exercises the event source end to end with two in-process objects, a Button that owns an
 * EventSource and a Sink that records what reaches it. Each test advises sinks through the free
 * advise function, clicks the button, and checks the counts, the by-reference argument and the
 * returned HRESULT. Objects are created with new and start with one reference that the test must
 * release. A final Release returning 0 therefore proves that neither side kept an extra reference.
 */
#include "platform/com/win32/events.h"

#include <gtest/gtest.h>
#include <olectl.h>

#include "platform/com/win32/dispatch_server.h"
#include "platform/com/win32/test_codec.h"

using namespace com;
using namespace com::win32;
using com::win32::testing::raised;
using com::win32::testing::remoteOf;

namespace {

// A button's event dispinterface, as a menu button has: Click(Ctrl, ByRef CancelDefault) = 1.
constexpr IID kButtonEvents = {0x6F1C2B7E, 0x3A5D, 0x4E8B, {0x9C, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE1}};

// The source side. It names no members of its own through IDispatch; what matters is queryOther,
// which exposes the connection point container.
class Button final : public DispatchObject {
public:
    Button() : DispatchObject(com::win32::testing::codec()), events_(this, {kButtonEvents}) {}
    HRESULT click(bool& cancel) {
        // The order matches byRef {false, true}: the button itself goes by value, cancel by
        // reference.
        Args args{Variant(remote()), Variant(cancel)};
        const HRESULT hr = events_.fire(kButtonEvents, 1, args, {false, true}, codec());
        // fire has written the sinks' last value back into args[1].
        cancel = args[1].toBool();
        return hr;
    }
    size_t sinks() const { return events_.sinkCount(kButtonEvents); }

private:
    // Wraps the button in a Remote, which the test codec turns back into the same IDispatch. It
    // holds a counted reference, dropped when args goes out of scope in click.
    ObjectPtr remote() {
        auto r = std::make_shared<com::win32::testing::Remote>();
        r->ref = DispatchRef(this);
        return r;
    }
    DISPID idOf(std::u16string_view) const override { return DISPID_UNKNOWN; }
    bool has(DISPID) const override { return false; }
    Variant call(DISPID, Call&) override { return {}; }
    bool queryOther(REFIID iid, void** out) override { return events_.query(iid, out); }
    EventSource events_;
};

// The receiving side: it answers DISPID 1 and can be told to cancel, to fail, or to run a callback
// in the middle of the event.
class Sink final : public DispatchObject {
public:
    explicit Sink(bool cancels, bool fails = false)
        : DispatchObject(com::win32::testing::codec()), cancels_(cancels), fails_(fails) {}
    int clicks = 0;
    // Not counted, so it serves for comparing identity only.
    IDispatch* clicked = nullptr;
    std::function<void()> during;

private:
    DISPID idOf(std::u16string_view n) const override { return n == u"Click" ? 1 : DISPID_UNKNOWN; }
    bool has(DISPID id) const override { return id == 1; }
    Variant call(DISPID, Call& c) override {
        ++clicks;
        clicked = remoteOf(c.args.at(0));
        if (during) during();
        // Raised after the click is counted, so a failing sink still shows that it was reached.
        if (fails_) raiseError(errAppDefined);
        if (cancels_) c.args.at(1) = Variant(true);
        return {};
    }
    // Advise asks a sink for the event interface itself, so without this answer the connection is
    // refused.
    bool queryOther(REFIID iid, void** out) override {
        if (!IsEqualIID(iid, kButtonEvents)) return false;
        *out = static_cast<IDispatch*>(this);
        return true;
    }
    bool cancels_, fails_;
};

}  // namespace

TEST(Events, AnAdvisedSinkGetsEveryClickWithTheButtonAndCanCancel) {
    const long before = objectsAlive();
    auto* button = new Button();
    auto* sink = new Sink(true);
    const DWORD cookie = advise(button, kButtonEvents, sink);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(button->sinks(), 1u);
    bool cancel = false;
    EXPECT_EQ(button->click(cancel), S_OK);
    // The second click passes in the true left by the first, and the sink sets it again.
    EXPECT_EQ(button->click(cancel), S_OK);
    EXPECT_EQ(sink->clicks, 2);
    EXPECT_EQ(sink->clicked, static_cast<IDispatch*>(button));
    EXPECT_TRUE(cancel) << "CancelDefault comes back by reference";

    unadvise(button, kButtonEvents, cookie);
    EXPECT_EQ(button->sinks(), 0u);
    EXPECT_EQ(button->click(cancel), S_OK);
    EXPECT_EQ(sink->clicks, 2) << "no click after unadvising";
    // Only the test's own reference is left, so Release reaches 0.
    EXPECT_EQ(sink->Release(), 0u) << "the source let the sink go";
    EXPECT_EQ(button->Release(), 0u);
    EXPECT_EQ(objectsAlive(), before);
}

TEST(Events, OneSinkFailingOrLeavingDoesNotKeepTheOthersFromTheEvent) {
    auto* button = new Button();
    auto* failing = new Sink(false, true);
    auto* leaving = new Sink(false);
    auto* last = new Sink(false);
    advise(button, kButtonEvents, failing);
    const DWORD leaveCookie = advise(button, kButtonEvents, leaving);
    advise(button, kButtonEvents, last);
    // Unadvises from inside the event, while fire is still going through its sinks.
    leaving->during = [&] { unadvise(button, kButtonEvents, leaveCookie); };
    bool cancel = false;
    // The failing sink comes first, so this also shows that the two successes after it do not hide
    // its error.
    EXPECT_EQ(button->click(cancel), DISP_E_EXCEPTION);
    EXPECT_EQ(failing->clicks, 1);
    EXPECT_EQ(leaving->clicks, 1);
    EXPECT_EQ(last->clicks, 1);
    EXPECT_FALSE(cancel);
    // Three were advised and one left during the click.
    EXPECT_EQ(button->sinks(), 2u);
    button->Release();  // the source goes first and releases its sinks
    EXPECT_EQ(failing->Release(), 0u);
    EXPECT_EQ(leaving->Release(), 0u);
    EXPECT_EQ(last->Release(), 0u);
}

TEST(Events, AdviseFailsClearlyWhereThereIsNoSuchEvent) {
    auto* button = new Button();
    auto* sink = new Sink(false);
    // Differs from kButtonEvents in the last byte only.
    constexpr IID other = {0x6F1C2B7E, 0x3A5D, 0x4E8B, {0x9C, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE2}};
    EXPECT_EQ(raised([&] { advise(button, other, sink); }), static_cast<long>(CONNECT_E_NOCONNECTION));
    auto* plain = new Sink(false);
    EXPECT_EQ(raised([&] { advise(plain, kButtonEvents, sink); }), static_cast<long>(E_NOINTERFACE))
        << "a source without connection points";
    // A sink that does not answer the event interface cannot connect.
    EXPECT_EQ(raised([&] { advise(button, kButtonEvents, button); }), static_cast<long>(CONNECT_E_CANNOTCONNECT));
    // The refused attempts left no entry behind.
    EXPECT_EQ(button->sinks(), 0u);
    plain->Release();
    sink->Release();
    button->Release();
}
