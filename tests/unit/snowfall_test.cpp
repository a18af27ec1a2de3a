// The snowfall, driven by a scripted random source, without a window.
#include <gtest/gtest.h>

#include <algorithm>

#include "scripted_random.h"
#include "snowfall_probe.h"

namespace {

// Each test starts from an empty script and a restarted sequence, so queued values are used from
// the first draw and Draws() counts only this test's draws.
class Snowfall : public ::testing::Test {
protected:
    void SetUp() override { scripted_random::Reset(); }
};

TEST_F(Snowfall, TemplatesFixRowsAndCapAndTheFirstRowIsMade) {
    struct Case {
        int width, height, columns, cap;
    };
    // The expected figures fit 60-pixel cells: 1920 / 60 gives 32 columns, and 32 × (1080 / 60 =
    // 18) gives a cap of 576, while 1366 x 768 truncates to 22 columns and 12 rows, a cap of 264.
    const Case cases[] = {
        {1920, 1080, 32, 576},
        {1366, 768, 22, 264},
        {59, 1080, 0, 0},  // narrower than one cell: no flake ever
        {60, 59, 1, 0},    // lower than one cell: the first row only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SnowfallProbe snow(c.width, c.height);
        snow.LoadFlakes();
        ASSERT_EQ(snow.m_nImageCount, 12);
        EXPECT_EQ(snow.m_nColumns, c.columns);
        EXPECT_EQ(snow.m_nMaxFlakes, c.cap);
        // Loading makes the first row at once, one flake per column, so the count equals the
        // column count, and loading paints nothing.
        EXPECT_EQ(snow.m_nFlakeCount, c.columns);
        EXPECT_EQ(snow.nRenders, 0);

        // With a cap of 0 no later row may come; the highest start is 80 px above the top, and 40
        // ticks of 5 px take it to 120, below a 59-pixel screen.
        if (c.cap == 0) {
            // No row follows the first; its flakes fall out within 40 ticks.
            for (int tick = 0; tick < 40; tick++) {
                snow.StepFlakes();
                // Checked on every tick, so a row that slips in under a zero cap is caught before
                // the first row's flakes leave.
                ASSERT_LE(snow.m_nFlakeCount, c.columns);
            }
            EXPECT_EQ(snow.m_nFlakeCount, 0);
        }
    }
}

TEST_F(Snowfall, TemplatesSpinExceptTheTwoGlows) {
    SnowfallProbe snow(1920, 1080);
    snow.LoadFlakes();
    // Of the twelve templates only indexes 2 and 3 keep -1, the no-spin marker; all the others
    // start at angle 0 and spin.
    for (int i = 0; i < snow.m_nImageCount; i++)
        EXPECT_EQ(snow.m_arrImages.GetAt(i)->nAngle, (i == 2 || i == 3) ? -1 : 0) << "template " << i;
}

TEST_F(Snowfall, NewFlakesStartWhollyAboveTheTopByTheirTemplatesHeight) {
    SnowfallProbe snow(1920, 1080);
    snow.LoadFlakes();
    // The loaded first row must lie between -80 and -26, the extremes the table below gives for
    // the tallest (40 px) and shortest (26 px) templates.
    for (int i = 0; i < snow.m_nFlakeCount; i++) {
        EXPECT_GE(snow.Flake(i).y, -80);
        EXPECT_LE(snow.Flake(i).y, -26);
    }

    struct Case {
        int templ, draw, y;
    };
    // The y draw is taken modulo height + 1 and placed above the template's height: 40 px with
    // draw 40 gives -40 - 40 = -80, while 41 wraps to 0 and gives -40.
    const Case cases[] = {
        {0, 0, -40}, {0, 40, -80}, {0, 41, -40},  // 40-pixel template
        {2, 0, -36}, {2, 36, -72},                // "Snow03.png"
        {3, 0, -26}, {3, 26, -52},                // "Snow04.png"
    };
    for (const Case& c : cases) {
        scripted_random::Reset();
        // The script is template, x, y, percentage and angle; only the y draw varies, and the
        // flake just spawned is read from the end of the list.
        scripted_random::Script({c.templ, 0, c.draw, 50, 0});
        snow.SpawnFlakes(1);
        EXPECT_EQ(snow.Flake(snow.m_nFlakeCount - 1).y, c.y) << "template " << c.templ << ", draw " << c.draw;
    }
}

TEST_F(Snowfall, ScaleIsASinglePrecisionPercentageTruncated) {
    struct Case {
        int side, percent, scaled;
    };
    // The percentage is 50 plus the draw, applied in single precision and truncated: 40 at 73 % is
    // 29.2, kept as 29.
    const Case cases[] = {
        {40, 50, 20}, {40, 73, 29}, {40, 100, 40}, {26, 77, 20}, {100, 53, 52},  // 0.53f * 100 lies just below 53
        {0, 80, 0},
    };
    for (const Case& c : cases) {
        SnowfallProbe snow(1920, 1080);
        snow.AddTemplate(c.side, c.side, -1);
        // Template 0 is the only one, x and y draw 0, and the fourth draw sets the percentage; the
        // template was added with -1, so no angle is drawn.
        scripted_random::Script({0, 0, 0, c.percent - 50});
        snow.SpawnFlakes(1);
        EXPECT_EQ(snow.Flake(0).cx, c.scaled) << c.percent << " % of " << c.side;
        EXPECT_EQ(snow.Flake(0).cy, c.scaled) << c.percent << " % of " << c.side;
    }
}

TEST_F(Snowfall, EachNewFlakeDrawsTemplateXYPercentageAndAngleInThatOrder) {
    SnowfallProbe snow(1920, 1080);
    snow.AddTemplate(40, 40, 0);
    snow.AddTemplate(26, 26, -1);
    tagAnimationImage& glow = *snow.m_arrImages.GetAt(1);

    // A glow takes four draws and keeps -1; the next flake takes its template from the fifth.
    scripted_random::Script({1, 5, 3, 10, /* next flake */ 400, 1921, 40, 0, 361});
    snow.SpawnFlakes(2);
    EXPECT_EQ(scripted_random::Draws(), 9);
    EXPECT_EQ(snow.m_nFlakeCount, 2);

    const tagAnimationImage& first = snow.Flake(0);
    EXPECT_EQ(first.pImage, glow.pImage);
    EXPECT_EQ(first.x, 5);
    EXPECT_EQ(first.y, -29);
    EXPECT_EQ(first.cx, 15);  // 60 % of 26
    EXPECT_EQ(first.nAngle, -1);

    const tagAnimationImage& second = snow.Flake(1);
    EXPECT_EQ(second.cx, 20);
    EXPECT_EQ(second.x, 0);  // 1921 mod 1921
    EXPECT_EQ(second.y, -80);
    EXPECT_EQ(second.nAngle, 0);  // 361 mod 361
    EXPECT_EQ(second.nDriftTick, 0);
    EXPECT_EQ(second.nDriftTicks, 0);
    EXPECT_EQ(second.nDriftDir, 0);

    // No flake at all still stores the count.
    snow.SpawnFlakes(0);
    // The count is stored even when nothing is spawned, and a negative count draws nothing.
    snow.SpawnFlakes(-3);
    EXPECT_EQ(snow.m_nFlakeCount, 2);
    EXPECT_EQ(scripted_random::Draws(), 9);
}

TEST_F(Snowfall, SpinAddsTenAndStartsAgainAtZeroFrom360) {
    struct Case {
        int before, after;
    };
    // Adding 10 that reaches 360 or more restarts at 0, so 349 gives 359 but 350 gives 0; -1 marks
    // a flake that never spins and is left as it is.
    const Case cases[] = {{0, 10}, {349, 359}, {350, 0}, {355, 0}, {360, 0}, {-1, -1}};
    for (const Case& c : cases) {
        SnowfallProbe snow(1920, 1080);
        // A cap of 0 keeps any new row out of this step.
        snow.SetRows(32, 0);
        snow.AddFlake(100, c.before);
        snow.StepFlakes();
        EXPECT_EQ(snow.Flake(0).nAngle, c.after) << c.before;
    }
    // Spinning takes no random draw.
    EXPECT_EQ(scripted_random::Draws(), 0);
}

TEST_F(Snowfall, AFlakeBelowTheBottomAfterItsFallIsRemovedInTheSameTick) {
    SnowfallProbe snow(1920, 1080);
    snow.SetRows(32, 0);
    // Both fall 5 px: 1075 lands on 1080, the bottom edge, and stays; 1076 lands on 1081 and goes
    // in the same tick, with the list's size kept equal to the count.
    snow.AddFlake(1075);
    snow.AddFlake(1076);
    snow.StepFlakes();
    ASSERT_EQ(snow.m_nFlakeCount, 1);
    EXPECT_EQ(snow.m_arrFlakes.GetSize(), 1);
    EXPECT_EQ(snow.Flake(0).y, 1080);
    EXPECT_EQ(snow.nRenders, 1);
}

TEST_F(Snowfall, ANewRowWaitsUntilEveryFlakeIsBelowTheGateAndStaysUnderTheCap) {
    struct Case {
        const char* what;
        int y;  // of the one flake before the tick
        int cap;
        int after;
    };
    // A new row of 3 needs every flake below y 20 after its fall: 15 falls to 20 and blocks, 16
    // falls to 21 and lets the row in; under a cap of 2 only one flake of the row fits.
    const Case cases[] = {
        {"flake at 20 after its fall blocks", 15, 100, 1},
        {"flake at 21 does not", 16, 100, 4},
        {"no flake survives", 1076, 100, 3},
        {"free room smaller than a row", 16, 2, 2},
        {"cap reached", 500, 1, 1},
    };
    for (const Case& c : cases) {
        SnowfallProbe snow(1920, 1080);
        snow.AddTemplate(40, 40, 0);
        snow.SetRows(3, c.cap);
        snow.AddFlake(c.y);
        snow.StepFlakes();
        EXPECT_EQ(snow.m_nFlakeCount, c.after) << c.what;
        EXPECT_EQ(snow.nRenders, 1) << c.what;
    }
}

TEST_F(Snowfall, OneTickDrawsDriftsFromTheLastFlakeFirstThenTheNewRow) {
    SnowfallProbe snow(1920, 1080);
    snow.AddTemplate(40, 40, 0);
    snow.SetRows(1, 10);
    tagAnimationImage& ending = snow.AddFlake(100, -1, 31, 30);  // phase used up
    tagAnimationImage& going = snow.AddFlake(100, -1, 1, 30);    // phase under way
    tagAnimationImage& fresh = snow.AddFlake(100, -1, 0, 0);     // no phase yet

    // Drifts are drawn from the last flake back: fresh takes 1 and 2 (31 ticks, direction 3),
    // ending takes 4 and 0 (34 ticks, direction 1, one pixel left to x 99); the row then takes
    // template 7 of 1, x 11, y -40 - 13 = -53, 67 % and angle 19.
    scripted_random::Script({1, 2, 4, 0, /* new row */ 7, 11, 13, 17, 19});
    snow.StepFlakes();
    EXPECT_EQ(scripted_random::Draws(), 9);

    EXPECT_EQ(fresh.nDriftTicks, 31);
    EXPECT_EQ(fresh.nDriftDir, 3);
    EXPECT_EQ(fresh.nDriftTick, 1);
    EXPECT_EQ(ending.nDriftTicks, 34);
    EXPECT_EQ(ending.nDriftDir, 1);
    EXPECT_EQ(ending.nDriftTick, 1);
    EXPECT_EQ(ending.x, 99);
    // A flake inside its phase needs no draw and only counts on, here from tick 1 to 2.
    EXPECT_EQ(going.nDriftTick, 2);

    // The new flake is appended after the pass: it has not moved yet.
    ASSERT_EQ(snow.m_nFlakeCount, 4);
    const tagAnimationImage& added = snow.Flake(3);
    EXPECT_EQ(added.x, 11);
    EXPECT_EQ(added.y, -53);
    EXPECT_EQ(added.cx, 26);  // 67 % of 40
    EXPECT_EQ(added.nAngle, 19);
}

TEST_F(Snowfall, ADriftPhaseOfThirtyTicksMovesThirtyOneTimes) {
    SnowfallProbe snow(200, 1080);
    snow.SetRows(3, 0);
    // The flake starts at x 100; draws 0 and 1 give a 30-tick phase to the right.
    tagAnimationImage& flake = snow.AddFlake(0, -1, 0, 0);
    scripted_random::Script({0, 1});  // 30 ticks, to the right

    // The tick counts from 1 to 31 while the flake moves, and only the 32nd step, with 31 past 30,
    // draws a new phase.
    for (int tick = 1; tick <= 31; tick++) snow.StepFlakes();
    EXPECT_EQ(flake.x, 100 + 31);
    EXPECT_EQ(flake.nDriftTick, 31);
    EXPECT_EQ(scripted_random::Draws(), 2);

    scripted_random::Script({5, 0});  // 35 ticks, to the left
    snow.StepFlakes();
    EXPECT_EQ(scripted_random::Draws(), 4);
    EXPECT_EQ(flake.nDriftTicks, 35);
    // The new phase moves one pixel left at once, 131 to 130, and the flake has fallen 32 steps of
    // 5 px.
    EXPECT_EQ(flake.x, 100 + 30);
    EXPECT_EQ(flake.y, 32 * 5);
}

TEST_F(Snowfall, ALongRunKeepsTheCountTheCapAndTheFieldRanges) {
    SnowfallProbe snow(600, 300);
    snow.LoadFlakes();
    // 600 / 60 × 300 / 60 = 10 × 5 = 50.
    ASSERT_EQ(snow.m_nMaxFlakes, 50);
    int nMost = 0;
    for (int tick = 0; tick < 400; tick++) {
        snow.StepFlakes();
        ASSERT_EQ(snow.m_nFlakeCount, snow.m_arrFlakes.GetSize());
        nMost = std::max(nMost, snow.m_nFlakeCount);
        for (int i = 0; i < snow.m_nFlakeCount; i++) {
            const tagAnimationImage& f = snow.Flake(i);
            ASSERT_LE(f.y, 300);
            ASSERT_TRUE(f.nAngle == -1 || (f.nAngle >= 0 && f.nAngle <= 360)) << f.nAngle;
            if (f.nDriftTick == 0) continue;  // spawned in this tick: no phase yet
            ASSERT_GE(f.nDriftDir, 1);
            ASSERT_LE(f.nDriftDir, 3);
            ASSERT_GE(f.nDriftTicks, 30);
            ASSERT_LE(f.nDriftTicks, 120);
        }
    }
    EXPECT_LE(nMost, 50);
    // More than 30 at once shows that rows keep coming after the first row of 10, yet never past
    // the cap.
    EXPECT_GT(nMost, 30);
    EXPECT_EQ(snow.nRenders, 400);
}

}  // namespace
