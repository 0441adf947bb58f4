// Connection and disconnection as the host drives them: the version paths, the stored
// language, the companion workbook add-in, late callbacks, and the module's registration.
#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "addin/button_sink.h"
#include "addin/registration.h"
#include "addin/settings_store.h"
#include "platform/office/command_bars.h"

namespace {

using tvtest::AddinTest;

// An Application that passes every call on and counts the calls for the command bars.
class CountingApplication : public excel::Application {
public:
    // Takes shared ownership of the wrapped application, and each override hands its arguments and
    // result through unchanged. The add-in therefore behaves as it would with the engine's own
    // object. A member that answered for itself would make a test using this class judge a
    // different host.
    explicit CountingApplication(std::shared_ptr<excel::Application> a) : a_(std::move(a)) {}
    // Read directly by the test. It counts requests for the CommandBars object, not what is then
    // done with it.
    int commandBarCalls = 0;

    std::u16string Version() override { return a_->Version(); }
    excel::WorkbookPtr ActiveWorkbook() override { return a_->ActiveWorkbook(); }
    excel::SheetPtr ActiveSheet() override { return a_->ActiveSheet(); }
    excel::RangePtr ActiveCell() override { return a_->ActiveCell(); }
    com::ObjectPtr Selection() override { return a_->Selection(); }
    excel::RangePtr Cells() override { return a_->Cells(); }
    excel::RangePtr Range(const std::u16string& s) override { return a_->Range(s); }
    excel::RangePtr Intersect(const excel::RangePtr& x, const excel::RangePtr& y) override { return a_->Intersect(x, y); }
    std::shared_ptr<excel::Workbooks> Workbooks() override { return a_->Workbooks(); }
    std::shared_ptr<excel::Sheets> Sheets() override { return a_->Sheets(); }
    std::shared_ptr<excel::Sheets> Worksheets() override { return a_->Worksheets(); }
    std::shared_ptr<excel::WorksheetFunction> WorksheetFunction() override { return a_->WorksheetFunction(); }
    std::shared_ptr<excel::AddIns> AddIns() override { return a_->AddIns(); }
    std::shared_ptr<office::COMAddIns> COMAddIns() override { return a_->COMAddIns(); }
    // The count goes up before the call is passed on, so a request is noted even when the inner
    // application gives back nothing or throws.
    std::shared_ptr<office::CommandBars> CommandBars() override {
        ++commandBarCalls;
        return a_->CommandBars();
    }
    std::shared_ptr<excel::AutoCorrect> AutoCorrect() override { return a_->AutoCorrect(); }
    bool DisplayAlerts() override { return a_->DisplayAlerts(); }
    void DisplayAlerts(bool v) override { a_->DisplayAlerts(v); }
    bool ScreenUpdating() override { return a_->ScreenUpdating(); }
    void ScreenUpdating(bool v) override { a_->ScreenUpdating(v); }
    bool EnableEvents() override { return a_->EnableEvents(); }
    void EnableEvents(bool v) override { a_->EnableEvents(v); }
    long EnableCancelKey() override { return a_->EnableCancelKey(); }
    void EnableCancelKey(long v) override { a_->EnableCancelKey(v); }
    long Calculation() override { return a_->Calculation(); }
    void Calculation(long v) override { a_->Calculation(v); }
    long CutCopyMode() override { return a_->CutCopyMode(); }
    void CutCopyMode(long v) override { a_->CutCopyMode(v); }
    com::Variant StatusBar() override { return a_->StatusBar(); }
    void StatusBar(const com::Variant& v) override { a_->StatusBar(v); }

private:
    // The application that does the real work; shared, so it lives at least as long as this
    // wrapper.
    std::shared_ptr<excel::Application> a_;
};

// Puts a value under the settings key in the current user's hive, creating the key if needed. The
// type can be changed so that a test can store something that isn't binary. The ASSERT macros
// leave only this function, not the calling test, which goes on after a failed write.
void storeBinary(const std::u16string& name, std::vector<win::BYTE> data, win::DWORD type = win::kRegBinary) {
    win::HKEY h = 0;
    ASSERT_EQ(win::RegCreateKeyExW(win::kHkeyCurrentUser, Module4::kSettingsKey, 0, nullptr, 0, win::kKeyAllAccess,
                                  nullptr, &h, nullptr),
              win::kErrorSuccess);
    ASSERT_EQ(win::RegSetValueExW(h, name.c_str(), 0, type, data.data(), static_cast<win::DWORD>(data.size())),
              win::kErrorSuccess);
    win::RegCloseKey(h);
}

// Reads a value's raw bytes, or gives nullopt when the key or the value is missing. A null name
// asks for the key's default value. When the key can't be opened the function returns before it
// touches *type, so the caller should set that beforehand.
std::optional<std::vector<win::BYTE>> readValue(win::HKEY root, const std::u16string& key, const char16_t* name,
                                                win::DWORD* type = nullptr) {
    win::HKEY h = 0;
    if (win::RegOpenKeyExW(root, key.c_str(), 0, win::kKeyRead, &h) != win::kErrorSuccess) return std::nullopt;
    win::DWORD t = 0, size = 0;
    std::optional<std::vector<win::BYTE>> out;
    // The first query passes no buffer and only learns the size; the second fills a buffer of
    // exactly that size. A value that exists but is empty gives an empty vector, not nullopt.
    if (win::RegQueryValueExW(h, name, nullptr, &t, nullptr, &size) == win::kErrorSuccess) {
        std::vector<win::BYTE> data(size);
        if (win::RegQueryValueExW(h, name, nullptr, &t, data.data(), &size) == win::kErrorSuccess) out = data;
    }
    win::RegCloseKey(h);
    if (type) *type = t;
    return out;
}

// Builds UTF-16 text from pairs of bytes, low byte first, and drops trailing zero characters. The
// bytes 'H', 0, 'i', 0, 0, 0 become "Hi". An odd last byte is ignored. A missing value gives
// "<missing>", so a failed comparison shows whether the value was absent or merely empty.
std::u16string readText(win::HKEY root, const std::u16string& key, const char16_t* name) {
    auto b = readValue(root, key, name);
    if (!b) return u"<missing>";
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b->size(); i += 2) s.push_back(char16_t((*b)[i] | ((*b)[i + 1] << 8)));
    while (!s.empty() && s.back() == u'\0') s.pop_back();
    return s;
}

// Opening the key for reading is the whole test, so any failure to open counts as absent. The
// handle is closed at once, as it isn't needed further.
bool keyExists(win::HKEY root, const std::u16string& key) {
    win::HKEY h = 0;
    if (win::RegOpenKeyExW(root, key.c_str(), 0, win::kKeyRead, &h) != win::kErrorSuccess) return false;
    win::RegCloseKey(h);
    return true;
}

// The full path of the companion file in the test folder, in the UTF-16 form that AddIns()->Add
// takes.
std::u16string companionPath(const std::filesystem::path& folder) {
    return com::fromUtf8((folder / "Tallyvane QV 3.0.xla").string());
}

// ---------------------------------------------------------------- language and version

TEST_F(AddinTest, StoredLanguageOfAnyLengthButTwoGivesEnglish) {
    // A case without stored bytes skips the write, which is not the same as storing an empty
    // value. The type matters as well as the length: the text case has six bytes of type kRegSz.
    struct Case {
        const char* what;
        std::optional<std::vector<win::BYTE>> stored;
        win::DWORD type;
        std::u16string language;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, win::kRegBinary, u"En"},
        {"one character", std::vector<win::BYTE>{0x69}, win::kRegBinary, u"En"},          // "E"
        {"three characters", std::vector<win::BYTE>{0x69, 0x9C, 0x97}, win::kRegBinary, u"En"},  // "Eni"
        {"text instead of bytes", std::vector<win::BYTE>{'H', 0, 'i', 0, 0, 0}, win::kRegSz, u"En"},
        {"Hindi", std::vector<win::BYTE>{0x6E, 0x97}, win::kRegBinary, u"Hi"},
        {"French, no line of its own", std::vector<win::BYTE>{0x6A, 0xA2}, win::kRegBinary, u"Fr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win::useMemoryHive();
        // The value has to be in the hive before startHost, because the language is checked
        // straight after connecting.
        if (c.stored) storeBinary(u"lid", *c.stored, c.type);
        // startHost works with an engine that is already there, as the companion tests rely on.
        // Dropping the last one gives each case a new engine.
        engine.reset();
        startHost();
        EXPECT_EQ(tv::state().currentLanguage, c.language);
        // Falling back to English must not stop the language tables from loading.
        EXPECT_FALSE(tv::state().languageEntries.empty());
        addins->shutdown();
    }
}

// The ribbon path needs a version text that reads as a finite number of at least twelve. Spaces
// around it and a plus sign are accepted, while a comma as decimal separator is not. "inf" is
// listed because a bare comparison with twelve would let it through.
TEST_F(AddinTest, TheVersionChoosesTheRibbonOrTheLegacyPath) {
    struct Case {
        std::u16string version;
        bool tablesLoaded;
    };
    const Case cases[] = {{u"11.0", false}, {u"9.0", false}, {u"not a number", false}, {u"12,0", false},
                          {u"", false},     {u"12.0", true}, {u"14.0", true},        {u"16.0", true},
                          {u" 12 ", true},  {u"+12.0", true}, {u"inf", false},       {u"nan", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(com::toUtf8(c.version));
        engine.reset();
        startHost(c.version);
        const auto& s = tv::state();
        // The text is kept exactly as the host gave it, so " 12 " still has its spaces even though
        // it was read as a number.
        EXPECT_EQ(s.excelVersion, c.version);
        EXPECT_EQ(!s.languageEntries.empty(), c.tablesLoaded);
        EXPECT_EQ(!s.screenTips.empty(), c.tablesLoaded);
        EXPECT_EQ(!s.superTips.empty(), c.tablesLoaded);
        // On the legacy path the language and the message stay empty, because the tables they come
        // from were never loaded.
        EXPECT_EQ(s.currentLanguage, c.tablesLoaded ? u"En" : u"");
        EXPECT_EQ(s.msgNoWorkbook, c.tablesLoaded ? u"Please Add a Workbook or Open a File" : u"");
        // The companion add-in is handled on both paths.
        EXPECT_TRUE(engine->application()->AddIns()->Item(u"Tallyvane QV")->Installed());
        addins->shutdown();
    }
}

// The test holds its own reference to the add-in object, so the object can still be asked about
// its state after shutdown. Both the object's flag and the shared state must be cleared, and the
// application and ribbon pointers dropped, so that the add-in doesn't keep the host's objects
// alive.
TEST_F(AddinTest, ConnectionKeepsTheApplicationAndDisconnectionReleasesIt) {
    startHost();
    auto c = connectObject();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->connected());
    EXPECT_EQ(tv::state().xlApp, engine->application());
    EXPECT_TRUE(tv::state().connected);
    addins->shutdown();
    EXPECT_FALSE(c->connected());
    EXPECT_FALSE(tv::state().connected);
    EXPECT_EQ(tv::state().xlApp, nullptr);
    EXPECT_EQ(tv::state().ribbon, nullptr);
}

// ---------------------------------------------------------------- companion add-in

TEST_F(AddinTest, CompanionAlreadyListedAndInstalledStaysAsItIs) {
    // The engine is prepared before startHost, so the add-in finds the companion already listed
    // when it connects.
    engine = excel::Engine::create();
    engine->newWorkbook();
    auto xl = engine->application();
    xl->AddIns()->Add(companionPath(folder))->Installed(true);
    startHost();
    // A count of one shows that the companion wasn't added a second time.
    EXPECT_EQ(xl->AddIns()->Count(), 1);
    EXPECT_TRUE(xl->AddIns()->Item(u"Tallyvane QV")->Installed());
    // The one workbook opened above is still there and no other has been left open.
    EXPECT_EQ(xl->Workbooks()->Count(), 1);
}

TEST_F(AddinTest, CompanionListedButNotInstalledIsInstalled) {
    engine = excel::Engine::create();
    engine->newWorkbook();
    auto xl = engine->application();
    xl->AddIns()->Add(companionPath(folder));
    // Checks the starting point. If Add had already installed the companion, the last check would
    // pass without the add-in doing anything.
    ASSERT_FALSE(xl->AddIns()->Item(u"Tallyvane QV")->Installed());
    startHost();
    EXPECT_EQ(xl->AddIns()->Count(), 1);
    EXPECT_TRUE(xl->AddIns()->Item(u"Tallyvane QV")->Installed());
}

// With no workbook open the add-in borrows the sample workbook so that the listing can work. Both
// cases must end with the same companion entry and with as many workbooks as before.
TEST_F(AddinTest, CompanionNotListedIsAddedFromBesideTheModule) {
    for (bool workbookOpen : {true, false}) {
        SCOPED_TRACE(workbookOpen ? "a workbook open" : "no workbook open");
        engine = excel::Engine::create();
        startHost(u"16.0", workbookOpen);
        auto xl = engine->application();
        ASSERT_EQ(xl->AddIns()->Count(), 1);
        // The collection counts from 1. The pointer is kept so that the same entry can be examined
        // after shutdown.
        auto ai = xl->AddIns()->Item(1);
        EXPECT_EQ(ai->Name(), u"Tallyvane QV 3.0.xla");
        EXPECT_EQ(ai->Title(), u"Tallyvane QV");
        EXPECT_TRUE(ai->Installed());
        // The sample workbook lent for the listing is closed again.
        EXPECT_EQ(xl->Workbooks()->Count(), workbookOpen ? 1 : 0);
        addins->shutdown();
        EXPECT_FALSE(ai->Installed()) << "uninstalled at disconnection";
    }
}

TEST_F(AddinTest, LentSampleWorkbookIsClosedWhenAddingTheCompanionFails) {
    engine = excel::Engine::create();
    // The fault must be in place before startHost, because the companion is added while
    // connecting.
    engine->injectFault(nullptr, "AddIns.Add", 1, com::errAppDefined);
    startHost(u"16.0", false);
    auto xl = engine->application();
    EXPECT_EQ(xl->AddIns()->Count(), 0);
    // The borrowed workbook has to be closed on the failure path too, or the user would be left
    // with a workbook they never opened.
    EXPECT_EQ(xl->Workbooks()->Count(), 0);
    EXPECT_TRUE(connectObject()->connected()) << "the connection goes on";
    // A failed companion doesn't hold back the rest of the connection: the language tables are
    // loaded all the same.
    EXPECT_FALSE(tv::state().languageEntries.empty());
}

TEST_F(AddinTest, CompanionFileMissingChangesNothing) {
    // Removed before connecting, so the add-in has nothing to list. It must neither add an entry
    // nor leave the sample workbook open, and it still connects.
    std::filesystem::remove(folder / "Tallyvane QV 3.0.xla");
    engine = excel::Engine::create();
    startHost(u"16.0", false);
    EXPECT_EQ(engine->application()->AddIns()->Count(), 0);
    EXPECT_EQ(engine->application()->Workbooks()->Count(), 0);
    EXPECT_TRUE(connectObject()->connected());
    addins->shutdown();
}

// The method is called by name through the dispatch table, as a host would call it. Folders,
// missing files, files in missing folders and an empty path all count as absent, and none of them
// may raise an error.
TEST_F(AddinTest, FileExistsOnlyForFiles) {
    startHost();
    auto c = connectObject();
    std::filesystem::create_directories(folder / "sub");
    const std::pair<std::filesystem::path, bool> cases[] = {
        {folder / "sample.xls", true},
        {folder / "sub", false},
        {folder, false},
        {folder / "no such file.xls", false},
        {folder / "no such folder" / "sample.xls", false},
        {"", false},
#ifndef _WIN32
        {"/dev/null", true},  // not a folder: it counts, as any file does
#endif
    };
    for (const auto& [path, want] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(call(*c, u"FileExists", {com::Variant(path.u16string())}).asBool(), want);
    }
}

// ---------------------------------------------------------------- disconnection and late calls

TEST_F(AddinTest, DisconnectionOnTheRibbonPathLeavesTheCommandBarsAlone) {
    engine = excel::Engine::create();
    auto bars = office::CommandBars::create();
    engine->setCommandBars(bars);
    const auto before = bars->describe();
    auto counting = std::make_shared<CountingApplication>(engine->application());
    // Set before startHost so that the add-in is given the counting wrapper in place of the
    // engine's own application.
    app = counting;
    startHost();
    // Zero means the ribbon path doesn't even ask for the command bars. The comparison of
    // descriptions at the end is a separate check that their content stays the same.
    EXPECT_EQ(counting->commandBarCalls, 0);
    addins->shutdown();
    EXPECT_EQ(counting->commandBarCalls, 0);
    EXPECT_EQ(bars->describe(), before);
}

TEST_F(AddinTest, DisconnectionRemovesTheMenuWhenTheVersionCannotBeRead) {
    // A version below twelve takes the legacy path, which builds a menu at connection. The
    // description taken before startHost is the state that disconnection must bring back.
    engine = excel::Engine::create(u"11.0");
    auto bars = office::CommandBars::create();
    engine->setCommandBars(bars);
    const auto before = bars->describe();
    startHost(u"11.0");
    // Without this check the test would also pass if no menu had ever been built.
    ASSERT_NE(bars->describe(), before) << "the menu is there";
    // Injected only after connecting, so the menu was built with a readable version and the error
    // meets the disconnection alone.
    engine->injectFault(nullptr, "Application.Version", 1, com::errAppDefined, true);
    addins->shutdown();
    engine->clearFaults();
    EXPECT_EQ(bars->describe(), before) << "a version that cannot be read counts as one with the menu";
    // The unreadable version mustn't cut the disconnection short: the companion is uninstalled as
    // well.
    EXPECT_FALSE(engine->application()->AddIns()->Item(u"Tallyvane QV")->Installed());
}

TEST_F(AddinTest, CallsAfterDisconnectionRaiseObjectRequired) {
    startHost();
    auto c = connectObject();
    ASSERT_TRUE(c);
    auto control = std::make_shared<office::IRibbonControl>(u"btnAbout_55", u"", nullptr);
    // The same call works while connected, so the errors expected below come from the
    // disconnection and not from the control passed in.
    EXPECT_EQ(call(*c, u"setDefaultLanguage", {com::Variant(control)}).asString(), u"About Tallyvane");
    addins->shutdown();
    // Each method gets the same ribbon control, even FileExists, which otherwise takes a path. The
    // error must be "object required" and not a complaint about the argument.
    for (const char16_t* method : {u"setDefaultLanguage", u"RibbonHandler", u"getScreenTip", u"GetWordCountContent",
                                   u"FileExists", u"OnRibbonLoad", u"btnHi_Click"}) {
        SCOPED_TRACE(com::toUtf8(method));
        try {
            call(*c, method, {com::Variant(control)});
            // Reached only when the call returns normally. ADD_FAILURE records the failure without
            // throwing, so the loop goes on to the next method.
            ADD_FAILURE() << "no error";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), com::errObjectRequired);
        }
    }
    EXPECT_TRUE(calls.empty()) << "nothing was dispatched";
}

// The comparison covers names, number and order at once. A method added, removed or moved in the
// table fails here, so this list has to change together with the table.
TEST_F(AddinTest, MethodTableInTheOrderOfTheDispatchInterface) {
    startHost();
    const std::vector<std::u16string> want = {
        u"callWordCount", u"WordCount", u"LineCount", u"FileExists", u"OnRibbonLoad", u"GetWordCountContent",
        u"GetDataOrganizerContent", u"GetDuplicateCleanerContent", u"GetTextCleanerContent", u"GetLanguageContent",
        u"setDefaultLanguage", u"getScreenTip", u"getSuperTip", u"GetTitle", u"chkLangAvailableOrNot", u"chkDupesUD",
        u"GetEnabledRedo", u"GetEnabledUndo", u"setDefaultLanguageImage", u"setDefImageOnButton", u"chkPressed",
        u"unCheckOtherToggleButtons", u"btnEn_Click", u"btnHi_Click", u"btnAr_Click", u"btnRu_Click", u"btnIt_Click",
        u"btnFr_Click", u"btnDe_Click", u"btnKo_Click", u"btnJa_Click", u"btnZs_Click", u"btnEs_Click",
        u"btnUpdateLanguageList_Click", u"RibbonHandler", u"remMenuBar", u"txtRemoverMB_Add"};
    EXPECT_EQ(connectObject()->dispatch().names(), want);
}

// ---------------------------------------------------------------- the module

TEST_F(AddinTest, RegistrationWritesTheTableAndUnregistrationRemovesIt) {
    using namespace tv::registration;
    // A setting is stored before registration so that the end of the test can show that
    // unregistration leaves settings alone.
    storeBinary(u"lid", {0x69, 0x9C});
    ASSERT_EQ(TvDllRegisterServer(), office::kSOk);
    const auto addinKey = addInKey();
    EXPECT_EQ(addinKey, u"Software\\Microsoft\\Office\\Excel\\Addins\\TallyvaneQV.Connect");
    EXPECT_EQ(readText(win::kHkeyCurrentUser, addinKey, u"FriendlyName"), u"Tallyvane QV");
    auto description = readText(win::kHkeyCurrentUser, addinKey, u"Description");
    // Only two fragments are compared, so the rest of the description may be reworded without
    // failing the test.
    EXPECT_NE(description.find(u"fast and reliable"), std::u16string::npos);
    EXPECT_NE(description.find(u"counting the words"), std::u16string::npos);
    win::DWORD type = 0;
    auto behaviour = readValue(win::kHkeyCurrentUser, addinKey, u"LoadBehavior", &type);
    ASSERT_TRUE(behaviour);
    EXPECT_EQ(type, win::kRegDword);
    // A DWORD is stored with its low byte first, so the value 3 reads back as 3, 0, 0, 0.
    EXPECT_EQ(*behaviour, (std::vector<win::BYTE>{3, 0, 0, 0}));

    // Both creatable classes must be linked in both directions, from ProgID to CLSID and back. A
    // null name reads the default value of each key. The server path is only required to exist,
    // since it depends on where the module lies.
    for (auto [progId, clsid] : {std::pair{Connect::kProgId, Connect::kClsid},
                                 std::pair{cbTLVN30_QVS::kProgId, cbTLVN30_QVS::kClsid}}) {
        EXPECT_EQ(readText(win::kHkeyClassesRoot, std::u16string(progId) + u"\\CLSID", nullptr), clsid);
        const auto key = std::u16string(u"CLSID\\") + clsid;
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key + u"\\ProgID", nullptr), progId);
        EXPECT_NE(readText(win::kHkeyClassesRoot, key + u"\\InprocServer32", nullptr), u"<missing>");
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key + u"\\TypeLib", nullptr), kTypeLibId);
    }
    EXPECT_EQ(readText(win::kHkeyClassesRoot, std::u16string(u"TypeLib\\") + kTypeLibId + u"\\1.0", nullptr),
              u"Tallyvane Utility for Excel");
    // Each interface must name the same type library as the classes do, along with its version.
    for (auto [iid, name] : {std::pair{kConnectInterfaceId, u"_Connect"}, std::pair{kSinkInterfaceId, u"_cbTLVN30_QVS"}}) {
        const auto key = std::u16string(u"Interface\\") + iid;
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key, nullptr), name);
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key + u"\\ProxyStubClsid32", nullptr),
                  u"{00020420-0000-0000-C000-000000000046}");
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key + u"\\TypeLib", nullptr), kTypeLibId);
        EXPECT_EQ(readText(win::kHkeyClassesRoot, key + u"\\TypeLib", u"Version"), u"1.0");
    }

    ASSERT_EQ(TvDllUnregisterServer(), office::kSOk);
    // Goes through the module's own table, so a key added there is covered without a change here.
    for (const auto& k : keys()) EXPECT_FALSE(keyExists(k.root, k.path)) << com::toUtf8(k.path);
    EXPECT_EQ(Module4::getRegValue(u"lid", Module4::kSettingsKey), u"En") << "the settings stay";
    // The parent key is shared with other add-ins, so removing this add-in's key must not take it
    // away.
    EXPECT_TRUE(keyExists(win::kHkeyCurrentUser, office::kAddInsKey));
    EXPECT_EQ(TvDllUnregisterServer(), office::kSOk) << "removing twice is no error";
}

// A class can be asked for by ProgID or by CLSID in braces, and both ways must lead to the same
// factory. An unknown name gives an error code, and so does a null result pointer.
TEST_F(AddinTest, ClassFactoriesByProgIdOrClsid) {
    office::IClassFactory* f = nullptr;
    EXPECT_EQ(TvDllGetClassObject(u"TallyvaneQV.Connect", &f), office::kSOk);
    ASSERT_NE(f, nullptr);
    office::IClassFactory* byClsid = nullptr;
    EXPECT_EQ(TvDllGetClassObject(u"{6f1c2b7e-3a5d-4e8b-9c21-7d4a0e5b1f31}", &byClsid), office::kSOk);
    EXPECT_EQ(byClsid, f);
    office::IClassFactory* sink = nullptr;
    EXPECT_EQ(TvDllGetClassObject(cbTLVN30_QVS::kProgId, &sink), office::kSOk);
    ASSERT_NE(sink, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<cbTLVN30_QVS>(sink->CreateInstance()));
    // Starts out non-null on purpose: the null check afterwards then proves that the failed call
    // cleared the pointer.
    office::IClassFactory* none = f;
    EXPECT_EQ(TvDllGetClassObject(u"Other.Connect", &none), office::kClassEClassNotAvailable);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(TvDllGetClassObject(u"TallyvaneQV.Connect", nullptr), office::kEPointer);

    // The sink created above was a temporary and is already gone. The factories are still held
    // here, yet they don't keep the module loaded; a live Connect object does, until its last
    // reference is released.
    EXPECT_EQ(TvDllCanUnloadNow(), office::kSOk);
    auto obj = f->CreateInstance();
    EXPECT_TRUE(std::dynamic_pointer_cast<Connect>(obj));
    EXPECT_EQ(TvDllCanUnloadNow(), office::kSFalse);
    obj.reset();
    EXPECT_EQ(TvDllCanUnloadNow(), office::kSOk);
}

}  // namespace
