// How a page of frmMain is laid out when the toolkit refuses one of its writes: the write is
// skipped, the rest of the page is still laid out, the key stored, the dialog shown and
// closed by X. One case for each kind of page, pressed from the ribbon as the user does.
#include "dialogs/frm_main_pages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "addin/addin_test_support.h"
#include "addin/state.h"
#include "platform/com/error.h"

namespace {

using tvtest::AddinTest;

// A toolkit that refuses every caption of one control.
class RefusedCaption : public forms::Observer {
public:
    explicit RefusedCaption(std::u16string control) : control_(std::move(control)) {}
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.Name() != control_) return;
        ++refusals;
        com::raiseError(com::errAppDefined);
    }
    int refusals = 0;

private:
    std::u16string control_;
};

struct Refusal {
    const char* name;
    const char16_t* ribbonId;
    const char16_t* refused;  // the control whose captions are refused
    // Written after the refused write: a control and its caption.
    const char16_t* later;
    const char16_t* laterCaption;
    const char16_t* page;  // the page frame that must be seen
    std::u16string tv::AddinState::*field;
    const char16_t* key;
};

const Refusal kRefusals[] = {
    // A write before the page's reads.
    {"organizer_question", u"btnDelEmptyRows_34", u"lblDOHeader1to4", u"lblDOSelCells", u"6", u"frmDO1to4",
     &tv::AddinState::dataOrganizerAction, u"DataOrganizer1"},
    {"cleaner_example", u"btnDelDupsKF_25", u"lblCaseEx", u"lblDOHeader1to4",
     u"Do you want to Remove Duplicate Entries and Keep First ?", u"frmDO1to4", &tv::AddinState::duplicateCleanerAction,
     u"DuplicateCleaner1"},
    {"short_page_help", u"btnDelNumbers_07", u"lblDO1to4Help", u"lblDOHeader1to4",
     u"Do you want to Remove Numbers from Selected Cells ?", u"frmDO1to4", &tv::AddinState::textCleanerAction,
     u"TC1to8_RNUM"},
    // The family's header, among the writes made after the tool's own.
    {"count_header", u"btnCountDup_52", u"lblMainHeader", u"lblCT4to5Header", nullptr, u"frmCountTool4to5",
     &tv::AddinState::countToolAction, u"CountTool4"},
    // A value write whose Click handler fails (it writes the prompt): the value is set, the
    // handler's enabling stays, and the page goes on.
    {"handler_of_a_value_write", u"btnDelXchrAfterNth_20", u"lblTextCleanerHD", u"lblMainHeader",
     u"Tallyvane - Tallyvane", u"frmTextCleaner", &tv::AddinState::textCleanerAction, u"TC9to14_RXTC"},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedWrite : public AddinTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedWrite, IsSkippedAndTheRestOfThePageIsLaidOut) {
    const Refusal& r = GetParam();
    startHost();
    column(u"A", {u"one", u"two", u"one"});
    column(u"B", {u"x", u"y", u"z"});
    ws()->Range(u"A1:B3")->Select();
    RefusedCaption toolkit(r.refused);
    forms::addObserver(&toolkit);

    bool looked = false;
    user.call([&] {
        auto f = frmMain::get();
        ASSERT_TRUE(f->isShown());
        EXPECT_TRUE(f->control(r.page).isSeen());
        if (r.laterCaption) {
            EXPECT_EQ(com::toUtf8(f->control(r.later).Caption()), com::toUtf8(r.laterCaption));
        }
        EXPECT_EQ(tv::state().*r.field, r.key);
        if (r.ribbonId == std::u16string(u"btnDelXchrAfterNth_20")) {
            EXPECT_FALSE(f->chkAllChars->Value());
            EXPECT_TRUE(f->txtNoOfChars->Enabled());
        }
        looked = true;
    });
    user.click(u"frmMain", u"cmdExit");
    dispatchId(r.ribbonId);
    forms::removeObserver(&toolkit);

    EXPECT_TRUE(looked) << "the dialog was not shown";
    EXPECT_EQ(user.pendingActions(), 0u) << "X did not close the dialog";
    EXPECT_GT(toolkit.refusals, 0) << "the case refuses no write of its page";
    EXPECT_FALSE(frmMain::loaded());
    EXPECT_EQ(readColumn(u"A", 3), (std::vector<std::string>{"'one'", "'two'", "'one'"}));
}

INSTANTIATE_TEST_SUITE_P(Pages, RefusedWrite, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
