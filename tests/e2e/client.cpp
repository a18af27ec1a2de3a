/*
 * Runs a helper client as a child process with its stdout and stderr in files of a temporary
 * directory, and answers tests by rereading the whole stdout file on each poll. says and
 * pressesBefore share the cursor m_seen: each consumes lines up to and including its match, so a
 * later call only looks past it.
 */
#include "client.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace e2e {

Client::Client(const Compositor& compositor, const std::vector<std::string>& argv) {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char dir[] = "/tmp/tivorel-client-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    m_dir = dir;
    m_process = std::make_unique<Process>(argv, compositor.waylandEnv(), m_dir + "/err", m_dir + "/out");
}

Client::~Client() {
    // The process is let go before the directory holding its output files is removed.
    m_process.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::vector<std::string> Client::lines() const {
    std::vector<std::string> lines;
    std::ifstream file(m_dir + "/out");
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

bool Client::says(const std::string& what, int ms) {
    return eventually(
        [&] {
            const std::vector<std::string> all = lines();
            // m_seen moves past every line examined, even in polls that find nothing, so no line
            // is scanned twice; the matched line needs its own increment because returning skips
            // the loop's.
            for (; m_seen < all.size(); ++m_seen)
                if (all[m_seen].starts_with(what)) {
                    ++m_seen;
                    return true;
                }
            return false;
        },
        ms);
}

int Client::pressesBefore(const std::string& mark, int ms) {
    int before = 0;
    const bool came = eventually(
        [&] {
            const std::vector<std::string> all = lines();
            for (; m_seen < all.size(); ++m_seen) {
                if (all[m_seen].starts_with(mark)) {
                    ++m_seen;
                    return true;
                }
                // Any line starting with "press" counts: "press", "press", then the mark gives 2.
                if (all[m_seen].starts_with("press")) ++before;
            }
            return false;
        },
        ms);
    return came ? before : -1;
}

std::string Client::errors() const { return readFile(m_dir + "/err"); }

}  // namespace e2e
