// The overlay whose system window cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "core/window_table.h"
#include "program_window_test.h"
#include "scripted_random.h"
#include "snow_window_probe.h"

namespace {

using SnowWindow = ProgramWindowTest;

TEST_F(SnowWindow, WithoutItsWindowTheOverlayLoadsNothingDrawsNothingAndStillDestroysCleanly) {
    scripted_random::Reset();
    // Storage full of stale bytes, as a stack object may find it: nothing that
    // the destructor reads may be left unset when the window was never made.
    alignas(SnowWindowProbe) unsigned char storage[sizeof(SnowWindowProbe)];
    std::memset(storage, 0x7F, sizeof storage);
    SnowWindowProbe* pSnow = new (storage) SnowWindowProbe(0, 0);

    desktop.failNextWindowCreation();
    EXPECT_FALSE(pSnow->Create(nullptr));
    EXPECT_EQ(pSnow->m_hWnd, nullptr);
    EXPECT_EQ(pSnow->m_nImageCount, 0);
    EXPECT_EQ(pSnow->m_arrFlakes.GetSize(), 0);
    EXPECT_EQ(scripted_random::Draws(), 0);
    EXPECT_TRUE(platform::liveWindows().empty());

    pSnow->~SnowWindowProbe();
}

}  // namespace
