#pragma once
// A helper client of a Wayland session (a native window, a panel) whose
// stdout is kept in a file of its own and read line by line: the lines are
// what it saw, such as the pointer events it got.
#include <memory>
#include <string>
#include <vector>

#include "compositor.h"
#include "process.h"

namespace e2e {

class Client {
public:
    Client(const Compositor& compositor, const std::vector<std::string>& argv);
    ~Client();

    std::vector<std::string> lines() const;
    // Lines from now on are the ones that count.
    void forgetSoFar() { m_seen = lines().size(); }
    // Waits for a line that starts with `what`, after those seen by earlier calls.
    bool says(const std::string& what, int ms = 8000);
    // Waits for the next line that starts with `mark` after those seen: how
    // many presses of the left button came before it, or -1 when it does
    // not come within `ms`.
    int pressesBefore(const std::string& mark, int ms = 8000);
    std::string errors() const;

private:
    std::string m_dir;
    std::unique_ptr<Process> m_process;
    std::size_t m_seen = 0;
};

}  // namespace e2e
