// The tooltip control, driven by relayed mouse messages.
#include <gtest/gtest.h>

#include "demo_window.h"
#include "desktop_test.h"

namespace {

// Relays every message to its tooltip control, as a window with tips does.
class CTippedWnd : public CDemoWnd {
public:
    CToolTipCtrl tips;
    BOOL PreTranslateMessage(MSG* pMsg) override {
        SendMessageW(tips.m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
        return CDemoWnd::PreTranslateMessage(pMsg);
    }
};

class Tooltip : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(wnd.Create(100, 100, 200, 100));
        wnd.Paint(0xFFFF0000, RECT{0, 0, 200, 100});
        ASSERT_TRUE(wnd.tips.Create(&wnd, TTS_ALWAYSTIP));
        RECT first{10, 10, 30, 30}, second{40, 10, 60, 30};
        ASSERT_TRUE(wnd.tips.AddTool(&wnd, L"论坛", &first, 101));
        ASSERT_TRUE(wnd.tips.AddTool(&wnd, L"退出本程序", &second, 102));
        app.m_pMainWnd = &wnd;
    }
    // Runs the application's loop, which relays through the main window.
    void Run(std::uint64_t until) {
        desktop.at(until, [this] { PostMessageW(wnd.m_hWnd, WM_CLOSE, 0, 0); });
        app.Run();
    }
    // Records whether a tip is up, and its text, at a time.
    void Expect(std::uint64_t time, const char* text) {
        desktop.at(time, [this, time, text] {
            platform::headless::TooltipInfo tip = desktop.tooltip();
            if (text == nullptr) {
                EXPECT_FALSE(tip.visible) << "at " << time;
            } else {
                EXPECT_TRUE(tip.visible) << "at " << time;
                EXPECT_EQ(tip.text, text) << "at " << time;
            }
        });
    }
    struct CApp : CWinApp {
    } app;
    CTippedWnd wnd;
};

TEST_F(Tooltip, ToolsKeepTheirTextsAndIds) {
    std::wstring text;
    EXPECT_EQ(wnd.tips.GetToolCount(), 2);
    EXPECT_TRUE(wnd.tips.GetText(text, &wnd, 102));
    EXPECT_EQ(text, L"退出本程序");
    EXPECT_FALSE(wnd.tips.GetText(text, &wnd, 103));
}

TEST_F(Tooltip, ShowsAfterRestingAndHidesOnLeavingTheTool) {
    desktop.at(100, [&] { desktop.movePointer(120, 120); });
    Expect(599, nullptr);
    Expect(601, "论坛");
    desktop.at(700, [&] { desktop.movePointer(121, 121); });  // moving within the tool keeps it up
    Expect(701, "论坛");
    desktop.at(800, [&] { desktop.movePointer(145, 120); });  // the other tool: a new wait
    Expect(801, nullptr);
    Expect(1301, "退出本程序");
    desktop.at(1400, [&] { desktop.movePointer(175, 120); });  // outside all tools
    Expect(1401, nullptr);
    Run(2500);
}

TEST_F(Tooltip, PlacedNearThePointerAndKeptOnScreen) {
    desktop.at(100, [&] { desktop.movePointer(120, 120); });
    desktop.at(700, [&] {
        RECT r = desktop.tooltip().rect;
        EXPECT_GT(r.left, 110);
        EXPECT_LT(r.left, 160);
        EXPECT_GT(r.top, 120);
        EXPECT_LT(r.top, 160);
        EXPECT_GT(r.right - r.left, 20);  // the text takes room
    });
    Run(800);
}

TEST_F(Tooltip, PressAndAutoPopHideItUntilThePointerLeavesTheTool) {
    desktop.at(100, [&] { desktop.movePointer(120, 120); });
    Expect(601, "论坛");
    desktop.at(700, [&] {
        desktop.pressButton();
        desktop.releaseButton();
    });
    Expect(701, nullptr);
    desktop.at(800, [&] { desktop.movePointer(121, 120); });
    Expect(1400, nullptr);  // still in the same tool: stays down
    desktop.at(1500, [&] { desktop.movePointer(145, 120); });
    Expect(2001, "退出本程序");
    Expect(6999, "退出本程序");
    Expect(7002, nullptr);  // up for 5 s
    Run(8000);
}

TEST_F(Tooltip, LeavingTheWindowHidesIt) {
    desktop.at(100, [&] {
        desktop.movePointer(120, 120);
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, wnd.m_hWnd, 0};
        _TrackMouseEvent(&tme);
    });
    Expect(601, "论坛");
    desktop.at(700, [&] { desktop.movePointer(900, 900); });
    Expect(701, nullptr);
    Run(800);
}

}  // namespace
