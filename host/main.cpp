// tallyvane-host: stands in for the spreadsheet application and its user.
// See host/README.md for the command line, the script and the transcript.
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/addin_module.h"
#include "host/session.h"
#include "platform/com/text.h"

namespace fs = std::filesystem;

#ifndef TV_ADDIN_FILE_NAME
#define TV_ADDIN_FILE_NAME "libtallyvane.so"
#endif
#ifndef TV_DEFAULT_ADDIN
#define TV_DEFAULT_ADDIN ""
#endif
#ifndef TV_SAMPLE_WORKBOOK
#define TV_SAMPLE_WORKBOOK ""
#endif

namespace {

const char kUsage[] =
    "usage: tallyvane-host [--version-string V] [--user-dir DIR] [--addin PATH] [--extra-ui FILE]...\n"
    "                      [--open FILE]... [SCRIPT | -]\n";

// Being noreturn, it lets callers such as defaultUserDir and take end without a return value.
[[noreturn]] void badCommandLine(const std::string& why) {
    std::fprintf(stderr, "tallyvane-host: %s\n%s", why.c_str(), kUsage);
    std::exit(2);
}


// The first of the candidates that exists, else the last one given.
fs::path firstExisting(const std::vector<fs::path>& candidates) {
    for (const auto& p : candidates) {
        std::error_code ec;
        // With the error code passed in, a candidate that cannot be examined counts as absent
        // instead of throwing.
        if (!p.empty() && fs::is_regular_file(p, ec)) return p;
    }
    // The last candidate comes back even though it does not exist, so a caller that needs a real
    // file has to test the result again.
    return candidates.empty() ? fs::path() : candidates.back();
}

fs::path defaultUserDir() {
    // A variable that is set but empty counts as unset; otherwise the folder would become a
    // relative path.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "tallyvane";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "tallyvane";
    badCommandLine("neither XDG_CONFIG_HOME nor HOME is set: give --user-dir");
}

}  // namespace

// Reads the command line, fills in defaults for what was not given, chooses where the script lines
// come from and hands everything to a Session, whose result is the exit code. A bad command line
// or an unreadable script ends with 2 before any session exists.
int main(int argc, char** argv) {
#ifdef _WIN32
    // The transcript is the same bytes on every system: no CR LF translation.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    host::Options opt;
    bool haveUserDir = false, haveAddin = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits --open=a=b.json at the first = into --open and a=b.json. Arguments without
        // leading dashes are left whole, so a script's path may contain = as well.
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            inlineValue = true;
        }
        // Gives the current option its value: the part after =, even when that is empty, or else
        // the next argument, which is consumed by advancing i. It must be called once per option.
        auto take = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) badCommandLine(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("\n", stdout);
            std::fputs(host::helpText().c_str(), stdout);
            return 0;
        } else if (a == "--version-string") {
            opt.version = com::fromUtf8(take());
        } else if (a == "--user-dir") {
            opt.userDir = take();
            haveUserDir = true;
        } else if (a == "--addin") {
            opt.addin = take();
            haveAddin = true;
        } else if (a == "--extra-ui") {
            opt.extraUi.emplace_back(take());
        } else if (a == "--open") {
            opt.open.emplace_back(take());
        } else if (a != "-" && a.rfind("-", 0) == 0) {
            // A lone - is let through, since it names standard input as the script.
            badCommandLine("unknown option " + a);
        } else if (opt.script) {
            badCommandLine("more than one script: " + *opt.script + " and " + a);
        } else {
            opt.script = a;
        }
    }
    // Catches --user-dir= with nothing after it, which would otherwise pass for a folder.
    if (opt.userDir.empty() && haveUserDir) badCommandLine("--user-dir needs a folder");
    if (!haveUserDir) opt.userDir = defaultUserDir();

    const fs::path exeDir = host::programFolder();
    // Tests the flag and not the path, so an --addin given with an empty value is kept rather than
    // replaced by the search.
    if (!haveAddin)
        opt.addin = firstExisting({exeDir / TV_ADDIN_FILE_NAME, exeDir / ".." / "addin" / TV_ADDIN_FILE_NAME,
                                   fs::path(TV_DEFAULT_ADDIN)});

    host::LineSource source = host::LineSource::fromLines({});
    if (opt.script && *opt.script != "-") {
        std::ifstream in(*opt.script, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tallyvane-host: cannot read the script %s\n", opt.script->c_str());
            return 2;
        }
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Reaching the end of the file also stops the loop, but only a real read error sets bad();
        // without this test a half-read script would run.
        if (in.bad()) {
            std::fprintf(stderr, "tallyvane-host: cannot read the script %s\n", opt.script->c_str());
            return 2;
        }
        source = host::LineSource::fromLines(std::move(lines));
    } else {
        // Prompting needs both no script argument and a terminal. With - the lines come from
        // standard input too, but never interactively.
        opt.interactive = !opt.script && isatty(STDIN_FILENO);
        source = host::LineSource::fromStream(std::cin, opt.interactive);
    }

    // The sample opens only when neither a script nor a workbook was named, so a script starts
    // with just the workbooks it was given.
    if (!opt.script && opt.open.empty()) {
        fs::path sample = firstExisting({exeDir / "sample.json", fs::path(TV_SAMPLE_WORKBOOK)});
        std::error_code ec;
        if (fs::is_regular_file(sample, ec))
            opt.open.push_back(sample);
        else
            std::fprintf(stderr, "tallyvane-host: the sample workbook is missing; no workbook is open\n");
    }
    if (opt.interactive) std::fputs("Tallyvane host: type `help` for the actions, `quit` to end.\n", stdout);

    // Both opt and source are moved from here and must not be read afterwards.
    host::Session session(std::move(opt), std::move(source));
    return session.run();
}
