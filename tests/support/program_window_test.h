#pragma once
// Tests that make the program's own windows: a fresh desktop with the
// program's window class registered.
#include "app/tivorel_app.h"
#include "desktop_test.h"

class ProgramWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(CTivorelApp::RegisterWindowClass());
    }
};
