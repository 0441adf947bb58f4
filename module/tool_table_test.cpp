// The tool table as the host reaches it: every row's ribbon control opens its page, and YES on
// that page runs the worker of the key the entry left; the table's ids, tags and keys pick one
// row each.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "addin/tool_table.h"
#include "dialogs/frm_main.h"

namespace {

using tvtest::AddinTest;

struct Press {
    const char16_t* ribbonId;
    const char* worker;  // what YES runs, "" for a page without YES
};

// What the user's YES runs after each ribbon control, written out apart from the table.
const Press kPresses[] = {
    {u"btnDelEmptyRows_34", "DataOrganizer_Module.removeEmptyRows()"},
    {u"btnDelEmptyCols_35", "DataOrganizer_Module.removeEmptyCols()"},
    {u"btnDelEmptySheets_36", "DataOrganizer_Module.removeEmptySheets()"},
    {u"btnDelAllObjects_61", "DataOrganizer_Module.removeAllObjects()"},
    {u"btnAllCaps_38", "DataOrganizer_Module.changeCase(UC)"},
    {u"btnLowerCase_39", "DataOrganizer_Module.changeCase(LC)"},
    {u"btnProperCase_40", "DataOrganizer_Module.changeCase(PC)"},
    {u"btnSentenceCase_41", "DataOrganizer_Module.changeCase(SC)"},
    {u"btnColorNthRows_42", "DataOrganizer_Module.colorEveryNthRow()"},
    {u"btnColorDupRows_43", "DataOrganizer_Module.colorDupCells()"},
    {u"btnColorUnqRows_44", "DataOrganizer_Module.colorUnqCells()"},
    {u"btnColtoTab_45", "DataOrganizer_Module.transposeColToTable()"},
    {u"btnDelDupsKF_25", "DuplicateCleaner_Module.removeDuplicateEntries(False)"},
    {u"btnDelAllDups_26", "DuplicateCleaner_Module.removeDuplicateEntries(True)"},
    {u"btnDelDupsList_28", "DuplicateCleaner_Module.removeEntriesOf2ndColumn()"},
    {u"btnDelAllUnq_31", "DuplicateCleaner_Module.removeUniqueEntries()"},
    {u"btnDelNumbers_07", "TextCleaner_Module.cleanSelectedCells(RNUM)"},
    {u"btnDelAlphabets_08", "TextCleaner_Module.cleanSelectedCells(RALP)"},
    {u"btnDelUserDefine_09", "TextCleaner_Module.cleanSelectedCells(RUSD)"},
    {u"btnDelAllCaps_10", "TextCleaner_Module.cleanSelectedCells(RCAP)"},
    {u"btnDelLowerCase_11", "TextCleaner_Module.cleanSelectedCells(RLOC)"},
    {u"btnDelAllSpaces_13", "TextCleaner_Module.cleanSelectedCells(RALS)"},
    {u"btnDelLTSpaces_14", "TextCleaner_Module.cleanSelectedCells(RLTS)"},
    {u"btnDelExtraSpaces_15", "TextCleaner_Module.cleanSelectedCells(RAES)"},
    {u"btnDelBeforeNth_17", "TextCleaner_Module.cutAroundNthChars(RALC)"},
    {u"btnDelAfterNth_18", "TextCleaner_Module.cutAroundNthChars(RATC)"},
    {u"btnDelXchrBeforeNth_19", "TextCleaner_Module.cutAroundNthChars(RXLC)"},
    {u"btnDelXchrAfterNth_20", "TextCleaner_Module.cutAroundNthChars(RXTC)"},
    {u"btnDelLeadingXchr_21", "TextCleaner_Module.cutAroundNthChars(RLXC)"},
    {u"btnDelTrailingXchr_22", "TextCleaner_Module.cutAroundNthChars(RTXC)"},
};

class ToolTableTest : public AddinTest, public ::testing::WithParamInterface<Press> {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        frmMain::workerHook() = [this](std::u16string_view worker, std::u16string_view argument) {
            workers.push_back(com::toUtf8(worker) + "(" + com::toUtf8(argument) + ")");
        };
    }
    void TearDown() override {
        frmMain::workerHook() = nullptr;
        AddinTest::TearDown();
    }
    std::vector<std::string> workers;
};

TEST_P(ToolTableTest, YesOnThePageARibbonControlOpensRunsItsWorker) {
    startHost();
    column(u"A", {u"one 1", u"two 2", u"one 1"});
    column(u"B", {u"two 2", u"three", u"four"});
    ws()->Range(u"A1:B3")->Select();
    user.click(u"frmMain", u"cmdYes").click(u"frmMain", u"cmdNo");
    dispatchId(GetParam().ribbonId);
    EXPECT_EQ(user.pendingActions(), 0u) << "the page was not shown, or closed before NO";
    EXPECT_EQ(workers, std::vector<std::string>{GetParam().worker});
}

INSTANTIATE_TEST_SUITE_P(Presses, ToolTableTest, ::testing::ValuesIn(kPresses), [](const auto& p) {
    return com::toUtf8(p.param.ribbonId);
});

TEST(ToolTable, IdsTagsKeysAndActionsEachPickOneRow) {
    const auto tools = tv::addinParts().tools;
    ASSERT_FALSE(tools.empty());
    std::set<std::u16string_view> ids, tags, workerKeys;
    for (const tv::Tool& t : tools) {
        const std::string row = com::toUtf8(t.ribbonId);
        EXPECT_TRUE(ids.insert(t.ribbonId).second) << row;
        EXPECT_TRUE(tags.insert(t.menuTag).second) << row;
        EXPECT_TRUE(t.entry.call) << row;
        EXPECT_EQ(tv::toolByRibbonId(t.ribbonId), &t) << row;
        EXPECT_EQ(tv::toolByMenuTag(t.menuTag), &t) << row;
        // An entry finds its page by its action: a row it cannot find, or one without a
        // layout, would open the page with its design texts.
        EXPECT_EQ(tv::toolOfEntry(t.entry.call, t.action), &t) << row;
        EXPECT_EQ(t.layout != nullptr, t.page != tv::ToolPage::None) << row;
        if (t.worker.run) {
            // YES finds a worker by its key alone: two rows with one key would run the first.
            ASSERT_TRUE(t.key.field) << row;
            EXPECT_TRUE(workerKeys.insert(t.key.key).second) << row;
        }
    }
    // Every page with YES is reached from the ribbon and the menu.
    std::size_t withWorker = 0;
    for (const tv::Tool& t : tools) withWorker += t.worker.run ? 1 : 0;
    EXPECT_EQ(withWorker, std::size(kPresses));
}

}  // namespace
