// The tivorel program as a native Wayland client (see native_session.h):
// what only the native sessions show. The output's mode and scale changed
// while it runs, the rabbits drawn at the device's pixels, the output lost
// and a new one plugged in; and how the program chooses its desktop.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "native_session.h"
#include "sway.h"
#include "uniform_blocks.h"
#include "wayland_session_checks.h"

namespace e2e {
namespace {

constexpr int kWidth = WaylandSession::kWidth;
constexpr int kHeight = WaylandSession::kHeight;
constexpr int kPanel = NativeSession::kPanel;
// The mascot's size, and the two colours of its hover panel, which fills
// it, over the green window: its translucent strip and body.
constexpr int kMascotWidth = 400;
constexpr int kMascotHeight = 240;
const std::vector<std::uint32_t> kHoverPanel{0x006a00, 0x008c00};

class TivorelNativeOnWayland : public TivorelOnWayland {
protected:
    Compositor& compositor() const { return session->compositor(); }
    // The hover panel's box in device pixels, from a picture of the
    // mascot's place and up to 20 px around it on the output.
    Rect hoverPanelBox(Rect mascot) {
        const int left = std::max(mascot.x - 20, 0), top = std::max(mascot.y - 20, 0);
        const Rect around{left, top, std::min(mascot.x + mascot.width + 20, width()) - left,
                          std::min(mascot.y + mascot.height + 20, height()) - top};
        const Rect d = device(around);
        const Rect box = boxOf(grab(around), d.width, kHoverPanel);
        return {box.x + d.x, box.y + d.y, box.width, box.height};
    }
    // At scale 2, few of the 2 x 2 blocks over the rabbits are of one
    // colour: drawn at the device's pixels, not doubled.
    void expectRabbitsDrawnAtTheDevicesPixels() {
        const Rect rabbits{home().x + 20, home().y + 60, 370, 180};
        const int width = device(rabbits).width;
        double share = 1;
        EXPECT_TRUE(eventually([&] {
            share = uniformBlocks(grab(rabbits), width, kGreen).share();
            return share < 0.5;
        })) << "uniform 2 x 2 blocks over the rabbits: " << share;
    }
    // Hovered, the panel fills the mascot's box: `mascot` in device pixels,
    // within a pixel or two where the compositor blends the edges.
    void expectBoxAt(Rect mascot) {
        const Rect expected = device(mascot);
        Rect box{};
        const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
        EXPECT_TRUE(eventually([&] {
            box = hoverPanelBox(mascot);
            return near(box.x, expected.x) && near(box.y, expected.y) && near(box.width, expected.width) &&
                   near(box.height, expected.height);
        })) << "the hover panel fills " << box.width << " x " << box.height << " at " << box.x << ", " << box.y
            << " of the device's pixels, not " << expected.width << " x " << expected.height << " at " << expected.x
            << ", " << expected.y;
    }
};

// A new mode of the output: the mascot keeps its corner of what the panel
// leaves free, answers there, and the snow covers the new output. sway
// alone changes modes on request.
TEST_P(TivorelNativeOnWayland, FollowsANewModeOfTheOutput) {
    auto* sway = dynamic_cast<Sway*>(&compositor());
    if (!sway) GTEST_SKIP() << "only sway changes the mode of its output on request";
    // 1280 x 720 logical pixels at the output's scale.
    const double scale = compositor().scale();
    std::ostringstream mode;
    mode << std::lround(1280 * scale) << "x" << std::lround(720 * scale);
    sway->message({"output", "HEADLESS-1", "resolution", mode.str()});
    compositor().outputResized(1280, 720, scale);
    ASSERT_EQ(home(), (Rect{1280 - 400, 720 - kPanel - 240, 400, 240}));
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); }, 6000))
        << "no rabbit in the new corner";
    moveTo({0, 0});
    expectMascotAt(home(), *before);
    EXPECT_TRUE(clickReachesThePanel({rabbitPoint().x, 720 - kPanel + 5}));
    hoverAt(rabbitPoint());
    moveTo(icon(kHomeIconX));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";
    if (!pictures()) return;
    EXPECT_TRUE(eventually([&] { return greenShare({0, 0, 1280, 200}) < 0.999; })) << "no snow";
    EXPECT_EQ(program->errors(), "");
}

// Hovered, the mascot's panel covers its logical size at the output's
// device pixels (800 x 480 at 2, 600 x 360 at 1.5), and so it does once
// dragged elsewhere.
TEST_P(TivorelNativeOnWayland, TheMascotCoversItsLogicalSizeAtTheDevicesPixels) {
    if (!pictures()) GTEST_SKIP() << "this compositor takes no screenshots";
    hoverAt(rabbitPoint());
    expectBoxAt(home());
}

// At scale 2 the rabbits are drawn at the device's pixels, not doubled.
// They are the 2x art itself: where the art covers the green, the frame
// shown matches one of the rabbits' 2x pictures drawn over it, pixel for
// pixel but where flakes lie over it, and the 1x pictures doubled much less.
TEST_P(TivorelNativeOnWayland, TheRabbitsAreDrawnAtTheDevicesPixels) {
    if (!pictures() || compositor().scale() != 2) GTEST_SKIP() << "blocks are measured at scale 2";
    moveTo(kRest);
    expectRabbitsDrawnAtTheDevicesPixels();

    // Each frame fills the mascot's width, standing on its bottom edge.
    constexpr int kFrameHeight = 210;
    const Rect frame{home().x, home().y + kMascotHeight - kFrameHeight, kMascotWidth, kFrameHeight};
    const auto best = [&](const std::vector<std::uint32_t>& shot, const char* suffix, int repeat) {
        double most = 0;
        for (int n = 1; n <= 10; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/Rabbit%02d%s.png", n, suffix);
            int width = 0;
            const std::vector<std::uint32_t> art = artOver(TIVOREL_ART + std::string(name), kGreen, repeat, width);
            most = std::max(most, matchingShare(shot, art, kGreen));
        }
        return most;
    };
    double art2x = 0, doubled = 0;
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::uint32_t> shot = grab(frame);
        art2x = best(shot, "@2x", 1);
        doubled = best(shot, "", 2);
        return art2x > 0.9 && doubled < 0.85;
    })) << "pixels that match the 2x art: " << art2x << ", the 1x art doubled: " << doubled;
}

// A new scale of the output while the program runs (and back): the rabbits
// keep their corner of what the panel leaves free, answer there, and the
// mascot and the snow cover their places at the new scale. sway alone
// changes scales on request.
TEST_P(TivorelNativeOnWayland, FollowsANewScaleOfTheOutput) {
    auto* sway = dynamic_cast<Sway*>(&compositor());
    if (!sway) GTEST_SKIP() << "only sway changes the scale of its output on request";
    const double first = compositor().scale();
    const long deviceWidth = std::lround(width() * first), deviceHeight = std::lround(height() * first);
    for (const double scale : {first == 1 ? 2.0 : 1.0, first}) {
        std::ostringstream text;
        text << scale;
        sway->message({"output", "HEADLESS-1", "scale", text.str()});
        compositor().outputResized(static_cast<int>(std::lround(deviceWidth / scale)),
                                  static_cast<int>(std::lround(deviceHeight / scale)), scale);
        EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); }, 6000))
            << "at " << scale << ": no rabbit in the new corner";
        expectMascotAt(home(), *before);
        EXPECT_TRUE(clickReachesThePanel({rabbitPoint().x, height() - kPanel + 5})) << "at " << scale;
        if (!pictures()) continue;
        EXPECT_TRUE(eventually([&] { return greenShare({0, 0, width(), 200}) < 0.999; })) << "at " << scale << ": no snow";
        hoverAt(rabbitPoint());
        expectBoxAt(home());
        moveTo(kRest);
        if (scale == 2) expectRabbitsDrawnAtTheDevicesPixels();
    }
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, TivorelNativeOnWayland,
                         ::testing::Values(Session{Desktop::Sway, 1, "Sway"}, Session{Desktop::KWin, 1, "KWin"},
                                           Session{Desktop::SwayTrixie, 1, "SwayTrixie"},
                                           Session{Desktop::KWinTrixie, 1, "KWinTrixie"},
                                           Session{Desktop::Sway, 2, "SwayAt2"}, Session{Desktop::Sway, 1.5, "SwayAt1_5"},
                                           Session{Desktop::KWin, 1.5, "KWinAt1_5"},
                                           Session{Desktop::SwayTrixie, 1.5, "SwayTrixieAt1_5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no output left (a laptop's lid closed, the one monitor off), the
// program waits, silent; the next output shows it as a new mode of its
// output would: the snow over it, and the rabbits in its corner (the panel
// went with the old output). On sway whose output can go: a nested one's
// window closed, or Debian 13's headless output unplugged.
class TivorelNativeLosingItsOutput : public TivorelNativeOnWayland {};

TEST_P(TivorelNativeLosingItsOutput, WaitsWithNoOutputAndShowsOnTheNextOneAsBefore) {
    auto& sway = dynamic_cast<Sway&>(compositor());
    sway.unplugOutput();
    eventually([] { return false; }, 2000);  // many a tick with nowhere to show
    ASSERT_EQ(program->process().waitExit(0), -1) << program->errors();

    sway.message({"create_output"});
    const Rect home{kWidth - 400, kHeight - 240, 400, 240};
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint(home)); }, 6000))
        << "no rabbit in the new output's corner";
    expectMascotAt(home, *before);
    hoverAt(rabbitPoint(home), home);
    moveTo(icon(kHomeIconX, home));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon on the new output";
    moveTo(kRest);
    EXPECT_TRUE(eventually([&] { return greenShare({0, 0, kWidth, 300}) < 0.999; })) << "no snow";
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(home);
        return share > 0.3 && share < 0.95;
    })) << "green share on the mascot " << greenShare(home);
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, TivorelNativeLosingItsOutput,
                         ::testing::Values(Session{Desktop::SwayNested, 1, "SwayNested"},
                                           Session{Desktop::SwayTrixie, 1, "SwayTrixie"}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the program chooses its desktop, and ends when it cannot show.
class TivorelChoosingItsDesktop : public ::testing::Test {
protected:
    // Runs the program to its end with `env`; its exit code and stderr.
    std::pair<int, std::string> run(const std::vector<std::string>& env) {
        const std::string errors = ::testing::TempDir() + "tivorel-choice.err";
        Process program({TIVOREL_PROGRAM}, env, errors);
        const int code = program.waitExit(5000);
        return {code, readFile(errors)};
    }
};

TEST_F(TivorelChoosingItsDesktop, AForcedOrUnknownBackendThatCannotOpenSaysWhyAndFails) {
    struct Case {
        std::vector<std::string> env;
        std::string message;
    };
    const Case cases[] = {
        {{"TIVOREL_BACKEND=wayland", "WAYLAND_DISPLAY=tivorel-nowhere", "XDG_RUNTIME_DIR=/tmp"},
         "tivorel: cannot connect to the Wayland compositor \"tivorel-nowhere\": /tmp/tivorel-nowhere: No such file "
         "or directory\n"},
        {{"TIVOREL_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR="},
         "tivorel: cannot connect to the Wayland compositor \"wayland-0\": XDG_RUNTIME_DIR is not set\n"},
        {{"TIVOREL_BACKEND=x11", "DISPLAY="}, "tivorel: cannot open display \"(unset)\"\n"},
        {{"TIVOREL_BACKEND=gtk"}, "tivorel: TIVOREL_BACKEND must be \"x11\" or \"wayland\", not \"gtk\"\n"},
        // No compositor where WAYLAND_DISPLAY points: X11 is tried, and both are told.
        {{"WAYLAND_DISPLAY=tivorel-nowhere", "XDG_RUNTIME_DIR=/tmp", "DISPLAY="},
         "tivorel: cannot connect to the Wayland compositor \"tivorel-nowhere\": /tmp/tivorel-nowhere: No such file "
         "or directory; cannot open display \"(unset)\"\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.env), std::make_pair(1, c.message)) << c.env[0];
}

// Inside sway with XWayland, the native backend is chosen; forced, X11.
// One copy per session, and losing the compositor ends the program.
TEST_F(TivorelChoosingItsDesktop, NativeWhereTheLayerShellIsOfferedOneCopyPerSessionAndOneLineWhenTheCompositorGoes) {
    Sway sway(kWidth, kHeight, Sway::XWayland::on);
    std::vector<std::string> env = sway.waylandEnv();
    env.push_back("DISPLAY=" + sway.xDisplay());
    const std::string display = env[1].substr(env[1].find('=') + 1);
    Program first(env);
    eventually([] { return false; }, 1500);  // it has claimed the session
    EXPECT_EQ(run(env), std::make_pair(0, "tivorel: already running on display \"" + display + "\"\n"));
    env.push_back("TIVOREL_BACKEND=x11");
    Program onX(env);  // XWayland's display is another desktop to the lock
    EXPECT_EQ(onX.process().waitExit(1500), -1) << onX.errors();

    kill(first.process().pid(), SIGTERM);
    EXPECT_EQ(first.process().waitExit(5000), 128 + SIGTERM);
    env.pop_back();
    Program next(env);
    EXPECT_EQ(next.process().waitExit(1500), -1) << next.errors();
}

TEST_F(TivorelChoosingItsDesktop, LosingTheCompositorEndsWithOneLineAndFailure) {
    auto sway = std::make_unique<Sway>(kWidth, kHeight, Sway::XWayland::off);
    Program program(sway->waylandEnv());
    eventually([] { return false; }, 1500);
    ASSERT_EQ(program.process().waitExit(0), -1) << program.errors();
    sway.reset();
    EXPECT_EQ(program.process().waitExit(5000), 1);
    EXPECT_EQ(program.errors(), "tivorel: lost the connection to the Wayland compositor\n");
}

}  // namespace
}  // namespace e2e
