/*
 * Exercises the add-in host through fake add-ins made by factories, with registrations written to
 * an in-memory hive or passed in directly. The fixture holds the application object, the call log
 * and a default factory, and the tests compare the log, the stored error texts and the rendered
 * ribbon with what they expect. Order matters: a factory has to be registered before the
 * connection that uses it, and the fixture shuts the collection down before it goes away. The last
 * tests leave the fakes behind and load a real module through its own registration.
 */
#include "platform/office/com_addins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/office/command_bars.h"
#include "platform/office/host_call.h"
#include "platform/office/test_addin.h"
#include "platform/win/registry.h"

namespace office {
namespace {

using officetest::Log;
using officetest::TestAddIn;
using officetest::TestFactory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The application object passed to OnConnection. Add-in callbacks cast their application pointer
// back to this type to reach the collection and the command bars.
struct TestApp : com::Object {
    std::shared_ptr<COMAddIns> addins = std::make_shared<COMAddIns>();
    std::shared_ptr<CommandBars> bars = CommandBars::create();
};

// Creates the key when it is missing and writes one text value; a null name writes the key's
// default value, as needed for a ProgID's CLSID. A failed ASSERT_EQ returns from this helper only,
// so the calling test runs on.
void setString(win::HKEY root, const std::u16string& key, const char16_t* name, const std::u16string& value) {
    win::HKEY k = 0;
    ASSERT_EQ(win::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, win::kKeyWrite, nullptr, &k, nullptr),
              win::kErrorSuccess);
    // The size is in bytes and counts the terminating null: three characters give (3 + 1) * 2 = 8.
    win::RegSetValueExW(k, name, 0, win::kRegSz, reinterpret_cast<const win::BYTE*>(value.c_str()),
                       static_cast<win::DWORD>((value.size() + 1) * 2));
    win::RegCloseKey(k);
}

void setDword(win::HKEY root, const std::u16string& key, const char16_t* name, win::DWORD value) {
    win::HKEY k = 0;
    ASSERT_EQ(win::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, win::kKeyWrite, nullptr, &k, nullptr),
              win::kErrorSuccess);
    win::RegSetValueExW(k, name, 0, win::kRegDword, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
    win::RegCloseKey(k);
}

// Writes the per-user listing but no CLSID. The add-in can then be created only through a factory
// registered under its ProgID, unless the test also writes the class key.
void listAddIn(const std::u16string& progId, win::DWORD loadBehavior) {
    std::u16string key = std::u16string(kAddInsKey) + u"\\" + progId;
    setString(win::kHkeyCurrentUser, key, u"FriendlyName", u"Friendly " + progId);
    setString(win::kHkeyCurrentUser, key, u"Description", u"About " + progId);
    setDword(win::kHkeyCurrentUser, key, u"LoadBehavior", loadBehavior);
}

// Builds a one-tab ribbon whose group id is "g" plus the tab id, so tab T holds group gT. The
// three trailing nulls are added by a counted string because a plain literal would end at the
// first one; the ribbon is expected to load in spite of them. The ids go in unescaped, so they
// must be valid inside an XML attribute.
std::u16string tabUi(const std::u16string& tab, const std::u16string& button) {
    return u"<customUI xmlns=\"" + officetest::ns() +
           u"\" onLoad=\"OnRibbonLoad\"><ribbon><tabs><tab id=\"" + tab + u"\" label=\"" + tab +
           u"\"><group id=\"g" + tab + u"\" label=\"G\"><button id=\"" + button + u"\" label=\"B\" "
           u"onAction=\"RibbonHandler\"/></group></tab></tabs></ribbon></customUI>" +
           std::u16string(3, u'\0');
}

struct AddInsFixture : ::testing::Test {
    std::shared_ptr<TestApp> app = std::make_shared<TestApp>();
    Log log = std::make_shared<std::vector<std::string>>();
    // Set by OnRibbonLoad and kept after a disconnection, which lets a test call a ribbon object
    // whose ribbon is gone.
    std::shared_ptr<IRibbonUI> ui;
    std::shared_ptr<TestFactory> factory;

    void SetUp() override {
        win::useMemoryHive();
        // The collection holds the application weakly; the fixture's own pointer keeps it alive.
        app->addins->setApplication(app);
        // Runs make() for each object requested, so connecting again yields a new add-in. The
        // lambda captures the fixture and must not be called after it is destroyed.
        factory = std::make_shared<TestFactory>([this] { return make(); });
    }
    // The application owns the collection, which owns the connected add-ins, which point back to
    // the application. Disconnecting breaks that cycle. A test may already have shut down itself,
    // so a second shutdown has to be harmless.
    void TearDown() override {
        app->addins->shutdown();  // connected add-ins hold the application
        win::useMemoryHive();
    }

    // The add-in: a ribbon with one button; its handler runs `onPress`.
    std::function<void(TestAddIn&)> onPress;
    std::shared_ptr<TestAddIn> make() {
        auto a = std::make_shared<TestAddIn>(log);
        a->customUI = tabUi(u"T", u"btnExit_57");
        a->table.add(u"OnRibbonLoad", [this](com::Args& args) {
            ui = args.at(0).as<IRibbonUI>();
            return com::Variant();
        });
        // A raw pointer, because the handler is stored in the add-in's own table: a shared pointer
        // there would make the object own itself, and "destroyed" would never be logged.
        TestAddIn* self = a.get();
        a->table.add(u"RibbonHandler", [this, self](com::Args&) {
            self->log->push_back("handler start");
            if (onPress) onPress(*self);
            self->log->push_back("handler end");  // touches the add-in after its disconnection
            return com::Variant();
        });
        return a;
    }
};

// Covers both ways to a factory: Test.Three goes from its ProgID through the CLSID key to a
// factory registered by class, while Test.Two is found directly by ProgID.
TEST_F(AddInsFixture, StartupConnectsOnlyLoadBehaviourThree) {
    listAddIn(u"Test.Three", 3);
    listAddIn(u"Test.Two", 2);
    setString(win::kHkeyClassesRoot, u"Test.Three\\CLSID", nullptr, u"{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    app->addins->registerFactory(u"{0a1b2c3d-0000-4000-8000-00000000abcd}", factory);  // by CLSID, any case
    int twoCreated = 0;
    app->addins->registerFactory(u"Test.Two", std::make_shared<TestFactory>([&] {
                                     ++twoCreated;
                                     // Built without the shared log, so connecting this add-in
                                     // later adds nothing to the sequence compared at the end.
                                     return std::make_shared<TestAddIn>();
                                 }));
    app->addins->loadFromRegistry();
    app->addins->connectStartupAddIns();

    ASSERT_EQ(app->addins->Count(), 2);
    auto three = app->addins->Item(u"test.three");
    EXPECT_TRUE(three->Connect());
    EXPECT_EQ(three->ProgId(), u"Test.Three");
    EXPECT_EQ(three->Guid(), u"{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    EXPECT_EQ(three->Description(), u"About Test.Three");
    EXPECT_EQ(three->friendlyName(), u"Friendly Test.Three");
    EXPECT_EQ(three->loadBehavior(), 3);
    EXPECT_FALSE(app->addins->Item(u"Test.Two")->Connect());
    EXPECT_EQ(twoCreated, 0);
    // The 1 is ext_cm_Startup. The ribbon is requested after OnConnection and before
    // OnStartupComplete.
    EXPECT_THAT(*log, ElementsAre("created", "OnConnection 1", "GetCustomUI Microsoft.Excel.Workbook",
                                  "OnStartupComplete"));
    auto obj = factory->last.lock();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->app, app);
    EXPECT_EQ(obj->addInInst, three);
    EXPECT_TRUE(ui);
    EXPECT_EQ(app->addins->renderRibbons(), "T tab \"T\"\n  gT group \"G\"\n    btnExit_57 button \"B\"\n");

    app->addins->Item(2)->Connect(true);  // connected later
    EXPECT_EQ(twoCreated, 1);
    EXPECT_EQ(app->addins->Item(u"Test.Two")->loadError(), u"");

    // With two add-ins listed and indexes starting at 1, 3 is past the end and 0 is before the
    // start; an unknown ProgID gives the same subscript error.
    for (auto bad : {com::Variant(3), com::Variant(0), com::Variant(u"Nope")}) {
        try {
            app->addins->Item(bad);
            ADD_FAILURE();
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), com::errSubscript);
        }
    }
    // This strong reference would keep the add-in alive through the shutdown, and "destroyed"
    // would be missing from the log below.
    obj.reset();
    app->addins->shutdown();
    // Here the 0 is ext_dm_HostShutdown; a disconnection by Connect(false) logs 1,
    // ext_dm_UserClosed.
    EXPECT_THAT(*log, ElementsAre("created", "OnConnection 1", "GetCustomUI Microsoft.Excel.Workbook",
                                  "OnStartupComplete", "OnBeginShutdown", "OnDisconnection 0", "destroyed"));
}

// The add-in disconnects itself while its own button handler is still on the stack.
TEST_F(AddInsFixture, ExitFromInsideItsOwnRibbonCallback) {
    app->addins->registerFactory(u"Test.AddIn", factory);
    app->addins->registerAddIn(u"Test.AddIn", u"Test", u"", 3);
    app->addins->connectStartupAddIns();
    // Held across the disconnection to check that a detached ribbon refuses a press instead of
    // calling the old add-in.
    auto ribbon = app->addins->Item(1)->ribbon();
    ASSERT_TRUE(ribbon);
    onPress = [this](TestAddIn& self) {
        auto inst = std::dynamic_pointer_cast<TestApp>(self.app);
        inst->addins->Item(u"Test.AddIn")->Connect(false);
        ui->Invalidate();  // its ribbon object outlives the ribbon
    };
    log->clear();
    app->addins->press(u"btnExit_57");
    // OnDisconnection runs nested inside the handler, but "destroyed" comes after "handler end":
    // the object is released once the callback has returned.
    EXPECT_THAT(*log, ElementsAre("handler start", "OnDisconnection 1", "handler end", "destroyed"));
    EXPECT_FALSE(app->addins->Item(1)->Connect());
    EXPECT_FALSE(app->addins->Item(1)->ribbon());
    EXPECT_EQ(app->addins->renderRibbons(), "");
    EXPECT_THROW(app->addins->press(u"btnExit_57"), RibbonError);
    EXPECT_THROW(ribbon->press(u"btnExit_57"), RibbonError);  // a stale ribbon reaches nothing
    ui->InvalidateControl(u"btnExit_57");

    // Connecting again builds a new object and ribbon.
    onPress = nullptr;
    app->addins->Item(1)->Connect(true);
    EXPECT_EQ(app->addins->renderRibbons(), "T tab \"T\"\n  gT group \"G\"\n    btnExit_57 button \"B\"\n");
}

// The add-in's legacy menu: one button with a sink that the add-in keeps while connected.
struct ExitSink : CommandBarButtonEvents {
    Log log;
    // A strong reference that closes a cycle from the collection through the add-in and its sink
    // list back to the collection. Clearing the list in OnDisconnection breaks it.
    std::shared_ptr<COMAddIns> addins;
    explicit ExitSink(Log l, std::shared_ptr<COMAddIns> a) : log(std::move(l)), addins(std::move(a)) {}
    ~ExitSink() override { log->push_back("sink destroyed"); }
    void Click(const std::shared_ptr<CommandBarButton>& Ctrl, bool& CancelDefault) override {
        log->push_back("click " + com::toUtf8(Ctrl->Tag()));
        // This clears the list that owns the sink while Click is still running, so something
        // further up the call must keep the sink alive for the lines that follow.
        addins->Item(u"Test.AddIn")->Connect(false);
        CancelDefault = true;
        log->push_back("click end");  // its own members, after the disconnection
    }
};

TEST_F(AddInsFixture, PersistentMenuSurvivesADisconnectionFromItsOwnClick) {
    app->addins->registerFactory(u"Test.AddIn", std::make_shared<TestFactory>([this] {
        auto a = std::make_shared<TestAddIn>(log);
        TestAddIn* self = a.get();
        // Both callbacks copy this pointer and so share one list: what onConnection adds,
        // onDisconnection releases.
        std::shared_ptr<std::vector<std::shared_ptr<ExitSink>>> sinks =
            std::make_shared<std::vector<std::shared_ptr<ExitSink>>>();
        a->onConnection = [this, self, sinks] {
            auto bar = std::dynamic_pointer_cast<TestApp>(self->app)->bars->Item(1);
            // The last argument is Temporary; false makes the menu persistent, so it remains after
            // the add-in disconnects.
            auto top = std::dynamic_pointer_cast<CommandBarPopup>(bar->Controls()->Add(msoControlPopup, {}, {}, {}, false));
            top->Caption(u"Tally&vane");
            auto b = std::dynamic_pointer_cast<CommandBarButton>(top->Controls()->Add(msoControlButton));
            b->Tag(u"TLVN30_EXIT");
            auto sink = std::make_shared<ExitSink>(log, app->addins);
            b->Advise(sink);
            // The list is what keeps the sink alive between clicks. Once it is cleared the sink is
            // expected to be destroyed, although the button it was advised on still exists.
            sinks->push_back(sink);
        };
        a->onDisconnection = [sinks] { sinks->clear(); };  // releases its sinks, leaves the menu
        return a;
    }));
    app->addins->registerAddIn(u"Test.AddIn", u"Test", u"", 3);
    app->addins->setRibbonEnabled(false);
    app->addins->connectStartupAddIns();
    log->clear();

    EXPECT_TRUE(app->bars->click(u"TLVN30_EXIT"));
    // The sink and then the add-in are destroyed after "click end", although the disconnection
    // came in the middle of the click.
    EXPECT_THAT(*log, ElementsAre("click TLVN30_EXIT", "OnDisconnection 1", "click end", "sink destroyed", "destroyed"));
    EXPECT_FALSE(app->addins->Item(1)->Connect());

    // The persistent menu stays for the host's lifetime; its button reaches nobody.
    log->clear();
    auto button = app->bars->FindControl({}, {}, u"TLVN30_EXIT");
    ASSERT_TRUE(button);
    EXPECT_EQ(app->bars->Item(1)->Controls()->Item(u"Tally&vane")->Caption(), u"Tally&vane");
    // The button is still found by its tag, but click returns false because no sink handles it.
    EXPECT_FALSE(app->bars->click(u"TLVN30_EXIT"));
    EXPECT_TRUE(log->empty());
}

TEST_F(AddInsFixture, ExtraCustomUiAddsTabsThatInvalidateWithTheAddIn) {
    app->addins->registerFactory(u"Test.AddIn", factory);
    app->addins->registerAddIn(u"Test.AddIn", u"Test", u"", 3);
    // Added before connecting, so that it is part of the ribbon when that is built. Its GroupLabel
    // callback is looked up in the add-in's own table.
    app->addins->addExtraCustomUI(
        u"<customUI xmlns=\"" + officetest::ns() +
        u"\"><ribbon><tabs><tab id=\"X\" label=\"Extra\"><group id=\"gx\" getLabel=\"GroupLabel\"/></tab></tabs></ribbon>"
        u"</customUI>");
    int asked = 0;
    auto& f = factory;
    f = std::make_shared<TestFactory>([this, &asked] {
        auto a = make();
        // Counts the requests in a single digit: the first gives "asked 1" and the one after
        // Invalidate gives "asked 2".
        a->table.add(u"GroupLabel", [&asked](com::Args&) { return com::Variant(u"asked " + std::u16string(1, u'0' + ++asked)); });
        return a;
    });
    // Registers the same ProgID a second time; the later factory has to win, because the first
    // one's add-ins have no GroupLabel.
    app->addins->registerFactory(u"Test.AddIn", f);
    app->addins->connectStartupAddIns();
    EXPECT_EQ(app->addins->Item(1)->ribbonError(), u"");
    EXPECT_EQ(app->addins->renderRibbons(),
              "T tab \"T\"\n  gT group \"G\"\n    btnExit_57 button \"B\"\n"
              "X tab \"Extra\"\n  gx group \"asked 1\"\n");
    ui->Invalidate();
    EXPECT_THAT(app->addins->renderRibbons(), HasSubstr("gx group \"asked 2\""));
    app->addins->press(u"btnExit_57");
}

TEST_F(AddInsFixture, FailuresAreKeptWithTheAddIn) {
    // A ribbon naming a callback the add-in lacks: connected, no ribbon, the reason kept.
    app->addins->registerFactory(u"Test.Bad", std::make_shared<TestFactory>([this] {
        auto a = make();
        a->customUI = tabUi(u"T", u"b");
        // 13 is the length of "RibbonHandler", so the whole name is replaced and the button refers
        // to a callback absent from the table.
        a->customUI.replace(a->customUI.find(u"RibbonHandler"), 13, u"NoHandler");
        return a;
    }));
    // OnConnection that fails: not connected, the object let go.
    app->addins->registerFactory(u"Test.Throws", std::make_shared<TestFactory>([this] {
        auto a = std::make_shared<TestAddIn>(log);
        a->onConnection = [] { com::raiseError(1004, u"no way"); };
        return a;
    }));
    app->addins->registerAddIn(u"Test.Bad", u"", u"", 3);
    app->addins->registerAddIn(u"Test.Throws", u"", u"", 3);
    app->addins->registerAddIn(u"Test.Unregistered", u"", u"", 3);
    // None of the three failures may escape from here or stop the add-ins after it; the reasons
    // are read from each entry below.
    app->addins->connectStartupAddIns();

    auto bad = app->addins->Item(u"Test.Bad");
    EXPECT_TRUE(bad->Connect());
    EXPECT_FALSE(bad->ribbon());
    EXPECT_THAT(com::toUtf8(bad->ribbonError()), HasSubstr("\"NoHandler\" (onAction of button \"b\")"));

    auto throws = app->addins->Item(u"Test.Throws");
    EXPECT_FALSE(throws->Connect());
    EXPECT_THAT(com::toUtf8(throws->loadError()), HasSubstr("1004 no way"));
    // One object is gone, that of Test.Throws. Test.Bad stays connected without a ribbon, and
    // Test.Unregistered was never created.
    EXPECT_EQ(std::count(log->begin(), log->end(), "destroyed"), 1);
    try {
        // An explicit connection raises its failure to the caller, as error 429 and not the
        // add-in's own 1004, which appears in the text of loadError.
        throws->Connect(true);
        FAIL();
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), 429);
    }
    EXPECT_FALSE(app->addins->Item(u"Test.Unregistered")->Connect());
    EXPECT_THAT(com::toUtf8(app->addins->Item(u"Test.Unregistered")->loadError()), HasSubstr("no class registration"));
}

TEST_F(AddInsFixture, LoadBehaviourIsReadAsALong) {
    // Values stored as text. Both "three" and "2147483648" list as 0, but only the second, one
    // above the largest Long, leaves an error; 2147483647 still fits.
    const struct {
        const char16_t* text;
        long loadBehavior;   // as listed
        const char* error;   // "" when it is read
    } cases[] = {
        {u"3", 3, ""},
        {u" 2.5 ", 2, ""},  // halves to even
        {u"three", 0, ""},  // no number: as if missing
        {u"2147483647", 2147483647, ""},
        {u"1e300", 0, "LoadBehavior \"1e300\" is beyond the range of a Long"},
        {u"-1e300", 0, "LoadBehavior \"-1e300\" is beyond the range of a Long"},
        {u"1e999", 0, "LoadBehavior \"1e999\" is beyond the range of a Long"},
        {u"2147483648", 0, "LoadBehavior \"2147483648\" is beyond the range of a Long"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new ProgID for each row (Test.N0, Test.N1 and so on), because reading the registry
        // again leaves existing entries as they are.
        const std::u16string progId = u"Test.N" + com::fromUtf8(std::to_string(n++));
        SCOPED_TRACE(com::toUtf8(c.text));
        setString(win::kHkeyCurrentUser, std::u16string(kAddInsKey) + u"\\" + progId, u"LoadBehavior", c.text);
        app->addins->loadFromRegistry();
        auto a = app->addins->Item(progId);
        EXPECT_EQ(a->loadBehavior(), c.loadBehavior);
        const std::string where = "HKEY_CURRENT_USER\\" + com::toUtf8(kAddInsKey) + "\\" + com::toUtf8(progId);
        // A range error is prefixed with the full key path; an empty expected text means that
        // loadError must be empty too.
        EXPECT_EQ(com::toUtf8(a->loadError()), *c.error ? where + ": " + c.error : "");
    }
    // A DWORD is a Long's 32 bits.
    listAddIn(u"Test.Dword", 0xFFFFFFFEu);
    app->addins->loadFromRegistry();
    // 0xFFFFFFFE read as a signed 32-bit number is -2. Where long has 64 bits, widening it without
    // that step would give 4294967294.
    EXPECT_EQ(app->addins->Item(u"Test.Dword")->loadBehavior(), -2);
}

TEST(HostCallTest, KeepsWhatIsLetGoUntilTheOutermostCallReturns) {
    auto p = std::make_shared<int>(7);
    std::weak_ptr<int> w = p;
    {
        HostCall outer;
        {
            HostCall inner;
            // Moving p hands over the sole strong reference, so w shows exactly when the host lets
            // go: not when the inner call ends and the depth falls from 2 to 1, but when the outer
            // one brings it to 0.
            HostCall::keepUntilReturn(std::move(p));
        }
        EXPECT_FALSE(w.expired());
    }
    EXPECT_TRUE(w.expired());
    EXPECT_EQ(HostCall::depth(), 0);
}

}  // namespace
}  // namespace office

namespace office {
namespace {

// Linux only: the test reads what the loaded module registers in the hive, which the two
// share only while the platform libraries are shared; on Windows each binary holds its
// own copy of them.
#ifndef _WIN32
TEST(ComModuleTest, RegistersAndLoadsAModuleThroughItsClassFactory) {
    win::useMemoryHive();
    auto module = ComModule::open(OFFICE_TEST_MODULE);
    // Must come before loadFromRegistry, which finds the add-in through the keys written here.
    ASSERT_EQ(module->registerServer(), kSOk);
    EXPECT_EQ(module->canUnloadNow(), kSOk);

    auto addins = std::make_shared<COMAddIns>();
    addins->loadFromRegistry();
    addins->connectStartupAddIns();
    auto a = addins->Item(u"Test.Module");
    ASSERT_TRUE(a->Connect()) << com::toUtf8(a->loadError());
    EXPECT_EQ(a->Description(), u"A test module");
    // The module reports that it is in use while its add-in object exists, and that it can unload
    // again after the shutdown releases the object.
    EXPECT_EQ(module->canUnloadNow(), kSFalse);
    EXPECT_EQ(addins->renderRibbons(), "m tab \"Module\"\n  g group \"G\"\n    b button \"pressed 0\"\n");
    addins->press(u"b");
    // A borrowed pointer into the connected instance, valid until the shutdown below releases that
    // object.
    auto* d = dynamic_cast<com::Dispatchable*>(a->instance().get());
    ASSERT_TRUE(d);
    // The one press above raised the module's count from the "pressed 0" rendered earlier.
    EXPECT_EQ(d->dispatch().invoke(u"label").toText(), u"pressed 1");
    addins->shutdown();
    EXPECT_EQ(module->canUnloadNow(), kSOk);

    try {
        module->classObject(u"{00000000-0000-0000-0000-000000000000}");
        ADD_FAILURE();
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), 429);
    }
    EXPECT_EQ(module->unregisterServer(), kSOk);
    // A fresh collection has no entries from the earlier read, so its count reflects just what the
    // registry still lists.
    auto again = std::make_shared<COMAddIns>();
    again->loadFromRegistry();
    EXPECT_EQ(again->Count(), 0);

    try {
        ComModule::open("/nonexistent/module.so");
        ADD_FAILURE();
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), com::errFileNotFound);
    }
}

TEST(ComModuleTest, RegistrationNamesTheClassAndModuleOfEachListedAddIn) {
    win::useMemoryHive();
    EXPECT_TRUE(listedAddIns().empty());
    auto module = ComModule::open(OFFICE_TEST_MODULE);
    ASSERT_EQ(module->registerServer(), kSOk);
    EXPECT_EQ(listedAddIns(), std::vector<std::u16string>{u"Test.Module"});
    auto clsid = registeredClass(u"test.module");  // key names ignore case
    ASSERT_TRUE(clsid);
    // The path registered by the module has to match the one it was opened with, since the host
    // loads it from there.
    EXPECT_EQ(registeredModule(*clsid), com::fromUtf8(OFFICE_TEST_MODULE));
    // A missing registration is an ordinary result, returned as nullopt and not raised as an
    // error.
    EXPECT_EQ(registeredClass(u"Other.Module"), std::nullopt);
    EXPECT_EQ(registeredModule(u"{00000000-0000-0000-0000-000000000000}"), std::nullopt);
    EXPECT_EQ(module->unregisterServer(), kSOk);
    EXPECT_TRUE(listedAddIns().empty());
    EXPECT_EQ(registeredClass(u"Test.Module"), std::nullopt);
}
#endif  // _WIN32

}  // namespace
}  // namespace office
