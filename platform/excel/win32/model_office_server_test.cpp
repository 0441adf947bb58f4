// Office's objects as the served application hands them out: command bars whose buttons
// raise Click into the sinks advised on their connection points, and the COM add-in list.
#include <gtest/gtest.h>

#include "platform/com/text.h"
#include "platform/com/win32/events.h"
#include "platform/com/win32/test_codec.h"
#include "platform/excel/engine.h"
#include "platform/excel/win32/model_server.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"
#include "platform/office/win32/button_events_sink.h"

namespace {

using com::Variant;
using com::win32::Access;
using com::win32::testing::codec;
using com::win32::testing::raised;
using com::win32::testing::remoteOf;

// A caller's view: members by name on objects it holds as Variants.
struct Caller {
    // The cache is new for each call, so a member's id is never carried from one object to the
    // next. Ids are positions in a class's own member table, and the same number names a different
    // member in another class.
    Variant get(const Variant& on, const char16_t* name, com::Args args = {}) {
        com::win32::DispIdCache fresh;
        return com::win32::invoke(remoteOf(on), fresh, name, Access::Get, args, codec());
    }
    Variant method(const Variant& on, const char16_t* name, com::Args args = {}) {
        com::win32::DispIdCache fresh;
        return com::win32::invoke(remoteOf(on), fresh, name, Access::Method, args, codec());
    }
    // The value travels as the sole argument. The server's property handlers take the last
    // argument of a put as the value, which is why an indexed put would need its indexes before
    // it.
    void put(const Variant& on, const char16_t* name, Variant v) {
        com::win32::DispIdCache fresh;
        com::win32::invoke(remoteOf(on), fresh, name, Access::Put, {std::move(v)}, codec());
    }
};

struct ServedOffice : ::testing::Test {
    std::shared_ptr<excel::Engine> engine = excel::Engine::create(u"11.0");
    std::shared_ptr<office::CommandBars> bars = office::CommandBars::create();
    std::shared_ptr<office::COMAddIns> addins = std::make_shared<office::COMAddIns>();
    Caller c;
    Variant app;

    // The bars and add-in list are set on the engine before the application is served.
    // serveApplication returns a counted reference, given back here once the Variant holds the
    // object.
    void SetUp() override {
        engine->setCommandBars(bars);
        engine->setCOMAddIns(addins);
        engine->newWorkbook(u"Book1");
        IDispatch* d = excel::win32::serveApplication(engine->application());
        app = codec().fromDispatch(d);
        d->Release();
    }
    // The application must be let go before counting, as it is a live COM object itself. The bars
    // outlive this method, so a button that still exists with a sink advised would be counted;
    // tests that advise therefore delete their button.
    void TearDown() override {
        app = Variant();
        EXPECT_EQ(excel::win32::buttonSinkCount(), 0u);
        EXPECT_EQ(com::win32::objectsAlive(), 0);
    }
    // Add gets only the control type, leaving its other arguments missing. The tag set afterwards
    // is the key by which bars->click and FindControl find the button.
    Variant newButton(const char16_t* tag) {
        Variant bar = c.get(c.get(app, u"CommandBars"), u"Item", {Variant(1)});
        Variant button = c.method(c.get(bar, u"Controls"), u"Add", {Variant(long(office::msoControlButton))});
        c.put(button, u"Tag", Variant(tag));
        return button;
    }
};

TEST_F(ServedOffice, AClickReachesEveryAdvisedSinkWithCancelDefaultByReference) {
    Variant button = newButton(u"TLVN_T");
    std::vector<std::string> seen;
    // The name and flag are captured by value because they are parameters of this outer lambda,
    // gone by the time a click arrives. The list and the caller are locals of the test and outlive
    // the clicks.
    auto sink = [&](const char* who, bool cancelIt) {
        return office::win32::ButtonEventsSink::create(
            [&, who, cancelIt](const Variant& ctrl, bool& cancel) {
                // The flag is recorded before this sink touches it, so the entry shows what the
                // previous sink left.
                seen.push_back(std::string(who) + ":" + com::toUtf8(c.get(ctrl, u"Tag").toText()) +
                               (cancel ? ":cancelled" : ""));
                if (cancelIt) cancel = true;
            },
            codec());
    };
    auto* first = sink("first", true);
    auto* second = sink("second", false);
    const DWORD a = com::win32::advise(remoteOf(button), office::win32::DIID_CommandBarButtonEvents, first);
    const DWORD b = com::win32::advise(remoteOf(button), office::win32::DIID_CommandBarButtonEvents, second);
    EXPECT_EQ(excel::win32::buttonSinkCount(), 2u);

    // The flag starts false, so the first sink logs a plain tag and sets it. That value is copied
    // back from the by-reference argument and handed to the second sink, which logs ":cancelled"
    // and leaves it set.
    EXPECT_TRUE(bars->click(u"TLVN_T")) << "CancelDefault comes back as the sinks left it";
    EXPECT_EQ(seen, (std::vector<std::string>{"first:TLVN_T", "second:TLVN_T:cancelled"}));

    com::win32::unadvise(remoteOf(button), office::win32::DIID_CommandBarButtonEvents, a);
    seen.clear();
    EXPECT_FALSE(bars->click(u"TLVN_T"));
    EXPECT_EQ(seen, (std::vector<std::string>{"second:TLVN_T"}));

    // Deleting the button unbinds it: its connection and the sink it held go.
    c.method(button, u"Delete");
    // The Variant still keeps the button object alive here, so it is the button's deleted state,
    // not its destruction, that drops the remaining connection.
    EXPECT_EQ(excel::win32::buttonSinkCount(), 0u);
    com::win32::unadvise(remoteOf(button), office::win32::DIID_CommandBarButtonEvents, b);  // harmless now
    first->Release();
    second->Release();
}

TEST_F(ServedOffice, ASinkStaysAdvisedHoweverOftenItsButtonCrosses) {
    int clicks = 0;
    auto* sink = office::win32::ButtonEventsSink::create([&](const Variant&, bool&) { ++clicks; }, codec());
    {
        // Leaving this scope drops the caller's hold on the button. The connection is kept against
        // the engine's button, which the command bar still owns, and not against the COM object
        // that served it.
        Variant button = newButton(u"TLVN_X");
        com::win32::advise(remoteOf(button), office::win32::DIID_CommandBarButtonEvents, sink);
    }
    // The add-in let go of the button it advised on; found again, it is the same button.
    Variant found = c.method(c.get(app, u"CommandBars"), u"FindControl", {com::win32::missing(), com::win32::missing(),
                                                                         Variant(u"TLVN_X")});
    EXPECT_EQ(c.get(found, u"Tag"), Variant(u"TLVN_X"));
    bars->click(u"TLVN_X");
    EXPECT_EQ(clicks, 1);
    // Without this the connection would outlast the test and the sink count in TearDown would be
    // 1.
    c.method(found, u"Delete");
    sink->Release();
}

TEST_F(ServedOffice, MembersAKindOfControlLacksAreRefused) {
    Variant button = newButton(u"TLVN_B");
    c.put(button, u"FaceId", Variant(59));
    EXPECT_EQ(c.get(button, u"FaceId"), Variant(59));
    // Buttons and popups share one member table, so the name Controls resolves; the refusal comes
    // from the handler's check of the object's actual kind.
    EXPECT_EQ(raised([&] { c.get(button, u"Controls"); }), com::errNotSupported) << "a button has no controls";
    EXPECT_EQ(raised([&] { c.get(c.get(c.get(app, u"CommandBars"), u"Item", {Variant(u"No such bar")}), u"Name"); }),
              com::errInvalidCall);
}

TEST_F(ServedOffice, TheAddInListAnswersByProgIdWithoutCase) {
    addins->registerAddIn(u"TallyvaneQV.Connect", u"Tallyvane QV", u"Counts and cleans", 0);
    Variant list = c.get(app, u"COMAddIns");
    EXPECT_EQ(c.get(list, u"Count"), Variant(1));
    Variant one = c.method(list, u"Item", {Variant(u"tallyvaneqv.connect")});
    // The lookup ignored case, yet the answer keeps the spelling used at registration.
    EXPECT_EQ(c.get(one, u"ProgId"), Variant(u"TallyvaneQV.Connect"));
    EXPECT_EQ(c.get(one, u"Description"), Variant(u"Counts and cleans"));
    EXPECT_EQ(c.get(one, u"Connect"), Variant(false));
    c.put(one, u"Connect", Variant(false));  // already disconnected: nothing happens
    EXPECT_EQ(raised([&] { c.method(list, u"Item", {Variant(u"Other.Connect")}); }), com::errSubscript);
}

}  // namespace
