// The overlay as a whole window: what it paints, how often it steps, and
// that its records go with it.
#include <gtest/gtest.h>

#include "imaging/draw_memo.h"
#include "heap_blocks.h"
#include "program_window_test.h"
#include "reference_image.h"
#include "scripted_random.h"
#include "snow/snow_window.h"

namespace {

class SnowOverlay : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        scripted_random::Reset();
    }
};

// Three flakes of a 180 x 120 screen's first row, after ten steps of 5 px
// straight down: Snow01 turned to 130 degrees, the Snow03 glow at 75 % (never
// turned) over it, and Snow05 at 60 % over the glow, whose spin has just come
// round to 0 so it is painted unturned.
TEST_F(SnowOverlay, PaintsTurnedAndUnturnedFlakesInListOrder) {
    desktop.reset({180, 120}, {0, 0, 180, 120});
    scripted_random::Script({
        0,  20, 0,  50, 30,      // template, x, y (-40), percentage (100), angle
        2,  40, 0,  25,          // y -36, 75 %
        4,  60, 0,  10, 260,     // y -40, 60 %
        60, 2,  60, 2,  60,  2,  // each flake's first drift: 91 ticks straight down
    });
    CSnowWindow snow;
    ASSERT_TRUE(snow.Create(nullptr));
    RunUntil(1050);
    EXPECT_EQ(desktop.presentCount(snow.m_hWnd), 10);
    EXPECT_TRUE(MatchesReference(desktop.surfaceOf(snow.m_hWnd), "overlay_three_flakes.png"));
    DestroyWindow(snow.m_hWnd);
}

TEST_F(SnowOverlay, StepsAndPaintsEveryHundredMilliseconds) {
    CSnowWindow snow;
    ASSERT_TRUE(snow.Create(nullptr));
    const std::pair<std::uint64_t, int> expected[] = {{99, 0}, {101, 1}, {199, 1}, {201, 2}, {1099, 10}, {1101, 11}};
    for (const auto& [time, presents] : expected) {
        RunUntil(time);
        EXPECT_EQ(desktop.presentCount(snow.m_hWnd), presents) << "at " << time << " ms";
    }
    DestroyWindow(snow.m_hWnd);
}

// Images stay until the process ends (each load keeps a few blocks); every
// record, template or flake, is deleted with the overlay. The imaging
// library's remembered draws are a cache of its own, emptied before counting.
TEST_F(SnowOverlay, DestroyingItDeletesEveryRecord) {
    const long beforeLoad = LiveHeapBlocks();
    {
        tagAnimationImage record;
        CLayeredWnd::LoadImageResource(&record, L"Snow01.png");
    }
    const long keptPerImage = LiveHeapBlocks() - beforeLoad;

    const auto runOverlay = [this] {
        CSnowWindow snow;
        ASSERT_TRUE(snow.Create(nullptr));
        RunUntil(desktop.now() + 5000);  // rows come and flakes fall out
        DestroyWindow(snow.m_hWnd);
    };
    runOverlay();  // the platform's own tables and queues grow to their size
    scripted_random::Reset();
    platform::drawMemo().clear();
    const long before = LiveHeapBlocks();
    runOverlay();
    platform::drawMemo().clear();
    EXPECT_EQ(LiveHeapBlocks() - before, 12 * keptPerImage);
}

}  // namespace
