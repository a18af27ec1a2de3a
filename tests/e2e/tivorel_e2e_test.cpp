// The tivorel program on a real X server: bare (with and without shared
// memory), under openbox, under openbox with a compositing manager (also on
// a HiDPI screen at a scale of 2), under kwin_x11, i3 and marco, and as an
// XWayland client of sway. On the X servers a panel of Desktop::kPanel
// program pixels (or i3's i3bar) takes the bottom of the screen; sway's
// output has no panel. The mascot belongs at the bottom-right of what is
// left.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "mascot_places.h"
#include "sentinel_clicks.h"
#include "tivorel_site_url.h"
#include "uniform_blocks.h"
#include "x_desktop.h"

namespace e2e {
namespace {

constexpr std::uint32_t kGreen = 0x00ff00;

// Share of green pixels in a part of the screen.
double greenShare(const Desktop& desktop, Rect part) {
    const std::vector<std::uint32_t> pixels = desktop.grab(part);
    std::size_t green = 0;
    for (std::uint32_t p : pixels) green += p == kGreen;
    return pixels.empty() ? 0.0 : static_cast<double>(green) / pixels.size();
}

// Processes whose parent is `pid` and that have ended but were not reaped.
int zombieChildren(pid_t pid) {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state;
        pid_t parent;
        if (rest >> state >> parent && parent == pid && state == 'Z') ++zombies;
    }
    closedir(proc);
    return zombies;
}

class TivorelOnX : public ::testing::TestWithParam<Session> {
protected:
    void SetUp() override {
        desktop = std::make_unique<Desktop>(GetParam());
        desktop->startProgram();
        ASSERT_TRUE(eventually([&] { return (mascot = desktop->findProgramWindow(px(400), px(240))) != None; }))
            << desktop->programErrors();
        // At the bottom-right corner of the work area.
        const Rect area = desktop->workArea();
        const Rect home{area.x + area.width - px(400), area.y + area.height - px(240), px(400), px(240)};
        ASSERT_TRUE(eventually([&] { return desktop->rootRect(mascot) == home; }))
            << "the mascot is at " << desktop->rootRect(mascot).x << ", " << desktop->rootRect(mascot).y;
        // A green window under the mascot and the space left and above it.
        // It comes last, yet the mascot must show above it: rabbits cover
        // part of the mascot, the rest shows the green below.
        under = desktop->makeSolidWindow({home.x - px(100), home.y - px(100), px(500), px(340)}, kGreen);
        ASSERT_TRUE(eventually([&] {
            const double share = greenShare(home);
            return share > 0.3 && share < 0.95;
        })) << "green share "
            << greenShare(home);
    }

    // Program pixels as the screen's device pixels.
    int px(int program) const { return program * desktop->scale(); }
    double greenShare(Rect part) { return e2e::greenShare(*desktop, part); }
    // A part of the mascot, in its program pixels.
    Rect mascotPart(int x, int y, int width, int height) {
        const Rect m = desktop->rootRect(mascot);
        return {m.x + px(x), m.y + px(y), px(width), px(height)};
    }
    // The mascot's top-left corner holds nothing but the hover panel.
    bool cornerClear() { return greenShare(mascotPart(2, 2, 24, 24)) == 1.0; }
    bool panelShown() { return greenShare(mascotPart(2, 2, 24, 24)) == 0.0; }

    // A point on a rabbit, clear of the icons: opaque in two frames apart.
    Point rabbitPoint() {
        const Rect m = desktop->rootRect(mascot);
        const Rect lower{m.x, m.y + px(120), m.width, px(120)};
        const std::vector<std::uint32_t> first = desktop->grab(lower);
        std::vector<std::uint32_t> second;
        eventually([&] { return (second = desktop->grab(lower)) != first; }, 1000);  // the next picture
        const auto opaqueAround = [&](int cx, int cy) {
            for (int y = cy - 6; y <= cy + 6; ++y)
                for (int x = cx - 6; x <= cx + 6; ++x)
                    if (first[y * lower.width + x] == kGreen || second[y * lower.width + x] == kGreen) return false;
            return true;
        };
        for (int y = 10; y < lower.height - 10; y += 4)
            for (int x = 10; x < lower.width - 10; x += 4)
                if (opaqueAround(x, y)) return {lower.x + x, lower.y + y};
        ADD_FAILURE() << "no opaque rabbit pixels on the mascot";
        return {0, 0};
    }
    void moveTo(int x, int y) { desktop->movePointer(x, y); }
    // Whether a click at `p` reaches the green window, told between two
    // sentinel clicks on it (see sentinel_clicks.h): near its top-left
    // corner, under the snow alone.
    bool clickReaches(Point p) {
        const Rect u = desktop->rootRect(under);
        return clickReachesBetweenSentinels(
            [&](Point at, bool right) {
                moveTo(at.x, at.y);
                desktop->click(right);
            },
            [&] { return desktop->leftPressesBeforeRight(under); }, p, {u.x + px(20), u.y + px(20)});
    }
    void moveToIcon(int iconX) {
        const Rect m = desktop->rootRect(mascot);
        moveTo(m.x + px(iconX), m.y + px(kIconY));
    }
    // The icons take the pointer only while the panel shows.
    void hoverAt(Point p) {
        moveTo(p.x, p.y);
        ASSERT_TRUE(eventually([&] { return panelShown(); })) << "the hover panel did not show";
    }
    bool tooltipShown(const std::string& text) { return desktop->findProgramWindow(text) != None; }
    bool composited() const { return desktop->composited(); }
    Point mascotCorner() const { return {desktop->rootRect(mascot).x, desktop->rootRect(mascot).y}; }

    // Kept for people to look at, where TIVOREL_E2E_SHOTS names a directory.
    void keepScreenshot(const std::string& name) {
        if (const char* dir = std::getenv("TIVOREL_E2E_SHOTS"))
            desktop->saveScreenshot(std::string(dir) + "/" + name + "-" + sessionName(GetParam()) + ".png");
    }

    std::unique_ptr<Desktop> desktop;
    Window mascot = None;
    Window under = None;
};

TEST_P(TivorelOnX, StacksAboveOtherWindowsAndShowsThemThroughTransparentPixels) {
    // The mascot above the green window that came last.
    EXPECT_TRUE(eventually([&] { return desktop->stackingIndex(mascot) > desktop->stackingIndex(under); }));
    EXPECT_TRUE(eventually([&] { return cornerClear(); }));
    if (!composited()) return;  // the snow falls on the desktop: see the test below

    // The snow above both, in a window over the whole screen.
    Window overlay = None;  // shown with the first snow step
    ASSERT_TRUE(eventually(
        [&] { return (overlay = desktop->findProgramWindow(desktop->width(), desktop->height())) != None; }));
    EXPECT_EQ(desktop->rootRect(overlay), (Rect{0, 0, desktop->width(), desktop->height()}));
    EXPECT_TRUE(eventually([&] { return desktop->stackingIndex(overlay) > desktop->stackingIndex(mascot); }));
}

// Without a compositor the snow falls on the desktop, behind the windows:
// flakes cut where they are at least half opaque, in their own colours, so
// their edges read white, never the grey or black of alpha left
// premultiplied. No window of the program's covers the screen.
TEST_P(TivorelOnX, WithoutACompositorTheSnowFallsWhiteOnTheDesktop) {
    if (composited()) GTEST_SKIP() << "a compositor blends the overlay's alpha";
    constexpr std::uint32_t kSky = 0x204060;
    desktop->setRootBackground(kSky);
    const Rect sky{0, 0, 1200, 900};  // clear of the mascot and the green window
    std::size_t snow = 0, dim = 0;
    ASSERT_TRUE(eventually([&] {
        snow = dim = 0;
        for (std::uint32_t p : desktop->grab(sky)) {
            if (p == kSky) continue;
            ++snow;
            dim += std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff}) < 0xc0;
        }
        return snow > 2000;
    })) << snow
        << " snow pixels";
    EXPECT_EQ(dim, 0u) << "grey or dark pixels among " << snow << " snow pixels";
    EXPECT_EQ(desktop->findProgramWindow(desktop->width(), desktop->height()), None);

    // Behind the green window: none of its pixels turn white while the
    // snow falls on, for as many steps as the sky is seen to change.
    const Rect u = desktop->rootRect(under);
    const Rect green{u.x, u.y, 100, u.height};  // left of the mascot
    const Rect band{0, 0, 1200, 300};          // of the sky
    std::vector<std::uint32_t> last = desktop->grab(band);
    int steps = 0;
    double greenLeft = 1.0;
    ASSERT_TRUE(eventually([&] {
        if ((greenLeft = greenShare(green)) < 1.0) return true;
        std::vector<std::uint32_t> now = desktop->grab(band);
        steps += now != last;
        last = std::move(now);
        return steps >= 10;
    })) << "the snow stopped after "
        << steps << " steps";
    EXPECT_EQ(greenLeft, 1.0) << "snow over the green window";

    // Stopped from outside, the program takes its snow away as it ends.
    kill(desktop->program().pid(), SIGTERM);
    EXPECT_EQ(desktop->program().waitExit(5000), 128 + SIGTERM);
    const std::vector<std::uint32_t> after = desktop->grab(sky);
    EXPECT_EQ(std::count(after.begin(), after.end(), kSky), std::ptrdiff_t(after.size())) << "snow left behind";
}

TEST_P(TivorelOnX, ClicksPassThroughTheSnowAndTransparentPixelsButNotRabbits) {
    const Rect m = desktop->rootRect(mascot);
    EXPECT_TRUE(clickReaches({m.x - px(50), m.y + px(100)})) << "the snow took the click";
    EXPECT_TRUE(clickReaches({m.x + px(8), m.y + px(8)})) << "a transparent corner of the mascot took the click";
    EXPECT_FALSE(clickReaches(rabbitPoint())) << "a click fell through a rabbit";
}

TEST_P(TivorelOnX, HoverShowsThePanelAndTheIconsTooltips) {
    ASSERT_TRUE(eventually([&] { return cornerClear(); }));
    hoverAt(rabbitPoint());

    const Rect m = desktop->rootRect(mascot);
    moveToIcon(kForumIconX);
    ASSERT_TRUE(eventually([&] { return tooltipShown("论坛"); }));
    const Rect tip = desktop->rootRect(desktop->findProgramWindow("论坛"));
    EXPECT_GT(tip.y, m.y + px(kIconY)) << "below the pointer";
    EXPECT_GT(tip.x, m.x + px(kForumIconX - 10)) << "to its right";
    keepScreenshot("tooltip");

    // Near the screen's right edge the tip moves left to stay whole.
    moveToIcon(kCloseIconX);
    ASSERT_TRUE(eventually([&] { return tooltipShown("退出本程序"); }));
    const Rect closeTip = desktop->rootRect(desktop->findProgramWindow("退出本程序"));
    EXPECT_LE(closeTip.x + closeTip.width, desktop->width());

    moveTo(100, 100);
    EXPECT_TRUE(eventually([&] { return cornerClear() && !tooltipShown("退出本程序"); }));
}

// A window manager's click grab (kwin_x11's, icewm's, fluxbox's) comes
// between the pointer resting on an icon and the press: each click, a
// person's or a tap's, still reaches the icon under the pointer.
TEST_P(TivorelOnX, IconsOpenTheSiteAndTheCrossEndsTheProgram) {
    hoverAt(rabbitPoint());
    std::size_t opened = 0;
    for (const bool instant : {false, true}) {
        for (const int icon : {kForumIconX, kHomeIconX}) {
            moveToIcon(icon);
            instant ? desktop->instantClick() : desktop->personsClick();
            ++opened;
            EXPECT_TRUE(eventually([&] { return desktop->openedUrls().size() == opened; }, 3000))
                << (instant ? "an instant click" : "a person's click") << " on the icon at " << icon
                << " opened nothing";
            opened = desktop->openedUrls().size();
        }
    }
    EXPECT_EQ(desktop->openedUrls(), std::vector<std::string>(4, TIVOREL_SITE_URL));
    EXPECT_TRUE(eventually([&] { return zombieChildren(desktop->program().pid()) == 0; })) << "xdg-open was not reaped";

    moveToIcon(kCloseIconX);
    desktop->personsClick();
    EXPECT_EQ(desktop->program().waitExit(5000), 0);
    EXPECT_EQ(desktop->findProgramWindow(px(400), px(240)), None);
    EXPECT_EQ(desktop->programErrors(), "");
}

TEST_P(TivorelOnX, AnInstantClickOnTheCrossEndsTheProgram) {
    hoverAt(rabbitPoint());
    moveToIcon(kCloseIconX);
    desktop->instantClick();
    EXPECT_EQ(desktop->program().waitExit(5000), 0);
    EXPECT_EQ(desktop->findProgramWindow(px(400), px(240)), None);
}

// A click is no drag: a quick tap's release may come before the window
// manager could take the move over, and a move that missed it would follow
// the pointer with no button held.
// Told once the program has seen the pointer leave: its hover panel goes,
// which a move that follows the pointer would not let happen.
TEST_P(TivorelOnX, InstantClicksOnARabbitLeaveNoMoveRunning) {
    const Point home = mascotCorner();
    const Point rabbit = rabbitPoint();
    for (int click = 0; click < 5; ++click) {
        hoverAt(rabbit);
        desktop->instantClick();
        moveTo(home.x - px(50), rabbit.y);  // left of the mascot, over the green window
        EXPECT_TRUE(eventually([&] { return cornerClear() || mascotCorner() != home; }))
            << "click " << click << ": the panel stayed";
        EXPECT_EQ(mascotCorner(), home) << "click " << click << ": the mascot follows the pointer to "
                                        << mascotCorner().x << ", " << mascotCorner().y;
        if (mascotCorner() != home) return;  // the next clicks would land elsewhere
    }
}

// Nothing of the program reads the keyboard: the window the user types in
// keeps the focus when a rabbit is clicked.
TEST_P(TivorelOnX, ClickingARabbitLeavesTheFocusWhereItWas) {
    desktop->focus(under);
    const Point rabbit = rabbitPoint();
    moveTo(rabbit.x, rabbit.y);
    desktop->personsClick();
    // A time, not a sentinel: any click that could follow as one would move
    // the focus itself, and nothing else tells that the press was handled.
    EXPECT_FALSE(eventually([&] { return desktop->focused() != under; }, 1000))
        << "the focus went to window " << desktop->focused();
}

// What a window manager sends when the user closes a window from its menu or a key.
TEST_P(TivorelOnX, ClosingTheMascotFromTheWindowManagerEndsTheProgram) {
    Display* d = desktop->display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = mascot;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, mascot, False, NoEventMask, &e);
    XFlush(d);
    EXPECT_EQ(desktop->program().waitExit(5000), 0);
    EXPECT_EQ(desktop->findProgramWindow(px(400), px(240)), None);
}

TEST_P(TivorelOnX, DraggingARabbitMovesTheMascot) {
    const Rect start = desktop->rootRect(mascot);
    const Point grip = rabbitPoint();
    hoverAt(grip);
    // Up and left, still over the green window, so the panel stays visible
    // to the test; at a hand's pace, which is a time: the program takes a
    // press for a drag once it has seen the press.
    desktop->pressButton();
    for (int step = 1; step <= 4; ++step) {
        eventually([] { return false; }, 100);
        moveTo(grip.x - px(25 * step), grip.y - px(25 * step));
    }
    desktop->releaseButton();
    const Rect moved{start.x - px(100), start.y - px(100), px(400), px(240)};
    EXPECT_TRUE(eventually([&] { return desktop->rootRect(mascot) == moved; }))
        << "the mascot is at " << desktop->rootRect(mascot).x << ", " << desktop->rootRect(mascot).y;

    // The program knows the new place: its icons answer there.
    hoverAt({grip.x - px(100), grip.y - px(100)});
    moveToIcon(kCloseIconX);
    EXPECT_TRUE(eventually([&] { return tooltipShown("退出本程序"); }));
}

// A new Xft.dpi while the program runs, as a user changing the desktop's
// scale: the mascot redraws at the new scale in the work area's corner, and
// back again. Between 1 and 2 on a screen of 1, between 2 and 1 on a HiDPI
// one. A settings daemon (XSETTINGS) that starts has the last word over the
// resources, which still say the session's own scale, until it ends. Last,
// a fractional scale, 1.5, and back.
TEST_P(TivorelOnX, ANewScaleWhileRunningRedrawsTheMascotInItsCorner) {
    const int own = desktop->scale(), other = own == 1 ? 2 : 1;
    const Rect area = desktop->workArea();
    // At a fractional scale the work area's edges may fall inside a program
    // pixel (2080 device pixels are 1386 2/3 at 1.5): the mascot then ends
    // up to a device pixel short of them, never past.
    const auto expectMascotAt = [&](double scale, const char* when) {
        const int width = static_cast<int>(std::lround(400 * scale)),
                  height = static_cast<int>(std::lround(240 * scale));
        const int slack = scale == std::floor(scale) ? 0 : 1;
        const auto inCorner = [&](Rect r) {
            const int right = area.x + area.width - (r.x + r.width), bottom = area.y + area.height - (r.y + r.height);
            return right >= 0 && right <= slack && bottom >= 0 && bottom <= slack;
        };
        Window shown = None;
        EXPECT_TRUE(eventually([&] {
            shown = desktop->findProgramWindow(width, height);
            return shown != None && inCorner(desktop->rootRect(shown));
        })) << when
            << ": no " << width << " x " << height << " mascot in the corner";
        // Drawn, not only placed: over a green window made below it, rabbits
        // cover part of it and the green shows through the rest.
        const Rect box = shown ? desktop->rootRect(shown) : Rect{area.x, area.y, width, height};
        desktop->makeSolidWindow(box, kGreen);
        EXPECT_TRUE(eventually([&] {
            const double share = greenShare(box);
            return share > 0.3 && share < 0.95;
        })) << when
            << ": the mascot is not drawn over a green window: green share " << greenShare(box);
    };
    desktop->setDpi(96 * other);
    expectMascotAt(other, "xrdb");
    keepScreenshot("scale-" + std::to_string(other));
    desktop->setDpi(96 * own);
    expectMascotAt(own, "xrdb again");

    desktop->setSettingsDpi(96 * other);
    expectMascotAt(other, "a settings daemon started");
    desktop->setSettingsDpi(96 * own);
    expectMascotAt(own, "its setting changed");
    desktop->setSettingsDpi(96 * other);
    expectMascotAt(other, "and again");
    desktop->stopSettings();
    expectMascotAt(own, "the daemon ended");

    desktop->setDpi(144);
    expectMascotAt(1.5, "at 1.5");
    keepScreenshot("scale-1.5");
    desktop->setDpi(96 * own);
    expectMascotAt(own, "back from 1.5");
    EXPECT_EQ(desktop->programErrors(), "");
}

// At a scale of 2 the rabbits are drawn from their art at 2x, not doubled
// (see uniform_blocks.h). And the snow falls over the whole screen.
TEST_P(TivorelOnX, AtTwiceTheScaleTheRabbitsAreDrawnFromDenserArtAndTheSnowCoversTheScreen) {
    if (desktop->scale() != 2) GTEST_SKIP() << "a scale of 1";
    desktop->setRootBackground(0x204060);  // no white in it (a compositor paints its own grey)
    moveTo(10, 10);
    const Rect m = desktop->rootRect(mascot);
    const Rect rabbits{m.x, m.y + px(120), m.width, px(120)};  // below the hover panel's strip
    const UniformBlocks blocks = uniformBlocks(desktop->grab(rabbits), rabbits.width, kGreen);
    ASSERT_GT(blocks.blocks, 1000u) << "no rabbits in the lower half of the mascot";
    EXPECT_LT(blocks.share(), 0.5) << blocks.uniform << " of " << blocks.blocks << " blocks one colour";

    // Flakes in each quarter of the screen's width, near the top where the
    // snow starts: their white cores, which nothing else there shows. They
    // take a few seconds to fall in.
    std::array<bool, 4> snowed{};
    const Rect sky{0, 0, desktop->width(), px(200)};
    ASSERT_TRUE(eventually(
        [&] {
            const std::vector<std::uint32_t> shot = desktop->grab(sky);
            for (int y = 0; y < sky.height; ++y)
                for (int x = 0; x < sky.width; ++x)
                    if (shot[static_cast<std::size_t>(y) * sky.width + x] == 0xffffff) snowed[x * 4 / sky.width] = true;
            return std::all_of(snowed.begin(), snowed.end(), [](bool s) { return s; });
        },
        20000))
        << "no snow in some quarter of the screen's width";
    // And once it has fallen, down to the panel: left of the green window,
    // in the lowest program pixels of the work area.
    const Rect bottom{0, desktop->workArea().height - px(60), desktop->rootRect(under).x, px(60)};
    EXPECT_TRUE(eventually(
        [&] {
            const std::vector<std::uint32_t> shot = desktop->grab(bottom);
            return std::count(shot.begin(), shot.end(), 0xffffffu) > 0;
        },
        60000))
        << "the snow never reached the bottom of the screen";
    keepScreenshot("rabbits-and-snow");
}

INSTANTIATE_TEST_SUITE_P(Desktops, TivorelOnX,
                         ::testing::Values(Session::Bare, Session::BareWithoutShm, Session::Openbox,
                                           Session::OpenboxComposited, Session::KWin, Session::I3, Session::Marco,
                                           Session::Sway, Session::OpenboxAt2x, Session::OpenboxCompositedAt2x),
                         [](const auto& info) { return sessionName(info.param); });

// Another program's grab takes the pointer from the rabbits although it
// has not moved. A window manager's click grab lasts a moment and must
// leave the panel up for the press it gives back; a longer one (a menu, a
// move) counts as the pointer gone until it ends.
TEST(TivorelUnderAGrab, AMomentsGrabKeepsThePanelALongerOneHidesItUntilItEnds) {
    Desktop desktop(Session::Bare);
    desktop.setRootBackground(kGreen);
    desktop.startProgram();
    Window mascot = None;
    ASSERT_TRUE(eventually([&] { return (mascot = desktop.findProgramWindow(400, 240)) != None; }))
        << desktop.programErrors();
    const Rect m = desktop.rootRect(mascot);
    const auto panelShown = [&] { return greenShare(desktop, {m.x + 2, m.y + 2, 24, 24}) == 0.0; };
    const Point rabbit = rabbitPoint(m);
    desktop.movePointer(rabbit.x, rabbit.y);
    ASSERT_TRUE(eventually(panelShown)) << "the hover panel did not show";

    Display* d = desktop.display();
    const auto grab = [&] {
        ASSERT_EQ(
            XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
            GrabSuccess);
        XSync(d, False);
    };
    const auto ungrab = [&] {
        XUngrabPointer(d, CurrentTime);
        XSync(d, False);
    };
    // A moment's grab: its length is the point, nothing to wait for.
    grab();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ungrab();
    // The program's grace for a grab is a time of its own: only waiting
    // well past it shows that the panel was kept.
    EXPECT_FALSE(eventually([&] { return !panelShown(); }, 1000)) << "a moment's grab took the panel down";

    grab();
    EXPECT_TRUE(eventually([&] { return !panelShown(); }, 3000)) << "the panel stayed under a lasting grab";
    ungrab();
    EXPECT_TRUE(eventually(panelShown, 3000)) << "the panel did not come back once the grab ended";
}

// A native Wayland window that opens after the program (sway tiles it over
// the whole output): the rabbits and the snow show above it.
TEST(TivorelUnderSway, StaysAboveANewNativeWaylandWindow) {
    Desktop desktop(Session::Sway);
    desktop.startProgram();
    Window mascot = None;
    ASSERT_TRUE(eventually([&] { return (mascot = desktop.findProgramWindow(400, 240)) != None; }))
        << desktop.programErrors();
    desktop.showNativeWindow();
    const Rect m = desktop.rootRect(mascot);
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(desktop, m);
        return share > 0.3 && share < 0.95;
    })) << "green share on the mascot "
        << greenShare(desktop, m);
    // Flakes are the pixels that are not green; the snow starts at the top.
    const Rect sky{0, 0, Desktop::kWidth, 300};
    EXPECT_TRUE(eventually([&] {
        const double share = greenShare(desktop, sky);
        return share > 0.5 && share < 0.999;
    })) << "green share under the snow "
        << greenShare(desktop, sky);
}

// Desktop programs that cover the desktop with a window of icons, on openbox
// without a compositor. The snow must show above that window and below
// every other one, leave the icons as they were, and let clicks reach them.

// The icons' column at the top-left, the first icon in it, and a stretch of
// bare desktop: clear of the mascot and the panel.
constexpr Rect kIcons{0, 0, 200, 400};
constexpr Rect kFirstIcon{0, 0, 130, 110};  // with its highlight once selected
constexpr Rect kBare{400, 0, 1000, 700};

// Between shots whose distance in time is what they compare.
void pause(int ms) {
    eventually([] { return false; }, ms);
}

std::vector<std::uint32_t> crop(const std::vector<std::uint32_t>& screen, Rect part) {
    std::vector<std::uint32_t> pixels;
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x) pixels.push_back(screen[y * Desktop::kWidth + x]);
    return pixels;
}

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// The pixels of `part` that none of a few shots over two seconds shows as
// in `reference`. Flakes fall 50 pixels a second, so a pixel of the desktop
// that a flake hides in one shot shows in another: what stays different is
// not snow.
std::size_t neverAsBefore(const Desktop& desktop, Rect part, const std::vector<std::uint32_t>& reference) {
    std::vector<bool> seen(reference.size());
    for (int shot = 0; shot < 8; ++shot) {
        if (shot > 0) pause(250);
        const std::vector<std::uint32_t> pixels = desktop.grab(part);
        for (std::size_t i = 0; i < pixels.size(); ++i) seen[i] = seen[i] || pixels[i] == reference[i];
    }
    return std::count(seen.begin(), seen.end(), false);
}

// The work area once it has stopped changing: two shots half a second apart agree.
std::vector<std::uint32_t> settledScreen(const Desktop& desktop) {
    const Rect area{0, 0, Desktop::kWidth, Desktop::kHeight - Desktop::kPanel};
    std::vector<std::uint32_t> shot;
    const bool settled = eventually(
        [&] {
            const std::vector<std::uint32_t> first = desktop.grab(area);
            pause(500);
            shot = desktop.grab(area);
            return first == shot;
        },
        20000);
    if (!settled) ADD_FAILURE() << "the desktop did not settle";
    return shot;
}

class SnowOverIcons : public ::testing::TestWithParam<std::tuple<IconDesktop, bool>> {};

// The icons are compared with a shot of the desktop taken before the
// program started. Where the program starts first, that shot comes from a
// run of the desktop program before, which shows the same icons.
TEST_P(SnowOverIcons, FallsAboveTheIconsLeavesThemWholeAndLetsClicksThrough) {
    const auto [which, iconsFirst] = GetParam();
    Desktop desktop(Session::Openbox);
    desktop.startIcons(which);
    const std::vector<std::uint32_t> before = settledScreen(desktop);
    ASSERT_GT(differing(crop(before, kIcons), std::vector<std::uint32_t>(kIcons.width * kIcons.height, before[0])),
              1000u)
        << "no icons to see";
    if (iconsFirst) {
        desktop.startProgram();
    } else {
        desktop.stopIcons();
        desktop.startProgram();
        ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; })) << desktop.programErrors();
        desktop.startIcons(which);
    }
    ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; })) << desktop.programErrors();

    std::size_t snow = 0;
    EXPECT_TRUE(eventually([&] { return (snow = differing(desktop.grab(kBare), crop(before, kBare))) > 2000; }))
        << "no snow over the desktop: " << snow << " pixels changed";
    std::size_t spoilt = 0;
    EXPECT_TRUE(eventually([&] { return (spoilt = neverAsBefore(desktop, kIcons, crop(before, kIcons))) < 20; }))
        << spoilt << " pixels of the icons stay changed";

    // A click on the first icon selects it: it looks different from then
    // on, also once the pointer has left it (and its tooltip has gone).
    desktop.movePointer(60, 40);
    desktop.click();
    desktop.movePointer(1000, 500);
    EXPECT_TRUE(eventually([&] { return neverAsBefore(desktop, kFirstIcon, crop(before, kFirstIcon)) > 300; }))
        << "the click did not select the icon";

    // Stopped from outside, the program leaves the desktop as it was, but
    // for the selected icon.
    kill(desktop.program().pid(), SIGTERM);
    EXPECT_EQ(desktop.program().waitExit(5000), 128 + SIGTERM);
    EXPECT_EQ(desktop.programErrors(), "");
    std::size_t left = 0;
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::uint32_t> after =
            desktop.grab({0, 0, Desktop::kWidth, Desktop::kHeight - Desktop::kPanel});
        left = 0;
        for (int y = 0; y < Desktop::kHeight - Desktop::kPanel; ++y)
            for (int x = 0; x < Desktop::kWidth; ++x) {
                const bool onIcon = x >= kFirstIcon.x && x < kFirstIcon.x + kFirstIcon.width && y < kFirstIcon.height;
                left += !onIcon && after[y * Desktop::kWidth + x] != before[y * Desktop::kWidth + x];
            }
        return left == 0;
    })) << left
        << " pixels left changed";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SnowOverIcons,
                         ::testing::Combine(::testing::Values(IconDesktop::Pcmanfm, IconDesktop::Xfdesktop),
                                            ::testing::Values(true, false)),  // not Bool(): Xlib defines that name
                         [](const auto& info) {
                             return iconDesktopName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "BeforeTivorel" : "AfterTivorel");
                         });

// Without the DAMAGE extension the program cannot follow what the desktop
// window paints, so nothing shows above it: the program says so, and the
// snow comes back once that window goes.
TEST(SnowOverIconsWithoutDamage, SaysWhyInOneLineAndSnowsAgainWhenTheIconsGo) {
    Desktop desktop(Session::OpenboxWithoutDamage);
    desktop.startIcons(IconDesktop::Pcmanfm);
    const std::vector<std::uint32_t> before = settledScreen(desktop);
    desktop.startProgram();
    EXPECT_TRUE(eventually([&] { return !desktop.programErrors().empty(); })) << "nothing said";
    EXPECT_EQ(desktop.programErrors(),
              "tivorel: the X server lacks the Composite or DAMAGE extension: no snow over the desktop's icons "
              "without a compositing manager\n");
    desktop.stopIcons();
    EXPECT_TRUE(eventually([&] { return differing(desktop.grab(kBare), crop(before, kBare)) > 2000; }))
        << "no snow on the desktop";
}

// Without a compositor the snow is on the desktop itself, and the X server
// paints the desktop over wherever a window leaves it: the root with its
// background, the cover over a desktop window with nothing. The flakes
// there must come back at once, not with the next step of the snow (which
// moves them all, and would hide a hole): with the program's clock stopped
// its flakes hold still, and a window moved across them and closed must
// leave the screen exactly as it was.
class SnowUnderAWindow : public ::testing::TestWithParam<std::tuple<Session, bool>> {};

TEST_P(SnowUnderAWindow, MovedAcrossAndClosedLeavesNoHole) {
    const auto [session, icons] = GetParam();
    constexpr Rect kPath{300, 0, 1100, 350};  // clear of the icons and the mascot, where the snow comes first
    constexpr int kWindowWidth = 300;
    Desktop desktop(session);
    if (icons)
        desktop.startIcons(IconDesktop::Pcmanfm);
    else
        desktop.setRootBackground(0x204060);
    const std::vector<std::uint32_t> bare = settledScreen(desktop);
    const std::string stop = ::testing::TempDir() + "tivorel-clock-stop-" + desktop.name().substr(1);
    std::remove(stop.c_str());
    desktop.startProgram({std::string("LD_PRELOAD=") + TIVOREL_STOPPED_CLOCK, "TIVOREL_E2E_STOP_CLOCK=" + stop});
    ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; })) << desktop.programErrors();
    ASSERT_TRUE(eventually([&] { return differing(desktop.grab(kPath), crop(bare, kPath)) > 3000; }, 20000))
        << "no snow where the window goes";
    std::ofstream{stop};
    const std::vector<std::uint32_t> still = settledScreen(desktop);

    Display* display = desktop.display();
    const Window window = desktop.makeSolidWindow({kPath.x, kPath.y, kWindowWidth, kPath.height}, kGreen);
    for (int x = kPath.x + 50; x <= kPath.x + kPath.width - kWindowWidth; x += 50) {
        XMoveWindow(display, window, x, kPath.y);
        XSync(display, False);
        ASSERT_TRUE(eventually([&] { return desktop.rootRect(window).x == x; })) << "the window did not move";
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    std::size_t holes = 0;
    EXPECT_TRUE(eventually([&] { return (holes = differing(desktop.grab(kPath), crop(still, kPath))) == 0; }, 3000))
        << holes << " pixels on the window's way are not as before it came";
    EXPECT_EQ(desktop.programErrors(), "");
    std::remove(stop.c_str());
}

INSTANTIATE_TEST_SUITE_P(Desktops, SnowUnderAWindow,
                         ::testing::Values(std::tuple(Session::Openbox, false),
                                           std::tuple(Session::BareWithoutShm, false),
                                           std::tuple(Session::Openbox, true)),
                         [](const auto& info) {
                             return sessionName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "OverIcons" : "");
                         });

TEST(TivorelWithoutX, NoDisplayEndsWithAMessageAndFailure) {
    const std::string errors = ::testing::TempDir() + "tivorel-no-display.err";
    Process program({TIVOREL_PROGRAM}, {"DISPLAY="}, errors);
    EXPECT_EQ(program.waitExit(5000), 1);
    std::ostringstream text;
    text << std::ifstream(errors).rdbuf();
    EXPECT_EQ(text.str(), "tivorel: cannot open display \"(unset)\"\n");
}

TEST(TivorelWithoutX, LosingTheServerEndsWithOneLineAndFailure) {
    Desktop desktop(Session::Bare);
    desktop.startProgram();
    ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; }));
    desktop.stopServer();
    EXPECT_EQ(desktop.program().waitExit(5000), 1);
    EXPECT_EQ(desktop.programErrors(), "tivorel: lost the connection to the X server\n");
}

// One copy per display: later ones say so and leave, also while the first
// is being replaced; one killed outright leaves the display free.
TEST(TivorelOnOneDisplay, ASecondCopySaysSoAndEndsWithSuccessUntilTheFirstIsGone) {
    Desktop desktop(Session::Bare);
    desktop.startProgram();
    ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; }));
    const std::string errors = ::testing::TempDir() + "tivorel-second-copy-" + desktop.name().substr(1) + ".err";
    for (int copy = 0; copy < 2; ++copy) {
        Process second({TIVOREL_PROGRAM}, {"DISPLAY=" + desktop.name()}, errors);
        EXPECT_EQ(second.waitExit(5000), 0);
        std::ostringstream text;
        text << std::ifstream(errors).rdbuf();
        EXPECT_EQ(text.str(), "tivorel: already running on display \"" + desktop.name() + "\"\n");
    }
    EXPECT_EQ(desktop.program().waitExit(0), -1) << "the first copy still runs";

    kill(desktop.program().pid(), SIGKILL);
    EXPECT_EQ(desktop.program().waitExit(5000), 128 + SIGKILL);
    ASSERT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) == None; }));
    Process next({TIVOREL_PROGRAM}, {"DISPLAY=" + desktop.name()}, errors);
    EXPECT_TRUE(eventually([&] { return desktop.findProgramWindow(400, 240) != None; }));
    EXPECT_EQ(next.waitExit(0), -1);
}

// RandR changes while the program runs, on a bare server whose work area
// leaves a 40 px panel at the bottom: the overlay covers the primary monitor
// (RandR 1.5 monitors first), and the mascot keeps a place that is still
// wholly on it, else goes to the bottom-right corner of its work area.
class ScreenChanges : public ::testing::Test {
protected:
    void SetUp() override { desktop = std::make_unique<Desktop>(Session::Bare); }
    void start() {
        desktop->startProgram();
        ASSERT_TRUE(eventually([&] { return desktop->findProgramWindow(400, 240) != None; }));
    }
    // The program's windows reach `overlay` and `mascot` (root coordinates).
    void expectPlaces(Rect overlay, Point mascot) {
        Window snow = None;
        EXPECT_TRUE(eventually([&] {
            snow = desktop->findProgramWindowShownOrNot(overlay.width, overlay.height);
            return snow != None && desktop->rootRect(snow) == overlay;
        })) << "overlay at "
            << (snow ? desktop->rootRect(snow).x : -1) << ", " << (snow ? desktop->rootRect(snow).y : -1);
        const Rect expected{mascot.x, mascot.y, 400, 240};
        EXPECT_TRUE(eventually([&] { return desktop->rootRect(desktop->findProgramWindow(400, 240)) == expected; }))
            << "mascot at " << desktop->rootRect(desktop->findProgramWindow(400, 240)).x << ", "
            << desktop->rootRect(desktop->findProgramWindow(400, 240)).y;
    }

    std::unique_ptr<Desktop> desktop;
};

TEST_F(ScreenChanges, ModesBothWays) {
    start();
    expectPlaces({0, 0, 1920, 1080}, {1520, 800});
    desktop->setMode(1280, 720);
    expectPlaces({0, 0, 1280, 720}, {880, 480});
    desktop->setMode(1920, 1080);
    expectPlaces({0, 0, 1920, 1080}, {880, 480});  // still wholly on the screen
}

TEST_F(ScreenChanges, StartedSmallTheSnowCoversTheBiggerScreenLater) {
    desktop->setMode(1280, 720);
    start();
    expectPlaces({0, 0, 1280, 720}, {880, 480});
    desktop->setMode(1920, 1080);
    expectPlaces({0, 0, 1920, 1080}, {880, 480});
}

TEST_F(ScreenChanges, MonitorLayouts) {
    start();
    const Rect left{0, 0, 960, 1080}, right{960, 0, 960, 1080}, middle{560, 240, 800, 600};
    desktop->setMonitors({{left, true}, {right, false}});
    expectPlaces(left, {560, 800});
    desktop->setMonitors({{left, false}, {right, true}});
    expectPlaces(right, {1520, 800});
    desktop->setMonitors({{left, false}, {middle, true}});
    expectPlaces(middle, {960, 600});
    desktop->setMonitors({});
    expectPlaces({0, 0, 1920, 1080}, {960, 600});
}

}  // namespace
}  // namespace e2e
