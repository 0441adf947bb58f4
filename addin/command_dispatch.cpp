// The two command dispatchers: the ribbon's (by control id) and the legacy menu's
// (by button tag), over one table of commands.
#include "addin/command_dispatch.h"

#include <exception>
#include <string_view>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/dispatch_probe.h"
#include "addin/help_windows.h"
#include "addin/host_boundary.h"
#include "addin/state.h"
#include "addin/undo_redo.h"
#include "counttools/count_tool_module.h"
#include "dataorganizer/data_organizer_module.h"
#include "dialogs/frm_alert.h"
#include "duplicatecleaner/duplicate_cleaner_module.h"
#include "platform/com/error.h"
#include "platform/forms/forms.h"
#include "platform/office/com_addins.h"
#include "textcleaner/text_cleaner_module.h"

namespace {

// Turns a ribbon control id or a menu button's tag into one call of a tool module, an undo step or
// a help window. Ribbon presses come in through Connect::RibbonHandler and menu clicks through the
// button sink; both look the key up in the command table first and the help table second. The
// action strings in tv::state() are shared with the tool modules and are emptied before a command
// runs. The probe is told of a call before it is made. The two routes differ in how they treat a
// missing workbook and a failure.
enum class Entry { CountTool, CountEntries, DataOrganizer, DuplicateCleaner, TextCleaner, DupPreventer, Undo, Redo };

// The views point at string literals, so a row owns nothing and stays valid for the whole run. One
// row serves both routes: id for the ribbon, tag for the menu.
struct Command {
    std::u16string_view id;
    std::u16string_view tag;
    Entry entry;
    std::u16string_view action;  // "" where the entry takes none
};

// The search takes the first match, so every id and every tag must be unique; the order of rows
// has no other effect. For example btnCountDup_52 and TLVN30_CT4 both end in callCountEntries with
// "countDuplicates".
constexpr Command kCommands[] = {
    {u"btnCountActiveSheet_49", u"TLVN30_CT1", Entry::CountTool, u"countActiveSheet"},
    {u"btnCountActiveWorkBook_50", u"TLVN30_CT2", Entry::CountTool, u"countAllSheet"},
    {u"btnCountSelectedCells_51", u"TLVN30_CT3", Entry::CountTool, u"countSelectedCells"},
    {u"btnCountDup_52", u"TLVN30_CT4", Entry::CountEntries, u"countDuplicates"},
    {u"btnCountUnq_53", u"TLVN30_CT5", Entry::CountEntries, u"countUniques"},
    {u"btnDelEmptyRows_34", u"TLVN30_DO1", Entry::DataOrganizer, u"removeRows"},
    {u"btnDelEmptyCols_35", u"TLVN30_DO2", Entry::DataOrganizer, u"removeCols"},
    {u"btnDelEmptySheets_36", u"TLVN30_DO3", Entry::DataOrganizer, u"removeSheets"},
    {u"btnDelAllObjects_61", u"TLVN30_DO4", Entry::DataOrganizer, u"removeObjects"},
    {u"btnAllCaps_38", u"TLVN30_DO5", Entry::DataOrganizer, u"changeToUpperCase"},
    {u"btnLowerCase_39", u"TLVN30_DO6", Entry::DataOrganizer, u"changeToLowerCase"},
    {u"btnProperCase_40", u"TLVN30_DO7", Entry::DataOrganizer, u"changeToProperCase"},
    {u"btnSentenceCase_41", u"TLVN30_DO8", Entry::DataOrganizer, u"changeToSentenceCase"},
    {u"btnColorNthRows_42", u"TLVN30_DO9", Entry::DataOrganizer, u"colorNthRow"},
    {u"btnColorDupRows_43", u"TLVN30_DO10", Entry::DataOrganizer, u"colorDuplicateRows"},
    {u"btnColorUnqRows_44", u"TLVN30_DO11", Entry::DataOrganizer, u"colorUniqueRows"},
    {u"btnColtoTab_45", u"TLVN30_DO12", Entry::DataOrganizer, u"transposeRowsToColumn"},
    {u"btnDelDupsKF_25", u"TLVN30_DC1", Entry::DuplicateCleaner, u"removeDuplicatesKeepFirst"},
    {u"btnDelAllDups_26", u"TLVN30_DC2", Entry::DuplicateCleaner, u"removeDuplicatesAll"},
    {u"btnDelDupsList_28", u"TLVN30_DC3", Entry::DuplicateCleaner, u"removeFrom2ndList"},
    {u"btnDelAllUnq_31", u"TLVN30_DC5", Entry::DuplicateCleaner, u"removeUniquesAll"},
    {u"btnDupPreventer_30", u"TLVN30_DC4", Entry::DupPreventer, u""},
    {u"btnDelNumbers_07", u"TLVN30_TC1", Entry::TextCleaner, u"removeNumbers"},
    {u"btnDelAlphabets_08", u"TLVN30_TC2", Entry::TextCleaner, u"removeAlphabets"},
    {u"btnDelUserDefine_09", u"TLVN30_TC3", Entry::TextCleaner, u"removeUD"},
    {u"btnDelAllCaps_10", u"TLVN30_TC4", Entry::TextCleaner, u"removeAllCaps"},
    {u"btnDelLowerCase_11", u"TLVN30_TC5", Entry::TextCleaner, u"removeLowerCase"},
    {u"btnDelAllSpaces_13", u"TLVN30_TC6", Entry::TextCleaner, u"removeAllSpaces"},
    {u"btnDelLTSpaces_14", u"TLVN30_TC7", Entry::TextCleaner, u"removeLTSpaces"},
    {u"btnDelExtraSpaces_15", u"TLVN30_TC8", Entry::TextCleaner, u"removeExtraSpaces"},
    {u"btnDelBeforeNth_17", u"TLVN30_TC9", Entry::TextCleaner, u"remAllCharsBeforeXChars"},
    {u"btnDelAfterNth_18", u"TLVN30_TC10", Entry::TextCleaner, u"remAllCharsAfterXChars"},
    {u"btnDelXchrBeforeNth_19", u"TLVN30_TC11", Entry::TextCleaner, u"remXCharsBeforeXChars"},
    {u"btnDelXchrAfterNth_20", u"TLVN30_TC12", Entry::TextCleaner, u"remXCharsAfterXChars"},
    {u"btnDelLeadingXchr_21", u"TLVN30_TC13", Entry::TextCleaner, u"remBeforeXChars"},
    {u"btnDelTrailingXchr_22", u"TLVN30_TC14", Entry::TextCleaner, u"remAfterXChars"},
    {u"btnUndo_02", u"TLVN30_UNDO", Entry::Undo, u""},
    {u"btnRedo_03", u"TLVN30_REDO", Entry::Redo, u""},
};

// Kept apart from Entry because these commands need no workbook.
enum class Help { About, Feedback, Exit };

// No action string here: the help value alone decides what runs.
struct HelpCommand {
    std::u16string_view id;
    std::u16string_view tag;
    Help help;
};

// The user guide is the about window too.
constexpr HelpCommand kHelpCommands[] = {
    {u"btnAbout_55", u"TLVN30_ABOUT", Help::About},
    {u"btnHelp_58", u"TLVN30_HELP", Help::About},
    {u"btnFeedback_59", u"TLVN30_FED", Help::Feedback},
    {u"btnExit_57", u"TLVN30_EXIT", Help::Exit},
};

constexpr char16_t kExitQuestion[] = u"Do you want to exit?\r\nYou can reload it from Desktop Icon";
constexpr char16_t kNoWorkbookEnglish[] = u"Please Add a Workbook or Open a File";

// Returns a pointer into the static table, which the caller must not free. The comparison is
// exact, including case.
const Command* findCommand(std::u16string_view key, bool byTag) {
    for (const auto& c : kCommands)
        if ((byTag ? c.tag : c.id) == key) return &c;
    // A miss is normal: btnAbout_55 is not found here and is then found by findHelp.
    return nullptr;
}

// The same lookup over the help table. The two tables share no key, so one key runs at most one
// command.
const HelpCommand* findHelp(std::u16string_view key, bool byTag) {
    for (const auto& h : kHelpCommands)
        if ((byTag ? h.tag : h.id) == key) return &h;
    return nullptr;
}

// Only the family whose entry runs next should hold a tool key afterwards.
void clearActions() {
    // Called before the lookup, so an unknown key, Undo or Redo also leaves all four strings
    // empty.
    auto& s = tv::state();
    s.duplicateCleanerAction.clear();
    s.dataOrganizerAction.clear();
    s.countToolAction.clear();
    s.textCleanerAction.clear();
}

// Each case notes its call first, so a call that fails still leaves its record. fromRibbon matters
// only to Undo and Redo.
void runCommand(const Command& c, bool fromRibbon) {
    const std::u16string action(c.action);
    switch (c.entry) {
    case Entry::CountTool:
        tv::noteDispatch(u"CountTool_Module.callCountTool", action);
        CountTool_Module::callCountTool(action);
        break;
    // The same module as CountTool but another procedure, which is why it has an entry of its own.
    case Entry::CountEntries:
        tv::noteDispatch(u"CountTool_Module.callCountEntries", action);
        CountTool_Module::callCountEntries(action);
        break;
    case Entry::DataOrganizer:
        tv::noteDispatch(u"DataOrganizer_Module.callDataOrganizer", action);
        DataOrganizer_Module::callDataOrganizer(action);
        break;
    case Entry::DuplicateCleaner:
        tv::noteDispatch(u"DuplicateCleaner_Module.callDuplicateCleaner", action);
        DuplicateCleaner_Module::callDuplicateCleaner(action);
        break;
    case Entry::TextCleaner:
        tv::noteDispatch(u"TextCleaner_Module.callTextCleaner", action);
        TextCleaner_Module::callTextCleaner(action);
        break;
    case Entry::DupPreventer:
        tv::noteDispatch(u"frmDupPrev");
        showDupPreventer();
        break;
    case Entry::Undo:
        // undoLastAction is the left operand of the test below, so it runs for the menu too; with
        // the operands swapped, a menu undo would do nothing.
        tv::noteDispatch(u"GlobalVariableAndFunctions.undoLastAction");
        // An Undo that found no snapshot leaves the ribbon as it was.
        if (GlobalVariableAndFunctions::undoLastAction() && fromRibbon) {
            tv::noteDispatch(u"GlobalVariableAndFunctions.setUndoRedoState", u"False,True");
            GlobalVariableAndFunctions::setUndoRedoState(false, true);
        }
        break;
    // The mirror of Undo: the same operand order matters, and the two state flags are reversed.
    case Entry::Redo:
        tv::noteDispatch(u"GlobalVariableAndFunctions.redoLastAction");
        if (GlobalVariableAndFunctions::redoLastAction() && fromRibbon) {
            tv::noteDispatch(u"GlobalVariableAndFunctions.setUndoRedoState", u"True,False");
            GlobalVariableAndFunctions::setUndoRedoState(true, false);
        }
        break;
    }
}

void askExit() {
    // Keep the host's objects: the disconnection below releases the add-in's own references.
    auto app = xlAppOrRaise();
    // Noted before the question is asked, so an answer of No leaves this as the last record.
    tv::noteDispatch(u"exit question");
    if (forms::MsgBox(kExitQuestion, forms::vbYesNo) != forms::vbYes) return;
    auto addins = app->COMAddIns();
    // Without an add-in list this raises before the disconnection is noted, and the caller's
    // boundary ends the command with the add-in still connected.
    if (!addins) com::raiseError(com::errObjectRequired);
    tv::noteDispatch(u"COMAddIn.Connect", u"False");
    // The disconnection runs inside this call, while the ribbon or menu handler that led here is
    // still on the stack; both handlers hold a reference to themselves for that reason.
    addins->Item(com::Variant(std::u16string(Connect::kProgId)))->Connect(false);
}

void runHelp(const HelpCommand& h) {
    switch (h.help) {
    case Help::About:
        tv::noteDispatch(u"frmWC");
        showAboutWindow();
        break;
    case Help::Feedback:
        tv::noteDispatch(u"frmRE");
        showFeedbackWindow();
        break;
    case Help::Exit:
        askExit();
        break;
    }
}

}  // namespace

namespace tv {

// Reads the state at each call, so a text loaded later is used from the next message on.
std::u16string noWorkbookMessage() {
    const auto& m = state().msgNoWorkbook;
    return m.empty() ? std::u16string(kNoWorkbookEnglish) : m;
}

void dispatchRibbonCommand(const std::u16string& id) {
    // A failure ends the dispatch where it happened; it never goes back to the ribbon as
    // an exception.
    atBoundary([&] {
        if (xlAppOrRaise()->Workbooks()->Count() == 0) {
            // This branch does not reach clearActions, so the action strings keep their earlier
            // values.
            showAlert(noWorkbookMessage(), true);
        } else {
            clearActions();
            if (auto c = findCommand(id, false)) runCommand(*c, true);
        }
        // Outside the workbook test, so About and Exit work with no workbook open. It shares the
        // boundary with the test, so a failing count or command stops it as well.
        if (auto h = findHelp(id, false)) runHelp(*h);
    });
}

void dispatchMenuCommand(const std::u16string& tag) {
    // Every step is skipped when it fails, and the next one runs; a failing test of the
    // workbook count counts as met.
    bool haveWorkbook = com::metOnError([] { return xlAppOrRaise()->Workbooks()->Count() != 0; });
    // False only when the count was read and is zero; then a tool's tag does nothing and no
    // message is shown.
    if (haveWorkbook) {
        clearActions();
        if (auto c = findCommand(tag, true)) atBoundary([&] { runCommand(*c, false); });
    }
    // Has its own boundary, so an error caught while the command ran does not prevent this lookup.
    if (auto h = findHelp(tag, true)) atBoundary([&] { runHelp(*h); });
}

}  // namespace tv

void Connect::RibbonHandler(const std::u16string& controlId) {
    // Exit may disconnect this object from inside this call: keep it alive until it returns.
    auto self = weak_from_this().lock();
    tv::dispatchRibbonCommand(controlId);
}

// ---------------------------------------------------------------- the menu's event sink

namespace {
// Shared by all sinks and atomic, so counting needs no lock.
std::atomic<long> g_liveSinks{0};
}

// Binding cannot happen here: cbBtn uses shared_from_this, which needs an owning shared_ptr that
// does not exist during construction.
cbTLVN30_QVS::cbTLVN30_QVS() { ++g_liveSinks; }

cbTLVN30_QVS::~cbTLVN30_QVS() {
    // A cookie of 0 means not bound. The call is wrapped because an exception leaving a destructor
    // would end the program.
    if (cbBtn_ && cookie_) com::tryStep([&] { cbBtn_->Unadvise(cookie_); });
    --g_liveSinks;
}

long cbTLVN30_QVS::liveObjects() { return g_liveSinks.load(); }

// Releases the old button before taking the new one; null only unbinds. The sink must be owned by
// a shared_ptr, or binding a button throws.
void cbTLVN30_QVS::cbBtn(const std::shared_ptr<office::CommandBarButton>& button) {
    if (cbBtn_ && cookie_) com::tryStep([&] { cbBtn_->Unadvise(cookie_); });
    cbBtn_ = button;
    // Reset before Advise: if that throws, the old button's cookie is not later used on the new
    // button.
    cookie_ = 0;
    if (!button) return;
    auto self = std::dynamic_pointer_cast<cbTLVN30_QVS>(shared_from_this());
    cookie_ = button->Advise(self);
}

void cbTLVN30_QVS::cbBtn_Click(const std::shared_ptr<office::CommandBarButton>& Ctrl, bool& CancelDefault) {
    // The exit command may release this sink while its click is still running, so hold it until
    // the return.
    auto self = weak_from_this().lock();
    try {
        // After disconnection the menu does nothing (its objects are released).
        if (tv::state().connected && Ctrl) tv::dispatchMenuCommand(Ctrl->Tag());
    } catch (const forms::FormsError&) {
        // Set here as well, since the rethrow skips the last line of the method.
        CancelDefault = true;
        throw;
    } catch (const std::exception&) {
    }
    // Reached after a normal run, after a swallowed exception and after a click that came when
    // disconnected.
    CancelDefault = true;
}
