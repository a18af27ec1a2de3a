// The layered window base: what an update shows, and the image list's upkeep.
#include <gtest/gtest.h>

#include <cstring>

#include "app/window_class.h"
#include "imaging/layered_wnd.h"
#include "mascot/main_window.h"
#include "program_window_test.h"
#include "snow/snow_window.h"

namespace {

// A 40 x 40 layered window at (100, 100) that draws the marker fixture: an
// opaque block at the top centre and one at the centre, and a half
// transparent block at the bottom left. Without a picture it draws nothing.
class TestWnd : public CLayeredWnd {
public:
    using CLayeredWnd::m_arrImages;
    using CLayeredWnd::m_nImageCount;

    explicit TestWnd(bool bMarker) : m_bMarker(bMarker) {
        m_nWidth = 40;
        m_nHeight = 40;
        if (bMarker) LoadImageResource(&m_marker, L"marker.png");
    }
    ~TestWnd() override { delete m_marker.pImage; }

    BOOL Create() {
        return CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kWindowClassName, kWindowTitle, WS_POPUP | WS_VISIBLE, 100,
                        100, m_nWidth, m_nHeight, nullptr, nullptr);
    }

protected:
    void Draw(Gdiplus::Graphics& graphics) override {
        if (m_bMarker)
            graphics.DrawImage(m_marker.pImage, 0, 0, 40, 40);
        else
            CLayeredWnd::Draw(graphics);
    }

private:
    bool m_bMarker;
    tagAnimationImage m_marker;
};

using LayeredWnd = ProgramWindowTest;

TEST_F(LayeredWnd, NothingShowsBeforeTheFirstUpdateAndTheBaseDrawsNothing) {
    TestWnd window(false);
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(desktop.presentCount(window.m_hWnd), 0);

    window.UpdateLayered();
    EXPECT_EQ(desktop.presentCount(window.m_hWnd), 1);
    platform::headless::Image surface = desktop.surfaceOf(window.m_hWnd);
    ASSERT_EQ(surface.width, 40);
    ASSERT_EQ(surface.height, 40);
    for (std::uint32_t pixel : surface.pixels) ASSERT_EQ(pixel, 0u);
    EXPECT_EQ(desktop.windowAt({120, 120}), nullptr);
}

TEST_F(LayeredWnd, TheSurfaceShowsWhatDrawPaintsWithItsAlpha) {
    TestWnd window(true);
    ASSERT_TRUE(window.Create());
    window.UpdateLayered();
    platform::headless::Image surface = desktop.surfaceOf(window.m_hWnd);
    ASSERT_EQ(surface.width, 40);

    struct Case {
        int x, y, alpha;
    };
    const Case cases[] = {{20, 4, 255}, {20, 20, 255}, {3, 35, 128}, {20, 35, 0}, {3, 4, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(static_cast<int>(surface.at(c.x, c.y) >> 24), c.alpha, 1) << c.x << ", " << c.y;
        // Only painted pixels take the pointer.
        EXPECT_EQ(desktop.windowAt({100 + c.x, 100 + c.y}) == window.m_hWnd, c.alpha > 0) << c.x << ", " << c.y;
    }

    // Nothing of the previous surface carries over.
    window.UpdateLayered();
    EXPECT_EQ(desktop.presentCount(window.m_hWnd), 2);
    EXPECT_EQ(desktop.surfaceOf(window.m_hWnd).pixels, surface.pixels);
    RECT rc{};
    GetWindowRect(window.m_hWnd, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 100);
}

TEST_F(LayeredWnd, ClearImagesEmptiesTheListAndASecondClearChangesNothing) {
    TestWnd window(false);
    window.m_nImageCount = 5;  // stale on an empty list: only the count is set
    window.ClearImages();
    EXPECT_EQ(window.m_nImageCount, 0);

    for (int i = 0; i < 3; i++) window.m_arrImages.Add(new tagAnimationImage);
    window.m_nImageCount = 3;
    for (int round = 0; round < 2; round++) {
        window.ClearImages();
        EXPECT_EQ(window.m_arrImages.GetSize(), 0);
        EXPECT_EQ(window.m_arrImages.GetData(), nullptr);
        EXPECT_EQ(window.m_nImageCount, 0);
    }
}

TEST_F(LayeredWnd, BothWindowsReportTheBasesRunTimeClass) {
    CMainWindow mascot;
    CSnowWindow snow;
    for (const CRuntimeClass* pClass : {mascot.GetRuntimeClass(), snow.GetRuntimeClass()}) {
        EXPECT_STREQ(pClass->m_lpszClassName, "CLayeredWnd");
        EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CWnd));
        EXPECT_EQ(pClass->m_wSchema, 0xFFFFu);
        EXPECT_EQ(pClass->m_pfnCreateObject, nullptr);
    }
}

}  // namespace
