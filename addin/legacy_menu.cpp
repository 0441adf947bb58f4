// The legacy menu: the "Tally&vane" pop-up at the end of the worksheet menu bar, for
// host versions without a ribbon, with one event sink per button.
#include <memory>
#include <string_view>
#include <vector>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/office/command_bars.h"

namespace {

// Building and removing share this text, and remMenuBar compares it exactly, ampersand included.
// If it changed, menus left behind under the old caption would no longer be found.
constexpr char16_t kMenuCaption[] = u"Tally&vane";

struct MenuButton {
    bool inSubMenu;  // "&Count Tools", else the top pop-up
    std::u16string_view caption;
    long faceId;
    std::u16string_view tag;
    bool beginGroup;
};

// The rows are added in this order, so it is also the order on screen. The sub-menu is created
// before the rows are, which puts it above the four buttons of the top pop-up.
constexpr MenuButton kButtons[] = {
    {true, u"1. Count ActiveSheet", 8, u"TLVN30_CT1", false},
    {true, u"2. Count all Worksheets", 488, u"TLVN30_CT2", false},
    {true, u"3. Count in Selected Cells", 800, u"TLVN30_CT3", false},
    {true, u"4. Count Duplicate Rows in Selection", 537, u"TLVN30_CT4", true},
    {true, u"5. Count Unique Rows in Selection", 2131, u"TLVN30_CT5", false},
    {false, u"&About Tallyvane", 487, u"TLVN30_ABOUT", true},
    {false, u"&User Guide", 984, u"TLVN30_HELP", false},
    {false, u"&Send Feedback...", 1677, u"TLVN30_FED", true},
    {false, u"E&xit Tallyvane", 1091, u"TLVN30_EXIT", true},
};

// Turns a null pointer into a raised error. Inside tryStep this means that a step whose object was
// never created is skipped instead of using the null pointer.
template <class T>
std::shared_ptr<T> need(std::shared_ptr<T> p) {
    if (!p) com::raiseError(com::errObjectVariable);
    return p;
}

std::shared_ptr<office::CommandBar> worksheetMenuBar() {
    return need(need(xlAppOrRaise()->CommandBars())->Item(com::Variant(1)));
}

}  // namespace

void Connect::remMenuBar() {
    auto controls = need(worksheetMenuBar()->Controls());
    // Every copy goes: a session that ended without disconnecting leaves its menu behind.
    std::vector<office::CommandBarControlPtr> found;
    // The matches are gathered first and deleted afterwards, so nothing is removed while the
    // controls are being walked.
    for (const auto& c : controls->items())
        if (c && c->Type() == office::msoControlPopup && c->Caption() == kMenuCaption) found.push_back(c);
    // None there: the look-up fails as a look-up by caption does; the callers skip it.
    if (found.empty()) com::raiseError(com::errInvalidCall);
    for (const auto& c : found) c->Delete();
}

// Removes old copies, then builds the menu in small steps, each in its own tryStep. A failing step
// is skipped and the rest still run, so a missing caption, for example, does not cost the user the
// button.
void Connect::txtRemoverMB_Add() {
    using com::tryStep;
    auto& s = tv::state();
    tryStep([] { xlAppOrRaise()->ScreenUpdating(false); });
    tryStep([this] { remMenuBar(); });
    s.buttonSinks.clear();

    std::shared_ptr<office::CommandBar> bar;
    tryStep([&] {
        bar = worksheetMenuBar();
        bar->Visible(true);
    });
    std::shared_ptr<office::CommandBarPopup> top, sub;
    tryStep([&] {
        // With no position given the pop-up goes to the end of the bar. The last argument makes it
        // permanent rather than temporary, which is why it has to be removed explicitly.
        top = need(std::dynamic_pointer_cast<office::CommandBarPopup>(need(bar)->Controls()->Add(
            com::Variant(long(office::msoControlPopup)), {}, {}, {}, com::Variant(false))));
    });
    tryStep([&] { need(top)->Caption(kMenuCaption); });
    tryStep([&] { need(top)->Visible(true); });
    tryStep([&] { need(top)->BeginGroup(true); });
    tryStep([&] {
        sub = need(std::dynamic_pointer_cast<office::CommandBarPopup>(need(top)->Controls()->Add(
            com::Variant(long(office::msoControlPopup)), {}, {}, {}, com::Variant(false))));
    });
    tryStep([&] { need(sub)->Caption(u"&Count Tools"); });
    // A pop-up has no button style to set: it shows its caption.

    for (const auto& row : kButtons) {
        // Starts out null for every row, so if the Add fails, the remaining steps of this row are
        // skipped and the previous row's button is not changed by mistake.
        std::shared_ptr<office::CommandBarButton> btn;
        tryStep([&] {
            auto parent = need(row.inSubMenu ? sub : top);
            btn = need(std::dynamic_pointer_cast<office::CommandBarButton>(
                parent->Controls()->Add(com::Variant(long(office::msoControlButton)))));
        });
        const std::u16string caption(row.caption), tag(row.tag);
        auto style = [&] { tryStep([&] { need(btn)->Style(office::msoButtonIconAndCaption); }); };
        if (!row.inSubMenu) style();
        tryStep([&] { need(btn)->Caption(caption); });
        tryStep([&] { need(btn)->FaceId(row.faceId); });
        tryStep([&] { need(btn)->Tag(tag); });
        if (row.inSubMenu) style();
        if (row.beginGroup) tryStep([&] { need(btn)->BeginGroup(true); });
        tryStep([&] {
            // Every button gets a sink of its own. The list keeps all of them alive, while
            // buttonSink holds only the latest.
            auto sink = std::make_shared<cbTLVN30_QVS>();
            sink->cbBtn(need(btn));
            s.buttonSink = sink;
            s.buttonSinks.push_back(sink);
        });
    }
    // Stands in a step of its own, so screen updating comes back on even when the steps before it
    // failed.
    tryStep([] { xlAppOrRaise()->ScreenUpdating(true); });
}
