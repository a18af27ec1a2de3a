// The tivorel program as a native Wayland client, on compositors that offer
// the layer-shell: sway with XWayland off (so that nothing else could show
// it) and KWin, Debian 12's and Debian 13's (from the root that
// scripts/trixie-root makes, named by TIVOREL_TRIXIE_ROOT), each with a
// 40 px panel along the bottom whose exclusive zone the rabbits must keep
// clear of; and HiDPI outputs of 3840 x 2160 device pixels at a scale
// (sway 1.7 at 2 by the buffer scale and at 1.5 through the viewport, KWin
// 5.27 and sway 1.10 at 1.5 by fractional scales), where every place below
// is in logical pixels and pictures are checked at the device's. Below the program lie native windows
// that log every pointer event they get, opened before it and after it:
// only they can tell whether a click went through the snow.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "client.h"
#include "compositor.h"
#include "device_pictures.h"
#include "kwin.h"
#include "mascot_places.h"
#include "program.h"
#include "sway.h"
#include "tivorel_site_url.h"
#include "uniform_blocks.h"

namespace e2e {
namespace {

// The outputs of the sessions at scale 1, in which the program chooses its desktop.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPanel = 40;
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kPanelGrey = 0x303030;
constexpr std::uint32_t kTooltipYellow = 0xffffe1;
// The mascot's size, and the two colours of its hover panel, which fills
// it, over the green window: its translucent strip and body.
constexpr int kMascotWidth = 400;
constexpr int kMascotHeight = 240;
const std::vector<std::uint32_t> kHoverPanel{0x006a00, 0x008c00};

// Debian 12's sway 1.7 and KWin 5.27; Debian 13's sway 1.10 and KWin 6.3.
// SwayNested: Debian 12's sway in a window of another.
enum class Native { Sway, KWin, SwayTrixie, KWinTrixie, SwayNested };

// A compositor, and its output's scale: 1 on 1920 x 1080, any other on
// 3840 x 2160 device pixels.
struct Session {
    Native kind;
    double scale;
    const char* name;
};
void PrintTo(const Session& session, std::ostream* os) { *os << session.name; }

bool fromTrixie(Native kind) { return kind == Native::SwayTrixie || kind == Native::KWinTrixie; }
bool isSway(Native kind) { return kind == Native::Sway || kind == Native::SwayTrixie || kind == Native::SwayNested; }

std::string trixieRoot() {
    const char* root = std::getenv("TIVOREL_TRIXIE_ROOT");
    return root ? root : "";
}

std::unique_ptr<Compositor> startCompositor(const Session& session) {
    const std::string root = fromTrixie(session.kind) ? trixieRoot() : "";
    const int width = session.scale == 1 ? kWidth : 3840, height = session.scale == 1 ? kHeight : 2160;
    const Sway::Output output = session.kind == Native::SwayNested ? Sway::Output::nested : Sway::Output::headless;
    if (isSway(session.kind))
        return std::make_unique<Sway>(width, height, Sway::XWayland::off, root, output, session.scale);
    return std::make_unique<KWin>(width, height, root, session.scale);
}

// Where the mascot is, what it shows and where clicks go are told by what
// the clients below get: a click on a rabbit reaches none, one on a
// transparent pixel reaches the window below, and the hover panel makes the
// mascot's top-left corner take the pointer. Where the compositor takes
// screenshots (sway, KWin 5), the pictures are checked too.
class TivorelNativeOnWayland : public ::testing::TestWithParam<Session> {
protected:
    void SetUp() override {
        if (fromTrixie(GetParam().kind) && trixieRoot().empty())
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

    // The output, in logical pixels.
    int width() const { return compositor->width(); }
    int height() const { return compositor->height(); }
    // Where the mascot belongs: the bottom-right corner of what the panel leaves.
    Rect home() const { return {width() - kMascotWidth, height() - kPanel - kMascotHeight, kMascotWidth, kMascotHeight}; }

    void moveTo(Point p) { compositor->pointerTo(p.x, p.y); }
    void click() { e2e::click(*compositor); }
    bool clickReaches(Client& client, Point p) { return e2e::clickReaches(*compositor, client, p); }
    Point rabbitPoint() const { return e2e::rabbitPoint(home()); }
    Point corner() const { return e2e::corner(home()); }
    Point icon(int x) const { return e2e::icon(x, home()); }
    static Point rabbitPoint(Rect mascot) { return e2e::rabbitPoint(mascot); }
    static Point corner(Rect mascot) { return e2e::corner(mascot); }
    static Point icon(int x, Rect mascot) { return e2e::icon(x, mascot); }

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
    void hoverAt(Point p) { hoverAt(p, home()); }
    void hoverAt(Point p, Rect mascot) {
        moveTo(p);
        eventually([] { return false; }, 1000);  // the hover time, and more
        before->forgetSoFar();
        moveTo(corner(mascot));
        ASSERT_FALSE(before->says("enter", 500)) << "the hover panel did not come up";
    }

    bool pictures() const { return compositor->takesScreenshots(); }
    // Pictures of a logical part of the output, at its device pixels.
    Rect device(Rect logical) const { return deviceRect(logical, compositor->scale()); }
    std::vector<std::uint32_t> grab(Rect logical) { return compositor->grab(device(logical)); }
    double share(Rect part, std::uint32_t colour) {
        const std::vector<std::uint32_t> pixels = grab(part);
        return pixels.empty() ? 0.0
                              : static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / pixels.size();
    }
    double greenShare(Rect part) { return share(part, kGreen); }
    // The tooltip's yellow in the box below and right of the pointer.
    bool tooltipNear(Point p) {
        const Rect box{std::min(p.x, width() - 200), p.y + 8, 200, 40};
        return share(box, kTooltipYellow) > 0.05;
    }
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

    std::unique_ptr<Compositor> compositor;
    std::unique_ptr<Client> panel;
    std::unique_ptr<Client> before;  // opened before the program
    std::unique_ptr<Program> program;
};

// In the corner of what the panel leaves free: a click just below the
// rabbits reaches the panel. Above a native window opened later too, with
// the snow over it.
TEST_P(TivorelNativeOnWayland, ShowsInTheCornerClearOfThePanelAndAboveWindowsOpenedLater) {
    expectMascotAt(home(), *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, height() - kPanel + 5}))
        << "the rabbits lie over the panel";
    const std::unique_ptr<Client> after = openNativeWindow();
    expectMascotAt(home(), *after);
    EXPECT_EQ(program->errors(), "");
    if (!pictures()) return;

    // The rabbits cover part of the mascot, the rest shows the green below;
    // flakes are the pixels that are not green, and the snow starts at the top.
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(home());
        return share > 0.3 && share < 0.95;
    })) << "green share on the mascot " << greenShare(home());
    EXPECT_GT(share({home().x, height() - kPanel, 400, kPanel}, kPanelGrey), 0.8) << "the panel is not whole";
    const Rect sky{0, 0, width(), 300};
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(sky);
        return share > 0.5 && share < 0.999;
    })) << "green share under the snow " << greenShare(sky);
    // It falls over the whole output: flakes on either side below the
    // middle too, once the first have fallen so far from above the top.
    const int half = height() / 2;
    for (const Rect low : {Rect{0, half, width() / 2, half - kPanel}, Rect{width() / 2, half, width() / 2 - 400, half - kPanel}})
        EXPECT_TRUE(eventually([&] { return greenShare(low) < 0.999; }, 30000)) << "no snow at " << low.x << ", " << low.y;
}

// Through the snow and the mascot's transparent pixels, to the native window
// opened before the program and then to one opened after it, which covers
// the first; never through a rabbit.
TEST_P(TivorelNativeOnWayland, ClicksReachNativeWindowsOpenedBeforeAndAfterButNotThroughRabbits) {
    const Point snow{home().x - 300, home().y - 200};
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
        EXPECT_TRUE(eventually([&] { return share({width() - 40, close.y + 8, 40, 40}, kTooltipYellow) > 0.1; }))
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
    const Rect moved{home().x - 200, home().y - 200, 400, 240};
    expectMascotAt(moved, *before);
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed in the corner";
    // Its panel and icons answer at the new place.
    hoverAt(rabbitPoint(moved), moved);
    moveTo(icon(kHomeIconX, moved));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";

    drag(rabbitPoint(moved), 600, 400);
    expectMascotAt(home(), *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, height() - kPanel + 5})) << "the rabbits went over the panel";
}

// A new mode of the output: the mascot keeps its corner of what the panel
// leaves free, answers there, and the snow covers the new output. sway
// alone changes modes on request.
TEST_P(TivorelNativeOnWayland, FollowsANewModeOfTheOutput) {
    auto* sway = dynamic_cast<Sway*>(compositor.get());
    if (!sway) GTEST_SKIP() << "only sway changes the mode of its output on request";
    // 1280 x 720 logical pixels at the output's scale.
    const double scale = compositor->scale();
    std::ostringstream mode;
    mode << std::lround(1280 * scale) << "x" << std::lround(720 * scale);
    sway->message({"output", "HEADLESS-1", "resolution", mode.str()});
    compositor->outputResized(1280, 720, scale);
    ASSERT_EQ(home(), (Rect{1280 - 400, 720 - kPanel - 240, 400, 240}));
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); }, 6000))
        << "no rabbit in the new corner";
    moveTo({0, 0});
    expectMascotAt(home(), *before);
    EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, 720 - kPanel + 5}));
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
    if (!pictures() || compositor->scale() != 2) GTEST_SKIP() << "blocks are measured at scale 2";
    moveTo({100, 100});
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
    auto* sway = dynamic_cast<Sway*>(compositor.get());
    if (!sway) GTEST_SKIP() << "only sway changes the scale of its output on request";
    const double first = compositor->scale();
    const long deviceWidth = std::lround(width() * first), deviceHeight = std::lround(height() * first);
    for (const double scale : {first == 1 ? 2.0 : 1.0, first}) {
        std::ostringstream text;
        text << scale;
        sway->message({"output", "HEADLESS-1", "scale", text.str()});
        compositor->outputResized(static_cast<int>(std::lround(deviceWidth / scale)),
                                  static_cast<int>(std::lround(deviceHeight / scale)), scale);
        EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); }, 6000))
            << "at " << scale << ": no rabbit in the new corner";
        expectMascotAt(home(), *before);
        EXPECT_TRUE(clickReaches(*panel, {rabbitPoint().x, height() - kPanel + 5})) << "at " << scale;
        if (!pictures()) continue;
        EXPECT_TRUE(eventually([&] { return greenShare({0, 0, width(), 200}) < 0.999; })) << "at " << scale << ": no snow";
        hoverAt(rabbitPoint());
        expectBoxAt(home());
        moveTo({100, 100});
        if (scale == 2) expectRabbitsDrawnAtTheDevicesPixels();
    }
    EXPECT_EQ(program->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, TivorelNativeOnWayland,
                         ::testing::Values(Session{Native::Sway, 1, "Sway"}, Session{Native::KWin, 1, "KWin"},
                                           Session{Native::SwayTrixie, 1, "SwayTrixie"},
                                           Session{Native::KWinTrixie, 1, "KWinTrixie"},
                                           Session{Native::Sway, 2, "SwayAt2"}, Session{Native::Sway, 1.5, "SwayAt1_5"},
                                           Session{Native::KWin, 1.5, "KWinAt1_5"},
                                           Session{Native::SwayTrixie, 1.5, "SwayTrixieAt1_5"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
                         ::testing::Values(Session{Native::SwayNested, 1, "SwayNested"},
                                           Session{Native::SwayTrixie, 1, "SwayTrixie"}),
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
