// The text-file writer; the file calls it makes are each system's own (system.h).
#include "platform/win/textfile.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/com/error.h"
#include "platform/win/module.h"
#include "platform/win/system.h"

namespace win {

namespace {

// Windows-1252 for the bytes 0x80-0x9F; the rest of 0x00-0xFF is Latin-1.
char ansiByte(char16_t c) {
    // Code units 0x80-0x9F are not passed through: they go on to the table, match nothing there
    // and become '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The index gives the byte: 0x20AC at 0 becomes 0x80, 0x2122 at 25 becomes 0x99. Zero entries
    // are bytes with no character assigned and are skipped.
    for (int i = 0; i < 32; ++i)
        if (high[i] && high[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

std::string textBytes(std::u16string_view text, bool unicode) {
    std::string out;
    if (unicode) {
        out.reserve(text.size() * 2);
        // Low byte first, matching the FF FE mark that CreateTextFile writes. Surrogate pairs need
        // no special care, as both halves are written as they stand.
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A surrogate pair is one character, so its second half is skipped and the pair gives a
        // single '?'. A lone half also gives one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        out += ansiByte(c);
    }
    return out;
}

// Turns a C library error number into a numbered runtime error. The cases have no break, so they
// rely on raiseError not returning.
[[noreturn]] void raiseFor(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: com::raiseError(76, u"Path not found");
        case EACCES:
        case EPERM:
        case EROFS: com::raiseError(70, u"Permission denied");
        case EEXIST: com::raiseError(58, u"File already exists");
        case ENOSPC: com::raiseError(61, u"Disk full");
        default: com::raiseError(75, u"Path/File access error");
    }
}

}  // namespace

std::unique_ptr<TextFile> CreateTextFile(std::u16string_view path, bool overwrite, bool unicode, bool atomic) {
    using sys::PathKind;
    std::string target = nativePath(path);
    if (target.empty() || target.back() == '/') com::raiseError(76, u"Path not found");
    std::string::size_type slash = target.rfind('/');
    // "a.txt" gives ".", "/a.txt" keeps "/", and "/tmp/a.txt" gives "/tmp".
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    if (dir.size() == 2 && dir[1] == ':') dir += '/';  // "C:" alone would be the drive's current folder
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // Links are not followed here, so a link is seen as itself; the folder check below does follow
    // them, so a linked folder is accepted.
    const PathKind existing = sys::pathKind(target, false);
    if (existing == PathKind::Folder) com::raiseError(75, u"Path/File access error");
    // a link in the way is never written through; the atomic way replaces the link itself
    if (existing == PathKind::Link && !atomic) com::raiseError(75, u"Path/File access error");
    if (existing != PathKind::Missing && !overwrite) com::raiseError(58, u"File already exists");
    if (sys::pathKind(dir, true) != PathKind::Folder) com::raiseError(76, u"Path not found");

    std::unique_ptr<TextFile> f(new TextFile());
    f->unicode_ = unicode;
    f->atomic_ = atomic;
    f->overwrite_ = overwrite;
    f->target_ = target;
    int err = 0;
    if (atomic) {
        std::random_device rd;
        // Only a name clash is retried with a new random suffix; other errors are raised at once.
        for (int attempt = 0; attempt < 100 && f->fd_ < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(rd()));
            // The temporary file sits in the target's own folder, so the final move never leaves
            // it. For "a.txt" a name looks like "./.a.txt.00001a2b.tmp".
            std::string temp = dir + "/." + base + suffix + ".tmp";
            // A fresh name, created here and now: a link or file planted under it makes this fail.
            int fd = sys::openForWriting(temp, true, err);
            if (fd >= 0) {
                f->fd_ = fd;
                f->temp_ = temp;
            } else if (err != EEXIST) {
                raiseFor(err);
            }
        }
        if (f->fd_ < 0) com::raiseError(75, u"Path/File access error");
    } else {
        // Without overwrite the open is exclusive, so a file that appears after the check above is
        // still not emptied but reported as error 58.
        int fd = sys::openForWriting(target, !overwrite, err);
        if (fd < 0) raiseFor(err);
        f->fd_ = fd;
    }
    if (unicode) f->put("\xFF\xFE");
    return f;
}

// Reached with an open descriptor only when Close was not called. An atomic file is then
// abandoned, its temporary file removed and the target left untouched; a plain one keeps what was
// written.
TextFile::~TextFile() {
    if (fd_ < 0) return;
    sys::closeFile(fd_);
    if (atomic_) sys::removeFile(temp_);
}

void TextFile::put(const std::string& bytes) {
    if (fd_ < 0) com::raiseError(54, u"Bad file mode");
    int err = 0;
    if (!sys::writeAll(fd_, bytes, err)) {
        if (err == ENOSPC) com::raiseError(61, u"Disk full");
        com::raiseError(57, u"Device I/O error");
    }
}

void TextFile::Close() {
    if (fd_ < 0) return;  // closing twice is harmless
    int fd = fd_;
    // Cleared before anything can raise, so after a failed Close the descriptor is not closed a
    // second time and later writes get error 54.
    fd_ = -1;
    if (!atomic_) {
        if (!sys::closeFile(fd)) com::raiseError(57, u"Device I/O error");
        return;
    }
    // The new file is whole on the disk before it takes the name; a file that appeared under
    // the name meanwhile is replaced only when overwriting.
    int err = 0;
    // The move runs only if the sync succeeded. A failed sync leaves err at 0, which ends in error
    // 57 below.
    const bool ok = sys::syncAndClose(fd) && sys::moveFile(temp_, target_, overwrite_, err);
    if (!ok) {
        // The destructor does nothing once fd_ is -1, so the temporary file has to be removed
        // here.
        sys::removeFile(temp_);
        if (err == EEXIST) com::raiseError(58, u"File already exists");
        if (err == EISDIR) com::raiseError(75, u"Path/File access error");
        if (err) raiseFor(err);
        com::raiseError(57, u"Device I/O error");
    }
}

void TextFile::Write(std::u16string_view text) { put(textBytes(text, unicode_)); }

void TextFile::WriteLine(std::u16string_view text) {
    // Text and line end are joined first and go out in one put. In Unicode, "a" becomes 61 00 0D
    // 00 0A 00.
    std::u16string line(text);
    line += u"\r\n";
    put(textBytes(line, unicode_));
}

}  // namespace win
