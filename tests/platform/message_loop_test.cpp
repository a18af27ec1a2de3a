// The message loop, timers, window destruction and the framework's entry.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "demo_window.h"
#include "desktop_test.h"

namespace {

using MessageLoop = DesktopTest;

TEST_F(MessageLoop, TimerTicksOnlyWhenIdleAndLateTicksMerge) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 10, 10));
    SetTimer(wnd.m_hWnd, 1, 10, nullptr);
    RunUntil(105);
    EXPECT_EQ(wnd.timerTicks, 10);

    // At 115 a message is posted and the thread then stays busy until 210:
    // the posted message goes first, the nine missed ticks come as one, and
    // the next tick follows a full period later.
    desktop.at(115, [&] {
        PostMessageW(wnd.m_hWnd, WM_USER, 0, 0);
        desktop.advance(95);
    });
    RunUntil(295);
    EXPECT_EQ(wnd.timerTicks, 10 + 1 + 1 + 8);  // ..100, 110, 210, 220..290
    auto user =
        std::find_if(wnd.received.begin(), wnd.received.end(), [](const auto& r) { return r.message == WM_USER; });
    ASSERT_NE(user, wnd.received.end());
    EXPECT_EQ(std::count_if(wnd.received.begin(), user, [](const auto& r) { return r.message == WM_TIMER; }), 11);
    ASSERT_NE(user + 1, wnd.received.end());
    EXPECT_EQ((user + 1)->message, static_cast<UINT>(WM_TIMER));
}

// While nothing a window shows can be seen, its timer neither ticks nor
// wakes the loop; then it ticks at once, as a late timer does, and on.
TEST_F(MessageLoop, TimersOfAWindowNobodyCanSeeWait) {
    CDemoWnd unseen, seen;
    ASSERT_TRUE(unseen.Create(0, 0, 10, 10));
    ASSERT_TRUE(seen.Create(0, 0, 10, 10));
    SetTimer(unseen.m_hWnd, 1, 10, nullptr);
    SetTimer(seen.m_hWnd, 1, 50, nullptr);
    desktop.setUnseen(unseen.m_hWnd, true);
    desktop.at(125, [&] { desktop.setUnseen(unseen.m_hWnd, false); });
    RunUntil(120);
    EXPECT_EQ(unseen.timerTicks, 0);
    EXPECT_EQ(seen.timerTicks, 2);  // 50, 100
    RunUntil(165);
    EXPECT_EQ(unseen.timerTicks, 1 + 3);  // 125, then 135, 145, 155
    EXPECT_EQ(seen.timerTicks, 3);
}

TEST_F(MessageLoop, OwnedWindowsGoFirstAndTheMainWindowEndsTheLoop) {
    struct CApp : CWinApp {
    } app;
    std::vector<HWND> destroyed;
    struct CTrackedWnd : CDemoWnd {
        std::vector<HWND>* log = nullptr;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
            if (m == WM_DESTROY) log->push_back(m_hWnd);
            return CDemoWnd::WindowProc(m, w, l);
        }
    } owner, owned, ownedByOwned;
    for (CTrackedWnd* w : {&owner, &owned, &ownedByOwned}) w->log = &destroyed;
    ASSERT_TRUE(owner.Create(0, 0, 10, 10));
    ASSERT_TRUE(owned.Create(0, 0, 10, 10, WS_EX_LAYERED, owner.m_hWnd));
    ASSERT_TRUE(ownedByOwned.Create(0, 0, 10, 10, WS_EX_LAYERED, owned.m_hWnd));
    SetTimer(owned.m_hWnd, 1, 10, nullptr);
    std::vector<HWND> handles = {ownedByOwned.m_hWnd, owned.m_hWnd, owner.m_hWnd};
    app.m_pMainWnd = &owner;

    desktop.at(50, [&] { PostMessageW(owner.m_hWnd, WM_CLOSE, 0, 0); });
    EXPECT_EQ(app.Run(), 0);  // the quit message carries exit code 0
    EXPECT_EQ(destroyed, handles);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    for (CTrackedWnd* w : {&owner, &owned, &ownedByOwned}) EXPECT_EQ(w->m_hWnd, nullptr);
    for (HWND h : handles) EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(owned.timerTicks, 4);  // its timer died with it
}

// Counts the framework's calls; InitInstance fails in the way the test asks.
struct CCountingApp : CWinApp {
    bool failInit = true;
    bool makeMainWindow = false;
    int exits = 0;
    CDemoWnd window;
    BOOL InitInstance() override {
        if (makeMainWindow) {
            window.Create(0, 0, 10, 10);
            m_pMainWnd = &window;
        }
        if (!failInit) PostQuitMessage(3);
        return failInit ? FALSE : TRUE;
    }
    int ExitInstance() override {
        ++exits;
        return CWinApp::ExitInstance();
    }
};

TEST_F(MessageLoop, EntryCallsExitInstanceOnceWhenInitInstanceFails) {
    CCountingApp app;
    app.makeMainWindow = true;
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_FALSE(IsWindow(app.window.m_hWnd));  // the framework destroys a main window left behind
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(MessageLoop, EntryRunsTheLoopAndReturnsTheQuitCode) {
    CCountingApp app;
    app.failInit = false;
    EXPECT_EQ(AfxWinMain(), 3);
    EXPECT_EQ(app.exits, 1);
}

// Memory that runs out while a message is handled ends the program with
// one line and failure, not an abort.
TEST_F(MessageLoop, EntryEndsWithOneLineWhenMemoryRunsOutInTheLoop) {
    struct COutOfMemoryApp : CWinApp {
        CDemoWnd window;
        BOOL InitInstance() override {
            window.Create(0, 0, 10, 10);
            m_pMainWnd = &window;
            PostMessageW(window.m_hWnd, WM_USER, 0, 0);
            return TRUE;
        }
        BOOL PreTranslateMessage(MSG*) override { throw std::bad_alloc(); }
    } app;
    ::testing::internal::CaptureStderr();
    const int code = AfxWinMain();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tivorel: out of memory\n");
    EXPECT_EQ(code, 1);
}

TEST_F(MessageLoop, WaitingForeverFailsInsteadOfHanging) {
    CDemoWnd wnd;
    ASSERT_TRUE(wnd.Create(0, 0, 10, 10));
    MSG msg;
    EXPECT_THROW(GetMessageW(&msg, nullptr, 0, 0), std::runtime_error);
    SetTimer(wnd.m_hWnd, 1, 1000, nullptr);
    desktop.setTimeLimit(5000);
    EXPECT_THROW(RunUntil(10000), std::runtime_error);
    EXPECT_EQ(wnd.timerTicks, 5);
}

}  // namespace
