// The tivorel program under a limit on its address space (prlimit --as), on
// both backends: natively under a headless sway and on a bare Xvfb. What
// only saves work (the draw memo, the pools) does without memory; anything
// else that cannot get memory ends the program with one line and status 1,
// never an abort. With the limits below the program runs out at some and
// keeps running at others, depending on where its allocations fall.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sway.h"
#include "x_desktop.h"

namespace e2e {
namespace {

// Around the 40 MB that the program's first frames need, and up to where
// the draw memo is nearly full.
const int kLimitsMb[] = {38, 39, 40, 42, 50, 60};
// The memo fills within a few seconds of snow, slower on a busy machine.
constexpr int kWatchMs = 10000;

struct LimitedRun {
    int limitMb;
    std::string errors;  // its stderr
    std::unique_ptr<Process> process;
};

std::unique_ptr<Process> underLimit(int limitMb, const std::vector<std::string>& env, const std::string& errors) {
    return std::make_unique<Process>(
        std::vector<std::string>{"prlimit", "--as=" + std::to_string(limitMb * 1000000), TIVOREL_PROGRAM}, env,
        errors);
}

// Each run still going after kWatchMs, ended by SIGTERM as a session's
// end would, or ended by itself with the one line. Returns how many ran
// out of memory.
int expectRunsOrOneLine(std::vector<LimitedRun>& runs) {
    eventually([] { return false; }, kWatchMs);
    int outOfMemory = 0;
    for (LimitedRun& run : runs) {
        const int code = run.process->waitExit(0);
        if (code == -1) {
            kill(run.process->pid(), SIGTERM);
            EXPECT_EQ(run.process->waitExit(5000), 128 + SIGTERM) << run.limitMb << " MB";
            EXPECT_EQ(readFile(run.errors), "") << run.limitMb << " MB";
            continue;
        }
        ++outOfMemory;
        EXPECT_EQ(code, 1) << run.limitMb << " MB: " << readFile(run.errors);
        EXPECT_EQ(readFile(run.errors), "tivorel: out of memory\n") << run.limitMb << " MB";
    }
    return outOfMemory;
}

// AddressSanitizer maps terabytes of shadow at start: no limit of these
// leaves it room, and the program it builds is not the one under test here.
void skipUnderAddressSanitizer() {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "built with AddressSanitizer, which needs more address space than any of the limits";
#endif
}

std::string scratchDir() {
    std::string pattern = ::testing::TempDir() + "tivorel-memory-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

// One compositor; each run has a runtime directory of its own, where it
// takes its lock, and finds the compositor by the socket's path.
TEST(TivorelUnderAMemoryLimit, NativeOnWaylandRunsOrEndsWithOneLine) {
    skipUnderAddressSanitizer();
    if (::testing::Test::IsSkipped()) return;
    const Sway sway(1920, 1080, Sway::XWayland::off);
    const std::string scratch = scratchDir();
    std::vector<LimitedRun> runs;
    for (int limit : kLimitsMb) {
        const std::string runtime = scratch + "/" + std::to_string(limit);
        std::filesystem::create_directory(runtime);
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime, "DISPLAY="};
        for (const std::string& e : sway.waylandEnv())
            if (e.starts_with("WAYLAND_DISPLAY=")) env.push_back(e);
        runs.push_back({limit, runtime + "/errors", underLimit(limit, env, runtime + "/errors")});
    }
    EXPECT_GT(expectRunsOrOneLine(runs), 0) << "no limit ran it out of memory: the limits need a look";
    std::filesystem::remove_all(scratch);
}

// An X server each: one copy runs per display.
TEST(TivorelUnderAMemoryLimit, OnX11RunsOrEndsWithOneLine) {
    skipUnderAddressSanitizer();
    if (::testing::Test::IsSkipped()) return;
    const std::string scratch = scratchDir();
    std::vector<std::unique_ptr<Desktop>> desktops;
    std::vector<LimitedRun> runs;
    for (int limit : kLimitsMb) {
        desktops.push_back(std::make_unique<Desktop>(Session::Bare));
        const std::string errors = scratch + "/" + std::to_string(limit) + ".errors";
        runs.push_back({limit, errors, underLimit(limit, {"DISPLAY=" + desktops.back()->name(), "WAYLAND_DISPLAY="}, errors)});
    }
    EXPECT_GT(expectRunsOrOneLine(runs), 0) << "no limit ran it out of memory: the limits need a look";
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace e2e
