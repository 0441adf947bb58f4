/*
 * Runs a script against an application object model with one add-in loaded and writes what happens
 * to standard output as a transcript. run() starts up, then reads lines, splits them into tokens
 * and passes them to handlers found by action name, and shutDown() takes things apart in order.
 * While a dialog waits, nextAction supplies the user's next step, so the same line source is
 * drained from inside a handler that has not yet returned. ended_, current_, answers_ and
 * lastStatus_ are shared between these nested levels. Failures go to fail(), which ends a batch
 * run but lets an interactive one continue.
 */
#include "host/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/addin_module.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/com/text.h"
#include "platform/office/host_call.h"
#include "platform/office/ribbon.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"

namespace host {

namespace fs = std::filesystem;
using com::Variant;

namespace {

// A script line that cannot be carried out; the message says why.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string u8(std::u16string_view s) { return com::toUtf8(s); }
// For texts that come from cells, captions or prompts: escaping keeps a line break in them from
// splitting a transcript line.
std::string esc(std::u16string_view s) { return office::transcriptText(s); }

std::string describe(const com::Error& e) {
    // An error that carries no text of its own gets the default text for its number.
    std::u16string d = e.description().empty() ? com::defaultDescription(e.number()) : e.description();
    return "error " + std::to_string(e.number()) + ": " + u8(d);
}

// Tells when an action may run. execute() enforces Blocked; the Dialog actions find out for
// themselves, in actOnDialog, whether a dialog is shown.
enum class Scope {
    Any,     // at any time, also while a modal dialog is shown
    Dialog,  // a user action on the dialog on top
    Blocked  // refused while a modal dialog is shown, as the application blocks it
};

// One row of the action table. The same row drives the argument check in execute(), the usage
// message and the help text, so the three stay in step.
struct ActionInfo {
    const char* name;
    const char* args;
    const char* help;
    // Counted without the action's own name: `set A1 5` has 2 arguments.
    int minArgs;
    int maxArgs;  // -1: any number
    Scope scope;
};

// A new action needs a row here and another in handlerFor(); without a handler, execute() reports
// the name as unknown. The order of the rows is the order of the help output.
const ActionInfo kActions[] = {
    {"new", "[NAME]", "a new workbook with one empty worksheet \"Sheet1\"; it becomes active", 0, 1, Scope::Blocked},
    {"open", "FILE", "open a workbook file (relative to the script's folder)", 1, 1, Scope::Blocked},
    {"save", "FILE", "write the active workbook to FILE (relative to the script's folder)", 1, 1, Scope::Blocked},
    {"close", "", "close the active workbook unsaved", 0, 0, Scope::Blocked},
    {"workbook", "NAME", "activate an open workbook", 1, 1, Scope::Blocked},
    {"sheet", "NAME", "activate a sheet of the active workbook", 1, 1, Scope::Blocked},
    {"select", "RANGE [ACTIVECELL]", "select a range; the active cell is its first cell unless given", 1, 2,
     Scope::Blocked},
    {"set", "CELL VALUE", "write a value as code would: a number, TRUE, FALSE, #N/A..., empty or \"text\"", 2, 2,
     Scope::Blocked},
    {"enter", "CELL VALUE", "type a value into a cell as the user does (\"=...\" is a formula; validation applies)",
     2, 2, Scope::Blocked},
    {"print", "RANGE", "print each cell of RANGE as ADDRESS = VALUE (or Application.NAME: one setting)", 1, 1,
     Scope::Any},
    {"registry", "KEY VALUE", "print a value of the user's registry hive as registry KEY VALUE = DATA", 2, 2,
     Scope::Any},
    {"ribbon", "", "print the add-in's ribbon tab", 0, 0, Scope::Any},
    {"menus", "", "print the worksheet menu bar (the legacy menu path)", 0, 0, Scope::Any},
    {"press", "ID", "press a ribbon button or menu entry of the add-in", 1, 1, Scope::Blocked},
    {"toggle", "ID on|off", "press a ribbon toggle button", 2, 2, Scope::Blocked},
    {"dispatch", "ID", "run the add-in's ribbon command handler for a control of that id", 1, 1, Scope::Blocked},
    {"menu", "TAG", "click the legacy menu button with that tag", 1, 1, Scope::Blocked},
    {"click", "CONTROL", "click a control of the dialog on top", 1, 1, Scope::Dialog},
    {"type", "CONTROL TEXT", "replace the text of a text box or combo box of the dialog on top", 2, 2, Scope::Dialog},
    {"check", "CONTROL on|off", "set a check box of the dialog on top", 2, 2, Scope::Dialog},
    {"choose", "CONTROL", "select an option button of the dialog on top", 1, 1, Scope::Dialog},
    {"drag", "CONTROL", "press the mouse on a control and move the window a little", 1, 1, Scope::Dialog},
    {"answer", "yes|no", "the answer to the next message box", 1, 1, Scope::Any},
    {"stop-at", "N", "press the tool dialog's STOP button at the N-th yield of the next tool run", 1, 1, Scope::Any},
    {"dialog", "", "print the dialog on top and its visible controls", 0, 0, Scope::Any},
    {"call", "METHOD ARGS...", "call a public method of the add-in object and print the result", 1, -1,
     Scope::Blocked},
    {"help", "", "list the actions", 0, 0, Scope::Any},
    {"quit", "", "disconnect the add-ins and end", 0, 0, Scope::Any},
};

// The match is exact, case included: `Set` is not an action.
const ActionInfo* findAction(std::string_view name) {
    for (const auto& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

// The labels of the tool dialog that its workers write while they run.
bool isStatusLabel(std::u16string_view name) {
    return name == u"lblStatus" || name == u"lblCT4to5Header" || name == u"lblDOHeader1to4" ||
           name == u"lblTextCleanerHD";
}

// Throws instead of assuming a state, so a mistyped word ends the line before the ribbon or the
// dialog is touched.
bool parseOnOff(const Token& t) {
    if (com::equalsNoCase(t.text, u"on")) return true;
    if (com::equalsNoCase(t.text, u"off")) return false;
    throw Failure("expected on or off, not \"" + u8(t.text) + "\"");
}

// The add-in (ProgID) listed for this user whose class registration names this module.
std::u16string registeredAddIn(const fs::path& module) {
    // Follows the chain from ProgID to class to module path; an entry with a gap in that chain is
    // passed over.
    for (const auto& progId : office::listedAddIns()) {
        auto clsid = office::registeredClass(progId);
        if (!clsid) continue;
        auto path = office::registeredModule(*clsid);
        if (!path) continue;
        std::error_code ec;
        // Compares the files and not the spelling of the paths, so another route to the same file
        // matches. With ec given, a path that does not exist counts as no match instead of
        // throwing.
        if (fs::equivalent(fs::path(u8(*path)), module, ec)) return progId;
    }
    // An empty result tells registerModule that the module still has to be registered or, on its
    // second look, that registering it had no effect.
    return {};
}

// Ends the process from whatever depth it is called at, without unwinding. The transcript is
// flushed first so that it comes before the message where both streams go to the same place; _Exit
// runs no destructors and need not flush, hence the explicit flushes.
[[noreturn]] void exitWith(int status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "tallyvane-host: %s\n", message.c_str());
    // The settings the run made so far are the user's: kept, as a normal end keeps them.
    try {
        // A failed write is reported but does not change the exit status, which still tells the
        // reason the run ended.
        closeUserRegistry();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tallyvane-host: cannot write the user's registry: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tallyvane-host: cannot write the user's registry\n");
    }
    std::fflush(stderr);
    // Nothing more may run: the failure can sit deep inside the add-in's modal loops.
    std::_Exit(status);
}

// The number the version text begins with, as the application keeps it in a Long;
// a text that begins with no digit, or a number beyond a Long, ends the run.
long majorVersion(const std::string& v) {
    size_t i = 0;
    long long major = 0;  // wider than a Long even where long has 32 bits
    // The cast is needed because isdigit is undefined for negative char values. "16.0" gives 16,
    // as the scan stops at the point.
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) {
        major = major * 10 + (v[i++] - '0');
        // Tested after each digit, so major cannot overflow: the largest value it can reach here
        // is 2147483647 * 10 + 9.
        if (major > 2147483647L)
            exitWith(2, "--version-string " + lineForMessage(v) + ": the version number is beyond the range of a Long");
    }
    // No digit was read; an empty text ends up here as well.
    if (i == 0) exitWith(2, "--version-string must begin with a number, as \"16.0\" or \"11.0\"");
    return static_cast<long>(major);
}

std::string trim(const std::string& s) {
    // For a text of blanks alone both searches give npos, and the next line returns an empty text
    // without using b.
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

std::string helpText() {
    std::string out = "actions (one a line; texts in double quotes with \\\" \\\\ \\n \\r \\t \\u{HEX}):\n";
    for (const auto& a : kActions) {
        std::string head = std::string(a.name) + (a.args[0] ? " " : "") + a.args;
        // Pads the name and arguments to 26 characters so that the help texts line up: `new
        // [NAME]` has 10 and gets 16 blanks. A longer head would stay whole and push its text to
        // the right.
        if (head.size() < 26) head.resize(26, ' ');
        out += "  " + head + " " + a.help + "\n";
    }
    return out;
}

// ---------------------------------------------------------------- LineSource

LineSource LineSource::fromLines(std::vector<std::string> lines) {
    // Leaves in_ unset, and next() then reads from lines_.
    LineSource s;
    s.lines_ = std::move(lines);
    return s;
}

LineSource LineSource::fromStream(std::istream& in, bool prompt) {
    LineSource s;
    // Keeps the address of the stream and not the stream itself, so the caller must keep it alive
    // for as long as lines are read.
    s.in_ = &in;
    s.prompt_ = prompt;
    return s;
}

// Returns the next line without its line break, or nullopt at the end of the input. The prompt is
// written just for a stream that was opened with prompting on.
std::optional<std::string> LineSource::next(const std::string& prompt) {
    std::string line;
    if (in_) {
        if (prompt_) {
            std::fputs(prompt.c_str(), stdout);
            std::fflush(stdout);
        }
        if (!std::getline(*in_, line)) return std::nullopt;
    } else {
        // Before the increment below, number_ is the count of lines delivered and so also the
        // index of the next one: after two lines it is 2, and lines_[2] is the third.
        if (static_cast<size_t>(number_) >= lines_.size()) return std::nullopt;
        line = lines_[static_cast<size_t>(number_)];
    }
    // Counted after a successful read, so the first line is number 1 and reaching the end leaves
    // the last number standing.
    ++number_;
    // getline removes the line feed but leaves the carriage return of a script with CRLF line
    // ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 byte order mark at the start of the input would otherwise become part of the first
    // action's name, or hide the "#" of a comment.
    if (number_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    return line;
}

// ---------------------------------------------------------------- Session

Session::Session(Options options, LineSource source) : options_(std::move(options)), source_(std::move(source)) {
    // Input from "-", or no script at all, has no folder of its own, so the current one is used.
    // The path is made absolute here so that a later change of the working directory does not move
    // it.
    if (options_.script && *options_.script != "-")
        scriptDir_ = fs::absolute(*options_.script).parent_path();
    else
        scriptDir_ = fs::current_path();
}

// Withdraws what startUp() registered: the user agent, the observer and the shell hook refer to
// this session and must not outlive it.
Session::~Session() {
    forms::setUserAgent(nullptr);
    forms::removeObserver(this);
    win::setShellOpenHook({});
}

int Session::run() {
    startUp();
    while (!ended_) {
        auto line = readLine();
        // End of input and `quit` both lead to the same orderly shutDown().
        if (!line) break;
        runLine(*line, false);
    }
    shutDown();
    // Status 1 is returned here after a failure in an interactive run or during shutDown(); in a
    // batch run a failing line ends the process before this point.
    return failed_ ? 1 : 0;
}

// Status 1 stands for an add-in that does not start, as against the 2 used for options and files
// that cannot be used.
void Session::fatalStartUp(const std::string& why) { exitWith(1, "start-up: " + why); }

// Does not return in a batch run. In an interactive run it notes the failure for the exit status
// and returns, so callers must handle the way on from there.
void Session::fail(const std::string& why) {
    failed_ = true;
    std::string where = current_.number > 0 ? "line " + std::to_string(current_.number) + ": " : "";
    std::string what = trim(current_.text);
    // Escaped: a NUL or a line break in the line must not cut the message short.
    std::string message = where + (what.empty() ? "" : lineForMessage(what) + ": ") + lineForMessage(why);
    if (!options_.interactive) exitWith(1, message);
    std::fflush(stdout);
    // An interactive user has the line in view, so the reason is shown without the line's number
    // and text.
    std::fprintf(stderr, "%s\n", lineForMessage(why).c_str());
}

// The order of the steps matters. The registry has to be open before the add-in is looked up or
// registered in it, and the user agent, the observer and the extra ribbon files have to be in
// place before connectStartupAddIns(), because connecting can run add-in code.
void Session::startUp() {
    try {
        openUserRegistry(options_.userDir);
    } catch (const std::exception& e) {
        exitWith(2, "cannot use the user folder " + options_.userDir.string() + ": " + e.what());
    }

    // Chooses between the ribbon and the legacy menus: "16.0" has a ribbon, "11.0" does not. A
    // malformed version ends the run here, before the engine is created with it.
    ribbonEnabled_ = majorVersion(u8(options_.version)) >= 12;

    engine_ = excel::Engine::create(options_.version);
    app_ = engine_->application();
    bars_ = office::CommandBars::create();
    addins_ = std::make_shared<office::COMAddIns>();
    engine_->setCommandBars(bars_);
    engine_->setCOMAddIns(addins_);
    addins_->setApplication(app_);
    addins_->setRibbonEnabled(ribbonEnabled_);

    forms::setUserAgent(this);
    forms::addObserver(this);
    // Web pages are recorded, not opened: a run must not start a browser.
    win::setShellOpenHook([this](const std::u16string& address) { emit("open: " + esc(address)); });

    for (const auto& file : options_.extraUi) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        // Inserting a buffer that yields no characters sets the fail bit, so an empty file is
        // rejected just like one that cannot be opened.
        if (!in || !(text << in.rdbuf())) exitWith(2, "cannot read the customUI file " + file.string());
        std::string s = text.str();
        if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
        addins_->addExtraCustomUI(com::fromUtf8(s));
    }

    for (const auto& file : options_.open) {
        try {
            // Workbooks named in the options are opened before the add-in connects, so they are
            // already there when its start-up code runs.
            engine_->openWorkbookFile(file.string());
        } catch (const std::exception& e) {
            exitWith(2, e.what());
        }
    }

    // May write the registry entries that loadFromRegistry() reads next, and sets progId_ for the
    // lookup below.
    registerModule();
    addins_->loadFromRegistry();
    prepareAddIns(*addins_);
    addins_->connectStartupAddIns();

    std::shared_ptr<office::COMAddIn> ours;
    try {
        ours = addins_->Item(Variant(progId_));
    } catch (const com::Error&) {
        fatalStartUp("the add-in " + u8(progId_) + " is not listed");
    }
    if (!ours->loadError().empty() && !ours->Connect())  // its registration could not be read
        fatalStartUp("the add-in " + u8(progId_) + " cannot be loaded: " + u8(ours->loadError()));
    // Both low bits must be set for the add-in to be expected at start-up: 3 passes, 2 does not.
    // Otherwise it may stay unconnected without an error here, and addinObject() refuses the lines
    // that need it.
    if ((ours->loadBehavior() & 3) == 3) {
        if (!ours->Connect()) fatalStartUp("the add-in " + u8(progId_) + " did not connect: " + u8(ours->loadError()));
        if (ribbonEnabled_ && !ours->ribbonError().empty())
            fatalStartUp("the ribbon of " + u8(progId_) + " could not be built: " + u8(ours->ribbonError()));
    }
}

// Sets progId_ to the add-in that the module is listed under, registering the module when no such
// entry exists. It either returns with progId_ filled or ends the run.
void Session::registerModule() {
    std::error_code ec;
    fs::path module = fs::weakly_canonical(fs::absolute(options_.addin), ec);
    // weakly_canonical accepts a path that does not exist, so the test for a regular file is what
    // turns away a missing module.
    if (ec || !fs::is_regular_file(module)) exitWith(2, "cannot read the add-in module " + options_.addin.string());
    std::shared_ptr<AddinModule> m;
    try {
        // Opened before the registry is consulted, so a module that cannot be loaded is reported
        // as such even when it is already registered.
        m = openAddinModule(module);
    } catch (const com::Error& e) {
        exitWith(2, u8(e.description()));
    }
    progId_ = registeredAddIn(module);
    // An existing registration is kept, and the module is not asked to register again.
    if (!progId_.empty()) return;
    office::HRESULT hr = m->registerServer();
    if (hr != office::kSOk) {
        char buf[16];
        // The mask drops the sign bits that a negative result gains where long has 64 bits. "0x",
        // eight digits and the NUL take 11 of the 16 bytes.
        std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr) & 0xFFFFFFFFul);
        fatalStartUp(std::string("DllRegisterServer of ") + module.string() + " failed with " + buf);
    }
    // A second look is needed because a successful return code does not prove that an add-in entry
    // for this module was written.
    progId_ = registeredAddIn(module);
    if (progId_.empty())
        fatalStartUp("the module " + module.string() + " registered no add-in under HKEY_CURRENT_USER\\" +
                     u8(office::kAddInsKey));
}

// Works from the outside in: dialogs are closed while the add-in is still connected, the add-ins
// are disconnected, the forms are dropped, and after that the modules are checked for remaining
// use. The registry is closed last, so settings written by the earlier steps are included.
void Session::shutDown() {
    closeShownForms();
    addins_->shutdown();
    std::fflush(stdout);
    // The forms' code lives in the module: drop them while everything is still in place,
    // not in the static destructors at exit.
    forms::reset();
    const std::string inUse = modulesStillInUse();
    if (!inUse.empty()) {
        std::fprintf(stderr, "tallyvane-host: %s\n", inUse.c_str());
        failed_ = true;
    }
    try {
        closeUserRegistry();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tallyvane-host: cannot write the user's registry: %s\n", e.what());
        failed_ = true;
    }
}

void Session::closeShownForms() {
    // Closing one dialog can lead to another being shown; the bound ends the loop even if that
    // goes on without end.
    for (int guard = 0; guard < 64; ++guard) {
        auto top = forms::topForm();
        if (!top) return;
        try {
            forms::close(*top);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tallyvane-host: cannot close %s: %s\n", u8(top->Name()).c_str(), e.what());
            return;
        }
        if (top->isShown()) return;  // it refused to close
    }
}

// ---------------------------------------------------------------- transcript

void Session::emit(const std::string& line) {
    // Another line now stands between, so a status text equal to the last one counts as new again.
    lastStatus_.reset();
    // Written by length, so a NUL in the line does not cut it short.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    if (options_.interactive) std::fflush(stdout);
}

// For text that brings its own line breaks, such as helpText(); none is added at the end.
void Session::emitBlock(const std::string& lines) {
    lastStatus_.reset();
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    if (options_.interactive) std::fflush(stdout);
}

void Session::formShown(const forms::UserForm& f) {
    emit("dialog " + u8(f.Name()) + " shown");
    // The message may have been set before the dialog appeared, when captionChanged() ignores it,
    // so it is picked up here.
    if (f.Name() == u"frmAlert")
        if (auto* msg = f.find(u"lblMessage")) emit("alert: " + esc(msg->Caption()));
}

void Session::formClosed(const forms::UserForm& f) { emit("dialog " + u8(f.Name()) + " closed"); }

void Session::captionChanged(const forms::Control& c, const std::u16string& before) {
    const forms::UserForm& f = c.form();
    if (!f.isShown()) return;
    if (f.Name() == u"frmAlert" && c.Name() == u"lblMessage") {
        emit("alert: " + esc(c.Caption()));
    } else if (f.Name() == u"frmMain" && isStatusLabel(c.Name()) && !c.Caption().empty()) {
        std::string text = esc(c.Caption());
        if (lastStatus_ == text) return;  // a repeat of the line just printed
        emit("status: " + text);
        // Must come after emit(), which clears lastStatus_; set earlier, the text would be lost
        // and the next repeat printed again.
        lastStatus_ = text;
    }
}

void Session::messageBoxAsked(const std::u16string& prompt, int, const std::u16string&) {
    emit("msgbox: " + esc(prompt));
}

void Session::messageBoxAnswered(int answer) { emit(std::string("answer: ") + forms::answerName(answer)); }

// An error inside an event handler is part of what the run shows: it goes to the transcript and
// does not mark the run as failed.
void Session::handlerFailed(const forms::UserForm& f, const std::string& event, const com::Error& e) {
    std::u16string d = e.description().empty() ? com::defaultDescription(e.number()) : e.description();
    emit("handler error: " + u8(f.Name()) + "." + event + ": " + std::to_string(e.number()) + " " + esc(d));
}

// ---------------------------------------------------------------- the user

std::optional<Session::Line> Session::readLine() {
    // Passes over blank and comment lines and, in an interactive run, over lines that cannot be
    // split into tokens. nullopt means the end of the input.
    for (;;) {
        std::string prompt;
        if (options_.interactive) {
            // The prompt names the dialog that is waiting, so the user can tell which actions
            // apply.
            auto m = modalForm();
            prompt = (m ? u8(m->Name()) : std::string("tallyvane")) + "> ";
        }
        auto text = source_.next(prompt);
        if (!text) return std::nullopt;
        Line line;
        line.number = source_.lineNumber();
        line.text = *text;
        try {
            line.tokens = tokenize(*text);
        } catch (const ScriptError& e) {
            // fail() takes the line's number and text from current_, which would still hold an
            // earlier line, as runLine() is not reached for this one.
            current_ = line;
            fail(e.what());
            continue;
        }
        if (line.tokens.empty()) continue;
        return line;
    }
}

// Called while a dialog waits. True means that a dialog was acted on or asked to close, so the
// waiting loop can look at its state again; false means that a dialog could not be closed after
// the script ended. Lines such as `print` or `answer` run here without handing control back.
bool Session::nextAction(forms::UserForm& waiting) {
    for (;;) {
        if (ended_) {
            // The script is over: the user closes the dialog with its close box.
            std::shared_ptr<forms::UserForm> target = forms::topForm();
            if (!target) target = waiting.shared_from_this();
            // Attempts are counted per dialog: when one has closed and the one beneath it is next,
            // the count starts again at 0.
            if (closing_.lock() != target) {
                closing_ = target;
                closeAttempts_ = 0;
            }
            // Two attempts are made to close a dialog; the third call for the same one gives up,
            // so a form that refuses to close cannot hold the run for ever.
            if (++closeAttempts_ > 2) {
                fail("the script ended and the dialog " + u8(target->Name()) + " does not close");
                return false;
            }
            try {
                forms::close(*target);
            } catch (const std::exception& e) {
                fail("the script ended and the dialog " + u8(target->Name()) + " cannot be closed: " + e.what());
                return false;
            }
            return true;
        }
        auto line = readLine();
        if (!line) {
            // The end of the input is treated like `quit`, and the next round takes the closing
            // branch above.
            ended_ = true;
            continue;
        }
        if (runLine(*line, true)) return true;
    }
}

// Counts down the yields of a running tool: with `stop-at 3` two yields pass and the third presses
// STOP.
void Session::onDoEvents(long long) {
    if (!stopAtRemaining_) return;
    if (--*stopAtRemaining_ > 0) return;
    // Cleared before the click: left at 0, the next yield would count to -1 and press the button
    // again.
    stopAtRemaining_.reset();
    std::string what = "stop-at " + std::to_string(stopAtN_) + ": ";
    auto f = forms::findForm(u"frmMain");
    if (!f || !f->isShown()) {
        fail(what + "the tool dialog frmMain is not shown at that yield");
        return;
    }
    forms::Control* stop = nullptr;
    // The button is found by its caption, in upper or lower case, and must be visible, since a
    // user could not press a hidden one.
    for (auto* c : f->controls())
        if (c->kind() == forms::Kind::CommandButton && com::equalsNoCase(c->Caption(), u"STOP") && c->isSeen()) {
            stop = c;
            break;
        }
    if (!stop) {
        fail(what + "frmMain shows no STOP button at that yield");
        return;
    }
    try {
        // An exception must not travel up through the add-in code that yielded, so it is reported
        // here.
        forms::click(*stop);
    } catch (const std::exception& e) {
        fail(what + e.what());
    }
}

std::optional<int> Session::answerMessageBox(const std::u16string& prompt, int buttons, const std::u16string&) {
    // The low three bits hold the button set, the higher ones things like the icon: a yes/no box
    // with a question mark is 4 + 32 = 36, and 36 & 7 gives 4.
    int base = buttons & 7;
    // A plain OK box takes no answer from the queue, so prepared answers stay for the boxes that
    // offer a choice.
    if (base == forms::vbOKOnly) return forms::vbOK;  // nothing to choose
    if (answers_.empty()) {
        if (!options_.interactive) {
            fail("a message box asks \"" + esc(prompt) +
                 "\" and no answer was given (write `answer yes` or `answer no` before the action)");
            return std::nullopt;
        }
        for (;;) {
            // Read straight from the source, because the reply is a bare word and not an action.
            // Other words lead to the same question again, and the end of the input leaves the box
            // unanswered.
            auto text = source_.next("answer yes or no> ");
            if (!text) return std::nullopt;
            std::string t = trim(*text);
            if (t == "yes" || t == "no") {
                answers_.push_back(t == "yes");
                break;
            }
        }
    }
    // Answers are used in the order they were given, so several boxes raised by one action can be
    // prepared in advance.
    bool yes = answers_.front();
    answers_.pop_front();
    // yes and no are mapped to the buttons that the box has: with retry/cancel, yes gives Retry
    // and no gives Cancel. Ignore, and the Cancel of a yes/no/cancel box, are not among the
    // results.
    switch (base) {
    case forms::vbOKCancel: return yes ? forms::vbOK : forms::vbCancel;
    case forms::vbRetryCancel: return yes ? forms::vbRetry : forms::vbCancel;
    case forms::vbAbortRetryIgnore: return yes ? forms::vbRetry : forms::vbAbort;
    default: return yes ? forms::vbYes : forms::vbNo;
    }
}

// Both tests are needed: a modeless form, or one loaded but hidden, does not block the actions
// marked Blocked.
std::shared_ptr<forms::UserForm> Session::modalForm() const {
    for (const auto& f : forms::loadedForms())
        if (f->isShown() && f->isModal()) return f;
    return nullptr;
}

// ---------------------------------------------------------------- actions

void Session::reportCallbackErrors() {
    // State callbacks that fail count as empty answers; say so where a developer looks.
    for (const auto& r : addins_->ribbons()) {
        for (const auto& e : r->callbackErrors())
            std::fprintf(stderr, "tallyvane-host: line %ld: ribbon callback failed: %s\n", current_.number,
                         u8(e).c_str());
        // Cleared once reported, so the next line does not repeat them.
        if (!r->callbackErrors().empty()) r->clearLogs();
    }
}

// Turns an exception from a handler into a failure report. True means the line acted on a dialog;
// a failed line gives false, so nextAction() reads on.
bool Session::runLine(const Line& line, bool inModalLoop) {
    current_ = line;
    // Reports callback errors from a destructor, so it covers a handler that returns and one that
    // throws. In a batch run a failure ends the process before it runs.
    struct Report {
        Session& s;
        ~Report() { s.reportCallbackErrors(); }
    } report{*this};
    try {
        return execute(line, inModalLoop);
    } catch (const Failure& e) {
        fail(e.what());
    } catch (const office::RibbonError& e) {
        fail(u8(e.message()));
    } catch (const com::Error& e) {
        fail(describe(e));
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return false;
}

Session::Handler Session::handlerFor(std::string_view action) {
    // The five actions on a dialog share one handler, which tells them apart by their name again.
    static const std::pair<std::string_view, Handler> table[] = {
        {"new", &Session::actNew},           {"open", &Session::actOpen},         {"save", &Session::actSave},
        {"close", &Session::actClose},       {"workbook", &Session::actWorkbook}, {"sheet", &Session::actSheet},
        {"select", &Session::actSelect},     {"set", &Session::actSet},           {"enter", &Session::actEnter},
        {"print", &Session::actPrint},       {"registry", &Session::actRegistry}, {"ribbon", &Session::actRibbon},
        {"menus", &Session::actMenus},       {"press", &Session::actPress},       {"toggle", &Session::actToggle},
        {"dispatch", &Session::actDispatch}, {"menu", &Session::actMenu},         {"click", &Session::actOnDialog},
        {"type", &Session::actOnDialog},     {"check", &Session::actOnDialog},    {"choose", &Session::actOnDialog},
        {"drag", &Session::actOnDialog},     {"answer", &Session::actAnswer},     {"stop-at", &Session::actStopAt},
        {"dialog", &Session::actDialog},     {"call", &Session::actCall},         {"help", &Session::actHelp},
        {"quit", &Session::actQuit},
    };
    for (const auto& [name, handler] : table)
        if (name == action) return handler;
    return nullptr;
}

bool Session::execute(const Line& line, bool) {
    const std::vector<Token>& t = line.tokens;
    std::string name = u8(t[0].text);
    // A quoted first word is not looked up, so "set" in quotes is an unknown action.
    const ActionInfo* info = t[0].quoted ? nullptr : findAction(name);
    Handler handler = info ? handlerFor(name) : nullptr;
    if (!handler) throw Failure("unknown action \"" + name + "\" (`help` lists the actions)");
    // The handlers index t[1] and t[2] on the strength of this check, so the counts in the table
    // must match what a handler reads.
    int argc = static_cast<int>(t.size()) - 1;
    if (argc < info->minArgs || (info->maxArgs >= 0 && argc > info->maxArgs))
        throw Failure(std::string("usage: ") + info->name + (info->args[0] ? " " : "") + info->args);
    if (info->scope == Scope::Blocked)
        if (auto m = modalForm())
            throw Failure("refused while the dialog " + u8(m->Name()) + " is shown");
    return (this->*handler)(t);
}

namespace {

std::u16string argument(const std::vector<Token>& t) { return t.size() > 1 ? t[1].text : u""; }

// A value of the user's hive as `registry` prints it: binary as hex bytes, a text quoted, a
// number in decimal, "none" when the key or the value is missing.
std::string registryData(const std::u16string& key, const std::u16string& value) {
    // Splits at the first backslash: HKEY_CURRENT_USER\Software gives the root and the subkey
    // Software. A key without a backslash names the root itself, with an empty subkey.
    const auto slash = key.find(u'\\');
    const std::u16string rootName = key.substr(0, slash);
    const std::u16string sub = slash == std::u16string::npos ? u"" : key.substr(slash + 1);
    win::HKEY root = 0;
    if (com::equalsNoCase(rootName, u"HKEY_CURRENT_USER")) root = win::kHkeyCurrentUser;
    else if (com::equalsNoCase(rootName, u"HKEY_LOCAL_MACHINE")) root = win::kHkeyLocalMachine;
    else if (com::equalsNoCase(rootName, u"HKEY_CLASSES_ROOT")) root = win::kHkeyClassesRoot;
    else throw Failure("not a registry root: " + u8(rootName));
    win::HKEY h = 0;
    if (win::RegOpenKeyExW(root, sub.c_str(), 0, win::kKeyRead, &h) != win::kErrorSuccess) return "none";
    // Closes the key on the early returns below as well as on the last one.
    struct Close {
        win::HKEY h;
        ~Close() { win::RegCloseKey(h); }
    } close{h};
    win::DWORD type = 0, size = 0;
    // The first call asks for the type and size alone so that the buffer can be made to fit; the
    // second fetches the bytes.
    if (win::RegQueryValueExW(h, value.c_str(), nullptr, &type, nullptr, &size) != win::kErrorSuccess) return "none";
    std::vector<win::BYTE> data(size);
    if (win::RegQueryValueExW(h, value.c_str(), nullptr, &type, data.data(), &size) != win::kErrorSuccess) return "none";
    // The second call writes back how many bytes it delivered, which can be fewer than announced.
    data.resize(size);
    if (type == win::kRegSz || type == win::kRegExpandSz) {
        std::u16string text;
        // Joins two bytes into a UTF-16 unit, low byte first: 41 00 gives U+0041. An odd last byte
        // is left out.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        return "\"" + esc(text) + "\"";
    }
    if ((type == win::kRegDword && data.size() == 4) || (type == win::kRegQword && data.size() == 8)) {
        unsigned long long n = 0;
        // Goes from the last byte to the first because the number is stored low byte first: 01 02
        // 00 00 gives 0x0201 = 513.
        for (std::size_t i = data.size(); i-- > 0;) n = (n << 8) | data[i];
        return std::to_string(n);
    }
    // Reached by the remaining types and by numbers whose size does not fit their type. A value
    // without data gives an empty text.
    std::string hex;
    char byte[4];
    for (win::BYTE b : data) {
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(b));
        hex += (hex.empty() ? "" : " ") + std::string(byte);
    }
    return hex;
}

}  // namespace

bool Session::actNew(const Args& t) {
    engine_->newWorkbook(argument(t));
    return false;
}

bool Session::actOpen(const Args& t) {
    engine_->openWorkbookFile(scriptRelative(argument(t)).string());
    return false;
}

bool Session::actSave(const Args& t) {
    engine_->saveWorkbookFile(activeWorkbook(), scriptRelative(argument(t)).string());
    return false;
}

bool Session::actClose(const Args&) {
    activeWorkbook()->Close(false);
    return false;
}

bool Session::actWorkbook(const Args& t) {
    excel::WorkbookPtr wb;
    try {
        wb = app_->Workbooks()->Item(argument(t));
    } catch (const com::Error&) {
        throw Failure("no open workbook is named \"" + u8(argument(t)) + "\"");
    }
    // Stands outside the try so that an error while activating keeps its own message and is not
    // reported as a missing workbook.
    wb->Activate();
    return false;
}

bool Session::actSheet(const Args& t) {
    excel::SheetPtr s;
    try {
        s = activeWorkbook()->Sheets()->Item(argument(t));
    } catch (const com::Error&) {
        throw Failure("the active workbook has no sheet \"" + u8(argument(t)) + "\"");
    }
    s->Activate();
    return false;
}

bool Session::actSelect(const Args& t) {
    Resolved r = resolve(t[1]);
    // Done before the second argument is examined, so a bad active cell leaves the new selection
    // in place.
    r.range->Select();
    if (t.size() == 3) {
        Resolved c = resolve(t[2]);
        if (c.ref.areas.size() != 1 || c.ref.cellCount() != 1) throw Failure("the active cell must be one cell");
        // Activating a cell outside the selection would replace the selection with that cell, so
        // the cell must first be shown to lie inside it.
        excel::RangePtr inside = com::orNothing([&] { return app_->Intersect(c.range, r.range); });
        if (!inside) throw Failure("the active cell " + u8(t[2].text) + " lies outside " + u8(t[1].text));
        c.range->Activate();
    }
    return false;
}

bool Session::actSet(const Args& t) {
    Resolved r = resolve(t[1]);
    auto v = parseValue(t[2]);
    // A bare word is refused and not written as text, so forgotten quotes are noticed before the
    // cell changes.
    if (!v) throw Failure("not a value: " + u8(t[2].text) + " (write a text in double quotes)");
    r.range->Value(*v);
    return false;
}

bool Session::actEnter(const Args& t) {
    Resolved r = resolve(t[1]);
    if (r.ref.areas.size() != 1 || r.ref.cellCount() != 1) throw Failure("enter types into one cell");
    std::u16string typed = t[2].text;
    // A bare value is parsed just to check it; what gets typed is the text as written, so 1E+20
    // arrives as those characters and not as a converted number. `empty` is the exception and
    // types nothing.
    if (!t[2].quoted) {
        auto v = parseValue(t[2]);
        if (!v) throw Failure("not a value: " + u8(t[2].text) + " (write a text in double quotes)");
        if (v->isEmpty()) typed.clear();
    }
    excel::EntryResult res = engine_->typeEntry(r.range, typed);
    // A refusal is an outcome to show in the transcript, not a failure of the script line.
    if (!res.accepted) emit("refused: " + esc(res.errorMessage));
    return false;
}

bool Session::actPrint(const Args& t) {
    constexpr std::u16string_view prefix = u"Application.";
    // Searching back from position 0 tests the start of the text alone: Application.StatusBar
    // passes on StatusBar. A quoted argument is read as a reference even if it begins this way.
    if (!t[1].quoted && t[1].text.rfind(prefix, 0) == 0)
        doPrintSetting(t[1].text.substr(prefix.size()));
    else
        doPrint(t[1]);
    return false;
}

bool Session::actRegistry(const Args& t) {
    emit("registry " + u8(t[1].text) + " " + u8(t[2].text) + " = " + registryData(t[1].text, t[2].text));
    return false;
}

bool Session::actRibbon(const Args&) {
    if (!ribbonEnabled_)
        throw Failure("version " + u8(options_.version) + " has no ribbon; the add-in uses the menus (`menus`)");
    emitBlock(addins_->renderRibbons());
    return false;
}

bool Session::actMenus(const Args&) {
    emitBlock(bars_->describe());
    return false;
}

bool Session::actPress(const Args& t) {
    // If the command shows a modal dialog, nextAction() consumes the following script lines before
    // this call returns.
    addins_->press(argument(t));
    return false;
}

bool Session::actToggle(const Args& t) {
    addins_->toggle(argument(t), parseOnOff(t[2]));
    return false;
}

bool Session::actDispatch(const Args& t) {
    doDispatch(argument(t));
    return false;
}

bool Session::actMenu(const Args& t) {
    bars_->click(argument(t));
    return false;
}

bool Session::actOnDialog(const Args& t) {
    // "frmMain.cmdYes" names the form; a bare control name is on the dialog on top.
    const std::string name = u8(t[0].text);
    const std::u16string arg1 = argument(t);
    std::u16string form, control = arg1;
    if (auto dot = arg1.find(u'.'); dot != std::u16string::npos) {
        form = arg1.substr(0, dot);
        control = arg1.substr(dot + 1);
    }
    if (!forms::topForm()) throw Failure("no dialog is shown");
    forms::Action a;
    // type and check may read t[2] because the action table demands two arguments for them.
    if (name == "click") a = forms::Action::Click(form, control);
    else if (name == "type") a = forms::Action::Type(form, control, t[2].text);
    else if (name == "check") a = forms::Action::Check(form, control, parseOnOff(t[2]));
    else if (name == "choose") a = forms::Action::Choose(form, control);
    else a = forms::Action::Drag(form, control);
    forms::perform(a);
    // The one handler that returns true: the dialog may have changed or closed, so nextAction()
    // must give control back to the loop that waits on it.
    return true;
}

bool Session::actAnswer(const Args& t) {
    const std::u16string arg1 = argument(t);
    // Queued until a message box with a choice takes it, which may be several lines later.
    if (com::equalsNoCase(arg1, u"yes")) answers_.push_back(true);
    else if (com::equalsNoCase(arg1, u"no")) answers_.push_back(false);
    else throw Failure("expected yes or no, not \"" + u8(arg1) + "\"");
    return false;
}

bool Session::actStopAt(const Args& t) {
    auto v = parseValue(t[1]);
    // The range first: converting a larger number to an integer is undefined.
    if (t[1].quoted || !v || !v->isNumber() || v->asDouble() < 1 || v->asDouble() > 1e15 ||
        v->asDouble() != static_cast<long long>(v->asDouble()))
        throw Failure("stop-at takes a whole number of yields from 1");
    // stopAtN_ keeps the number for messages while stopAtRemaining_ counts down. A further
    // `stop-at` replaces a count still running.
    stopAtN_ = static_cast<long long>(v->asDouble());
    stopAtRemaining_ = stopAtN_;
    return false;
}

bool Session::actDialog(const Args&) {
    auto top = forms::topForm();
    if (!top) throw Failure("no dialog is shown");
    emitBlock(forms::renderDialog(*top));
    return false;
}

bool Session::actCall(const Args& t) {
    doCall(t);
    return false;
}

bool Session::actHelp(const Args&) {
    emitBlock(helpText());
    return false;
}

bool Session::actQuit(const Args&) {
    // Seen by the loops in run() and nextAction(); given inside a dialog, it makes the latter
    // close what is still open.
    ended_ = true;
    return false;
}

void Session::doPrintSetting(const std::u16string& name) {
    Variant v;
    // Names must match exactly, case included. Settings that are enumerations are printed as their
    // numbers.
    if (name == u"DisplayAlerts") v = Variant(app_->DisplayAlerts());
    else if (name == u"ScreenUpdating") v = Variant(app_->ScreenUpdating());
    else if (name == u"EnableEvents") v = Variant(app_->EnableEvents());
    else if (name == u"EnableCancelKey") v = Variant(static_cast<double>(app_->EnableCancelKey()));
    else if (name == u"Calculation") v = Variant(static_cast<double>(app_->Calculation()));
    else if (name == u"StatusBar") v = app_->StatusBar();
    else if (name == u"AutoCorrect.ReplaceText") v = Variant(com::must(app_->AutoCorrect())->ReplaceText());
    else
        throw Failure("no such application setting: " + u8(name) +
                      " (DisplayAlerts, ScreenUpdating, EnableEvents, EnableCancelKey, Calculation, StatusBar, "
                      "AutoCorrect.ReplaceText)");
    emit("Application." + u8(name) + " = " + formatValue(v));
}

// Throws instead of returning null, so callers can use the result without a check.
excel::WorkbookPtr Session::activeWorkbook() {
    auto wb = app_->ActiveWorkbook();
    if (!wb) throw Failure("no workbook is open");
    return wb;
}

fs::path Session::scriptRelative(const std::u16string& path) const {
    fs::path p(u8(path));
    return p.is_absolute() ? p : scriptDir_ / p;
}

excel::WorksheetPtr Session::worksheetFor(const Reference& ref) {
    // Asked for first even when the reference names no sheet, so a missing workbook gets its own
    // message and not one about the sheet.
    auto wb = activeWorkbook();
    excel::SheetPtr s;
    if (ref.sheet) {
        try {
            s = wb->Sheets()->Item(*ref.sheet);
        } catch (const com::Error&) {
            throw Failure("the active workbook has no sheet \"" + u8(*ref.sheet) + "\"");
        }
    } else {
        s = app_->ActiveSheet();
    }
    // The cast gives null for a sheet of another kind and also when there is no sheet; in the
    // second case the name in the message stays empty.
    auto ws = std::dynamic_pointer_cast<excel::Worksheet>(s);
    if (!ws) throw Failure("the sheet \"" + (s ? u8(s->Name()) : std::string()) + "\" is not a worksheet");
    return ws;
}

// Returns the parsed reference beside the range, because callers count its cells or walk its
// areas.
Session::Resolved Session::resolve(const Token& t) {
    auto ref = parseReference(t.text);
    if (!ref) throw Failure("not a cell or range reference: " + u8(t.text));
    Resolved r;
    r.ref = *ref;
    r.sheet = worksheetFor(*ref);
    // The sheet is already settled, so the address goes without it and in normalized form: C9:A1
    // is passed as A1:C9.
    r.range = r.sheet->Range(ref->address());
    return r;
}

void Session::doPrint(const Token& t) {
    Resolved r = resolve(t);
    // Whole rows and columns are printed as far as the sheet is used.
    auto used = r.sheet->UsedRange();
    int64_t ur1 = used->Row(), uc1 = used->Column();
    // Last row and column are inclusive: 5 used rows from row 3 end at 3 + 5 - 1 = 7.
    int64_t ur2 = ur1 + used->RowsCount() - 1, uc2 = uc1 + used->ColumnsCount() - 1;
    for (Area a : r.ref.areas) {
        // Without this cut B:B would print 1048576 lines; with used rows 3 to 7 it prints B3 to
        // B7. The named columns are kept even where they lie outside the used range.
        if (a.wholeColumns) a.row1 = std::max(a.row1, ur1), a.row2 = std::min(a.row2, ur2);
        if (a.wholeRows) a.col1 = std::max(a.col1, uc1), a.col2 = std::min(a.col2, uc2);
        // Runs along each row first: A1:B2 prints A1, B1, A2, B2.
        for (int64_t row = a.row1; row <= a.row2; ++row)
            for (int64_t col = a.col1; col <= a.col2; ++col) {
                std::u16string name = cellName(row, col);
                emit(u8(name) + " = " + formatValue(r.sheet->Range(name)->Value()));
            }
    }
}

std::shared_ptr<com::Object> Session::addinObject() {
    std::shared_ptr<office::COMAddIn> a;
    try {
        a = addins_->Item(Variant(progId_));
    } catch (const com::Error&) {
        throw Failure("the add-in " + u8(progId_) + " is not listed");
    }
    auto obj = a->instance();
    if (!obj) throw Failure("the add-in " + u8(progId_) + " is not connected");
    // Checked here so that doDispatch() and doCall() can cast the object by reference without a
    // test of their own.
    if (!dynamic_cast<com::Dispatchable*>(obj.get()))
        throw Failure("the add-in object of " + u8(progId_) + " has no automation interface");
    return obj;
}

void Session::doDispatch(const std::u16string& id) {
    auto obj = addinObject();
    std::u16string tag;
    // Looks up the tag that goes with the id. An id that no ribbon knows is no error here: the
    // handler is then called with an empty tag.
    for (const auto& r : addins_->ribbons()) {
        office::HostCall call;
        if (auto info = r->control(id)) {
            tag = info->tag;
            break;
        }
    }
    com::Args args{Variant(std::make_shared<office::IRibbonControl>(id, tag, app_))};
    office::HostCall call;
    // An error from the handler goes up to runLine() and counts as a failure, unlike in doCall(),
    // which prints it.
    dynamic_cast<com::Dispatchable&>(*obj).dispatch().invoke(u"RibbonHandler", args);
}

void Session::doCall(const std::vector<Token>& t) {
    com::Args args;
    // t[0] is `call` and t[1] the method, so arguments start at index 2; the message below numbers
    // them from 1, hence i - 1.
    for (size_t i = 2; i < t.size(); ++i) {
        // Values are tried first. A bare A1 is no value and is passed as a range, while "A1" in
        // quotes is passed as a text.
        if (auto v = parseValue(t[i])) {
            args.push_back(*v);
        } else if (parseReference(t[i].text)) {
            args.emplace_back(resolve(t[i]).range);
        } else {
            throw Failure("argument " + std::to_string(i - 1) + " (" + u8(t[i].text) +
                          ") is neither a value nor a range reference");
        }
    }
    auto obj = addinObject();
    try {
        office::HostCall call;
        Variant result = dynamic_cast<com::Dispatchable&>(*obj).dispatch().invoke(t[1].text, args);
        emit("result: " + formatValue(result));
    } catch (const com::Error& e) {
        // An error raised by the method is a result the script can show: it is written to the
        // transcript and the run goes on.
        std::u16string d = e.description().empty() ? com::defaultDescription(e.number()) : e.description();
        emit("error: " + std::to_string(e.number()) + " " + esc(d));
    }
}

}  // namespace host
