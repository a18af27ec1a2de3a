// Opening the site: the browser launcher is a program found on PATH, and the
// caller learns whether it could be started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "x11/x11_platform.h"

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

TEST(X11Shell, OpeningAnAddressSaysWhetherTheLauncherStarted) {
    char dir[] = "/tmp/tivorel-shell-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    platform::x11::X11Backend backend;  // starting a program needs no X connection
    {
        PathOf path(dir);
        EXPECT_FALSE(backend.openUrl("https://example.org/")) << "no xdg-open on PATH";
    }
    const std::string launcher = std::string(dir) + "/xdg-open";
    std::ofstream(launcher) << "#!/bin/sh\nexit 0\n";
    chmod(launcher.c_str(), 0755);
    {
        PathOf path(dir);
        EXPECT_TRUE(backend.openUrl("https://example.org/"));
    }
    wait(nullptr);  // the launcher must be done with its file
    unlink(launcher.c_str());
    rmdir(dir);
}

}  // namespace
