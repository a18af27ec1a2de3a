// Message maps, run-time classes and the growable array.
#include <gtest/gtest.h>

#include "desktop_test.h"
#include "platform/mfc.h"

namespace {

// A base window handling timers and a derived one adding mouse moves, both
// recording the order in which handlers and default handling ran.
std::vector<std::string> g_calls;

class CBaseWnd : public CWnd {
    DECLARE_DYNAMIC(CBaseWnd)
protected:
    afx_msg void OnTimer(UINT_PTR id) {
        g_calls.push_back("base timer " + std::to_string(id));
        Default();
    }
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override {
        g_calls.push_back("default " + std::to_string(message));
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CBaseWnd, CWnd)
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    void OnHelpCommand() { g_calls.push_back("help"); }

protected:
    afx_msg void OnMouseMove(UINT flags, CPoint point) {
        g_calls.push_back("move " + std::to_string(flags) + " " + std::to_string(point.x) + "," +
                          std::to_string(point.y));
    }
    afx_msg LRESULT OnHover(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 1; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, &CDerivedWnd::OnHover)
    ON_COMMAND(ID_HELP, &CDerivedWnd::OnHelpCommand)
END_MESSAGE_MAP()

TEST(MessageMap, RoutesThroughTheChainAndFallsBackToDefault) {
    g_calls.clear();
    CDerivedWnd wnd;
    EXPECT_EQ(wnd.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, 40)), 0);
    EXPECT_EQ(wnd.WindowProc(WM_TIMER, 5, 0), 0);         // from the base's map, which calls Default
    EXPECT_EQ(wnd.WindowProc(WM_MOUSEHOVER, 41, 0), 42);  // ON_MESSAGE passes wParam and the result
    EXPECT_EQ(wnd.WindowProc(WM_LBUTTONUP, 0, 0), 7);     // no entry anywhere: DefWindowProc
    EXPECT_EQ(wnd.WindowProc(WM_COMMAND, ID_HELP, 0), 0);
    std::vector<std::string> expected = {"move 1 -3,40", "base timer 5", "default 275", "default 514", "help"};
    EXPECT_EQ(g_calls, expected);
}

TEST(RuntimeClass, DerivedClassesWithoutTheirOwnReportTheNearestDeclared) {
    CDerivedWnd wnd;
    EXPECT_STREQ(wnd.GetRuntimeClass()->m_lpszClassName, "CBaseWnd");
    EXPECT_EQ(wnd.GetRuntimeClass()->m_wSchema, 0xFFFFu);
    EXPECT_EQ(wnd.GetRuntimeClass()->m_pfnCreateObject, nullptr);
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(wnd.IsKindOf(RUNTIME_CLASS(CException)));
}

TEST(CArray, OutOfBoundsAccessThrowsTheInvalidArgumentException) {
    CArray<int*, int*> array;
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&b), 1);
    EXPECT_EQ(array.Add(&c), 2);
    array.RemoveAt(0);  // later elements move down
    EXPECT_EQ(array.GetAt(0), &b);
    EXPECT_EQ(array.GetSize(), 2);

    // The framework's exceptions are thrown by pointer; the catcher deletes them.
    const auto throwsInvalidArgument = [](auto&& access) {
        try {
            access();
        } catch (CException* e) {
            const bool invalidArgument = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
            e->Delete();
            return invalidArgument;
        }
        return false;
    };
    for (INT_PTR bad : {INT_PTR{-1}, INT_PTR{2}, INT_PTR{100}}) {
        EXPECT_TRUE(throwsInvalidArgument([&] { array.GetAt(bad); })) << "GetAt " << bad;
        EXPECT_TRUE(throwsInvalidArgument([&] { array.RemoveAt(bad); })) << "RemoveAt " << bad;
    }
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.GetData(), nullptr);  // the storage is released
}

}  // namespace
