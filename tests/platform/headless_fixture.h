#pragma once
#include <gtest/gtest.h>

#include "headless/headless_desktop.h"
#include "platform/mfc.h"

// Each test starts on a fresh 1920 x 1080 virtual desktop at time 0.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.reset();
    }
    void TearDown() override { desktop.reset(); }

    // Dispatches messages until the virtual clock reaches `time`.
    void RunUntil(std::uint64_t time) {
        desktop.at(time, [] { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    }

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
};
