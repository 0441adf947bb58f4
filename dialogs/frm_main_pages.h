#pragma once
// The pages of frmMain as data, and the one function that lays them out and shows the dialog.
//
// A tool's page is the list of writes its entry makes, in order (which frames show, captions,
// option captions and their defaults, heights, help text), plus a hook for what the page reads
// from the workbook (selected-cell counts, sheet and workbook names). A family adds the writes
// every one of its pages makes around the tool's own (its page frames, its header):
//
//     const tv::PageLayout kUpperCase{tv::pageWrites(tv::shortConfirmationPage(), ...), readCount};
//     void callDataOrganizer(const std::u16string& action) {
//         tv::showPage(kOrganizerPages, tv::toolOfEntry(callDataOrganizer, action));
//     }
//
// How failures are treated, in showPage alone:
// - A write the toolkit refuses (a com::Error from the write or from a handler it raises) is
//   skipped; the rest of the page is still laid out and the dialog is shown. The dialog stays
//   usable: a refused caption keeps its design text, and NO and X always close it.
// - A page's reads are the family's code: a read the page can do without, it skips itself; a
//   read that raises ends the entry before anything is shown, unloads the half-laid-out dialog
//   (the next command starts from the design) and passes the failure to the entry's caller.
// - Nothing here changes the workbook.
#include <concepts>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "addin/tool_table.h"
#include "dialogs/frm_main.h"

namespace tv {

// One write of a page: a property of one control of frmMain, or the dialog's own height.
class PageWrite {
public:
    enum class Property { Caption, Visible, Enabled, Value, Text, Top, Width, Height, DialogHeight };

    // Makes the write; raises what the toolkit (or a handler it runs) raises.
    void applyTo(frmMain& f) const;

private:
    friend struct PageWriteMaker;
    // The control written; nullptr for the dialog's own height.
    forms::Control* control(frmMain& f) const;
    using Target = std::variant<std::monostate, forms::Label* frmMain::*, forms::Frame* frmMain::*,
                                forms::CommandButton* frmMain::*, forms::CheckBox* frmMain::*,
                                forms::OptionButton* frmMain::*, forms::TextBox* frmMain::*>;
    PageWrite(Target target, Property property) : target_(target), property_(property) {}

    Target target_;
    Property property_;
    std::u16string text_;
    double number_ = 0;
    bool flag_ = false;
};

// Only the makers below build writes, so that a property always fits its control.
struct PageWriteMaker {
    template <class Target>
    static PageWrite make(Target target, PageWrite::Property p, std::u16string text, double number, bool flag) {
        PageWrite w(target, p);
        w.text_ = std::move(text);
        w.number_ = number;
        w.flag_ = flag;
        return w;
    }
};

// The makers, to be used unqualified by the pages (using namespace tv::page).
namespace page {

using P = PageWrite::Property;

template <class C>
PageWrite caption(C* frmMain::*control, std::u16string text) {
    return PageWriteMaker::make(control, P::Caption, std::move(text), 0, false);
}
template <class C>
PageWrite visible(C* frmMain::*control, bool on) {
    return PageWriteMaker::make(control, P::Visible, {}, 0, on);
}
template <class C>
PageWrite enabled(C* frmMain::*control, bool on) {
    return PageWriteMaker::make(control, P::Enabled, {}, 0, on);
}
template <class C>
PageWrite top(C* frmMain::*control, double points) {
    return PageWriteMaker::make(control, P::Top, {}, points, false);
}
template <class C>
PageWrite width(C* frmMain::*control, double points) {
    return PageWriteMaker::make(control, P::Width, {}, points, false);
}
template <class C>
PageWrite height(C* frmMain::*control, double points) {
    return PageWriteMaker::make(control, P::Height, {}, points, false);
}
// A check box or option button; a change raises its Click, as a user's click would.
template <std::derived_from<forms::ToggleControl> C>
PageWrite value(C* frmMain::*control, bool on) {
    return PageWriteMaker::make(control, P::Value, {}, 0, on);
}
inline PageWrite text(forms::TextBox* frmMain::*control, std::u16string text) {
    return PageWriteMaker::make(control, P::Text, std::move(text), 0, false);
}
inline PageWrite dialogHeight(double twips) { return PageWriteMaker::make(std::monostate{}, P::DialogHeight, {}, twips, false); }

}  // namespace page

using PageWrites = std::vector<PageWrite>;

// Writes and runs of writes joined in order, for pages that share parts.
namespace detail {
inline void append(PageWrites& out, const PageWrite& w) { out.push_back(w); }
inline void append(PageWrites& out, std::span<const PageWrite> ws) { out.insert(out.end(), ws.begin(), ws.end()); }
}  // namespace detail
template <class... Parts>
PageWrites pageWrites(const Parts&... parts) {
    PageWrites out;
    (detail::append(out, parts), ...);
    return out;
}

// What a tool's entry writes into frmMain.
struct PageLayout {
    PageWrites writes;  // in the order they are made
    // What the page shows from the workbook, made after the writes; may raise (see above). It
    // sees the dialog as laid out so far, for sizes taken from the design.
    PageWrites (*reads)(const frmMain& f) = nullptr;
};

// What every page of one family writes around its tool's own writes.
struct FamilyPage {
    std::span<const PageWrite> opening;  // before them
    std::span<const PageWrite> closing;  // after the tool's writes and reads
};

// Lays out the family's page for the tool (nullptr: a tool the entry does not know; the
// family's writes alone, no key), stores the tool's key and shows frmMain modally. Returns
// when the dialog is closed.
void showPage(const FamilyPage& family, const Tool* tool);

// Parts several families' confirmation pages share (functions, so that pages built from them
// while the module loads find them made):
// the shortened page: its frame 124.5 high, YES and NO moved up to it, the dialog 3840 twips;
std::span<const PageWrite> shortConfirmationPage();
// the page's three check boxes hidden (charts only, whole sheet, white spaces).
std::span<const PageWrite> hiddenCheckBoxes();

// The writes of a shortened confirmation page with its example, help and question (extra
// writes go after the example is shown), its options and check boxes hidden.
PageWrites exampleConfirmationWrites(std::u16string example, std::u16string help, std::u16string question,
                                     std::span<const PageWrite> extra = {});

// A read for the confirmation page: the selected cells' count beside "Selected Cells :". A
// selection that is no range of cells (a shape, a chart) raises notARange, which ends the
// entry; 424 without the host's application.
PageWrites readSelectedCellCount(long notARange);

}  // namespace tv
