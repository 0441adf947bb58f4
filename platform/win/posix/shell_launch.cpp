// The desktop's opener on Linux: xdg-open, started directly (no command shell in between).
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/com/text.h"
#include "platform/win/system.h"

extern char** environ;

namespace win::sys {

bool launchWebAddress(const std::u16string& address) {
    std::string url = com::toUtf8(address);
    char program[] = "xdg-open";
    char* argv[] = {program, url.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    // The opener returns at once or hands over to the browser; reap it so it
    // leaves no zombie, without making the caller wait.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace win::sys
