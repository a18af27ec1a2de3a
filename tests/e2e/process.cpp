#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Desktops started by a test run in groups and sessions of their own, so a
// test killed on its timeout would leave them running, holding display
// numbers that later sessions then lack. A reaper process outlives the test:
// it learns each child as it starts and goes, and when the test ends by any
// means (its end of the pipe closes) it kills those still running.
class Reaper {
public:
    static void started(pid_t pid) { instance().tell(pid); }
    static void ended(pid_t pid) { instance().tell(-pid); }

private:
    static Reaper& instance() {
        static Reaper reaper;
        return reaper;
    }

    Reaper() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[1]);
            setpgid(0, 0);  // not ended with the test's own group
            watch(fds[0]);
        }
        close(fds[0]);
        if (pid > 0) m_pipe = fds[1];
        else close(fds[1]);
    }

    void tell(pid_t message) {
        if (m_pipe >= 0 && write(m_pipe, &message, sizeof message) != sizeof message) return;
    }

    // In the forked child: only calls that are safe after fork in a
    // threaded process.
    [[noreturn]] static void watch(int pipe) {
        static pid_t running[1024];
        int count = 0;
        pid_t message;
        while (read(pipe, &message, sizeof message) == sizeof message) {
            if (message > 0 && count < 1024) running[count++] = message;
            for (int i = 0; message < 0 && i < count; ++i)
                if (running[i] == -message) running[i--] = running[--count];
        }
        for (int i = 0; i < count; ++i) {
            kill(-running[i], SIGKILL);
            kill(running[i], SIGKILL);
        }
        _exit(0);
    }

    int m_pipe = -1;
};

}  // namespace

bool eventually(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        sleepMs(20);
    }
    return true;
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& stderrPath, const std::string& stdoutPath, bool ownGroup)
    : m_ownGroup(ownGroup) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : env) replaced = replaced || given.starts_with(key);
        if (!replaced) environment.push_back(entry);
    }
    for (const std::string& given : env)
        if (given.back() != '=')  // "NAME=" removes NAME
            environment.push_back(given);

    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    const int error = posix_spawnp(&m_pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    Reaper::started(m_pid);
}

Process::~Process() {
    if (waitExit(0) == -1) {
        // The group while its leader is not yet reaped: its number is still
        // ours. A child that made itself a group's leader (setsid) ends with
        // its group too: a compositor's helpers (sway's fork that waits for
        // XWayland, XWayland itself) would outlive it.
        const pid_t target = m_ownGroup || getpgid(m_pid) == m_pid ? -m_pid : m_pid;
        kill(target, SIGTERM);
        if (waitExit(3000) == -1) {
            kill(target, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Reaper::ended(m_pid);
}

int Process::waitExit(int ms) {
    eventually(
        [&] {
            if (m_exit != -1) return true;
            int status;
            if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // What it left in a group it led ends now, while the group's
            // number cannot yet belong to anyone else: killed, since a
            // compositor ending on SIGTERM may start XWayland once more
            // first, and that copy would wait for it for ever.
            kill(-m_pid, SIGKILL);
            return true;
        },
        ms);
    return m_exit;
}

}  // namespace e2e
