// Runs a host script against the add-in module, as tallyvane-host does, and writes every
// dialog page the script closed (and every message box asked) as a page file, in order:
// OUT/01.json, OUT/02.json, ... The page shower of the Windows build draws them.
//   tv_export_pages OUT SCRIPT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/session.h"
#include "tools/screenshots/page_file.h"

namespace {

namespace fs = std::filesystem;

class Exporter : public forms::Observer {
public:
    explicit Exporter(fs::path out) : out_(std::move(out)) {}
    // A page is written as it was last seen: when it closes.
    void formClosed(const forms::UserForm& f) override { save(pages::write(f)); }
    void messageBoxAsked(const std::u16string& prompt, int buttons, const std::u16string& title) override {
        save(pages::writeMessageBox(prompt, buttons, title));
    }
    bool failed() const { return failed_; }

private:
    void save(const std::string& text) {
        char name[24];
        std::snprintf(name, sizeof name, "%02d.json", ++count_);
        std::ofstream file(out_ / name, std::ios::binary);
        if (!(file << text)) failed_ = true;
    }
    fs::path out_;
    int count_ = 0;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tv_export_pages OUT SCRIPT\n");
        return 2;
    }
    fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tv_export_pages: cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    host::Options options;
    options.addin = TV_DEFAULT_ADDIN;
    options.script = argv[2];
    options.userDir = fs::temp_directory_path() / ("tallyvane-pages-" + std::to_string(std::random_device{}()));
    fs::create_directories(options.userDir, ec);
    Exporter exporter(out);
    forms::addObserver(&exporter);
    int status;
    {
        host::Session session(std::move(options), host::LineSource::fromLines(std::move(lines)));
        status = session.run();
    }
    forms::removeObserver(&exporter);
    return status != 0 ? status : exporter.failed() ? 1 : 0;
}
