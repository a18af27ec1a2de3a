#pragma once
// Tests that make windows: each starts on a fresh 1920 x 1080 headless
// desktop with the program's window class registered.
#include <gtest/gtest.h>

#include "app/tivorel_app.h"
#include "headless/headless_desktop.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.reset();
        ASSERT_TRUE(CTivorelApp::RegisterWindowClass());
    }
    void TearDown() override { desktop.reset(); }

    platform::headless::Desktop& desktop = platform::headless::Desktop::instance();
};
