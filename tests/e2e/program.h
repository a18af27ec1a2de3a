#pragma once
// The tivorel program as a test starts it: with a stand-in xdg-open first on
// PATH that records the addresses it is given, and its stderr kept.
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace e2e {

class Program {
public:
    // `env`: what tells it its desktop ("NAME=value", "NAME=" to unset).
    explicit Program(const std::vector<std::string>& env);
    ~Program();

    Process& process() { return *m_process; }
    std::string errors() const;                   // what it wrote to stderr
    std::vector<std::string> openedUrls() const;  // what the stand-in xdg-open got

private:
    std::string m_dir;
    std::unique_ptr<Process> m_process;
};

}  // namespace e2e
