// The mascot window as a user meets it: the rabbits, the panel, the
// tooltips, the icons and dragging.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"
#include "tivorel_site_url.h"
#include "reference_image.h"

namespace {

using platform::headless::Image;

// Alpha is the top byte of each 32-bit pixel, so the shift leaves a value from 0 (clear) to 255
// (opaque).
int AlphaAt(const Image& image, int x, int y) { return static_cast<int>(image.at(x, y) >> 24); }

// Appends the rectangle's pixels row by row, which matches the width-by-height layout of the
// returned image; the caller keeps the rectangle inside `image`.
Image Crop(const Image& image, int left, int top, int width, int height) {
    Image part{width, height, {}};
    for (int y = top; y < top + height; y++)
        for (int x = left; x < left + width; x++) part.pixels.push_back(image.at(x, y));
    return part;
}

// Reads the art files from the resource directory, to compare them with what the window shows.
Image Art(const char* name) { return ReadPng(std::string(TIVOREL_RES_DIR) + "/" + name); }

using MascotWindow = ProgramTest;

TEST_F(MascotWindow, StartsWithRabbit01StandingOnTheBottomEdgeAndFirstChangesAtTheFiftiethTick) {
    Image atStart;
    Image afterChange;
    int nPresents[3] = {};
    At(1, [&] {
        atStart = desktop.surfaceOf(Mascot());
        nPresents[0] = desktop.presentCount(Mascot());
    });
    // The readings at 495 and 505 ms bracket the first change: the count is still 1 just before
    // 500 ms and 2 just after it.
    At(495, [&] { nPresents[1] = desktop.presentCount(Mascot()); });
    At(505, [&] {
        nPresents[2] = desktop.presentCount(Mascot());
        afterChange = desktop.surfaceOf(Mascot());
    });
    CloseAt(600);
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(nPresents[0], 1);
    EXPECT_EQ(nPresents[1], 1);
    EXPECT_EQ(nPresents[2], 2);
    ASSERT_EQ(atStart.width, 400);
    ASSERT_EQ(atStart.height, 240);
    // No panel: nothing above the frame.
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 400; x++) ASSERT_EQ(atStart.at(x, y), 0u) << x << ", " << y;
    // The 210-row frame fills the bottom of the 240-row window, which leaves the 30-row strip
    // above it for the panel.
    EXPECT_TRUE(SameImage(Crop(atStart, 0, 30, 400, 210), Art("Rabbit01.png")));
    EXPECT_TRUE(SameImage(Crop(afterChange, 0, 30, 400, 210), Art("Rabbit02.png")));
    EXPECT_TRUE(MatchesReference(atStart, "mascot_start.png"));
}

TEST_F(MascotWindow, RestingOnARabbitBringsThePanelUpBehindItAndLeavingTakesItAway) {
    struct Look {
        std::uint64_t time;
        bool panel;
    };
    // Title strip and body of the panel, clear of the rabbits.
    auto panelShown = [this] {
        Image s = desktop.surfaceOf(Mascot());
        // Point (100, 15) lies in the title strip and (5, 100) in the body; the panel counts as
        // shown only if both are not transparent.
        return AlphaAt(s, 100, 15) > 0 && AlphaAt(s, 5, 100) > 0;
    };
    HoverAt(100);
    MoveAt(200, {100, 100});  // off the window
    HoverAt(300);
    MoveAt(305, {100, 100});  // gone before the hover report is due
    HoverAt(400);             // and tracking is asked for again
    // The panel comes 10 ms after a hover. At 105 ms it is not up yet, at 150 it is, and at 250 it
    // has gone after the move at 200. At 350 it is still down, because the pointer left at 305,
    // before the report due at 310. At 450 it is up again.
    const Look looks[] = {{105, false}, {150, true}, {250, false}, {350, false}, {450, true}};
    bool seen[5] = {};
    // `i` is captured by value because the steps run later, during Run().
    for (int i = 0; i < 5; i++) At(looks[i].time, [&, i] { seen[i] = panelShown(); });

    Image withPanel;
    At(151, [&] { withPanel = desktop.surfaceOf(Mascot()); });
    CloseAt(500);
    EXPECT_EQ(Run(), 0);

    for (int i = 0; i < 5; i++) EXPECT_EQ(seen[i], looks[i].panel) << "at " << looks[i].time << " ms";
    // The panel lies under the rabbits: where the frame is opaque, the frame shows.
    ASSERT_EQ(withPanel.width, 400);
    Image frame = Art("Rabbit01.png");
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            // Only fully opaque frame pixels are checked, since partly transparent ones blend with
            // the panel behind them.
            if ((frame.at(x, y) >> 24) == 0xFF) {
                // The frame starts 30 rows down, below the panel's strip.
                ASSERT_EQ(withPanel.at(x, y + 30), frame.at(x, y)) << x << ", " << y;
            }
        }
    EXPECT_TRUE(MatchesReference(withPanel, "mascot_panel.png"));
}

TEST_F(MascotWindow, TheIconsShowTheirTooltips) {
    HoverAt(100);
    // Icons 0 and 1 share one text; icon 2 has its own.
    const char* const texts[] = {"论坛", "论坛", "退出本程序"};
    platform::headless::TooltipInfo tips[3];
    for (int i = 0; i < 3; i++) {
        MoveToIconAt(130 + 700 * i, i);
        // Each icon gets a 700 ms slot, and its tip is read 650 ms after the pointer arrives.
        At(130 + 700 * i + 650, [&, i] { tips[i] = desktop.tooltip(); });
    }
    std::wstring registered[3];
    int nTools = 0;
    At(2300, [&] {
        CToolTipCtrl* pTip = ToolTip();
        ASSERT_NE(pTip, nullptr);
        nTools = pTip->GetToolCount();
        // The tools are registered on the main window with ids 101 to 103, one for each icon.
        for (int i = 0; i < 3; i++) pTip->GetText(registered[i], AfxGetMainWnd(), 101 + i);
    });
    CloseAt(2400);
    EXPECT_EQ(Run(), 0);

    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(tips[i].visible) << "icon " << i;
        EXPECT_EQ(tips[i].text, texts[i]) << "icon " << i;
    }
    EXPECT_EQ(nTools, 3);
    EXPECT_EQ(registered[0], L"论坛");
    EXPECT_EQ(registered[1], L"论坛");
    EXPECT_EQ(registered[2], L"退出本程序");
}

TEST_F(MascotWindow, AReleaseActsOnTheIconUnderItWhateverLayUnderThePress) {
    struct Case {
        const char* what;
        int pressOn, releaseOn;  // icon; -1: outside the window, -2: the panel's title strip
        int urls;
        bool closes;
    };
    // The icon under the release decides the outcome. Pressing on the cross and releasing
    // elsewhere does nothing, while releasing on the cross after pressing on the circle mark
    // closes the program.
    const Case cases[] = {
        {"circle mark", 0, 0, 1, false},
        {"house", 1, 1, 1, false},
        {"press on the cross, release outside", 2, -1, 0, false},
        {"press on the cross, release on the panel", 2, -2, 0, false},
        {"press on the circle mark, release on the cross", 0, 2, 0, true},
        {"cross", 2, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        HoverAt(100);
        MoveToIconAt(130, c.pressOn);
        PressAt(140);
        if (c.releaseOn >= 0) {
            MoveToIconAt(150, c.releaseOn);
        } else {
            At(150, [this, &c] {
                RECT rc = WindowRect(Mascot());
                // Point (1000, 500) lies outside the mascot window; the other point is 200 pixels
                // in and 15 down, in the panel's title strip.
                POINT p = c.releaseOn == -1 ? POINT{1000, 500} : POINT{rc.left + 200, rc.top + 15};
                desktop.movePointer(p.x, p.y);
            });
        }
        ReleaseAt(160);
        bool bRunning = false;
        // Checked before CloseAt, so a false value here can only come from the release at 160 ms.
        At(300, [&] { bRunning = IsWindow(Mascot()) != FALSE; });
        CloseAt(400);

        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(bRunning, !c.closes);
        // The URL cases open the site exactly once, and every other case opens nothing.
        EXPECT_EQ(desktop.openedUrls(), std::vector<std::string>(c.urls, TIVOREL_SITE_URL));
    }
}

TEST_F(MascotWindow, APressOnARabbitDragsTheWindowAndItStaysWhereItIsDropped) {
    POINT start{};
    At(1000, [&] {
        // Starts the drag on an opaque rabbit pixel, where a press grabs the window rather than an
        // icon.
        start = OpaquePoint(Mascot());
        desktop.movePointer(start.x, start.y);
    });
    PressAt(1050);
    // The pointer moves in two steps, for a total offset of (-500, -400).
    At(1060, [&] { desktop.movePointer(start.x - 300, start.y - 200); });
    At(1070, [&] { desktop.movePointer(start.x - 500, start.y - 400); });
    ReleaseAt(1080);
    RECT dropped{}, later{};
    int nPresentsDropped = 0, nPresentsLater = 0;
    At(1100, [&] {
        dropped = WindowRect(Mascot());
        nPresentsDropped = desktop.presentCount(Mascot());
    });
    At(2500, [&] {
        later = WindowRect(Mascot());
        nPresentsLater = desktop.presentCount(Mascot());
    });
    CloseAt(2600);
    EXPECT_EQ(Run(), 0);

    // The window started at (1520, 800), that is (1920 - 400, 1040 - 240), so the drop leaves it
    // at (1020, 400).
    EXPECT_EQ(dropped.left, 1520 - 500);
    EXPECT_EQ(dropped.top, 800 - 400);
    // More presents show that the animation kept running, and the unchanged rectangle shows that
    // it did not move back.
    EXPECT_GT(nPresentsLater, nPresentsDropped);
    EXPECT_EQ(later.left, dropped.left);
    EXPECT_EQ(later.top, dropped.top);
    EXPECT_TRUE(desktop.openedUrls().empty());
}

}  // namespace
