// The snow overlay over the whole screen: how it starts, and that the mouse
// passes through it.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/window_table.h"
#include "program_fixture.h"
#include "scripted_random.h"

namespace {

using platform::headless::Image;

// Runs of columns in which some pixel of the picture is not transparent.
int ColumnRuns(const Image& picture) {
    int nRuns = 0;
    bool bInRun = false;
    for (int x = 0; x < picture.width; x++) {
        bool bShows = false;
        for (int y = 0; y < picture.height && !bShows; y++) bShows = (picture.at(x, y) >> 24) != 0;
        if (bShows && !bInRun) nRuns++;
        bInRun = bShows;
    }
    return nRuns;
}

TEST_F(ProgramTest, TheOverlayCoversTheScreenAboveTheMascotAndShowsNothingBeforeItsFirstTick) {
    HWND overlay = nullptr;
    RECT rc{};
    int nPresents[2] = {-1, -1};
    HWND owner = nullptr;
    HWND mascot = nullptr;
    std::vector<HWND> stackingAfter;
    At(50, [&] {
        CSnowWindow* pOverlay = Overlay();
        ASSERT_NE(pOverlay, nullptr);
        overlay = pOverlay->m_hWnd;
        rc = WindowRect(overlay);
        nPresents[0] = desktop.presentCount(overlay);
        owner = platform::findWindow(overlay)->owner;
        mascot = Mascot();
    });
    At(150, [&] {
        nPresents[1] = desktop.presentCount(overlay);
        stackingAfter = desktop.stacking();
    });
    CloseAt(200);
    EXPECT_EQ(Run(), 0);

    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 1920);
    EXPECT_EQ(rc.bottom, 1080);
    EXPECT_EQ(nPresents[0], 0);
    EXPECT_EQ(nPresents[1], 1);
    // Owned by the mascot window, and stacked above it.
    EXPECT_EQ(owner, mascot);
    ASSERT_EQ(stackingAfter.size(), 2u);
    EXPECT_EQ(stackingAfter.front(), mascot);
    EXPECT_EQ(stackingAfter.back(), overlay);
}

TEST_F(ProgramTest, TheFirstRowHasAFlakePerSixtyPixelColumn) {
    // Each flake of the first row: the plain 36 px template, at half its
    // size, wholly above the top edge, each in a column of its own.
    for (int i = 0; i < 32; i++) scripted_random::Script({2, 60 * i + 20, 0, 0});
    int nFlakes = -1;
    // Eight ticks bring the row down into view, before a second row starts.
    At(850, [&] { nFlakes = ColumnRuns(desktop.surfaceOf(Overlay()->m_hWnd)); });
    CloseAt(900);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(nFlakes, 1920 / 60);
}

TEST_F(ProgramTest, AClickOnAFlakeReachesTheWindowBelow) {
    // A small screen: the flakes reach the mascot sooner.
    Start({800, 600}, {0, 0, 800, 560});
    bool bFoundOverMascot = false;
    bool bFoundOverDesktop = false;
    for (std::uint64_t t = 1000; t <= 30000; t += 250) {
        At(t, [&] {
            HWND mascot = Mascot();
            RECT rcMascot = WindowRect(mascot);
            Image snow = desktop.surfaceOf(Overlay()->m_hWnd);
            Image rabbits = desktop.surfaceOf(mascot);
            for (int y = 0; y < snow.height; y += 2) {
                for (int x = 0; x < snow.width; x += 2) {
                    if ((snow.at(x, y) >> 24) < 0x80) continue;
                    bool bOverMascot = x >= rcMascot.left && x < rcMascot.right && y >= rcMascot.top &&
                                       y < rcMascot.bottom &&
                                       (rabbits.at(x - rcMascot.left, y - rcMascot.top) >> 24) != 0;
                    // The overlay never takes the pointer: what lies below it does.
                    EXPECT_EQ(desktop.windowAt({x, y}), bOverMascot ? mascot : nullptr) << x << ", " << y;
                    (bOverMascot ? bFoundOverMascot : bFoundOverDesktop) = true;
                }
            }
            if (bFoundOverMascot && bFoundOverDesktop) PostMessageW(mascot, WM_CLOSE, 0, 0);
        });
    }
    CloseAt(30500);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(bFoundOverDesktop);
    EXPECT_TRUE(bFoundOverMascot);
}

}  // namespace
