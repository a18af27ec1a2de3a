// Pointer input on the virtual desktop: routing by alpha, click-through,
// hover and leave reports, double clicks and window moves.
#include <gtest/gtest.h>

#include "demo_window.h"
#include "desktop_test.h"

namespace {

using Input = DesktopTest;

constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
constexpr std::uint32_t kHalfBlack = 0x80000000;

// Every point is on the virtual desktop. All three windows overlap, with through on top, yet
// through never takes the pointer. above takes it only where it has painted pixels, and below
// takes the rest of the shared square. For example, (150, 150) is client x 50 of above, which is
// just past its painted half, so the point goes to below. Right and bottom edges are exclusive:
// (200, 150) hits nothing.
TEST_F(Input, PointerReachesTheTopmostWindowOnlyWhereItsPixelsAreNotTransparent) {
    CDemoWnd below, above, through;
    ASSERT_TRUE(below.Create(100, 100, 100, 100, WS_EX_LAYERED));
    ASSERT_TRUE(above.Create(100, 100, 100, 100));
    // WS_EX_TRANSPARENT with WS_EX_LAYERED makes the window invisible to hit testing, even though
    // it is topmost and fully painted.
    ASSERT_TRUE(through.Create(0, 0, 1920, 1080, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST));
    below.Paint(kOpaqueRed, RECT{0, 0, 100, 100});
    above.Paint(kHalfBlack, RECT{0, 0, 50, 100});       // left half translucent, right half alpha 0
    through.Paint(kOpaqueRed, RECT{0, 0, 1920, 1080});  // covers everything, takes nothing

    struct Case {
        POINT at;
        CDemoWnd* expected;
    } cases[] = {{{120, 150}, &above}, {{149, 150}, &above},  {{150, 150}, &below},
                 {{199, 199}, &below}, {{200, 150}, nullptr}, {{99, 150}, nullptr}};
    for (const Case& c : cases) {
        HWND want = c.expected != nullptr ? c.expected->m_hWnd : nullptr;
        EXPECT_EQ(desktop.windowAt(c.at), want) << c.at.x << "," << c.at.y;
    }

    desktop.at(10, [&] {
        // (160, 120) is client x 60 of above, which is unpainted, so the press and release go to
        // below.
        desktop.movePointer(160, 120);
        desktop.pressButton();
        desktop.releaseButton();
    });
    RunUntil(20);
    // Adding the three counts checks that through received none of the move, press or release.
    EXPECT_EQ(through.Count(WM_MOUSEMOVE) + through.Count(WM_LBUTTONDOWN) + through.Count(WM_LBUTTONUP), 0);
    EXPECT_EQ(above.Count(WM_LBUTTONDOWN), 0);
    EXPECT_EQ(below.Count(WM_LBUTTONDOWN), 1);
    ASSERT_EQ(below.Count(WM_LBUTTONUP), 1);
    auto up = std::find_if(below.received.begin(), below.received.end(),
                           [](const auto& r) { return r.message == WM_LBUTTONUP; });
    // The screen point (160, 120) minus below's origin (100, 100) gives client (60, 20).
    EXPECT_EQ(up->point.x, 60);  // client coordinates
    EXPECT_EQ(up->point.y, 20);
}

// An opaque window at (100, 100), 100 x 100, and a request for hover
// after 10 ms and for leave.
class Hover : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(wnd.Create(100, 100, 100, 100));
        wnd.Paint(kOpaqueRed, RECT{0, 0, 100, 100});
        // The last field is the hover time, 10 ms. Each test calls _TrackMouseEvent itself at the
        // moment it needs.
        tme = TRACKMOUSEEVENT{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, wnd.m_hWnd, 10};
    }
    CDemoWnd wnd;
    TRACKMOUSEEVENT tme{};
};

TEST_F(Hover, HoverAfterRestingAndLeaveWhenThePointerGoes) {
    // The pointer rests on the window from 100, and tracking starts at 101, so hover is due at
    // 111.
    desktop.at(100, [&] { desktop.movePointer(150, 150); });
    desktop.at(101, [&] { EXPECT_TRUE(_TrackMouseEvent(&tme)); });
    desktop.at(105, [&] { desktop.movePointer(151, 151); });  // within the 4 x 4 square: still resting
    desktop.at(108, [&] { EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), 0); });
    // The first check, at 108, is before the 111 hover and sees none. This one, at 112, sees it.
    desktop.at(112, [&] { EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), 1); });
    // Moving to (500, 500) leaves the window, which gives the single leave report. No second hover
    // follows.
    desktop.at(200, [&] { desktop.movePointer(500, 500); });
    RunUntil(300);
    EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), 1);
    EXPECT_EQ(wnd.Count(WM_MOUSELEAVE), 1);
}

TEST_F(Hover, MovingOutOfTheSquareRestartsTheHoverWaitAndLeavingFirstStillReportsLeave) {
    desktop.at(100, [&] {
        desktop.movePointer(150, 150);
        _TrackMouseEvent(&tme);
    });
    // The move is 10 px, outside the square, so hover is now due at 115 rather than 110.
    desktop.at(105, [&] { desktop.movePointer(160, 150); });  // moved: the 10 ms start again
    // Leaving at 113 cancels the pending hover but still reports leave.
    desktop.at(113, [&] { desktop.movePointer(400, 400); });  // gone before 115
    RunUntil(300);
    EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), 0);
    EXPECT_EQ(wnd.Count(WM_MOUSELEAVE), 1);
}

TEST_F(Hover, LeaveComesAtOnceWhenThePointerIsNotOverTheWindow) {
    // The pointer was never moved onto the window, so the request reports leave straight away and
    // never hover.
    desktop.at(5, [&] { EXPECT_TRUE(_TrackMouseEvent(&tme)); });
    RunUntil(100);
    EXPECT_EQ(wnd.Count(WM_MOUSELEAVE), 1);
    EXPECT_EQ(wnd.Count(WM_MOUSEHOVER), 0);
}

TEST_F(Input, SecondQuickPressIsADoubleClick) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 100, 100));
    wnd.Paint(kOpaqueRed, RECT{0, 0, 100, 100});
    // Each call is a full press and release at y 50, so only the x offset and the timing between
    // calls decide the message.
    auto click = [&](int x) {
        desktop.movePointer(x, 50);
        desktop.pressButton();
        desktop.releaseButton();
    };
    desktop.at(100, [&] { click(50); });
    desktop.at(400, [&] { click(52); });   // within 500 ms and 2 px: double click
    // This press is 100 ms and 0 px after the double click, but it still comes out as a plain
    // WM_LBUTTONDOWN.
    desktop.at(500, [&] { click(52); });   // a third press starts a new pair
    // This press is 700 ms after the one at 500, which is past the 500 ms limit.
    desktop.at(1200, [&] { click(52); });  // too late
    // This press is only 100 ms after the one at 1200 but 5 px away, which is past the 2 px limit.
    desktop.at(1300, [&] { click(57); });  // too far
    RunUntil(2000);
    std::vector<UINT> presses;
    for (const auto& r : wnd.received)
        if (r.message == WM_LBUTTONDOWN || r.message == WM_LBUTTONDBLCLK) presses.push_back(r.message);
    std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN};
    EXPECT_EQ(presses, expected);
}

// Starts a window move on every press, as a caption would.
class CDraggableWnd : public CDemoWnd {
protected:
    // Capture is released first. Then the posted press, as if on the caption, starts a window
    // move. The move follows the pointer and takes the button release, so this window never
    // receives WM_LBUTTONUP.
    afx_msg void OnLButtonDown(UINT, CPoint) {
        ReleaseCapture();
        PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDraggableWnd, CDemoWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(Input, DemoWindowDrawsTicksIsDraggedAndClosedInVirtualTime) {
    struct CApp : CWinApp {
    } app;
    CDraggableWnd wnd;
    ASSERT_TRUE(wnd.Create(100, 100, 100, 100));
    // The loop in app.Run lasts until this main window is closed at 2000.
    app.m_pMainWnd = &wnd;
    // The timer has a 100 ms period. Ticks at 100 through 1900 make the 19 ticks checked after
    // Run.
    SetTimer(wnd.m_hWnd, 1, 100, nullptr);
    EXPECT_TRUE(desktop.stacking().empty());  // nothing shows before the first update
    wnd.Paint(kOpaqueRed, RECT{0, 0, 100, 100});
    EXPECT_EQ(desktop.snapshot().at(150, 150), kOpaqueRed);

    desktop.at(1000, [&] {
        desktop.movePointer(150, 150);
        desktop.pressButton();
    });
    // This intermediate step checks that the move follows each pointer position, not just the last
    // one.
    desktop.at(1010, [&] { desktop.movePointer(170, 130); });
    desktop.at(1020, [&] { desktop.movePointer(450, 650); });
    // The press was at (150, 150) and the release is at (450, 650), so the window moves (+300,
    // +500).
    desktop.at(1030, [&] { desktop.releaseButton(); });
    desktop.at(1040, [&] { desktop.movePointer(10, 10); });  // after the drop the window stays
    // Repainting half black after the drop shows the backdrop through the window at its new place.
    desktop.at(1100, [&] { wnd.Paint(kHalfBlack, RECT{0, 0, 100, 100}); });
    desktop.at(1150, [&] {
        RECT rect;
        ASSERT_TRUE(GetWindowRect(wnd.m_hWnd, &rect));
        EXPECT_EQ(rect.left, 400);  // moved with the pointer: (+300, +500)
        EXPECT_EQ(rect.top, 600);
        EXPECT_EQ(desktop.snapshot().at(450, 650), 0xFF404040u);  // half black over the grey backdrop
        EXPECT_EQ(desktop.windowAt(POINT{450, 650}), wnd.m_hWnd);
    });
    desktop.at(2000, [&] { PostMessageW(wnd.m_hWnd, WM_CLOSE, 0, 0); });
    EXPECT_EQ(app.Run(), 0);

    EXPECT_EQ(desktop.now(), 2000u);
    EXPECT_EQ(wnd.timerTicks, 19);
    EXPECT_FALSE(IsWindow(wnd.m_hWnd));
    EXPECT_TRUE(desktop.stacking().empty());
    EXPECT_EQ(wnd.Count(WM_LBUTTONUP), 0);  // the move took the release
}

}  // namespace
