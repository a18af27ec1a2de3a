// The tivorel program as a native Wayland client, on compositors that offer
// the layer-shell: sway with XWayland off (so that nothing else could show
// it) and KWin, Debian 12's and Debian 13's (from the root that
// scripts/trixie-root makes, named by TIVOREL_TRIXIE_ROOT), each with a
// 40 px panel along the bottom whose exclusive zone the rabbits must keep
// clear of. Below the program lie native windows
// that log every pointer event they get, opened before it and after it:
// only they can tell whether a click went through the snow.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "client.h"
#include "compositor.h"
#include "mascot_places.h"
#include "kwin.h"
#include "program.h"
#include "sway.h"
#include "tivorel_site_url.h"

namespace e2e {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPanel = 40;
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kPanelGrey = 0x303030;
constexpr std::uint32_t kTooltipYellow = 0xffffe1;
// Where the mascot belongs: the bottom-right corner of what the panel leaves.
constexpr Rect kHome{kWidth - 400, kHeight - kPanel - 240, 400, 240};

// Debian 12's sway 1.7 and KWin 5.27; Debian 13's sway 1.10 and KWin 6.3.
// SwayNested: Debian 12's sway in a window of another.
enum class Native { Sway, KWin, SwayTrixie, KWinTrixie, SwayNested };

bool fromTrixie(Native kind) { return kind == Native::SwayTrixie || kind == Native::KWinTrixie; }

std::string trixieRoot() {
    const char* root = std::getenv("TIVOREL_TRIXIE_ROOT");
    return root ? root : "";
}

std::unique_ptr<Compositor> startCompositor(Native kind) {
    const std::string root = fromTrixie(kind) ? trixieRoot() : "";
    if (kind == Native::Sway || kind == Native::SwayTrixie)
        return std::make_unique<Sway>(kWidth, kHeight, Sway::XWayland::off, root);
    if (kind == Native::SwayNested)
        return std::make_unique<Sway>(kWidth, kHeight, Sway::XWayland::off, "", Sway::Output::nested);
    return std::make_unique<KWin>(kWidth, kHeight, root);
}

std::string nativeName(Native kind) {
    const char* names[] = {"Sway", "KWin", "SwayTrixie", "KWinTrixie", "SwayNested"};
    return names[static_cast<int>(kind)];
}
void PrintTo(Native kind, std::ostream* os) { *os << nativeName(kind); }

// Where the mascot is, what it shows and where clicks go are told by what
// the clients below get: a click on a rabbit reaches none, one on a
// transparent pixel reaches the window below, and the hover panel makes the
// mascot's top-left corner take the pointer. Where the compositor takes
// screenshots (sway, KWin 5), the pictures are checked too.
class TivorelNativeOnWayland : public ::testing::TestWithParam<Native> {
protected:
    void SetUp() override {
        if (fromTrixie(GetParam()) && trixieRoot().empty())
            GTEST_SKIP() << "no Debian 13 root: set TIVOREL_TRIXIE_ROOT to what scripts/trixie-root prints";
        compositor = startCompositor(GetParam());
        panel = std::make_unique<Client>(*compositor, std::vector<std::string>{TIVOREL_PANEL, std::to_string(kPanel)});
        ASSERT_TRUE(panel->says("ready")) << panel->errors();
        before = openNativeWindow();
        std::vector<std::string> env = compositor->waylandEnv();
        env.push_back("DISPLAY=");  // nothing but the native backend could show it
        program = std::make_unique<Program>(env);
        // Shown once a rabbit takes the clicks meant for the window below.
        ASSERT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); }, 15000)) << program->errors();
        moveTo({100, 100});  // off the rabbits, before their hover panel comes up
    }

    std::unique_ptr<Client> openNativeWindow() {
        auto window = std::make_unique<Client>(*compositor, std::vector<std::string>{TIVOREL_SOLID_WINDOW});
        if (!window->says("shown")) throw std::runtime_error("the native window did not show: " + window->errors());
        return window;
    }

    void moveTo(Point p) { compositor->pointerTo(p.x, p.y); }
    void click() { e2e::click(*compositor); }
    bool clickReaches(Client& client, Point p) { return e2e::clickReaches(*compositor, client, p); }
    static Point rabbitPoint(Rect mascot = kHome) { return e2e::rabbitPoint(mascot); }
    static Point corner(Rect mascot = kHome) { return e2e::corner(mascot); }
    static Point icon(int x, Rect mascot = kHome) { return e2e::icon(x, mascot); }

    // The mascot lies at `mascot`: its rabbit takes a click, its corner
    // lets one through to the window below, and so does the point where
    // the rabbit would be had it not moved.
    // The corner goes first: a pointer that rests on a rabbit brings the
    // hover panel up, until it leaves the mascot.
    void expectMascotAt(Rect mascot, Client& below) {
        // A window just opened may not have its final place at once, and a
        // panel brought up by a pointer at rest goes once the pointer leaves.
        EXPECT_TRUE(eventually(
            [&] {
                moveTo({100, 100});
                return clickReaches(below, corner(mascot));
            },
            6000))
            << "the mascot's corner took the click; the window below got "
            << ::testing::PrintToString(below.lines()) << "; the other " << ::testing::PrintToString(before->lines());
        EXPECT_FALSE(clickReaches(below, rabbitPoint(mascot))) << "no rabbit at " << mascot.x << ", " << mascot.y;
        moveTo({100, 100});
    }

    // Hovered, the panel comes up behind the rabbits: the corner then takes
    // the pointer too, and the window below hears nothing of it.
    void hoverAt(Point p, Rect mascot = kHome) {
        moveTo(p);
        eventually([] { return false; }, 1000);  // the hover time, and more
        before->forgetSoFar();
        moveTo(corner(mascot));
        ASSERT_FALSE(before->says("enter", 500)) << "the hover panel did not come up";
    }

    bool pictures() const { return compositor->takesScreenshots(); }
    double share(Rect part, std::uint32_t colour) {
        const std::vector<std::uint32_t> pixels = compositor->grab(part);
        return pixels.empty() ? 0.0
                              : static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / pixels.size();
    }
    double greenShare(Rect part) { return share(part, kGreen); }
    // The tooltip's yellow in the box below and right of the pointer.
    bool tooltipNear(Point p) {
        const Rect box{std::min(p.x, kWidth - 200), p.y + 8, 200, 40};
        return share(box, kTooltipYellow) > 0.05;
    }

    std::unique_ptr<Compositor> compositor;
    std::unique_ptr<Client> panel;
    std::unique_ptr<Client> before;  // opened before the program
    std::unique_ptr<Program> program;
};

// In the corner of what the panel leaves free: a click just below the
// rabbits reaches the panel. Above a native window opened later too, with
// the snow over it.
TEST_P(TivorelNativeOnWayland, ShowsInTheCornerClearOfThePanelAndAboveWindowsOpenedLater) {
    expectMascotAt(kHome, *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, kHeight - kPanel + 5}))
        << "the rabbits lie over the panel";
    const std::unique_ptr<Client> after = openNativeWindow();
    expectMascotAt(kHome, *after);
    EXPECT_EQ(program->errors(), "");
    if (!pictures()) return;

    // The rabbits cover part of the mascot, the rest shows the green below;
    // flakes are the pixels that are not green, and the snow starts at the top.
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(kHome);
        return share > 0.3 && share < 0.95;
    })) << "green share on the mascot " << greenShare(kHome);
    EXPECT_GT(share({kHome.x, kHeight - kPanel, 400, kPanel}, kPanelGrey), 0.8) << "the panel is not whole";
    const Rect sky{0, 0, kWidth, 300};
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(sky);
        return share > 0.5 && share < 0.999;
    })) << "green share under the snow " << greenShare(sky);
}

// Through the snow and the mascot's transparent pixels, to the native window
// opened before the program and then to one opened after it, which covers
// the first; never through a rabbit.
TEST_P(TivorelNativeOnWayland, ClicksReachNativeWindowsOpenedBeforeAndAfterButNotThroughRabbits) {
    const Point snow{kHome.x - 300, kHome.y - 200};
    std::unique_ptr<Client> after;
    for (Client* window : {before.get(), static_cast<Client*>(nullptr)}) {
        if (!window) window = (after = openNativeWindow()).get();
        for (const Point p : {snow, corner()})
            EXPECT_TRUE(clickReaches(*window, p))
                << (after ? "after" : "before") << ": the click at " << p.x << ", " << p.y << " was taken";
    }
    EXPECT_FALSE(clickReaches(*after, rabbitPoint())) << "a click fell through a rabbit";
}

TEST_P(TivorelNativeOnWayland, HoverShowsThePanelAndTheIconsTooltipsAndLeavingHidesThem) {
    hoverAt(rabbitPoint());
    if (pictures()) {
        const Point forum = icon(kForumIconX);
        moveTo(forum);
        EXPECT_TRUE(eventually([&] { return tooltipNear(forum); })) << "no tooltip by the forum icon";
        // Near the output's right edge the tip moves left to stay whole.
        const Point close = icon(kCloseIconX);
        moveTo(close);
        EXPECT_TRUE(eventually([&] { return share({kWidth - 40, close.y + 8, 40, 40}, kTooltipYellow) > 0.1; }))
            << "no tooltip by the cross, whole on the output";
        moveTo({100, 100});
        EXPECT_TRUE(eventually([&] { return !tooltipNear(close); })) << "the tooltip stayed";
    }
    // Left, the panel goes: the corner is transparent again.
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] { return clickReaches(*before, corner()); }, 3000)) << "the panel stayed";
}

TEST_P(TivorelNativeOnWayland, IconsOpenTheSiteAndTheCrossEndsTheProgram) {
    hoverAt(rabbitPoint());
    for (int x : {kForumIconX, kHomeIconX}) {
        moveTo(icon(x));
        click();
    }
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 2; }));
    EXPECT_EQ(program->openedUrls(), (std::vector<std::string>{TIVOREL_SITE_URL, TIVOREL_SITE_URL}));

    moveTo(icon(kCloseIconX));
    click();
    EXPECT_EQ(program->process().waitExit(5000), 0);
    EXPECT_EQ(program->errors(), "");
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed";
}

// Dragged by a rabbit, the mascot follows the pointer; dragged past the
// output's corner it stops at the edges of what the panel leaves free.
TEST_P(TivorelNativeOnWayland, DraggingARabbitMovesTheMascotAndKeepsItOnTheOutput) {
    // At a hand's pace: the program takes a press for a drag once it has
    // seen the press, not when every event of the drag comes at once.
    const auto drag = [&](Point from, int dx, int dy) {
        moveTo(from);
        compositor->button(true);
        for (int step = 1; step <= 4; ++step) {
            eventually([] { return false; }, 100);
            moveTo({from.x + dx * step / 4, from.y + dy * step / 4});
        }
        compositor->button(false);
        moveTo({100, 100});  // off the rabbits, before their hover panel comes up
    };
    drag(rabbitPoint(), -200, -200);
    const Rect moved{kHome.x - 200, kHome.y - 200, 400, 240};
    expectMascotAt(moved, *before);
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed in the corner";
    // Its panel and icons answer at the new place.
    hoverAt(rabbitPoint(moved), moved);
    moveTo(icon(kHomeIconX, moved));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";

    drag(rabbitPoint(moved), 600, 400);
    expectMascotAt(kHome, *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, kHeight - kPanel + 5})) << "the rabbits went over the panel";
}

// A new mode of the output: the mascot keeps its corner of what the panel
// leaves free, answers there, and the snow covers the new output. sway
// alone changes modes on request.
TEST_P(TivorelNativeOnWayland, FollowsANewModeOfTheOutput) {
    auto* sway = dynamic_cast<Sway*>(compositor.get());
    if (!sway) GTEST_SKIP() << "only sway changes the mode of its output on request";
    sway->message({"output", "HEADLESS-1", "resolution", "1280x720"});
    compositor->outputResized(1280, 720);
    const Rect home{1280 - 400, 720 - kPanel - 240, 400, 240};
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint(home)); }, 6000))
        << "no rabbit in the new corner";
    moveTo({0, 0});
    expectMascotAt(home, *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint(home).x, 720 - kPanel + 5}));
    hoverAt(rabbitPoint(home), home);
    moveTo(icon(kHomeIconX, home));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";
    if (!pictures()) return;
    EXPECT_TRUE(eventually([&] { return greenShare({0, 0, 1280, 200}) < 0.999; })) << "no snow";
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, TivorelNativeOnWayland,
                         ::testing::Values(Native::Sway, Native::KWin, Native::SwayTrixie, Native::KWinTrixie),
                         [](const auto& info) { return nativeName(info.param); });

// With no output left (a laptop's lid closed, the one monitor off), the
// program waits, silent; the next output shows it as a new mode of its
// output would: the snow over it, and the rabbits in its corner (the panel
// went with the old output). On sway whose output can go: a nested one's
// window closed, or Debian 13's headless output unplugged.
class TivorelNativeLosingItsOutput : public TivorelNativeOnWayland {};

TEST_P(TivorelNativeLosingItsOutput, WaitsWithNoOutputAndShowsOnTheNextOneAsBefore) {
    auto& sway = dynamic_cast<Sway&>(*compositor);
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
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] { return greenShare({0, 0, kWidth, 300}) < 0.999; })) << "no snow";
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(home);
        return share > 0.3 && share < 0.95;
    })) << "green share on the mascot " << greenShare(home);
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, TivorelNativeLosingItsOutput,
                         ::testing::Values(Native::SwayNested, Native::SwayTrixie),
                         [](const auto& info) { return nativeName(info.param); });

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
