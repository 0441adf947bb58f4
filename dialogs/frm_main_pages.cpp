/*
 * Turns page data into writes on the dialog's controls and runs the sequence that opens a tool's
 * page. Each write finds its control through a pointer to member, so one static list serves
 * whichever frmMain instance is loaded. The tool's key is stored last, just before the modal show,
 * because YES looks it up while the dialog is open.
 */
#include "dialogs/frm_main_pages.h"

#include <memory>
#include <string>

#include "addin/state.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/excel/excel.h"

namespace tv {

using namespace page;

// The variant may hold pointers to members of several control types; visit brings them all down to
// the base pointer. Monostate, which dialogHeight alone builds, gives null.
forms::Control* PageWrite::control(frmMain& f) const {
    return std::visit(
        [&f](auto member) -> forms::Control* {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) return nullptr;
            else return f.*member;
        },
        target_);
}

void PageWrite::applyTo(frmMain& f) const {
    forms::Control* c = control(f);
    // Null is legal for the dialog's own height; for other properties it raises here, before the
    // switch dereferences c.
    if (!c && property_ != Property::DialogHeight) com::raiseError(com::errObjectRequired);
    switch (property_) {
    case Property::Caption: c->setCaption(text_); break;
    case Property::Visible: c->setVisible(flag_); break;
    case Property::Enabled: c->setEnabled(flag_); break;
    // value() and text() take only toggles and text boxes.
    case Property::Value: static_cast<forms::ToggleControl*>(c)->setValue(flag_); break;
    case Property::Text: static_cast<forms::TextBox*>(c)->setText(text_); break;
    case Property::Top: c->setTop(number_); break;
    case Property::Width: c->setWidth(number_); break;
    case Property::Height: c->setHeight(number_); break;
    case Property::DialogHeight: f.setHeight(number_); break;
    }
}

std::span<const PageWrite> shortConfirmationPage() {
    // Static because the returned span points into this array and must outlive the call.
    static const PageWrite writes[] = {
        height(&frmMain::frmDataOrganizer, 124.5),
        top(&frmMain::cmdNo, 167.5),
        top(&frmMain::cmdYes, 167.5),
        dialogHeight(3840),
    };
    return writes;
}

std::span<const PageWrite> hiddenCheckBoxes() {
    static const PageWrite writes[] = {
        visible(&frmMain::chkChartObject, false),
        visible(&frmMain::chkRemoveAS, false),
        visible(&frmMain::chkCleanWhiteSpaces, false),
    };
    return writes;
}

PageWrites exampleConfirmationWrites(std::u16string example, std::u16string help, std::u16string question,
                                     std::span<const PageWrite> extra) {
    // Later writes to the same control win: an extra caption for lblCaseEx would be overwritten by
    // the example, while one changing its height would stay.
    return pageWrites(shortConfirmationPage(), visible(&frmMain::lblCaseEx, true), extra,
                      caption(&frmMain::lblCaseEx, std::move(example)), caption(&frmMain::lblDO1to4Help, std::move(help)),
                      visible(&frmMain::frmDOOptions, false), hiddenCheckBoxes(),
                      caption(&frmMain::lblDOHeader1to4, std::move(question)));
}

PageWrites readSelectedCellCount(long notARange) {
    auto app = state().xlApp;
    if (!app) com::raiseError(com::errObjectRequired);
    auto sel = std::dynamic_pointer_cast<excel::Range>(app->Selection());
    if (!sel) com::raiseError(notARange);
    return {caption(&frmMain::lblDOSelCells, com::fromUtf8(std::to_string(com::must(sel->Cells())->Count())))};
}

namespace {

// The one rule for a write: one the toolkit refuses is skipped, the rest of the page goes on.
void write(frmMain& f, std::span<const PageWrite> writes) {
    for (const PageWrite& w : writes) com::tryStep([&] { w.applyTo(f); });
}

}  // namespace

void showPage(const FamilyPage& family, const Tool* tool) {
    frmMain::EntryGuard entry;  // a read that fails leaves no half-made page behind
    auto frm = frmMain::get();
    write(*frm, family.opening);
    if (tool && tool->layout) {
        write(*frm, tool->layout->writes);
        if (tool->layout->reads) write(*frm, tool->layout->reads(*frm));
    }
    write(*frm, family.closing);
    // Reached once the reads have succeeded, so a read that raises leaves the former key in place.
    if (tool && tool->key.field) state().*tool->key.field = std::u16string(tool->key.key);
    // Let go before the modal show, so that this function holds no instance that is unloaded
    // meanwhile.
    frm.reset();
    entry.show();
}

}  // namespace tv
