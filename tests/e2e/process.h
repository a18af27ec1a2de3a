#pragma once
// Child processes and waiting, for end-to-end tests.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Polls `done` until it holds or `ms` milliseconds pass.
bool eventually(const std::function<bool()>& done, int ms = 8000);

// A child process, ended (SIGTERM) and reaped when the object goes.
class Process {
public:
    // `env` entries ("NAME=value") replace or add to the inherited environment.
    // stderr and stdout go to the files given, or are dropped. With
    // `ownGroup` it leads a process group of its own, which ends with it:
    // for programs that start helpers which would outlive them.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& stderrPath = {}, const std::string& stdoutPath = {}, bool ownGroup = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit code once the process has ended within `ms`: its status, or
    // 128 + the signal that killed it; -1 while it still runs.
    int waitExit(int ms);

private:
    pid_t m_pid = -1;
    int m_exit = -1;
    bool m_ownGroup;
};

}  // namespace e2e
