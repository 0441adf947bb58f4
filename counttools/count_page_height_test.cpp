// Every count command opens the dialog at the count pages' height, with its page reachable.
#include <gtest/gtest.h>

#include "counttools/count_test_support.h"

namespace {

using com::Variant;
using tvtest::CountToolsTest;

// Presses five count buttons in turn over a selection holding one repeated and one single entry.
// For each, a callback registered before the press measures the open dialog and asks the page's
// controls whether they can be reached; the checks run after the press, once the exit click has
// closed the dialog.
TEST_F(CountToolsTest, EveryCountCommandOpensTheDialogAtTheCountPageHeight) {
    start();
    set(u"A1", Variant(u"apple"));
    set(u"A2", Variant(u"apple"));
    set(u"A3", Variant(u"pear"));
    select(u"A1:A3");
    struct Case {
        const char16_t* id;
        bool statistics;
    } cases[] = {
        {u"btnCountActiveSheet_49", true},
        {u"btnCountActiveWorkBook_50", true},
        {u"btnCountSelectedCells_51", true},
        {u"btnCountDup_52", false},
        {u"btnCountUnq_53", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tvtest::u8(c.id));
        // Starting from 0 makes the height checks fail if the callback never runs.
        double height = 0, seenHeight = 0;
        std::vector<std::string> unreachable;
        user.call([&] {
            auto f = frmMain::get();
            height = f->Height();
            seenHeight = f->visibleHeight();
            std::vector<forms::Control*> controls{f->cmdExit, f->lblMainHeader};
            // The two groups of buttons lead to different pages, so only the controls of the page
            // in question are asked; the exit button and header are asked in both cases.
            if (c.statistics) {
                controls.insert(controls.end(), {f->optActiveSheet, f->optActiveWorkbook, f->optSelectedCells,
                                                 f->chkIncludeShapes, f->ctrWords, f->ctrChars, f->ctrCharsSpaces,
                                                 f->ctrSheetsVisible, f->ctrSheetsHidden, f->lblStatus});
            } else {
                controls.insert(controls.end(), {f->optCountUnique, f->optCountDuplicate, f->lblCT4to5Header,
                                                 f->lblSelectedCells, f->lblUnique, f->lblDuplicate,
                                                 f->lblDistinct});
            }
            for (auto* k : controls)
                if (auto why = k->unreachableReason(); !why.empty())
                    unreachable.push_back(tvtest::u8(k->Name()) + ": " + why);
        });
        // Has to be set up before the press, like the callback above, because the dialog opens
        // during the press.
        user.click(u"frmMain", u"cmdExit");
        ribbon()->press(c.id);
        EXPECT_DOUBLE_EQ(height, 4725);
        // The visible height is the form's height divided by 20: 4725 / 20 = 236.25.
        EXPECT_DOUBLE_EQ(seenHeight, 236.25);
        EXPECT_EQ(unreachable, std::vector<std::string>{});
        EXPECT_FALSE(frmMain::loaded()) << "X unloads the dialog";
    }
}

}  // namespace
