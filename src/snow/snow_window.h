#pragma once
// The snow overlay: a layered window over the whole primary screen that lets
// every mouse action through and shows nothing but the falling flakes. Every
// 100 ms the flakes fall 5 pixels, sway and spin; flakes that leave the bottom
// are removed, and a new row starts above the top edge once the previous one
// has come down far enough. Owned by the mascot window, it goes with it.
#include "imaging/layered_wnd.h"

class CSnowWindow : public CLayeredWnd {
public:
    CSnowWindow();
    ~CSnowWindow() override;

    DECLARE_MESSAGE_MAP()

public:
    // Makes the window, owned by hWndOwner, and starts the snowfall.
    BOOL Create(HWND hWndOwner);

    // Renders the flake turned by its angle about the centre of its own
    // rectangle, into a new bitmap of the turned rectangle's bounding size,
    // which nWidth x nHeight receive. The caller deletes the bitmap; null
    // when it could not be allocated.
    static Gdiplus::Bitmap* CreateRotatedBitmap(const tagAnimationImage* pFlake, int& nWidth, int& nHeight);

protected:
    void Draw(Gdiplus::Graphics& graphics) override;

    // Loads the twelve templates, fixes the row size and the cap, and makes
    // the first row.
    void LoadFlakes();
    // Appends n new flakes above the top edge.
    void SpawnFlakes(int n);
    // One tick: fall, sway, spin, remove at the bottom, maybe a new row, render.
    void StepFlakes();

    // Fixes the row size and the cap for the surface size, from template 0.
    void FitRows();

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    CArray<tagAnimationImage*, tagAnimationImage*> m_arrFlakes;  // owned; images borrowed
    int m_nFlakeCount;                                           // m_arrFlakes' size as last stored
    int m_nColumns;                                              // flakes per row
    int m_nMaxFlakes;                                            // cap on live flakes
};
