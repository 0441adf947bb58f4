#pragma once
// The tools of the four families, one row each, and the other parts of the families and of
// the dialogs that the shell reaches. The module's top (module/) assembles them, since only it
// includes the families, and installs them when the module loads; the shell and the dialogs
// read them here and never include a family.
//
//     ribbon id / menu tag -> dispatch -> entry.call(action): lays out the row's page, leaves key
//     YES -> the row whose key its family's field holds -> worker.run(worker.argument)
#include <span>
#include <string>
#include <string_view>

#include "addin/state.h"
#include "platform/com/variant.h"

namespace tv {

// The page of frmMain a tool's entry lays out.
enum class ToolPage { None, Statistics, EntryCount, Confirmation, NthCharacter };

// What the entry writes into that page (dialogs/frm_main_pages.h); the families describe it.
struct PageLayout;

// The entry the dispatchers call, as the dispatch probe names it.
struct ToolEntry {
    std::u16string_view name;  // "DataOrganizer_Module.callDataOrganizer"
    void (*call)(const std::u16string& action);
};

// The key an entry leaves in its family's field of the state, for YES to find the tool by.
struct ToolKey {
    std::u16string AddinState::*field;  // nullptr: the tool leaves none
    std::u16string_view key;            // "DataOrganizer9", "TC1to8_RNUM"
};

// What YES runs for the tool, as the worker hook names it; run is nullptr when YES runs nothing.
struct ToolWorker {
    std::u16string_view name;      // "DataOrganizer_Module.changeCase"
    std::u16string_view argument;  // "SC", "True", ""
    void (*run)(std::u16string_view argument);
};

// Whether YES saves the Undo snapshot (and sets the Undo state) before the worker.
enum class Snapshot { Taken, None };

struct Tool {
    std::u16string_view ribbonId;  // "btnDelNumbers_07"
    std::u16string_view menuTag;   // "TLVN30_TC1"
    ToolEntry entry;
    std::u16string_view action;  // the action string the entry takes; "" for none
    ToolKey key;
    ToolPage page;
    const PageLayout* layout;  // nullptr: the tool shows no page of frmMain
    ToolWorker worker;
    Snapshot snapshot;
    // What the page runs when the dialog lays it out, unless the dialog is being moved.
    void (*onLayout)();
};

// A method of the add-in object's automation interface that belongs to a family.
struct PublicMethod {
    std::u16string_view name;
    com::Variant (*call)(com::Args& args);
};

// What the statistics and entry-count pages count with.
struct CountWork {
    void (*activeSheet)() = nullptr;
    void (*allSheets)() = nullptr;
    void (*selectedCells)() = nullptr;
    void (*entries)(bool uniqueMode) = nullptr;
};

// The windows the shell shows.
struct ShellWindows {
    // The message window; heading replaces its heading unless empty; modal: wait for OK.
    void (*alert)(const std::u16string& message, bool modal, const std::u16string& heading) = nullptr;
    void (*about)() = nullptr;
    void (*feedback)() = nullptr;
};

struct AddinParts {
    std::span<const Tool> tools;
    std::span<const PublicMethod> methods;  // in the order the method table lists them
    CountWork counts;
    ShellWindows windows;
};

// Installed once, before the first connection; the parts must outlive the module.
void installAddinParts(const AddinParts& parts);
const AddinParts& addinParts();

// The message window through the installed hook (nothing without one).
void showMessage(const std::u16string& message, bool modal, const std::u16string& heading = {});

// The row of a ribbon id or a menu tag; nullptr when no tool has it.
const Tool* toolByRibbonId(std::u16string_view id);
const Tool* toolByMenuTag(std::u16string_view tag);
// The row of an entry for one of its action strings; nullptr when the entry has none such.
const Tool* toolOfEntry(void (*call)(const std::u16string& action), std::u16string_view action);
// The row whose key its family's field now holds, among the rows that have a worker, or
// among the rows of the given page; nullptr when none.
const Tool* toolForYes();
const Tool* toolOnPage(ToolPage page);

}  // namespace tv
