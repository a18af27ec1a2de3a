#pragma once
// The mascot window: a 400 x 240 layered window at the bottom-right corner of
// the work area that plays the rabbit family's frame sequence. While the
// pointer rests on it, the panel is drawn behind the rabbits and its three
// icons show tooltips and act on a release; a press elsewhere drags the
// window. Closing it ends the program.
#include "imaging/layered_wnd.h"
#include "mascot/dui_control.h"

class CMainWindow : public CLayeredWnd {
public:
    CMainWindow();
    ~CMainWindow() override;

    DECLARE_MESSAGE_MAP()

public:
    // Relays every message to the tooltip control, then lets it be dispatched.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Makes, shows and starts the window. FALSE only when the system window
    // cannot be made.
    BOOL Create();

protected:
    void Draw(Gdiplus::Graphics& graphics) override;

    // Loads the panel image and the 14 frame entries.
    void LoadFrames();
    // One tick of the frame sequence; TRUE when the current entry changed.
    BOOL StepFrame();
    // Adds a 16 x 16 hit box at (x, 6) with a tooltip (none for a null text).
    void AddControl(int x, LPCWSTR lpszText);
    // The index of the control under the point, or -1.
    int HitTest(CPoint point);

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);

    BOOL m_bHover;                                         // the pointer rests on the window: the panel shows
    tagAnimationImage* m_pBackground;                      // the panel image; owned
    int m_nFrame;                                          // index of the current entry
    int m_nFrameTicks;                                     // hold of the current entry
    int m_nTick;                                           // ticks counted in the current entry
    BOOL m_bTracking;                                      // a hover and leave report is asked for
    CArray<tagDUIControl*, tagDUIControl*> m_arrControls;  // owned
    int m_nControlCount;
    CToolTipCtrl m_wndToolTip;
};
