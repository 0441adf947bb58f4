// The ribbon as the host builds it from the add-in's definition: labels, titles and
// tips by entry number, the dynamic menus, the state callbacks, the stored language.
#include <gtest/gtest.h>

#include "addin/addin_test_support.h"
#include "addin/settings_store.h"

namespace {

using tvtest::AddinTest;

// Parentheses choose the constructor that repeats one character n times; the screentips compared
// below are padded with such spaces.
std::u16string nbsp(std::size_t n) { return std::u16string(n, u'\u00A0'); }

// A further tab whose menus name the builders the add-in's own tab does not place, as
// the host's --extra-ui does.
const char16_t kExtraTab[] =
    u"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">"
    u"<ribbon><tabs><tab id=\"extraTab\" label=\"More\"><group id=\"extraGroup\" label=\"More\">"
    u"<button id=\"btnUndo_02\" getLabel=\"setDefaultLanguage\" getEnabled=\"GetEnabledUndo\" onAction=\"RibbonHandler\"/>"
    u"<button id=\"btnRedo_03\" getLabel=\"setDefaultLanguage\" getEnabled=\"GetEnabledRedo\" onAction=\"RibbonHandler\"/>"
    u"<dynamicMenu id=\"mnuDO_32\" getLabel=\"setDefaultLanguage\" getContent=\"GetDataOrganizerContent\"/>"
    u"<dynamicMenu id=\"mnuDC_23\" getLabel=\"setDefaultLanguage\" getContent=\"GetDuplicateCleanerContent\"/>"
    u"<dynamicMenu id=\"mnuTC_05\" getLabel=\"setDefaultLanguage\" getContent=\"GetTextCleanerContent\"/>"
    u"<dynamicMenu id=\"mnuLang_60\" getLabel=\"setDefaultLanguage\" getContent=\"GetLanguageContent\"/>"
    u"</group></tab></tabs></ribbon></customUI>";

TEST_F(AddinTest, FreshStartShowsTheEnglishTab) {
    // No language has been stored at this point, so the labels are the English ones. Separators
    // without a getTitle, such as wordCount2 and help1, are rendered with an empty label.
    startHost();
    EXPECT_EQ(ribbon()->render(),
              "TallyvaneQV.Tab tab \"Tallyvane\"\n"
              "  grpDataCleaning_04 group \"Statistics\"\n"
              "    mnuWordCount_47 dynamicMenu \"Count Tool\"\n"
              "      sepWC_48 separator \"Tallyvane Utility\"\n"
              "      btnCountActiveSheet_49 button \"1. Count ActiveSheet\"\n"
              "      btnCountActiveWorkBook_50 button \"2. Count all Worksheets\"\n"
              "      btnCountSelectedCells_51 button \"3. Count in Selected Cells\"\n"
              "      wordCount2 separator \"\"\n"
              "      btnCountDup_52 button \"4. Count Duplicate Rows in Selection\"\n"
              "      btnCountUnq_53 button \"5. Count Unique Rows in Selection\"\n"
              "  grpHelp_54 group \"Help\"\n"
              "    btnAbout_55 button \"About Tallyvane\"\n"
              "    btnExit_57 button \"Close Tallyvane\"\n"
              "    help1 separator \"\"\n"
              "    btnHelp_58 button \"Online Help\"\n"
              "    help2 separator \"\"\n"
              "    btnFeedback_59 button \"Send Feedback\"\n");
    // A callback that fails is recorded in this list, so the rendered text alone would not prove
    // that each one ran without error.
    EXPECT_TRUE(ribbon()->callbackErrors().empty());
}

TEST_F(AddinTest, DefinitionEndsInThreeNulsAndNamesOnlyCallbacksTheAddinHas) {
    startHost();
    auto ui = connectObject()->GetCustomUI(u"Microsoft.Excel.Workbook");
    ASSERT_GT(ui.size(), 3u);
    // The NULs belong to the string because GetCustomUI copies the resource byte by byte with its
    // full size, not up to the first zero.
    EXPECT_EQ(ui.substr(ui.size() - 3), std::u16string(3, u'\0'));
    // The closing tag has 11 characters and 3 NULs follow it, so it starts 14 from the end.
    EXPECT_EQ(ui.substr(ui.size() - 14, 11), u"</customUI>");
    // GetCustomUI does not look at the id, so an unknown one gives the identical text and no
    // error.
    EXPECT_EQ(connectObject()->GetCustomUI(u"any other id"), ui);
    EXPECT_NE(ribbon(), nullptr);
    EXPECT_EQ(tv::state().ribbon, ribbon()->ribbonUI()) << "kept by OnRibbonLoad";
}

TEST_F(AddinTest, TipsOfTheCountActiveSheetButton) {
    startHost();
    auto info = ribbon()->control(u"btnCountActiveSheet_49");
    ASSERT_TRUE(info);
    // The tip begins with a line break and ends in 78 no-break spaces; both are part of the stored
    // text and have to survive the lookup.
    EXPECT_EQ(info->screentip, u"\r\nCount ActiveSheet" + nbsp(78));
    EXPECT_EQ(info->supertip, u"This tool is used to show statistics of Current Active Sheet");
    auto exitButton = ribbon()->control(u"btnExit_57");
    ASSERT_TRUE(exitButton);
    // The label of this button is "Close Tallyvane". The different wording here shows that tips
    // have their own texts and are not made from the label.
    EXPECT_EQ(exitButton->screentip, u"\r\nRemove Tallyvane");
    EXPECT_EQ(exitButton->supertip,
              u"Turn Off Tallyvane, You can turn on it by clicking on Desktop/Start Menu Shortcut");
}

TEST_F(AddinTest, TextsLookedUpByTheLastTwoCharactersOfTheId) {
    startHost();
    auto c = connectObject();
    struct Case {
        const char16_t* method;
        const char16_t* id;
        // A full string rather than a pointer, because one expected text ends in a NUL. A pointer
        // would lose that character, and the comparison would then run over the wrong length.
        std::u16string want;
    };
    // The last two characters decide: "61" picks entry 61, while "p1" from help1 is no number and
    // falls back to entry 0. The fallback table has 85 entries, so 99 finds nothing and gives an
    // empty text instead of an error. Entry 0 of the tips still begins with the byte-order mark;
    // labels and titles come without it.
    const Case cases[] = {
        {u"setDefaultLanguage", u"grpDataCleaning_04", u"Statistics"},
        {u"setDefaultLanguage", u"btnDelAllObjects_61", u"4. Remove all objects in ActiveSheet"},
        {u"setDefaultLanguage", u"btnEn", u"En"},          // "En" is no number: entry 0
        {u"setDefaultLanguage", u"help1", u"En"},
        {u"setDefaultLanguage", u"sepDO_100", u"En"},      // "00"
        {u"setDefaultLanguage", u"x_99", u""},             // beyond the table
        {u"GetTitle", u"sepDC_27", u"Advance Duplicate Cleaner"},
        {u"GetTitle", u"btnIt", u"En"},
        {u"getScreenTip", u"btnEn", u"\uFEFFEn"},
        {u"getScreenTip", u"sepTC_12", u"\r\nExtra Space Cleaner"},
        {u"getSuperTip", u"btnDe", u"\uFEFFEn"},
        {u"getSuperTip", u"btnUpdateLanguageList_68", u"Update Language List"},
        {u"getSuperTip", u"x_71", std::u16string(u"List is Updated\r\n") + u'\0'},
        {u"getSuperTip", u"x_72", u""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(com::toUtf8(k.method) + " " + com::toUtf8(k.id));
        // Building the control by hand allows ids that stand in no menu, such as x_99, and calls
        // on methods that the control's own XML does not name.
        auto control = std::make_shared<office::IRibbonControl>(k.id, u"", nullptr);
        EXPECT_EQ(call(*c, k.method, {com::Variant(control)}).asString(), k.want);
    }
}

TEST_F(AddinTest, EveryMenuBuildsWithItsLabelsAndStates) {
    engine = excel::Engine::create();
    engine->newWorkbook();
    startHost();
    // A second add-in list with the extra tab: the ribbon host checks every callback named.
    addins->shutdown();
    // The new list gets its application, the ribbon switch, the extra tab and the class factory
    // before the add-ins are loaded and connected. The extra tab must be there before the
    // connection, because the ribbon is examined right after it.
    addins = std::make_shared<office::COMAddIns>();
    engine->setCOMAddIns(addins);
    addins->setApplication(engine->application());
    addins->setRibbonEnabled(true);
    addins->addExtraCustomUI(kExtraTab);
    office::IClassFactory* factory = nullptr;
    ASSERT_EQ(TvDllGetClassObject(Connect::kProgId, &factory), office::kSOk);
    // The empty deleter means that this shared_ptr never deletes the factory: the pointer came
    // from TvDllGetClassObject and is only lent to the list.
    addins->registerFactory(Connect::kProgId, std::shared_ptr<office::IClassFactory>(factory, [](auto*) {}));
    addins->loadFromRegistry();
    addins->connectStartupAddIns();
    // An empty error means the definitions were accepted, including the extra tab and the
    // callbacks it names. Without this check the rows below would fail for a less obvious reason.
    ASSERT_EQ(addin()->ribbonError(), u"");
    auto r = ribbon();
    ASSERT_TRUE(r);

    struct Row {
        const char16_t* id;
        const char16_t* kind;
        std::u16string label;
        bool visible;
        bool enabled;
    };
    // Undo and Redo start disabled because no run has set their flags. btnDelDupUD_29 has its
    // label although chkDupesUD hides it: visibility and text are asked separately. Arabic, French
    // and Spanish are hidden since the table has no line for them, while Hindi is built without
    // that check. For separators the label is the title from GetTitle.
    const Row rows[] = {
        {u"btnUndo_02", u"button", u"Undo", true, false},
        {u"btnRedo_03", u"button", u"Redo", true, false},
        {u"mnuDO_32", u"dynamicMenu", u"Data Organizer", true, true},
        {u"sepDO_33", u"separator", u"Compact Data", true, true},
        {u"btnDelEmptyRows_34", u"button", u"1. Remove Empty Rows in Selection", true, true},
        {u"btnDelAllObjects_61", u"button", u"4. Remove all objects in ActiveSheet", true, true},
        {u"sepDO_37", u"separator", u"Text Organizer", true, true},
        {u"btnColtoTab_45", u"button", u"12. Convert Columnar Data into Tabular Form", true, true},
        {u"mnuDC_23", u"dynamicMenu", u"Duplicate Cleaner", true, true},
        {u"sepDC_24", u"separator", u"Regular Duplicate Cleaner", true, true},
        {u"btnDelDupUD_29", u"button", u"4. Remove Duplicate Entries as User-defined Criteria", false, true},
        {u"btnDupPreventer_30", u"button", u"4. Duplicate Preventer", true, true},
        {u"sepTC_12", u"separator", u"Extra Space Cleaner", true, true},
        {u"btnDelExtraSpaces_15", u"button", u"3. Remove all Excessive Spaces  in Selected Cells", true, true},
        {u"btnEn", u"toggleButton", u"English", true, true},
        {u"btnHi_62", u"toggleButton", u"\u0939\u093F\u0928\u094D\u0926\u0940", true, true},
        {u"btnAr_63", u"toggleButton", u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", false, true},
        {u"btnFr", u"toggleButton", u"Fran\u00E7aise", false, true},
        {u"btnEs", u"toggleButton", u"Espa\u00F1ol", false, true},
        {u"btnUpdateLanguageList_68", u"button", u"Update Language List", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(com::toUtf8(row.id));
        auto info = r->control(row.id);
        // A missing control ends the whole test here, since info is dereferenced on the next
        // lines; the trace names the id it stopped at.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->kind, row.kind);
        EXPECT_EQ(info->label, row.label);
        EXPECT_EQ(info->visible, row.visible);
        EXPECT_EQ(info->enabled, row.enabled);
    }
    // The colour buttons stand in both the data organizer and the duplicate cleaner menus.
    const auto text = r->render();
    auto first = text.find("btnColorDupRows_43 button");
    // Needed before the second search: npos + 1 wraps to 0, so the search would start again from
    // the beginning of the text.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("btnColorDupRows_43 button", first + 1), std::string::npos);
    EXPECT_TRUE(r->callbackErrors().empty());

    // Undo is enabled once a run has taken a snapshot and the ribbon asks again.
    tv::state().undoEnabled = true;
    // Setting the flag alone changes nothing on the ribbon; the invalidation makes the host call
    // GetEnabledUndo again.
    r->ribbonUI()->InvalidateControl(u"btnUndo_02");
    EXPECT_TRUE(r->control(u"btnUndo_02")->enabled);
    // Redo has a flag of its own, which is still false, so enabling Undo must not affect it.
    EXPECT_FALSE(r->control(u"btnRedo_03")->enabled);
}

TEST_F(AddinTest, TextCleanerMenuXml) {
    // No host is started: the menu builders are called on the class and depend on no state, so
    // their output can be compared character by character. A change in attribute order or spacing
    // in button or titledSeparator fails here.
    EXPECT_EQ(Connect::GetTextCleanerContent(),
              u"<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\" >"
              u"<menuSeparator id=\"sepTC_12\" getTitle=\"GetTitle\" />"
              u"<button id=\"btnDelAllSpaces_13\" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" "
              u"getSupertip=\"getSuperTip\" onAction=\"RibbonHandler\" imageMso=\"Clear\" />"
              u"<button id=\"btnDelLTSpaces_14\" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" "
              u"getSupertip=\"getSuperTip\" onAction=\"RibbonHandler\" imageMso=\"ReviewCompareTwoVersions\" />"
              u"<button id=\"btnDelExtraSpaces_15\" getLabel=\"setDefaultLanguage\" getScreentip=\"getScreenTip\" "
              u"getSupertip=\"getSuperTip\" onAction=\"RibbonHandler\" imageMso=\"ClearFormatting\" />"
              u"</menu>");
    // For a button that is in the menu, the two positions agree only when getVisible comes
    // directly after the id, before getLabel.
    EXPECT_EQ(Connect::GetDuplicateCleanerContent().find(
                  u"<button id=\"btnDelDupUD_29\" getVisible=\"chkDupesUD\" getLabel=\"setDefaultLanguage\""),
              Connect::GetDuplicateCleanerContent().find(u"<button id=\"btnDelDupUD_29\""));
}

TEST_F(AddinTest, StoredHindiSelectsItsLineAndIsStoredAgain) {
    // This creates the settings key, so that the plain open below succeeds. The value itself is
    // deleted and replaced by raw bytes.
    Module4::saveRegValue(u"Hi", u"lid", Module4::kSettingsKey);
    win::HKEY h = 0;
    ASSERT_EQ(win::RegOpenKeyExW(win::kHkeyCurrentUser, Module4::kSettingsKey, 0, win::kKeyAllAccess, &h),
              win::kErrorSuccess);
    win::RegDeleteValueW(h, u"lid");
    // Written by hand so that the test does not rely on encodeCharacter. "H" is code 72, octal
    // 110, and is stored as the byte 110, or 0x6E; "i" is 105, octal 151, stored as 151, or 0x97.
    win::BYTE hi[] = {0x6E, 0x97};
    win::RegSetValueExW(h, u"lid", 0, win::kRegBinary, hi, 2);
    win::RegCloseKey(h);
    // The value must be in place before the start, because the language is taken from the registry
    // while the add-in connects.
    startHost();
    EXPECT_EQ(tv::state().currentLanguage, u"Hi");
    EXPECT_EQ(ribbon()->control(u"mnuWordCount_47")->label, u"गणना उपकरण");
    // The leading space is part of the expected Hindi label and shows that the entry is not
    // trimmed.
    EXPECT_EQ(ribbon()->control(u"grpDataCleaning_04")->label, u" डेटा सफ़ाई उपकरण");
    EXPECT_EQ(Module4::getRegValue(u"lid", Module4::kSettingsKey), u"Hi");
    // The tips are English in every language.
    EXPECT_EQ(ribbon()->control(u"btnCountActiveSheet_49")->screentip, u"\r\nCount ActiveSheet" + nbsp(78));
}

TEST_F(AddinTest, StoredCodeWithoutALineKeepsEnglishLabels) {
    Module4::saveRegValue(u"Fr", u"lid", Module4::kSettingsKey);
    startHost();
    // The stored code is kept as the current language even though the labels fall back to English;
    // the two are separate, and the code is not reset to "En".
    EXPECT_EQ(tv::state().currentLanguage, u"Fr");
    EXPECT_EQ(ribbon()->control(u"mnuWordCount_47")->label, u"Count Tool");
    EXPECT_EQ(Module4::getRegValue(u"lid", Module4::kSettingsKey), u"Fr");
}

// The raw bytes of "lid": a zero byte inside reads as nothing, so a value stored with one
// tells whether the connection wrote it again.
std::vector<win::BYTE> storedLid() {
    win::HKEY h = 0;
    std::vector<win::BYTE> out;
    // Without the key there is nothing to read or close, and the empty result differs from each of
    // the expected byte lists below.
    if (win::RegOpenKeyExW(win::kHkeyCurrentUser, Module4::kSettingsKey, 0, win::kKeyRead, &h) != win::kErrorSuccess)
        return out;
    win::DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the size; the second fills the buffer. If
    // the value is missing, the result stays empty.
    if (win::RegQueryValueExW(h, u"lid", nullptr, &type, nullptr, &size) == win::kErrorSuccess) {
        out.resize(size);
        win::RegQueryValueExW(h, u"lid", nullptr, &type, out.data(), &size);
    }
    win::RegCloseKey(h);
    return out;
}

TEST_F(AddinTest, OnlyACodeWithALineOfItsOwnIsStoredAgain) {
    struct Case {
        const char* what;
        std::vector<win::BYTE> stored;  // the characters' octal codes, with a zero byte between
        std::u16string language;
        std::u16string countMenu;
        std::vector<win::BYTE> after;
    };
    // Decoding skips the zero byte, so the add-in sees "Hi", "Fr" and "en". Encoding never
    // produces one between these letters, so a rewritten value has lost it: Hindi goes from three
    // bytes to two. French has no line, and "en" does not count as "En", so both keep their three
    // bytes.
    const Case cases[] = {
        {"Hindi", {0x6E, 0, 0x97}, u"Hi", u"गणना उपकरण", {0x6E, 0x97}},
        {"French, no line", {0x6A, 0, 0xA2}, u"Fr", u"Count Tool", {0x6A, 0, 0xA2}},
        {"English in small letters", {145, 0, 156}, u"en", u"Count Tool", {145, 0, 156}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win::useMemoryHive();
        win::HKEY h = 0;
        // The raw value needs its key first. Creating it works whether or not the key is already
        // there, where a plain open would fail on a missing one.
        ASSERT_EQ(win::RegCreateKeyExW(win::kHkeyCurrentUser, Module4::kSettingsKey, 0, nullptr, 0,
                                      win::kKeyAllAccess, nullptr, &h, nullptr),
                  win::kErrorSuccess);
        win::RegSetValueExW(h, u"lid", 0, win::kRegBinary, c.stored.data(), static_cast<win::DWORD>(c.stored.size()));
        win::RegCloseKey(h);
        // Each round lets go of the previous engine before it starts a host, and shuts its add-ins
        // down at the end, so that one case does not carry over into the next.
        engine.reset();
        startHost();
        EXPECT_EQ(tv::state().currentLanguage, c.language);
        EXPECT_EQ(ribbon()->control(u"mnuWordCount_47")->label, c.countMenu);
        // Read before the shutdown, so the bytes show what the connection did and not what happens
        // on closing.
        EXPECT_EQ(storedLid(), c.after);
        addins->shutdown();
    }
}

TEST_F(AddinTest, LabelsWithoutALoadedTableComeFromTheEnglishLine) {
    // The legacy path loads no table; a label asked then still matches the control's number.
    startHost(u"11.0");
    // The test means something only if no table is loaded yet; otherwise the labels below could
    // come from that table rather than from the fallback.
    ASSERT_TRUE(tv::state().languageEntries.empty());
    auto c = connectObject();
    auto label = [&](const char16_t* id) {
        auto control = std::make_shared<office::IRibbonControl>(id, u"", nullptr);
        return call(*c, u"setDefaultLanguage", {com::Variant(control)}).asString();
    };
    EXPECT_EQ(label(u"grpDataCleaning_04"), u"Statistics");
    EXPECT_EQ(label(u"btnCountActiveSheet_49"), u"1. Count ActiveSheet");
    EXPECT_EQ(label(u"btnFeedback_59"), u"Send Feedback");
    // The first label request fills the entries, and they stay in the shared state for later
    // requests instead of being built anew.
    EXPECT_EQ(tv::state().languageEntries.size(), 85u) << "the fallback lasts";
}

TEST_F(AddinTest, LanguageTogglesShowOnlyWhereTheTableHasALine) {
    startHost();
    auto c = connectObject();
    // The callback is asked directly here. It answers false for btnEn, so GetLanguageContent has
    // to build that toggle without the check, or English would vanish from the menu. French is
    // false although its label is fixed: what counts is a line in the table, not a label to show.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"btnHi_62", true}, {u"btnAr_63", false}, {u"btnRu_64", false}, {u"btnFr", false},
        {u"btnEn", false},  // the first code carries the byte-order mark
        {u"x", false},     // names no code; the list's empty last element does not count
    };
    for (auto [id, want] : cases) {
        auto control = std::make_shared<office::IRibbonControl>(id, u"", nullptr);
        EXPECT_EQ(call(*c, u"chkLangAvailableOrNot", {com::Variant(control)}).asBool(), want) << com::toUtf8(id);
    }
}

}  // namespace
