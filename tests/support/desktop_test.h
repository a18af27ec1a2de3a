#pragma once
// Tests on the headless desktop: each starts on a fresh 1920 x 1080 virtual
// desktop at time 0, and leaves no window behind.
#include <gtest/gtest.h>

#include <cstdint>

#include "headless/headless_desktop.h"
#include "platform/mfc.h"

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override { desktop.reset(); }
    void TearDown() override { desktop.reset(); }

    // Dispatches messages until the virtual clock reaches `time`.
    void RunUntil(std::uint64_t time) {
        desktop.at(time, [] { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    }

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
};
