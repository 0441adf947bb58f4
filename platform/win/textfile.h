#pragma once
// The scripting runtime's text-file writer: CreateTextFile, then Write /
// WriteLine and Close. A Unicode file is UTF-16LE and starts with the mark
// FF FE; an ANSI file is Windows-1252, characters it lacks written as "?".
// Line breaks are CR LF.
#include <memory>
#include <string>
#include <string_view>

namespace win {

class TextFile {
public:
    ~TextFile();  // a file not closed: an atomic one is discarded, a direct one closed as written so far
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void Write(std::u16string_view text);
    void WriteLine(std::u16string_view text = {});  // text then CR LF
    // Finishes the file; for an atomic file this is when it replaces the old one.
    void Close();

private:
    friend std::unique_ptr<TextFile> CreateTextFile(std::u16string_view, bool, bool, bool);
    TextFile() = default;
    void put(const std::string& bytes);
    int fd_ = -1;
    bool unicode_ = false;
    bool atomic_ = false;
    bool overwrite_ = true;
    std::string target_;
    std::string temp_;
};

// Creates the file at path (Windows-style path accepted, see module.h). An
// existing file is an error 58 "File already exists" unless overwrite is True.
// Other failures raise com::Error: 76 "Path not found" (no such folder), 70
// "Permission denied", 75 "Path/File access error" (a folder or a link is in
// the way). The final name is never opened through a symbolic link.
// atomic: the text goes to a new temporary file in the same folder (created
// exclusively, links not followed), renamed over path at Close, so that path
// holds either the old file or the whole new one, never a part.
// Write and Close raise 57 "Device I/O error" when the disk refuses the bytes;
// using a closed file raises 54 "Bad file mode".
std::unique_ptr<TextFile> CreateTextFile(std::u16string_view path, bool overwrite = true, bool unicode = false,
                                         bool atomic = false);

}  // namespace win
