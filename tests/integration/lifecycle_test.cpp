// The program from its start to its end: where it appears, how it ends, and
// what a failure at start-up leaves.
#include <gtest/gtest.h>

#include "core/window_table.h"
#include "program_fixture.h"

namespace {

void ExpectImagingStartedAndShutDownOnce() {
    const platform::ImagingCounters& counters = platform::imagingCounters();
    EXPECT_EQ(counters.startups, 1);
    EXPECT_EQ(counters.shutdowns, 1);
    EXPECT_EQ(counters.callsWhileShutDown, 0);
}

TEST_F(ProgramTest, TheMascotSitsInTheBottomRightCornerOfTheWorkArea) {
    struct Case {
        RECT workArea;
        POINT topLeft;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1040}, {1520, 800}},
        {{0, 40, 1920, 1080}, {1520, 840}},  // taskbar at the top
        {{0, 0, 1860, 1080}, {1460, 840}},   // taskbar at the right
    };
    for (const Case& c : cases) {
        Start({1920, 1080}, c.workArea);
        RECT seen{};
        At(5, [&] { seen = WindowRect(Mascot()); });
        CloseAt(10);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(seen.left, c.topLeft.x);
        EXPECT_EQ(seen.top, c.topLeft.y);
        EXPECT_EQ(seen.right - seen.left, 400);
        EXPECT_EQ(seen.bottom - seen.top, 240);
    }
}

TEST_F(ProgramTest, TheCrossEndsTheProgramWithCodeZeroAndShutsImagingDownOnce) {
    HoverAt(100);
    MoveToIconAt(130, 2);
    PressAt(140);
    ReleaseAt(150);
    bool bRanOn = false;
    At(1000, [&] { bRanOn = true; });

    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(bRanOn);
    // The overlay and the tooltip went with the mascot window.
    EXPECT_TRUE(platform::liveWindows().empty());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    ExpectImagingStartedAndShutDownOnce();
}

TEST_F(ProgramTest, WithoutTheOverlayTheMascotRunsAloneAndClosesAsUsual) {
    // The mascot's window and its tooltip window are made first; the overlay's fails.
    desktop.failNextWindowCreation(2);
    platform::headless::Image first, later;
    At(5, [&] {
        EXPECT_EQ(Overlay(), nullptr);
        EXPECT_EQ(desktop.stacking().size(), 1u);
        first = desktop.surfaceOf(Mascot());
    });
    At(600, [&] { later = desktop.surfaceOf(Mascot()); });
    HoverAt(700);
    MoveToIconAt(730, 2);
    PressAt(740);
    ReleaseAt(750);

    EXPECT_EQ(Run(), 0);
    EXPECT_NE(first.pixels, later.pixels);  // the rabbits went on playing
    EXPECT_TRUE(platform::liveWindows().empty());
    ExpectImagingStartedAndShutDownOnce();
}

TEST_F(ProgramTest, WithoutItsWindowClassOrItsMascotWindowTheProgramShowsNothingAndEnds) {
    for (bool bFailClass : {true, false}) {
        SCOPED_TRACE(bFailClass ? "class registration fails" : "mascot window fails");
        Start();
        if (bFailClass)
            desktop.failNextClassRegistration();
        else
            desktop.failNextWindowCreation();
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(platform::liveWindows().empty());
        EXPECT_TRUE(desktop.stacking().empty());
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        ExpectImagingStartedAndShutDownOnce();
    }
}

}  // namespace
