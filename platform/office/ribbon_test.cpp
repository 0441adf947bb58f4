/*
 * Exercises a RibbonHost against a TestAddIn whose callbacks are lambdas or logging stubs, and
 * judges the outcome by the text render returns, by RibbonError messages and by entries in the
 * add-in's log. The fixture tests share one loaded ribbon: SetUp fills the dispatch table, loads
 * kUi and fires onLoad, which hands the test the IRibbonUI it later uses to invalidate values. The
 * content of the dynamic menu comes from kMenu through a callback, so those controls exist only
 * once the host has asked for it. The RibbonBuild tests make their own host and cover what load or
 * the opening of a menu refuses.
 */
#include "platform/office/ribbon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/error.h"
#include "platform/office/test_addin.h"

namespace office {
namespace {

using officetest::TestAddIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The answer of GetContent, a document of its own with its own namespace declaration. It mixes a
// separator that asks for its title with one that has none, and a plain button with one whose
// getVisible answers false, so a single render shows each of these forms.
const std::u16string kMenu = u"<menu xmlns=\"" + officetest::ns() +
                             u"\" >"
                             u"<menuSeparator id=\"sepWC_48\" getTitle=\"GetTitle\" />"
                             u"<button id=\"btnCount_49\" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" "
                             u"getSupertip=\"getSuperTip\" onAction=\"RibbonHandler\" imageMso=\"PrintTitles\" />"
                             u"<menuSeparator id=\"wc2\" />"
                             u"<button id=\"btnDelDupUD_29\" getVisible=\"chkDupesUD\" getLabel=\"setDefaultLanguage\" "
                             u"onAction=\"RibbonHandler\" />"
                             u"</menu>";

// Callback names differ in case from the methods ("getSupertip", "ribbonhandler").
const std::u16string kUi = u"<customUI xmlns=\"" + officetest::ns() +
                           u"\" onLoad=\"OnRibbonLoad\">\r\n"
                           u"\t<ribbon><tabs>\r\n"
                           u"\t<tab id=\"T.Tab\" label=\"Tools\" visible=\"1\">\r\n"
                           u"\t\t<group id=\"grp_04\" getLabel=\"setDefaultLanguage\" visible=\"1\">\r\n"
                           u"\t\t\t<dynamicMenu id=\"mnu_47\" getLabel=\"setDefaultLanguage\" getSupertip=\"getSupertip\" "
                           u"getContent=\"GetContent\" size=\"large\" imageMso=\"Calculator\"/>\r\n"
                           u"\t\t</group>\r\n"
                           u"\t\t<group id=\"grpHelp_54\" getLabel=\"setDefaultLanguage\">\r\n"
                           u"\t\t\t<button id=\"btnAbout_55\" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" "
                           u"onAction=\"ribbonhandler\" size=\"normal\"/>\r\n"
                           u"\t\t\t<separator id=\"help1\"/>\r\n"
                           u"\t\t\t<button id=\"btnUndo_02\" label=\"Undo\" getEnabled=\"GetEnabledUndo\" "
                           u"onAction=\"RibbonHandler\"/>\r\n"
                           u"\t\t\t<toggleButton id=\"btnHi_62\" label=\"Hin &quot;di&quot;\" getPressed=\"chkPressed\" "
                           u"getImage=\"setDefImageOnButton\" onAction=\"btnHi_Click\"/>\r\n"
                           u"\t\t</group>\r\n"
                           u"\t</tab>\r\n"
                           u"\t</tabs></ribbon>\r\n"
                           u"</customUI>\r\n" +
                           std::u16string(3, u'\0');

// A type of its own, so that as<Picture>() succeeds only if the very kind of object the getImage
// callback returned has come through to the control.
class Picture : public com::Object {};

// The lambdas registered in SetUp read and write these members, so a test can change undoEnabled
// after loading and see the new answer once the value is asked for again.
struct RibbonFixture : ::testing::Test {
    std::shared_ptr<TestAddIn> addin = std::make_shared<TestAddIn>();
    std::shared_ptr<IRibbonUI> ui;
    bool undoEnabled = false;
    std::shared_ptr<RibbonHost> ribbon;

    void SetUp() override {
        // The callbacks go in before load, because load refuses a document that names a callback
        // the table lacks.
        auto& t = addin->table;
        // Serves every getLabel in both documents. It logs each question and answers from the id,
        // so grp_04 logs "label(grp_04)" and is labelled "Lgrp_04"; the log then tells how often
        // the host really asked.
        t.add(u"setDefaultLanguage", [this](com::Args& a) {
            auto id = a.at(0).as<IRibbonControl>()->Id();
            addin->log->push_back("label(" + com::toUtf8(id) + ")");
            return com::Variant(u"L" + id);
        });
        t.add(u"GetTitle", [](com::Args& a) { return com::Variant(u"Title " + a.at(0).as<IRibbonControl>()->Id()); });
        // The line break and the no-break space are there to show that a tip is passed on
        // untrimmed.
        t.add(u"getScreenTip", [](com::Args& a) { return com::Variant(u"\r\ntip\u00a0"); });
        t.add(u"getSuperTip", [](com::Args& a) { return com::Variant(u"super " + a.at(0).as<IRibbonControl>()->Id()); });
        t.add(u"GetContent", [this](com::Args& a) {
            addin->log->push_back("content(" + com::toUtf8(a.at(0).as<IRibbonControl>()->Id()) + ")");
            return com::Variant(kMenu);
        });
        t.add(u"GetEnabledUndo", [this](com::Args&) { return com::Variant(undoEnabled); });
        t.add(u"chkPressed", [](com::Args&) { return com::Variant(false); });
        t.add(u"setDefImageOnButton", [](com::Args&) { return com::Variant(std::make_shared<Picture>()); });
        t.add(u"chkDupesUD", [](com::Args&) { return com::Variant(false); });
        // This is the only place the tests get their IRibbonUI, so ui stays null until fireOnLoad
        // has run.
        t.add(u"OnRibbonLoad", [this](com::Args& a) {
            ui = a.at(0).as<IRibbonUI>();
            return com::Variant();
        });
        // These two use the logging form, which writes "name(id)" for a button and
        // "name(id,pressed)" for a toggle button.
        addin->add(u"RibbonHandler");
        addin->add(u"btnHi_Click");
        ribbon = RibbonHost::create(addin);
        ribbon->load(kUi);
        ribbon->fireOnLoad();
    }

    // Counts exact matches only, so the entry must be spelled just as the callback logs it, with
    // the id in its own case.
    long count(const std::string& entry) const {
        return static_cast<long>(std::count(addin->log->begin(), addin->log->end(), entry));
    }
};

// Each level below the tab indents by two spaces, and the content of mnu_47 appears beneath it as
// if it were part of kUi. Hidden and disabled controls are still listed, with the state as a
// suffix. The &quot; entities of btnHi_62 are decoded on loading and its quotes are then escaped
// with backslashes in the transcript.
TEST_F(RibbonFixture, RendersTabsGroupsAndExpandedDynamicMenu) {
    ASSERT_TRUE(ui);
    EXPECT_EQ(ribbon->render(),
              "T.Tab tab \"Tools\"\n"
              "  grp_04 group \"Lgrp_04\"\n"
              "    mnu_47 dynamicMenu \"Lmnu_47\"\n"
              "      sepWC_48 separator \"Title sepWC_48\"\n"
              "      btnCount_49 button \"LbtnCount_49\"\n"
              "      wc2 separator \"\"\n"
              "      btnDelDupUD_29 button \"LbtnDelDupUD_29\" hidden\n"
              "  grpHelp_54 group \"LgrpHelp_54\"\n"
              "    btnAbout_55 button \"LbtnAbout_55\"\n"
              "    help1 separator \"\"\n"
              "    btnUndo_02 button \"Undo\" disabled\n"
              "    btnHi_62 toggleButton \"Hin \\\"di\\\"\"\n");
    // A callback that fails does not stop render, so the text alone would not prove that each one
    // answered.
    EXPECT_TRUE(ribbon->callbackErrors().empty());
}

// No render comes first here: looking up btnCount_49 is enough to make the host fetch the menu's
// content.
TEST_F(RibbonFixture, LookupAsksTipsThroughCaseInsensitiveNames) {
    auto c = ribbon->control(u"btnCount_49");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, u"button");
    // Depth counts from the tab at 0: T.Tab 0, grp_04 1, mnu_47 2, btnCount_49 3.
    EXPECT_EQ(c->depth, 3);
    EXPECT_EQ(c->screentip, u"\r\ntip\u00a0");
    EXPECT_EQ(c->supertip, u"super btnCount_49");
    EXPECT_EQ(c->imageMso, u"PrintTitles");
    auto menu = ribbon->control(u"mnu_47");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->supertip, u"super mnu_47");  // "getSupertip" reached getSuperTip
    EXPECT_EQ(menu->size, u"large");
    auto toggle = ribbon->control(u"btnHi_62");
    ASSERT_TRUE(toggle);
    // The image is asked through getImage and arrives as an object, unlike imageMso, which is a
    // name copied from the document.
    EXPECT_TRUE(toggle->image.as<Picture>());
    EXPECT_FALSE(ribbon->control(u"nothing"));
    const char16_t raw[] = u"a\u00a0\u0000\u2028z\"\\\U0001F600";
    EXPECT_EQ(transcriptText(std::u16string_view(raw, sizeof raw / 2 - 1)), "a\\u{A0}\\u{0}\\u{2028}z\\\"\\\\\xF0\x9F\x98\x80");
}

// The first render asks and the second reuses the answers, so the counts stay at 1 until something
// is invalidated.
TEST_F(RibbonFixture, ValuesAreAskedOnceUntilInvalidated) {
    ribbon->render();
    ribbon->render();
    EXPECT_EQ(count("label(btnAbout_55)"), 1);
    EXPECT_EQ(count("content(mnu_47)"), 1);

    ui->InvalidateControl(u"btnAbout_55");
    // An unknown id is accepted without an error and is still recorded in invalidations().
    ui->InvalidateControl(u"notOnTheRibbon");
    // Only btnAbout_55 is asked again; the group label and the menu content keep their earlier
    // answers, as the counts below show.
    ribbon->render();
    EXPECT_EQ(count("label(btnAbout_55)"), 2);
    EXPECT_EQ(count("label(grp_04)"), 1);
    EXPECT_EQ(count("content(mnu_47)"), 1);

    // Changing the flag is not enough by itself: the host goes on using the old answer until
    // Invalidate drops it.
    undoEnabled = true;
    ui->Invalidate();
    EXPECT_THAT(ribbon->render(), HasSubstr("btnUndo_02 button \"Undo\"\n"));
    EXPECT_EQ(count("label(grp_04)"), 2);
    EXPECT_EQ(count("label(btnCount_49)"), 2);
    // Invalidating everything also drops the fetched menu, so GetContent runs a second time and
    // the buttons inside are asked afresh.
    EXPECT_EQ(count("content(mnu_47)"), 2);
    // The list keeps the order of the calls, and a full Invalidate is entered as "*".
    EXPECT_THAT(ribbon->invalidations(), ElementsAre(u"btnAbout_55", u"notOnTheRibbon", u"*"));
}

// A button's onAction gets the control alone, a toggle button's gets the control and the new
// state. The state goes True by toggle and then False by press, which gives one log entry of each.
TEST_F(RibbonFixture, PressAndToggleCallOnActionInTheirForms) {
    ribbon->press(u"btnAbout_55");
    ribbon->press(u"btnCount_49");  // inside the dynamic menu
    ribbon->toggle(u"btnHi_62", true);
    EXPECT_TRUE(ribbon->control(u"btnHi_62")->pressed);  // shown pressed until asked again
    ribbon->press(u"btnHi_62");                          // a click flips it
    EXPECT_EQ(count("RibbonHandler(btnAbout_55)"), 1);
    EXPECT_EQ(count("RibbonHandler(btnCount_49)"), 1);
    EXPECT_EQ(count("btnHi_Click(btnHi_62,True)"), 1);
    EXPECT_EQ(count("btnHi_Click(btnHi_62,False)"), 1);
    // Drops the state kept from the clicks, so the next lookup goes back to chkPressed, which
    // answers false.
    ui->InvalidateControl(u"btnHi_62");
    EXPECT_FALSE(ribbon->control(u"btnHi_62")->pressed);  // getPressed answers again
}

// The four cases differ in the reason for the refusal, and each message must name its own. The
// hidden button sits inside the dynamic menu, so its state comes from content the host has to
// fetch first.
TEST_F(RibbonFixture, RefusesControlsAUserCannotReach) {
    struct Case {
        std::u16string id;
        const char* message;
    } cases[] = {
        {u"btnUndo_02", "is disabled"},
        {u"btnDelDupUD_29", "is hidden"},
        {u"mnu_47", "not a button"},
        {u"missing_99", "no control \"missing_99\""},
    };
    for (const auto& c : cases) {
        try {
            ribbon->press(c.id);
            // Reached only if press did not throw, so a control that is wrongly accepted fails the
            // test.
            ADD_FAILURE() << com::toUtf8(c.id);
        } catch (const RibbonError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // toggle is for toggle buttons: a plain button is refused even though it is visible and
    // enabled.
    EXPECT_THROW(ribbon->toggle(u"btnAbout_55", true), RibbonError);
    // The refusal comes before the callback, so the add-in never hears of the click.
    EXPECT_EQ(count("RibbonHandler(btnUndo_02)"), 0);
}

// The button is shown as hidden because a getVisible that fails counts as false. The rest of the
// ribbon still renders, and the failure is kept as "callback(control): number text".
TEST_F(RibbonFixture, FailingStateCallbackCountsAsFalseAndIsLogged) {
    // Adding a name that is already in the table puts the new callback in place of the one from
    // SetUp.
    addin->table.add(u"chkDupesUD", [](com::Args&) -> com::Variant { com::raiseError(9); });
    ui->Invalidate();
    EXPECT_THAT(ribbon->render(), HasSubstr("btnDelDupUD_29 button \"LbtnDelDupUD_29\" hidden"));
    ASSERT_EQ(ribbon->callbackErrors().size(), 1u);
    EXPECT_EQ(ribbon->callbackErrors()[0], u"chkDupesUD(btnDelDupUD_29): 9 Subscript out of range");
}

// The ui pointer obtained before detach stays usable afterwards, so an add-in that kept it can
// still call it.
TEST_F(RibbonFixture, DetachedHostNoLongerReachesTheAddIn) {
    ribbon->detach();
    EXPECT_EQ(ribbon->render(), "");
    EXPECT_THROW(ribbon->press(u"btnAbout_55"), RibbonError);
    ui->Invalidate();  // accepted, does nothing
    EXPECT_EQ(count("RibbonHandler(btnAbout_55)"), 0);
}

// Two names are missing, one on customUI and one on a button, and a single error must list both.
// So load gathers the missing names before it throws, and says for each which attribute of which
// element wanted it.
TEST(RibbonBuild, MissingCallbacksAreNamed) {
    auto addin = std::make_shared<TestAddIn>();
    addin->add(u"RibbonHandler");
    auto ribbon = RibbonHost::create(addin);
    std::u16string ui = u"<customUI xmlns=\"" + officetest::ns() +
                        u"\" onLoad=\"OnLoadMissing\"><ribbon><tabs><tab id=\"t\">"
                        u"<group id=\"g\"><button id=\"b1\" onAction=\"RibbonHandler\" getLabel=\"NoSuchLabel\"/>"
                        u"</group></tab></tabs></ribbon></customUI>";
    try {
        ribbon->load(ui);
        FAIL();
    } catch (const RibbonError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\"OnLoadMissing\" (onLoad of customUI)"));
        EXPECT_THAT(e.what(), HasSubstr("\"NoSuchLabel\" (getLabel of button \"b1\")"));
    }
    EXPECT_EQ(ribbon->render(), "");  // nothing was added
}

// load can check only the names in the document it is given. "Gone" appears in what the callback
// returns, so the error has to wait until render opens the menu. The document's "content" finds
// the "Content" callback, as case does not matter.
TEST(RibbonBuild, MissingCallbackInDynamicContentFailsWhenTheMenuOpens) {
    auto addin = std::make_shared<TestAddIn>();
    addin->add(u"Content", com::Variant(u"<menu xmlns=\"" + officetest::ns() +
                                        u"\"><button id=\"x\" onAction=\"Gone\"/></menu>"));
    auto ribbon = RibbonHost::create(addin);
    ribbon->load(u"<customUI xmlns=\"" + officetest::ns() +
                 u"\"><ribbon><tabs><tab id=\"t\"><group id=\"g\"><dynamicMenu id=\"m\" getContent=\"content\"/>"
                 u"</group></tab></tabs></ribbon></customUI>");
    try {
        ribbon->render();
        FAIL();
    } catch (const RibbonError& e) {
        EXPECT_THAT(e.what(), HasSubstr("dynamic menu \"m\""));
        EXPECT_THAT(e.what(), HasSubstr("\"Gone\" (onAction of button \"x\")"));
    }
}

// One host serves all the cases and then loads a valid document. The final transcript holds only
// that document's tab, so a refused document leaves nothing behind, not even the tab that was read
// before <bogus>.
TEST(RibbonBuild, RejectsDocumentsItCannotRead) {
    auto addin = std::make_shared<TestAddIn>();
    auto ribbon = RibbonHost::create(addin);
    struct Case {
        std::u16string xml;
        const char* message;
    } cases[] = {
        {u"<customUI xmlns=\"" + officetest::ns() + u"\"><ribbon>", "cannot be read"},
        {u"<customUI xmlns=\"urn:other\"/>", "not in the customUI namespace"},
        {u"<menu xmlns=\"" + officetest::ns() + u"\"/>", "not <customUI>"},
        {u"<customUI xmlns=\"" + officetest::ns() + u"\"><ribbon><tabs><tab id=\"t\"><bogus/></tab></tabs></ribbon></customUI>",
         "<bogus> is not allowed inside <tab> \"t\""},
        {u"<customUI xmlns=\"" + officetest::ns() + u"\"/>\0<x/>", "cannot be read"},
    };
    // The literal in the table ends at its null when it is appended as a C string, which would
    // leave a complete, valid document. Building the text from pieces keeps the null and the <x/>
    // after it. Compare kUi, which ends in three nulls with nothing behind them and loads.
    cases[4].xml = u"<customUI xmlns=\"" + officetest::ns() + u"\"/>" + std::u16string(1, u'\0') + u"<x/>";
    for (const auto& c : cases) {
        try {
            ribbon->load(c.xml);
            ADD_FAILURE() << com::toUtf8(c.xml);
        } catch (const RibbonError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << com::toUtf8(c.xml);
        }
    }
    // A prefixed namespace is the same namespace.
    ribbon->load(u"<mso:customUI xmlns:mso=\"" + officetest::ns() +
                 u"\"><mso:ribbon><mso:tabs><mso:tab id=\"p\" label=\"P\"/></mso:tabs></mso:ribbon></mso:customUI>");
    EXPECT_EQ(ribbon->render(), "p tab \"P\"\n");
}

// A tab whose group holds `menus` menus, each inside the one before.
std::u16string nestedMenus(int menus) {
    std::u16string open, close;
    for (int i = 0; i < menus; ++i) {
        open += u"<menu id=\"m" + com::fromUtf8(std::to_string(i + 1)) + u"\">";
        close += u"</menu>";
    }
    return u"<customUI xmlns=\"" + officetest::ns() + u"\"><ribbon><tabs><tab id=\"t\"><group id=\"g\">" + open +
           close + u"</group></tab></tabs></ribbon></customUI>";
}

// The large counts must give the same message as 16 does: the error names the first menu beyond
// the limit, however much nesting follows it.
TEST(RibbonBuild, DocumentsNestedTooDeepAreRefused) {
    auto addin = std::make_shared<TestAddIn>();
    const struct {
        int menus;
        const char* error;  // "" when it loads
    } cases[] = {
        {15, ""},  // the deepest menu at level 16
        {16, "<menu> inside <menu> \"m15\" nests deeper than 16 levels below its tab"},
        {3000, "<menu> inside <menu> \"m15\" nests deeper than 16 levels below its tab"},
        {20000, "<menu> inside <menu> \"m15\" nests deeper than 16 levels below its tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menus);
        auto ribbon = RibbonHost::create(addin);
        try {
            ribbon->load(nestedMenus(c.menus));
            // Reached when load accepts the document, so a case that expected an error fails here.
            EXPECT_STREQ(c.error, "");
            // 32 spaces are two for each of the 16 levels above which m15 stands indented.
            EXPECT_THAT(ribbon->render(), HasSubstr("\n" + std::string(32, ' ') + "m15 menu \"\"\n"));
        } catch (const RibbonError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
            EXPECT_EQ(ribbon->render(), "") << "nothing is added";
        }
    }
}

// Each answer holds another dynamic menu with the same id and callback, so without a limit the
// expansion would never end. The menu at level 16 is not asked, since its content would stand at
// level 17.
TEST(RibbonBuild, ADynamicMenuHoldingItselfStopsAtTheLimit) {
    auto addin = std::make_shared<TestAddIn>();
    int asked = 0;
    addin->table.add(u"Again", [&](com::Args&) {
        ++asked;
        return com::Variant(u"<menu xmlns=\"" + officetest::ns() +
                            u"\"><dynamicMenu id=\"again\" getContent=\"Again\"/></menu>");
    });
    auto ribbon = RibbonHost::create(addin);
    ribbon->load(u"<customUI xmlns=\"" + officetest::ns() +
                 u"\"><ribbon><tabs><tab id=\"t\"><group id=\"g\"><dynamicMenu id=\"again\" getContent=\"Again\"/>"
                 u"</group></tab></tabs></ribbon></customUI>");
    // The second round must fail with the same message but without new questions: the levels
    // already fetched are kept, and asked stays at 14 over both rounds.
    for (int round = 0; round < 2; ++round) {
        try {
            ribbon->render();
            FAIL();
        } catch (const RibbonError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "the content of dynamic menu \"again\" would nest deeper than 16 levels below its tab");
        }
    }
    EXPECT_EQ(asked, 14) << "once for each of the dynamic menus at levels 2 to 15";
    EXPECT_THROW(ribbon->press(u"nothing"), RibbonError);
}

// Documents add up in the order they were loaded, each with an onLoad of its own.
TEST(RibbonBuild, MoreDocumentsAddTabsAfterwards) {
    auto addin = std::make_shared<TestAddIn>();
    addin->add(u"Load1");
    addin->add(u"Load2");
    auto ribbon = RibbonHost::create(addin);
    ribbon->load(u"<customUI xmlns=\"" + officetest::ns() +
                 u"\" onLoad=\"Load1\"><ribbon><tabs><tab id=\"a\" label=\"A\"/></tabs></ribbon></customUI>");
    ribbon->load(u"<customUI xmlns=\"" + officetest::ns() +
                 u"\" onLoad=\"Load2\"><ribbon><tabs><tab id=\"b\" label=\"B\"/></tabs></ribbon></customUI>");
    ribbon->fireOnLoad();
    // The second call must add nothing to the log, as each onLoad is called once only.
    ribbon->fireOnLoad();
    EXPECT_EQ(ribbon->render(), "a tab \"A\"\nb tab \"B\"\n");
    // ElementsAre compares the whole log, including the "created" entry from the add-in's
    // constructor. The parentheses are empty because onLoad gets the ribbon object, which is not a
    // control with an id.
    EXPECT_THAT(*addin->log, ElementsAre("created", "Load1()", "Load2()"));
}

}  // namespace
}  // namespace office
