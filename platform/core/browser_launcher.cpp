/*
 * Starts xdg-open on the address without waiting for it, and keeps each child's pid until
 * reapFinished collects it after it exits.
 */
#include "core/browser_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

bool BrowserLauncher::open(const std::string& url) {
    std::string address = url;
    char program[] = "xdg-open";
    char* argv[] = {program, address.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    m_children.push_back(pid);
    return true;
}

void BrowserLauncher::reapFinished() {
    // With WNOHANG waitpid returns 0 only while the child still runs; once it is reaped, or on an
    // error, the pid is dropped.
    std::erase_if(m_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace platform
