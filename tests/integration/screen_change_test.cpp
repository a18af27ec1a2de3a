// The screen changes while the program runs: the overlay follows it, and the
// mascot stays where it is while wholly on the screen, else goes back to the
// bottom-right corner of the work area.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct Seen {
    RECT mascot{}, overlay{};
    int surfaceWidth = 0, surfaceHeight = 0;
};

class ScreenChange : public ProgramTest {
protected:
    // Changes the screen at `time` and looks 150 ms later, after the
    // overlay's next step.
    void ChangeAt(std::uint64_t time, SIZE screen, RECT workArea, Seen& seen) {
        At(time, [this, screen, workArea] { desktop.changeScreen(screen, workArea); });
        At(time + 150, [this, &seen] {
            HWND overlay = Overlay()->m_hWnd;
            seen.mascot = WindowRect(Mascot());
            seen.overlay = WindowRect(overlay);
            seen.surfaceWidth = desktop.surfaceOf(overlay).width;
            seen.surfaceHeight = desktop.surfaceOf(overlay).height;
        });
    }
};

TEST_F(ScreenChange, ASmallerModeBringsTheMascotBackAndABiggerOneLeavesItWhereItIs) {
    Seen smaller, bigger;
    ChangeAt(1000, {1280, 720}, {0, 0, 1280, 680}, smaller);
    ChangeAt(2000, {1920, 1080}, {0, 0, 1920, 1040}, bigger);
    CloseAt(2500);
    EXPECT_EQ(Run(), 0);

    EXPECT_TRUE(SameRect(smaller.mascot, {880, 440, 1280, 680}));
    EXPECT_TRUE(SameRect(smaller.overlay, {0, 0, 1280, 720}));
    EXPECT_EQ(smaller.surfaceWidth, 1280);
    EXPECT_EQ(smaller.surfaceHeight, 720);

    EXPECT_TRUE(SameRect(bigger.mascot, {880, 440, 1280, 680}));
    EXPECT_TRUE(SameRect(bigger.overlay, {0, 0, 1920, 1080}));
    EXPECT_EQ(bigger.surfaceWidth, 1920);
    EXPECT_EQ(bigger.surfaceHeight, 1080);
}

TEST_F(ScreenChange, AMascotPartlyOffTheNewScreenGoesToItsWorkAreasCorner) {
    struct Case {
        POINT dropAt;  // the mascot's top-left corner before the change
        RECT expected;
    };
    const Case cases[] = {
        {{100, 100}, {100, 100, 500, 340}},   // wholly on the smaller screen: stays
        {{900, 100}, {624, 460, 1024, 700}},  // over the right edge
        {{100, 600}, {624, 460, 1024, 700}},  // over the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dropAt.x << ", " << c.dropAt.y);
        Start();
        Seen seen;
        At(500, [&] { SetWindowPos(Mascot(), nullptr, c.dropAt.x, c.dropAt.y, 400, 240, SWP_NOZORDER); });
        ChangeAt(1000, {1024, 768}, {0, 0, 1024, 700}, seen);
        CloseAt(1500);
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(SameRect(seen.mascot, c.expected));
        EXPECT_TRUE(SameRect(seen.overlay, {0, 0, 1024, 768}));
    }
}

}  // namespace
