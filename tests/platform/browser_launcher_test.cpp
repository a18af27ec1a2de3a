// Opening the site: the browser launcher is a program found on PATH, and the
// caller learns whether it could be started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/browser_launcher.h"

namespace {

class PathOf {
public:
    explicit PathOf(const std::string& dir) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", dir.c_str(), 1);
    }
    ~PathOf() { setenv("PATH", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

TEST(BrowserLauncher, OpeningAnAddressSaysWhetherTheLauncherStarted) {
    char dir[] = "/tmp/tivorel-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    platform::BrowserLauncher launcher;
    {
        PathOf path(dir);
        EXPECT_FALSE(launcher.open("https://example.org/")) << "no xdg-open on PATH";
    }
    const std::string script = std::string(dir) + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    chmod(script.c_str(), 0755);
    {
        PathOf path(dir);
        EXPECT_TRUE(launcher.open("https://example.org/"));
    }
    wait(nullptr);  // the launcher must be done with its file
    unlink(script.c_str());
    rmdir(dir);
}

}  // namespace
