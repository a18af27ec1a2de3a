#pragma once
// Opening a web address: xdg-open hands it to the desktop's browser. The
// address goes as one argument of an argument vector, never through a shell.
// Every real desktop opens addresses this way; each keeps one launcher.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class BrowserLauncher {
public:
    // False when xdg-open could not be started (none on PATH).
    bool open(const std::string& url);
    // Called on each turn of the event loop, so that a finished xdg-open
    // does not linger as a zombie.
    void reapFinished();

private:
    std::vector<pid_t> m_children;  // xdg-open processes not yet reaped
};

}  // namespace platform
