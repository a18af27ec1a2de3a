/*
 * Starts the program under test in a fresh temporary directory that holds its stderr file and a
 * shell script named xdg-open, put first on PATH, which appends each argument it is given as a
 * line to a file "urls" beside it. errors() and openedUrls() read those two files back, and the
 * destructor ends the process before it removes the directory.
 */
#include "program.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

Program::Program(const std::vector<std::string>& env) {
    char dir[] = "/tmp/tivorel-e2e-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    m_dir = dir;
    const std::string opener = m_dir + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/urls\"\n";
    chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    std::vector<std::string> all = env;
    // Added after the caller's entries; with PATH unset the script goes before "/usr/bin:/bin".
    all.push_back("PATH=" + m_dir + ":" + (path ? path : "/usr/bin:/bin"));
    m_process = std::make_unique<Process>(std::vector<std::string>{TIVOREL_PROGRAM}, all, m_dir + "/stderr");
}

Program::~Program() {
    // The process goes first, so nothing writes into the directory while it is removed.
    m_process.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string Program::errors() const {
    std::ostringstream text;
    text << std::ifstream(m_dir + "/stderr").rdbuf();
    return text.str();
}

std::vector<std::string> Program::openedUrls() const {
    std::vector<std::string> urls;
    std::ifstream file(m_dir + "/urls");
    for (std::string line; std::getline(file, line);) urls.push_back(line);
    return urls;
}

}  // namespace e2e
