// frmDupPrev's design and handlers, and the preventer's work behind its Apply button.
#include "duplicatecleaner/frm_dup_prev.h"

#include <algorithm>
#include <memory>
#include <string>

#include "addin/connect.h"
#include "addin/excel_suspend.h"
#include "addin/state.h"
#include "dialogs/frm_alert.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "platform/com/error.h"
#include "platform/excel/excel.h"

namespace {

// The design is in twips; the toolkit places controls in points.
constexpr double pt(double twips) { return twips / 20.0; }

// Measures come in as twips, 20 to the point, so a left of 90 lands at 4.5 points.
void place(forms::Control* c, double left, double top, double width, double height) {
    c->place(pt(left), pt(top), pt(width), pt(height));
}

void font(forms::Control* c, double size, bool bold) {
    c->Font().Name = u"Verdana";
    c->Font().Size = size;
    c->Font().Bold = bold;
}

constexpr long kFormColour = forms::rgb(202, 223, 253);
constexpr long kWhite = forms::rgb(255, 255, 255);
// Left of the controls the design keeps out of sight, beyond the client area's right edge.
constexpr double kOutside = 3100;

}  // namespace

// Builds the whole design in code and wires the handlers last. The handlers capture the bare this
// pointer, so they are valid only as long as the form itself.
frmDupPrev::frmDupPrev() : Form(u"frmDupPrev") {
    setCaption(u"");
    setWidth(pt(2970));
    setHeight(2325);
    setBackColor(kFormColour);

    Shape3 = add<forms::Image>(u"Shape3");
    place(Shape3, 30, 30, 2895, 2265);
    Shape3->setForeColor(kWhite);
    Shape1 = add<forms::Image>(u"Shape1");
    place(Shape1, 90, 120, 2745, 390);
    Shape1->setBackColor(kFormColour);
    Shape1->setForeColor(kWhite);

    // The title twice, 60 twips apart, for a shadow.
    Label1 = add<forms::Label>(u"Label1");
    place(Label1, 150, 180, 2265, 285);
    Label1->setCaption(u"Duplicate Preventer");
    Label1->setForeColor(forms::rgb(192, 0, 0));
    font(Label1, 9.75, true);
    Label4 = add<forms::Label>(u"Label4");
    place(Label4, 210, 180, 2265, 285);
    Label4->setCaption(u"Duplicate Preventer");
    Label4->setForeColor(forms::rgb(0, 128, 128));
    font(Label4, 9.75, true);

    Label2 = add<forms::Label>(u"Label2");
    place(Label2, 2550, 150, 240, 315);
    Label2->setCaption(u"X");
    font(Label2, 12, true);
    // Lies exactly over Label2 with the same text. Both labels unload the form, so the X closes it
    // whichever of them takes the click.
    Label3 = add<forms::Label>(u"Label3");
    place(Label3, 2550, 150, 240, 315);
    Label3->setCaption(u"X");
    font(Label3, 12, true);

    Line1 = add<forms::Image>(u"Line1");
    place(Line1, 90, 960, 2730, 0);
    Line1->setForeColor(kWhite);

    // Tab order: Command2, optAct, optDeAct, chkSelCol, Command1.
    Command2 = add<forms::CommandButton>(u"Command2");
    // At 3100 twips the button starts beyond the form's width of 2970, yet it keeps its Cancel
    // role and its handler.
    place(Command2, kOutside, 1740, 1215, 420);
    Command2->setCancel(true);

    optAct = add<forms::OptionButton>(u"optAct");
    place(optAct, kOutside, 1365, 2715, 270);
    optAct->setCaption(u"Activate Preventer");
    font(optAct, 8.25, false);
    // setDuplicatePreventer reads this value, so Apply activates the preventer unless the user has
    // picked optDeAct.
    optAct->setValue(true);

    optDeAct = add<forms::OptionButton>(u"optDeAct");
    place(optDeAct, 90, 1365, 2715, 270);
    optDeAct->setCaption(u"Deactivate Preventer");
    font(optDeAct, 8.25, false);
    optDeAct->setBackColor(kFormColour);

    chkSelCol = add<forms::CheckBox>(u"chkSelCol");
    place(chkSelCol, kOutside, 1050, 2715, 270);
    chkSelCol->setCaption(u"Select Column");
    font(chkSelCol, 8.25, false);
    chkSelCol->setValue(true);

    Command1 = add<forms::CommandButton>(u"Command1");
    place(Command1, 90, 1740, 2730, 420);
    Command1->setCaption(u"&Apply");
    Command1->setBackColor(kWhite);
    font(Command1, 9.75, true);

    Command1->onClick = [this] { Command1_Click(); };
    Command2->onClick = [this] { Command2_Click(); };
    Label2->onClick = [this] { Label2_Click(); };
    Label3->onClick = [this] { Label3_Click(); };
}

// The form is not unloaded here, because setDuplicatePreventer still has to read optAct and
// chkSelCol; it unloads the form itself afterwards.
void frmDupPrev::Command1_Click() { DuplicateCleaner_Module::setDuplicatePreventer(); }
void frmDupPrev::Command2_Click() { Unload(); }
void frmDupPrev::Label2_Click() { Unload(); }
void frmDupPrev::Label3_Click() { Unload(); }

void showDupPreventer() { frmDupPrev::get()->Show(forms::vbModal); }

namespace DuplicateCleaner_Module {

namespace {

std::shared_ptr<excel::Application> app() { return xlAppOrRaise(); }

// Null when something other than cells is selected, such as a shape, because the cast then fails.
excel::RangePtr selection() { return std::dynamic_pointer_cast<excel::Range>(app()->Selection()); }

std::u16string reasonOf(const com::Error& e) {
    return e.description().empty() ? com::defaultDescription(e.number()) : e.description();
}

// "=CountIf($B:$B,B1)=1": the target's first column, absolute, and its first cell, relative.
std::u16string preventerFormula(const excel::RangePtr& target) {
    // For a target of B3:B9 the result is =CountIf($B$3:$B$9,B3)=1. Without its $ signs B3 becomes
    // B4, B5 and so on in the cells below, while the counted range stays fixed; with them, every
    // cell would test the first one. The new entry counts itself once, so a second equal entry
    // gives 2 and is refused.
    std::u16string first = target->Cells()->Item(1)->Address();
    first.erase(std::remove(first.begin(), first.end(), u'$'), first.end());
    return u"=CountIf(" + target->Columns(1)->Address() + u"," + first + u")=1";
}

// Puts the rule on the target; the message for the user.
std::u16string activate(bool wholeColumn) {
    // A failure to select is passed over, and the rule then goes on the selection as it stands.
    // The selection is dereferenced untested, which relies on setDuplicatePreventer having found a
    // range first.
    if (wholeColumn) com::tryStep([] { selection()->EntireColumn()->Select(); });
    try {
        // Read again, because the step above may have widened the selection to the whole column.
        auto target = selection();
        if (!target) com::raiseError(com::errObjectRequired);
        // Built before the earlier rule is deleted, so a failure here leaves that rule in place.
        const std::u16string formula = preventerFormula(target);
        auto v = target->Validation();
        // Excel refuses Add on cells that already carry a validation rule.
        com::tryStep([&] { v->Delete(); });  // the target's earlier rule goes first
        v->Add(excel::xlValidateCustom, com::Variant(static_cast<long>(excel::xlValidAlertStop)),
               com::Variant(static_cast<long>(excel::xlBetween)), com::Variant(formula));
        try {
            v->IgnoreBlank(true);
            v->InCellDropdown(true);
            v->InputTitle(u"Duplicate");
            v->ErrorTitle(u"");
            v->InputMessage(u"");
            v->ErrorMessage(u"Duplicate Entry!");
            v->ShowError(true);
        } catch (const com::Error&) {
            // A rule without its message or its stop would not prevent what it says.
            com::tryStep([&] { v->Delete(); });
            // The outer handler turns the error into the message for the user.
            throw;
        }
    } catch (const com::Error& e) {
        return u"Duplicate Preventer could not be Activated: " + reasonOf(e);
    }
    return u"Duplicate Preventer is Activated for Selected Column";
}

// Widens to the whole column whatever chkSelCol says, and deletes whichever validation rule the
// cells carry, not just the preventer's.
std::u16string deactivate() {
    com::tryStep([] { selection()->EntireColumn()->Select(); });
    try {
        auto target = selection();
        if (!target) com::raiseError(com::errObjectRequired);
        target->Validation()->Delete();
    } catch (const com::Error& e) {
        return u"Duplicate Preventer could not be Deactivated: " + reasonOf(e);
    }
    return u"Duplicate Preventer is Deactivated for Selected Column";
}

}  // namespace

void setDuplicatePreventer() {
    GlobalVariableAndFunctions::SuspendGuard quiet;
    auto frm = frmDupPrev::ifLoaded();
    // B2:B9 passes, A:B fails on its column count, and A1 with C1 fails on its two areas. The
    // areas need their own test because Excel counts the columns of the first area only.
    const bool single = !com::metOnError([] {
        auto sel = selection();
        return !sel || sel->Areas()->Count() != 1 || sel->ColumnsCount() > 1;
    });
    std::u16string message;
    if (!single) {
        message = u"Please Select Single Column!";
    } else if (!frm || frm->optAct->Value()) {
        // Without a loaded form the design's own defaults apply: activate, on the whole column.
        message = activate(!frm || frm->chkSelCol->Value());
    } else {
        message = deactivate();
    }
    // Comes after the last read of the controls and before the alert, so the message does not
    // appear over the dialog.
    frmDupPrev::unload();
    com::tryStep([&] { showAlert(message, false); });
}

}  // namespace DuplicateCleaner_Module
