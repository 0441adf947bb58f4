// The text-file writer's file calls on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/system.h"

namespace win::sys {

namespace {

// A used-up quota is reported as a full disk, so callers have one code to test for both.
int normalised(int err) { return err == EDQUOT ? ENOSPC : err; }

}  // namespace

PathKind pathKind(const std::string& path, bool followLinks) {
    struct stat st{};
    // Any failure counts as Missing, a folder that may not be searched included. Link can come
    // only from lstat, as stat reports what the link leads to.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return PathKind::Missing;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    if (S_ISLNK(st.st_mode)) return PathKind::Link;
    return PathKind::File;
}

int openForWriting(const std::string& path, bool exclusive, int& err) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. Without
    // exclusive, an existing file is emptied at once, before anything is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : 0), 0666);
    if (fd < 0) err = normalised(errno);
    return fd;
}

bool writeAll(int fd, const std::string& bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // write may take only part: after 60 of 100 bytes, the loop goes on at offset 60. A
            // result of 0 sets no errno, so EIO stands in, and stopping avoids an endless loop.
            err = n < 0 ? normalised(errno) : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool closeFile(int fd) { return ::close(fd) == 0; }

bool syncAndClose(int fd) {
    bool ok = ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when the sync
    // failed.
    return (::close(fd) == 0) && ok;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

// Both ways need the two names on the same file system, as neither rename nor link crosses to
// another.
bool moveFile(const std::string& from, const std::string& to, bool replace, int& err) {
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
        err = normalised(errno);
        return false;
    }
    // a hard link fails on a name that exists, where a rename would replace it
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = normalised(errno);
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

}  // namespace win::sys
