// The two command dispatchers: the ribbon's (by control id) and the legacy menu's
// (by button tag), over one table of commands.
#include "addin/command_dispatch.h"

#include <exception>
#include <string_view>

#include "addin/button_sink.h"
#include "addin/connect.h"
#include "addin/dispatch_probe.h"
#include "addin/host_boundary.h"
#include "addin/state.h"
#include "addin/tool_table.h"
#include "addin/undo_redo.h"
#include "platform/com/error.h"
#include "platform/forms/forms.h"
#include "platform/office/com_addins.h"

namespace {

// The shell's own commands; the tools of the families come from the tool table.
enum class ShellCommand { Undo, Redo };

struct Command {
    std::u16string_view id;
    std::u16string_view tag;
    ShellCommand command;
};

constexpr Command kCommands[] = {
    {u"btnUndo_02", u"TLVN30_UNDO", ShellCommand::Undo},
    {u"btnRedo_03", u"TLVN30_REDO", ShellCommand::Redo},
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

const tv::Tool* findTool(std::u16string_view key, bool byTag) {
    return byTag ? tv::toolByMenuTag(key) : tv::toolByRibbonId(key);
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

void runTool(const tv::Tool& t) {
    const std::u16string action(t.action);
    tv::noteDispatch(std::u16string(t.entry.name), action);
    t.entry.call(action);
}

void runCommand(const Command& c, bool fromRibbon) {
    switch (c.command) {
    case ShellCommand::Undo:
        tv::noteDispatch(u"GlobalVariableAndFunctions.undoLastAction");
        // An Undo that found no snapshot leaves the ribbon as it was.
        if (GlobalVariableAndFunctions::undoLastAction() && fromRibbon) {
            tv::noteDispatch(u"GlobalVariableAndFunctions.setUndoRedoState", u"False,True");
            GlobalVariableAndFunctions::setUndoRedoState(false, true);
        }
        break;
    case ShellCommand::Redo:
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
        if (auto show = tv::addinParts().windows.about) show();
        break;
    case Help::Feedback:
        tv::noteDispatch(u"frmRE");
        if (auto show = tv::addinParts().windows.feedback) show();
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
            tv::showMessage(noWorkbookMessage(), true);
        } else {
            clearActions();
            if (auto t = findTool(id, false)) runTool(*t);
            if (auto c = findCommand(id, false)) runCommand(*c, true);
        }
        if (auto h = findHelp(id, false)) runHelp(*h);
    });
}

void dispatchMenuCommand(const std::u16string& tag) {
    // Every step is skipped when it fails, and the next one runs; a failing test of the
    // workbook count counts as met.
    bool haveWorkbook = com::metOnError([] { return xlAppOrRaise()->Workbooks()->Count() != 0; });
    if (haveWorkbook) {
        clearActions();
        if (auto t = findTool(tag, true)) atBoundary([&] { runTool(*t); });
        if (auto c = findCommand(tag, true)) atBoundary([&] { runCommand(*c, false); });
    }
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
