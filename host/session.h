#pragma once
// One run of the host program: the spreadsheet engine, the add-ins it loaded,
// and the user, who is a script or a person at the terminal.
#include <deque>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/excel/engine.h"
#include "platform/forms/forms.h"
#include "platform/office/com_addins.h"
#include "platform/office/command_bars.h"

namespace host {

struct Options {
    std::u16string version = u"16.0";
    std::filesystem::path userDir;
    std::filesystem::path addin;
    std::vector<std::filesystem::path> extraUi;
    std::vector<std::filesystem::path> open;
    std::optional<std::string> script;  // a file, or "-" for standard input
    bool interactive = false;           // a person types the actions at a prompt
};

// Where the actions come from: a file read whole, or a stream read line by line.
class LineSource {
public:
    static LineSource fromLines(std::vector<std::string> lines);
    static LineSource fromStream(std::istream& in, bool prompt);
    // The next line (without its line break); nullopt at the end.
    std::optional<std::string> next(const std::string& prompt);
    long lineNumber() const { return number_; }

private:
    std::vector<std::string> lines_;
    std::istream* in_ = nullptr;
    bool prompt_ = false;
    long number_ = 0;
};

class Session : public forms::UserAgent, public forms::Observer {
public:
    Session(Options options, LineSource source);
    ~Session() override;

    // Starts the host and the add-ins, runs every action and shuts down. Returns the exit
    // status (a failed script line ends the process with status 1 at once).
    int run();

    // forms::UserAgent
    bool nextAction(forms::UserForm& waiting) override;
    void onDoEvents(long long turn) override;
    std::optional<int> answerMessageBox(const std::u16string& prompt, int buttons,
                                        const std::u16string& title) override;

    // forms::Observer
    void formShown(const forms::UserForm& f) override;
    void formClosed(const forms::UserForm& f) override;
    void captionChanged(const forms::Control& c, const std::u16string& before) override;
    void messageBoxAsked(const std::u16string& prompt, int buttons, const std::u16string& title) override;
    void messageBoxAnswered(int answer) override;
    void handlerFailed(const forms::UserForm& f, const std::string& event, const com::Error& e) override;

private:
    struct Line {
        long number = 0;
        std::string text;
        std::vector<Token> tokens;
    };

    void startUp();
    void registerModule();
    void shutDown();

    // Reads the next line with an action; nullopt at the end of the script.
    std::optional<Line> readLine();
    // Runs one line; failures are reported (and end a script). True when the line was a
    // user action on a dialog (a modal loop's turn).
    bool runLine(const Line& line, bool inModalLoop);
    bool execute(const Line& line, bool inModalLoop);
    [[noreturn]] void fatalStartUp(const std::string& why);
    void fail(const std::string& why);

    void emit(const std::string& line);
    void emitBlock(const std::string& lines);

    // Workbook helpers.
    excel::WorksheetPtr worksheetFor(const Reference& ref);
    struct Resolved {
        Reference ref;
        excel::WorksheetPtr sheet;
        excel::RangePtr range;
    };
    Resolved resolve(const Token& t);
    excel::WorkbookPtr activeWorkbook();
    std::filesystem::path scriptRelative(const std::u16string& path) const;

    // One handler per action; true when the action was a user action on a dialog.
    using Args = std::vector<Token>;
    using Handler = bool (Session::*)(const Args& t);
    static Handler handlerFor(std::string_view action);
    bool actNew(const Args& t);
    bool actOpen(const Args& t);
    bool actSave(const Args& t);
    bool actClose(const Args& t);
    bool actWorkbook(const Args& t);
    bool actSheet(const Args& t);
    bool actSelect(const Args& t);
    bool actSet(const Args& t);
    bool actEnter(const Args& t);
    bool actPrint(const Args& t);
    bool actRegistry(const Args& t);
    bool actRibbon(const Args& t);
    bool actMenus(const Args& t);
    bool actPress(const Args& t);
    bool actToggle(const Args& t);
    bool actDispatch(const Args& t);
    bool actMenu(const Args& t);
    bool actOnDialog(const Args& t);
    bool actAnswer(const Args& t);
    bool actStopAt(const Args& t);
    bool actDialog(const Args& t);
    bool actCall(const Args& t);
    bool actHelp(const Args& t);
    bool actQuit(const Args& t);

    void doPrint(const Token& t);
    void doPrintSetting(const std::u16string& name);
    void doCall(const std::vector<Token>& tokens);
    void doDispatch(const std::u16string& id);
    std::shared_ptr<com::Object> addinObject();
    std::shared_ptr<forms::UserForm> modalForm() const;
    void closeShownForms();
    void reportCallbackErrors();

    Options options_;
    LineSource source_;
    std::filesystem::path scriptDir_;
    std::shared_ptr<excel::Engine> engine_;
    std::shared_ptr<excel::Application> app_;
    std::shared_ptr<office::COMAddIns> addins_;
    std::shared_ptr<office::CommandBars> bars_;
    std::u16string progId_;  // the add-in of --addin
    bool ribbonEnabled_ = true;

    Line current_;       // the line being run (for error messages)
    bool ended_ = false;  // end of the script or `quit`
    bool failed_ = false;
    std::deque<bool> answers_;
    std::optional<long long> stopAtRemaining_;
    long long stopAtN_ = 0;
    std::optional<std::string> lastStatus_;
    std::weak_ptr<forms::UserForm> closing_;  // the dialog closed at the end of the script
    int closeAttempts_ = 0;
};

// The actions with their arguments, for `help`.
std::string helpText();

}  // namespace host
