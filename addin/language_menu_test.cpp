// The language menu as the user reaches it on the ribbon: pictures, pressed states, the
// eleven toggles, and the language-list download against a local server.
#include "addin/language_menu.h"

#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "addin/raw_registry_test_support.h"
#include "addin/settings_store.h"
#include "platform/win/resources.h"
#include "platform/win/test_http_server.h"
#include "platform/win/test_util.h"
#include "resources/builtin_resources.h"

namespace {

using tvtest::RawValue;
using tvtest::storedValue;

// The local server with the language list and the failures these tests ask for.
class TestServer : public wintest::TestHttpServer {
public:
    // Each row is a path with its status line, extra headers and body. The list holds \xC3\xA9,
    // the UTF-8 bytes of U+00E9, so a saved file shows whether the charset was honoured. The tests
    // also use two paths that have no row: /other, expected to answer 500, and /hang, expected
    // never to answer.
    TestServer()
        : TestHttpServer({
              {"/TVZ2.txt",
               {"200 OK", "Content-Type: text/plain; charset=utf-8\r\n", "En;Hi;Fr \xC3\xA9t\xC3\xA9"}},
              {"/empty", {"200 OK", "", ""}},
              {"/missing", {"404 Not Found", "Content-Type: text/html\r\n", "<p>gone</p>"}},
              {"/big", {"200 OK", "", std::string(1000, 'x')}},
              {"/loop", {"302 Found", "Location: /loop\r\n", ""}},
          }) {}
    // Hides the base's url, so the call inside must be qualified or it would find this one again.
    std::u16string url(const std::string& path) const { return com::fromUtf8(TestHttpServer::url(path)); }
};

std::u16string unreachableUrl() { return com::fromUtf8(wintest::unreachableUrl("/TVZ2.txt")); }

// The menu's label comes from setDefaultLanguage, which takes the entry number 60 from the end of
// the id. Its toggles are not listed here: they come from the GetLanguageContent callback.
constexpr char16_t kLanguageTab[] =
    u"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"><ribbon><tabs>"
    u"<tab id=\"tabLanguage\" label=\"Language\"><group id=\"grpLanguage\" label=\"Language\">"
    u"<dynamicMenu id=\"mnuLanguage_60\" getLabel=\"setDefaultLanguage\" getContent=\"GetLanguageContent\" />"
    u"</group></tab></tabs></ribbon></customUI>";

// Spelled out instead of taken from tv::languageToggleIds, so a changed id or order there makes
// these tests fail.
const std::vector<std::u16string> kToggles = {u"btnEn",    u"btnHi_62", u"btnAr_63", u"btnRu_64",
                                              u"btnJa_65", u"btnKo_66", u"btnZs_67", u"btnFr",
                                              u"btnEs",    u"btnIt",    u"btnDe"};

// Binary mode keeps the line ends as stored. A file that cannot be opened gives an empty vector,
// which matches no expected list.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The exact bytes a saved list must have: the mark FF FE, each code unit low byte first ("E" is 45
// 00), then the CR LF that WriteLine adds.
std::vector<std::uint8_t> listFileOf(std::u16string_view text) {
    std::vector<std::uint8_t> b{0xFF, 0xFE};
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.insert(b.end(), {0x0D, 0x00, 0x0A, 0x00});
    return b;
}

// Fixture for the menu on a simulated ribbon. SetUp does not call start(), so a test must do so
// before it uses host; LanguageListTest does it in its own SetUp.
class LanguageMenuTest : public tvtest::AddinTest {
protected:
    // The add-in's ribbon with a tab holding the language menu, as a further document.
    void start() {
        startHost();
        host = office::RibbonHost::create(connectObject(), engine->application());
        host->load(connectObject()->GetCustomUI(u"Microsoft.Excel.Workbook"));
        host->load(kLanguageTab);
        // The load callback is how the add-in gets the ribbon object that a toggle later needs for
        // its refresh.
        host->fireOnLoad();
        // Loading may leave entries in the logs; cleared here, they hold only what the test itself
        // causes.
        host->clearLogs();
    }
    void TearDown() override {
        // The options outlive a test, so shortened limits would reach the next one. The copy in
        // saved is made when the fixture is built, before any SetUp changes them.
        tv::languageListDownloadOptions() = saved;
        host.reset();
        AddinTest::TearDown();
    }

    std::u16string label(std::u16string_view id) { return host->control(id).value().label; }
    bool pressed(std::u16string_view id) { return host->control(id).value().pressed; }
    std::optional<RawValue> lid() { return storedValue(Module4::kSettingsKey, u"lid"); }
    // Gives 0 when the control has no picture; the table's ids start at 101, so 0 cannot pass for
    // one of them.
    int pictureOf(std::u16string_view id) {
        auto image = host->control(id).value().image;
        auto picture = image.as<tv::StdPicture>();
        return picture ? picture->resourceId() : 0;
    }

    // Presses the update button; what the message window said, with its heading.
    std::string update() {
        std::string said;
        // Queued before the press, because the window has come and gone by the time press returns.
        // The texts must be read while frmAlert is open, so the reading step stands ahead of the
        // click that closes it.
        user.call([&] {
                auto f = frmAlert::get();
                said = com::toUtf8(f->lblMessageHeading->Caption() + u": " + f->lblMessage->Caption());
            })
            .click(u"frmAlert", u"CommandButton1");
        host->press(u"btnUpdateLanguageList_68");
        EXPECT_FALSE(frmAlert::loaded());
        return said;
    }
    std::filesystem::path listFile() const { return folder / "TVZ2.txt"; }

    std::shared_ptr<office::RibbonHost> host;
    win::HttpOptions saved = tv::languageListDownloadOptions();
};

TEST_F(LanguageMenuTest, PicturesFollowTheCodeOfTheId) {
    start();
    const struct {
        const char16_t* id;
        int picture;
    } cases[] = {{u"btnEn", 101},    {u"btnHi_62", 102}, {u"btnAr_63", 103},
                 {u"btnUpdateLanguageList_68", 112}};
    for (const auto& c : cases) EXPECT_EQ(pictureOf(c.id), c.picture) << com::toUtf8(c.id);

    auto connect = connectObject();
    // The last four ids end at the English picture by different ways: "btnxx" has an unknown code,
    // "Up" is too short to hold one, "btnen" differs in case, and the empty id has nothing to cut.
    const struct {
        const char16_t* id;
        int picture;
    } direct[] = {{u"btnKo_66", 104}, {u"btnJa_65", 105}, {u"btnFr", 106}, {u"btnDe", 107}, {u"btnIt", 108},
                  {u"btnZs_67", 109}, {u"btnRu_64", 110}, {u"btnEs", 111}, {u"btnxx", 101},  {u"Up", 101},
                  {u"btnen", 101},    {u"", 101}};
    for (const auto& c : direct) {
        auto picture = connect->setDefImageOnButton(c.id).as<tv::StdPicture>();
        ASSERT_TRUE(picture) << com::toUtf8(c.id);
        EXPECT_EQ(picture->resourceId(), c.picture) << com::toUtf8(c.id);
    }
    // The pictures as the module holds them: 16-bit bitmaps without the file header.
    auto flag = tv::loadResPicture(102);
    EXPECT_EQ(flag->Width(), 30);
    EXPECT_EQ(flag->Height(), 29);
    // At two bytes a pixel a row of 30 takes 60 bytes, so 29 rows take 1740; a 40-byte header
    // makes 1780, and the resource holds four bytes more.
    EXPECT_EQ(flag->bitmap().size(), 1784u);
    // Offset 14 is the low byte of the header's bit count.
    EXPECT_EQ(flag->bitmap()[14], 16) << "bits per pixel";
    auto icon = tv::loadResPicture(112);
    EXPECT_EQ(icon->Width(), 16);
    EXPECT_EQ(icon->bitmap().size(), 556u);

    // The current language's picture, without the update button's case.
    for (auto [code, picture] : {std::pair{u"Fr", 106}, std::pair{u"Up", 101}, std::pair{u"Hi", 102}}) {
        // Set directly, without loadLanguage, since the picture depends on the code alone. "Up"
        // gives 101 here because this callback leaves out the update button's row.
        tv::state().currentLanguage = code;
        EXPECT_EQ(connect->setDefaultLanguageImage(u"any").as<tv::StdPicture>()->resourceId(), picture);
    }
    // With no resources loadResPicture raises 326, which the callback turns into an empty Variant.
    // The built-in ones are registered again below so that later tests in the same process find
    // them.
    win::clearResources();
    EXPECT_TRUE(connect->setDefaultLanguageImage(u"any").isEmpty()) << "no picture when none can be loaded";
    tv::registerBuiltInResources();
}

TEST_F(LanguageMenuTest, HindiToggleSwitchesTheLabelsAndRefreshesTheOtherToggles) {
    start();
    // Fixes the English label first; otherwise the later check that the label differs from it
    // would prove little.
    ASSERT_EQ(label(u"mnuWordCount_47"), u"Count Tool");
    EXPECT_TRUE(pressed(u"btnEn"));
    EXPECT_FALSE(pressed(u"btnHi_62"));

    host->toggle(u"btnHi_62", true);
    EXPECT_EQ(lid(), (RawValue{win::kRegBinary, {0x6E, 0x97}}));
    EXPECT_EQ(tv::state().currentLanguage, u"Hi");
    // "*" is how the host logs a refresh of the whole ribbon. The ten single refreshes follow it,
    // which makes eleven entries.
    std::vector<std::u16string> want{u"*"};
    for (const auto& id : kToggles)
        if (id != u"btnHi_62") want.push_back(id);
    EXPECT_EQ(host->invalidations(), want) << "Invalidate, then each other toggle in menu order";
    // The 47 ending the id is the entry number, so the label must equal that entry of the loaded
    // line.
    EXPECT_EQ(label(u"mnuWordCount_47"), tv::state().languageEntries.at(47));
    EXPECT_NE(label(u"mnuWordCount_47"), u"Count Tool");
    // Asks all eleven toggles, so one left pressed by mistake is found as well.
    for (const auto& id : kToggles) EXPECT_EQ(pressed(id), id == u"btnHi_62") << com::toUtf8(id);

    // Back to English.
    host->toggle(u"btnEn", true);
    EXPECT_EQ(lid(), (RawValue{win::kRegBinary, {0x69, 0x9C}}));
    EXPECT_EQ(label(u"mnuWordCount_47"), u"Count Tool");
    EXPECT_TRUE(pressed(u"btnEn"));
}

// loadLanguage takes the English line first and replaces it only when a line starts with the code.
// "Fr" finds none, so the labels stay English while the stored choice, the pressed toggle and the
// picture 106 follow the code.
TEST_F(LanguageMenuTest, ACodeWithoutATableLineKeepsEnglishLabels) {
    start();
    auto connect = connectObject();
    auto control = std::make_shared<office::IRibbonControl>(u"btnFr", u"", nullptr);
    // Calls the handler by its name with a control and a pressed flag, without going through
    // host->toggle.
    call(*connect, u"btnFr_Click", {com::Variant(control), com::Variant(true)});
    EXPECT_EQ(lid(), (RawValue{win::kRegBinary, {0x6A, 0xA2}}));
    EXPECT_EQ(tv::state().currentLanguage, u"Fr");
    EXPECT_EQ(label(u"mnuWordCount_47"), u"Count Tool");
    EXPECT_TRUE(connect->chkPressed(u"btnFr"));
    EXPECT_FALSE(pressed(u"btnEn"));
    EXPECT_EQ(connect->setDefaultLanguageImage(u"x").as<tv::StdPicture>()->resourceId(), 106);
}

TEST_F(LanguageMenuTest, ReleasingThePressedToggleChangesNothing) {
    start();
    host->toggle(u"btnHi_62", true);
    // The press before this logged its own refreshes; without clearing them the empty log expected
    // below could not show that the release caused none.
    host->clearLogs();
    host->toggle(u"btnHi_62", false);
    EXPECT_EQ(lid(), (RawValue{win::kRegBinary, {0x6E, 0x97}}));
    EXPECT_EQ(tv::state().currentLanguage, u"Hi");
    EXPECT_TRUE(host->invalidations().empty());
    EXPECT_EQ(connectObject()->otherLanguageButtons.size(), 10u) << "the list is set on every click";
}

// Passing false keeps the handler from saving or loading a language, so the loop checks only how
// the list is built: own toggle left out, the rest in order.
TEST_F(LanguageMenuTest, EachToggleRefreshesAllTheOthersInMenuOrder) {
    start();
    auto connect = connectObject();
    for (const auto& own : kToggles) {
        const auto code = own.substr(3, 2);
        auto control = std::make_shared<office::IRibbonControl>(own, u"", nullptr);
        // The handler's name is made from the code alone: btnHi_62 leads to btnHi_Click, without
        // the number.
        call(*connect, u"btn" + code + u"_Click", {com::Variant(control), com::Variant(false)});
        std::vector<std::u16string> want;
        for (const auto& id : kToggles)
            if (id != own) want.push_back(id);
        EXPECT_EQ(connect->otherLanguageButtons, want) << com::toUtf8(own);
    }
}

// The click saves and loads first and needs the ribbon last. The raise for the missing ribbon must
// stop at the boundary, leaving the first two steps done and neither kind of refresh made.
TEST_F(LanguageMenuTest, WithoutTheRibbonObjectTheToggleStopsAfterLoadingTheLanguage) {
    start();
    tv::state().ribbon.reset();  // as if the ribbon never called its load callback
    auto control = std::make_shared<office::IRibbonControl>(u"btnHi_62", u"", nullptr);
    EXPECT_NO_THROW(call(*connectObject(), u"btnHi_Click", {com::Variant(control), com::Variant(true)}));
    EXPECT_EQ(lid(), (RawValue{win::kRegBinary, {0x6E, 0x97}}));
    EXPECT_EQ(tv::state().currentLanguage, u"Hi");
    EXPECT_TRUE(host->invalidations().empty());
}

// Adds a local server and a started host. The server is a member, so it runs before SetUp and
// until after TearDown.
class LanguageListTest : public LanguageMenuTest {
protected:
    void SetUp() override {
        LanguageMenuTest::SetUp();
        start();
        // Keeps a failing case short; the base fixture's TearDown puts the former value back.
        tv::languageListDownloadOptions().timeoutMs = 2000;
    }
    // The download asks the settings for the address each time, so this takes effect at the next
    // press of the button.
    void from(const std::u16string& address) {
        tv::settings::setText(tv::settings::kLanguageListAddressName, address);
    }
    // Eight plain bytes without a byte-order mark, so no list the add-in writes can be mistaken
    // for the old one.
    void plantOldList() {
        std::ofstream(listFile(), std::ios::binary) << "old list";
    }
    std::vector<std::uint8_t> oldList() const { return {'o', 'l', 'd', ' ', 'l', 'i', 's', 't'}; }

    TestServer server;
};

TEST_F(LanguageListTest, AListIsSavedBesideTheModuleAndReported) {
    plantOldList();
    from(server.url("/TVZ2.txt"));
    EXPECT_EQ(update(), "Statistics: List is Updated");
    EXPECT_EQ(fileBytes(listFile()), listFileOf(u"En;Hi;Fr \u00E9t\u00E9"));
    // Nothing else is left in the folder (no temporary file).
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory is walked in no fixed order, so the names are sorted. Capitals sort before small
    // letters, which puts "TVZ2.txt" ahead of "Tallyvane".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"TVZ2.txt", "Tallyvane QV 3.0.xla", "sample.xls"}));
}

TEST_F(LanguageListTest, FailedDownloadsLeaveTheOldListAndSaySo) {
    // Below the 1000 bytes of /big but above the other answers in the table, so only that case
    // meets the cap.
    tv::languageListDownloadOptions().maxBytes = 100;
    const struct {
        const char* what;
        std::u16string address;
        const char* reason;
        long timeoutMs;
    } cases[] = {
        {"an empty answer", server.url("/empty"), "The server sent an empty list.", 2000},
        {"a 404", server.url("/missing"), "The server answered 404.", 2000},
        {"an error page", server.url("/other"), "The server answered 500.", 2000},
        {"no server", unreachableUrl(), "The server could not be reached.", 2000},
        {"a redirect loop", server.url("/loop"), "The server redirected too often.", 2000},
        {"too large", server.url("/big"), "The list is larger than a language list can be.", 2000},
        {"not a web address", u"file:///etc/passwd", "The address of the list is not a web address.", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Planted anew for each case, so one that spoils the file does not make the following ones
        // fail too.
        plantOldList();
        tv::languageListDownloadOptions().timeoutMs = c.timeoutMs;
        from(c.address);
        // "Statistics" is the heading from entry 4 of the English line; the general message and
        // the reason are joined by CR LF.
        EXPECT_EQ(update(), std::string("Statistics: The Language List could not be Updated\r\n") + c.reason);
        EXPECT_EQ(fileBytes(listFile()), oldList());
    }
}

TEST_F(LanguageListTest, AServerThatNeverAnswersIsAFailedUpdate) {
    if (wintest::underWine())
        GTEST_SKIP() << "Wine's WinHTTP ignores its time-outs: the download would wait forever";
    plantOldList();
    // Shorter than the fixture's two seconds, because this test has to wait the whole time out.
    tv::languageListDownloadOptions().timeoutMs = 300;
    from(server.url("/hang"));
    EXPECT_EQ(update(), "Statistics: The Language List could not be Updated\r\nThe server did not answer in time.");
    EXPECT_EQ(fileBytes(listFile()), oldList());
}

// The new file is renamed over the name, which replaces the link itself. Opening the list's name
// for writing would follow the link and overwrite elsewhere.txt, so the test checks both files and
// that the name is no longer a link.
TEST_F(LanguageListTest, AListIsNeverWrittenThroughALinkPlantedUnderItsName) {
    const auto elsewhere = folder / "elsewhere.txt";
    std::ofstream(elsewhere, std::ios::binary) << "keep me";
    if (!wintest::makeSymlink(elsewhere, listFile()))
        GTEST_SKIP() << "no symbolic links here (Wine has none; Windows needs the privilege)";
    from(server.url("/TVZ2.txt"));
    EXPECT_EQ(update(), "Statistics: List is Updated");
    EXPECT_EQ(fileBytes(elsewhere), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_FALSE(std::filesystem::is_symlink(listFile()));
    EXPECT_EQ(fileBytes(listFile()), listFileOf(u"En;Hi;Fr \u00E9t\u00E9"));
}

// The download succeeds, but a file cannot be renamed over a directory. The message must therefore
// give the saving reason, and the directory must still be there.
TEST_F(LanguageListTest, AFolderInTheWayIsAFailedUpdate) {
    std::filesystem::create_directory(listFile());
    from(server.url("/TVZ2.txt"));
    EXPECT_EQ(update(),
              "Statistics: The Language List could not be Updated\r\nThe list could not be saved beside the add-in.");
    EXPECT_TRUE(std::filesystem::is_directory(listFile()));
}

// Both texts must come from the Hindi line: the heading is read from entry 4 when the window is
// shown, the message from msgListUpdated, which loadLanguage filled from entry 71. Were that entry
// empty, the English text would appear and the test would fail.
TEST_F(LanguageListTest, TheHeadingFollowsTheCurrentLanguage) {
    host->toggle(u"btnHi_62", true);
    from(server.url("/TVZ2.txt"));
    const auto& hindi = tv::state().languageEntries;
    EXPECT_EQ(update(), com::toUtf8(hindi.at(4) + u": " + hindi.at(71)));
}

}  // namespace
