// Opening a web address: xdg-open hands it to the desktop's browser. The
// address goes as one argument of an argument vector, never through a shell.
#include <spawn.h>
#include <sys/wait.h>

#include "x11/x11_platform.h"

extern char** environ;

namespace platform::x11 {

bool X11Backend::openUrl(const std::string& url) {
    std::string address = url;
    char program[] = "xdg-open";
    char* argv[] = {program, address.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;  // no xdg-open on PATH
    m_children.push_back(pid);
    return true;
}

// Called on each turn of the event loop, so a finished xdg-open does not
// linger as a zombie.
void X11Backend::reapChildren() {
    std::erase_if(m_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace platform::x11
