#pragma once
// The duplicate cleaner's tests drive it as the host does: the add-in connected, a command
// dispatched by its ribbon id, frmMain or frmDupPrev driven by the scripted user, then cells,
// rules and the message window checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/addin_test_support.h"
#include "dialogs/frm_alert.h"
#include "dialogs/frm_main.h"
#include "duplicatecleaner/frm_dup_prev.h"
#include "platform/com/text.h"
#include "platform/excel/engine.h"
#include "platform/forms/scripted_agent.h"
#include "platform/office/ribbon.h"

namespace tvtest {

// Ribbon ids of the family (not placed on this build's ribbon).
inline constexpr char16_t kKeepFirst[] = u"btnDelDupsKF_25";
inline constexpr char16_t kRemoveAll[] = u"btnDelAllDups_26";
inline constexpr char16_t kSecondList[] = u"btnDelDupsList_28";
inline constexpr char16_t kUniques[] = u"btnDelAllUnq_31";
inline constexpr char16_t kPreventer[] = u"btnDupPreventer_30";

using tvtest::a1;
using tvtest::describe;
using tvtest::kUndo;
using tvtest::pick;

// Captions the workers write while frmMain is shown (the progress and the cell count).
class PageCaptions : public forms::Observer {
public:
    std::vector<std::u16string> progress, counts;
    void captionChanged(const forms::Control& c, const std::u16string&) override {
        if (c.form().Name() != u"frmMain") return;
        if (c.Name() == u"lblDOHeader1to4") progress.push_back(c.Caption());
        if (c.Name() == u"lblDOSelCells") counts.push_back(c.Caption());
    }
};

class DuplicateCleanerTest : public tvtest::AddinTest {
protected:
    void SetUp() override {
        AddinTest::SetUp();
        startHost();
        ws()->Name(u"Data");
        forms::addObserver(&page);
        formulaShorthand = false;  // "=x" is an entry like any other
    }

    void select(const std::u16string& range, const std::u16string& active = u"") {
        ws()->Range(range)->Select();
        if (!active.empty()) ws()->Range(active)->Activate();
    }
    std::u16string selection() {
        auto r = std::dynamic_pointer_cast<excel::Range>(engine->application()->Selection());
        return r ? r->Address() : u"(none)";
    }

    // Dispatches the tool, performs the page's actions, presses YES; returns the alert's
    // message (and closes the alert, as the user would).
    std::u16string runTool(const std::u16string& id, const std::vector<forms::Action>& onPage = {}) {
        confirmTool(id, onPage);
        EXPECT_FALSE(frmMain::loaded());
        return takeAlert();
    }
    // Opens frmDupPrev, performs the actions (the last of which closes it).
    std::u16string runPreventer(const std::vector<forms::Action>& actions) {
        for (const auto& a : actions) user.then(a);
        dispatchId(kPreventer);
        EXPECT_EQ(user.pendingActions(), 0u);
        EXPECT_FALSE(frmDupPrev::loaded());
        return takeAlert();
    }

    PageCaptions page;
};

}  // namespace tvtest
