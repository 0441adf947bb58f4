// The text-file writer's file calls on Windows: the runtime's descriptors in binary mode
// (text mode would turn every LF into CR LF), and MoveFileExW for the replace, which a
// plain rename does not do there.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/com/text.h"
#include "platform/win/system.h"

namespace win::sys {

namespace {

// wchar_t is 16 bits here, so the UTF-16 units are copied one for one, surrogate pairs included.
std::wstring wide(std::string_view utf8) {
    std::u16string s = com::fromUtf8(utf8);
    std::wstring w(s.begin(), s.end());
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
}

// The error of the last system call, as the C library's number.
int lastErrno() {
    // Has to run straight after the failed call, since a later system call may overwrite the
    // value.
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

}  // namespace

PathKind pathKind(const std::string& path, bool followLinks) {
    const DWORD a = ::GetFileAttributesW(wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    // Tested before the folder bit, because a link to a folder carries both bits and has to count
    // as a link here.
    if (!followLinks && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return PathKind::Link;
    return a & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
}

int openForWriting(const std::string& path, bool exclusive, int& err) {
    // With _O_EXCL an existing file makes the open fail with EEXIST; without it the file is
    // emptied.
    int fd = ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT | (exclusive ? _O_EXCL : 0),
                      _S_IREAD | _S_IWRITE);
    if (fd < 0) err = errno;
    return fd;
}

bool writeAll(int fd, const std::string& bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the count within the int that _write returns: 2.5 MiB goes
        // out as 1, 1 and 0.5.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        int n = ::_write(fd, bytes.data() + done, chunk);
        if (n <= 0) {
            // A write of zero bytes sets no errno, and going on would loop forever.
            err = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

bool syncAndClose(int fd) {
    bool ok = ::_commit(fd) == 0;
    // The close stands first so that it runs even when the commit failed.
    return (::_close(fd) == 0) && ok;
}

void removeFile(const std::string& path) { ::_wunlink(wide(path).c_str()); }

bool moveFile(const std::string& from, const std::string& to, bool replace, int& err) {
    if (pathKind(to, false) == PathKind::Folder) {
        err = EISDIR;
        return false;
    }
    // Without the replace flag an existing target makes the call fail, which lastErrno turns into
    // EEXIST.
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                      MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)))
        return true;
    err = lastErrno();
    return false;
}

}  // namespace win::sys
