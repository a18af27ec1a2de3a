// What a user sees and does in every Wayland session (see
// wayland_session.h): natively under sway and KWin, Debian 12's and 13's,
// at scales too, and on XWayland under mutter 43 and 48 and GNOME Shell 43.
// Below the program lie native windows that log every pointer event they
// get, opened before it and after it: only they can tell whether a click
// went through the snow.
#include <gtest/gtest.h>

#include "tivorel_site_url.h"
#include "wayland_session_checks.h"

namespace e2e {
namespace {

constexpr std::uint32_t kPanelGrey = 0x303030;

// In the corner, of its size, clear of the panel where there is one, and above a native
// window opened later too, with the snow over it where it snows: from the
// top, and over the whole output once the first flakes have fallen so far.
TEST_P(TivorelOnWayland, ShowsInTheCornerClearOfThePanelAndAboveWindowsOpenedLater) {
    expectMascotAt(home(), *before);
    // Its size told by clicks, also where no screenshot can show it: a
    // mascot drawn too big would put rabbits just left of its box.
    EXPECT_TRUE(clickReaches(*before, {home().x - px(20), rabbitPoint().y})) << "rabbits left of the mascot's box";
    expectClearOfThePanel("the rabbits lie over the panel");
    const std::unique_ptr<Client> after = openLaterWindow();
    expectMascotAt(home(), *after);
    EXPECT_EQ(program->errors(), session->expectedErrors());
    if (!pictures()) return;

    // The rabbits cover part of the mascot, the rest shows the green below;
    // flakes are the pixels that are not green.
    moveTo(kRest);
    EXPECT_TRUE(eventually([&] {
        const double green = greenShare(home());
        return green > 0.3 && green < 0.95;
    })) << "green share on the mascot " << greenShare(home());
    if (session->panel()) {
        const Rect panel{home().x, height() - session->bottomPanel(), home().width, session->bottomPanel()};
        EXPECT_GT(share(panel, kPanelGrey), 0.8) << "the panel is not whole";
    }
    if (!session->snows()) {
        EXPECT_EQ(greenShare(session->sky()), 1.0) << "snow where the program says it shows none";
        return;
    }
    EXPECT_TRUE(eventually([&] {
        const double green = greenShare(session->sky());
        return green > 0.5 && green < 0.999;
    })) << "green share under the snow " << greenShare(session->sky());
    keepScreenshot("snow-over-a-native-window");
    const int half = height() / 2, bottom = home().y + home().height;
    for (const Rect low : {Rect{0, half, width() / 2, bottom - half},
                           Rect{width() / 2, half, width() / 2 - home().width, bottom - half}})
        EXPECT_TRUE(eventually([&] { return greenShare(low) < 0.999; }, 30000))
            << "no snow at " << low.x << ", " << low.y;
}

// Through the snow and the mascot's transparent pixels to the native window
// opened before the program, then to one opened after it; never through a
// rabbit. On XWayland, whose server keeps the snow's input shape, again
// once the snow has reached the bottom of the output.
TEST_P(TivorelOnWayland, ClicksReachNativeWindowsOpenedBeforeAndAfterButNotThroughRabbits) {
    expectClicksThrough(*before, "before");
    const std::unique_ptr<Client> after = openLaterWindow();
    expectClicksThrough(*after, "after");
    if (session->xwayland()) {
        moveTo(kRest);
        if (session->snows()) {
            ASSERT_TRUE(eventually([&] { return greenShare({0, px(850), px(1400), px(230)}) < 0.999; }, 60000))
                << "the snow never reached the bottom";
        }
        expectClicksThrough(*after, "after a while");
    }
    EXPECT_FALSE(clickReaches(*after, rabbitPoint())) << "a click fell through a rabbit";
}

TEST_P(TivorelOnWayland, HoverShowsThePanelAndTheIconsTooltipsAndLeavingHidesThem) {
    hoverAt(rabbitPoint());
    if (pictures()) {
        keepScreenshot("panel");
        const Point forum = icon(kForumIconX);
        moveTo(forum);
        EXPECT_TRUE(eventually([&] { return tooltipNear(forum); })) << "no tooltip by the forum icon";
        keepScreenshot("tooltip");
        // Near the output's right edge the tip moves left to stay whole.
        const Point close = icon(kCloseIconX);
        moveTo(close);
        EXPECT_TRUE(eventually([&] {
            return share({width() - px(40), close.y + px(8), px(40), px(40)}, kTooltipYellow) > 0.1;
        })) << "no tooltip by the cross, whole on the output";
        moveTo(kRest);
        EXPECT_TRUE(eventually([&] { return !tooltipNear(close); })) << "the tooltip stayed";
        EXPECT_TRUE(eventually([&] { return greenShare(panelStrip(home())) > 0.9; })) << "the panel stayed";
    }
    // Left, the panel goes: the corner is transparent again.
    moveTo(kRest);
    EXPECT_TRUE(eventually([&] { return clickReaches(*before, corner()); }, 3000)) << "the panel stayed";
}

TEST_P(TivorelOnWayland, IconsOpenTheSiteAndTheCrossEndsTheProgram) {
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
    EXPECT_EQ(program->errors(), session->expectedErrors());
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed";
}

// Dragged by a rabbit, the mascot follows the pointer, and its panel and
// icons answer at the new place. Dragged past the output's corner, natively
// it stops at the edges of what the panel leaves free; on XWayland it goes
// as far as the pointer does, which stops at the output's edges: the rabbit
// held stays under it, as in the program's own move loop on every X desktop.
TEST_P(TivorelOnWayland, DraggingARabbitMovesTheMascotAndKeepsItOnTheOutput) {
    drag(rabbitPoint(), px(-200), px(-200));
    const Rect moved{home().x - px(200), home().y - px(200), home().width, home().height};
    expectMascotAt(moved, *before);
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed in the corner";
    hoverAt(rabbitPoint(moved), moved);
    moveTo(icon(kHomeIconX, moved));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";

    drag(rabbitPoint(moved), px(600), px(400));
    keepScreenshot("dragged-to-the-edge");
    if (session->xwayland()) {
        const Point grip = rabbitPoint({0, 0, home().width, home().height});
        expectMascotAt({width() - 1 - grip.x, height() - 1 - grip.y, home().width, home().height}, *before);
    } else {
        expectMascotAt(home(), *before);
        expectClearOfThePanel("the rabbits went over the panel");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, TivorelOnWayland,
    ::testing::Values(Session{Desktop::Sway, 1, "Sway"}, Session{Desktop::KWin, 1, "KWin"},
                      Session{Desktop::SwayTrixie, 1, "SwayTrixie"}, Session{Desktop::KWinTrixie, 1, "KWinTrixie"},
                      Session{Desktop::Sway, 2, "SwayAt2"}, Session{Desktop::Sway, 1.5, "SwayAt1_5"},
                      Session{Desktop::KWin, 1.5, "KWinAt1_5"}, Session{Desktop::KWinTrixie, 1.5, "KWinTrixieAt1_5"},
                      Session{Desktop::SwayTrixie, 1.5, "SwayTrixieAt1_5"},
                      Session{Desktop::Mutter43, 1, "Mutter43"}, Session{Desktop::Mutter48, 1, "Mutter48"},
                      Session{Desktop::Mutter48, 2, "Mutter48At2x"}, Session{Desktop::Shell43, 1, "Shell43"},
                      Session{Desktop::Shell43WithoutExtension, 1, "Shell43WithoutExtension"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
