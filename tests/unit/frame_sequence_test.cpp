// The rabbit family's frame sequence, stepped tick by tick without a window.
#include <gtest/gtest.h>

#include <vector>

#include "main_window_probe.h"

namespace {

TEST(FrameSequence, ChangesAtTheHoldsOfTheFourteenEntriesAndRepeatsEvery206Ticks) {
    MainWindowProbe window;
    window.LoadFrames();
    ASSERT_EQ(window.m_nImageCount, 14);
    window.Start();
    EXPECT_EQ(window.m_nFrameTicks, 50);

    const std::vector<int> firstCycle = {50, 57, 64, 71, 78, 128, 138, 153, 163, 178, 185, 192, 199, 206};
    std::vector<int> expected = firstCycle;
    for (int tick : firstCycle) expected.push_back(206 + tick);

    std::vector<int> changes;
    std::vector<int> frames;
    for (int tick = 1; tick <= 2 * 206; tick++) {
        if (window.StepFrame()) {
            changes.push_back(tick);
            frames.push_back(window.m_nFrame);
        }
        if (tick == 206) {
            EXPECT_EQ(window.m_nFrame, 0);
            EXPECT_EQ(window.m_nFrameTicks, 50);
            EXPECT_EQ(window.m_nTick, 0);
        }
    }
    // 14 changes per cycle, each to the next entry in turn.
    EXPECT_EQ(changes, expected);
    for (std::size_t i = 0; i < frames.size(); i++) EXPECT_EQ(frames[i], static_cast<int>((i + 1) % 14));
}

TEST(FrameSequence, HoldsOfZeroAndBelowLastOneTickAndOneEntryKeepsChanging) {
    struct Case {
        std::initializer_list<int> holds;
        std::vector<int> changes;  // within the first 9 ticks
    };
    const Case cases[] = {
        {{5}, {5}},  // one entry: it becomes current again, as a change
        {{3}, {3, 6, 9}},
        {{0, 3}, {1, 4, 5, 8, 9}},      // a hold of 0 is one tick
        {{-2, 2}, {1, 3, 4, 6, 7, 9}},  // and so is a negative hold
        {{1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        MainWindowProbe window;
        window.AddEntries(c.holds);
        window.Start();
        EXPECT_EQ(window.ChangesWithin(9), c.changes) << "first hold " << *c.holds.begin();
    }
}

}  // namespace
