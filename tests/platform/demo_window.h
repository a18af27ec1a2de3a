#pragma once
// A small layered window for the platform's tests: it paints a coloured
// rectangle through a DIB section and UpdateLayeredWindow, and records the
// messages it receives.
#include <vector>

#include "platform/mfc.h"

inline constexpr wchar_t kDemoClass[] = L"TivorelDemo";

class CDemoWnd : public CWnd {
public:
    struct Received {
        UINT message;
        WPARAM wParam;
        CPoint point;  // client coordinates of mouse messages
    };

    // Registers the demo class (with double clicks) and makes a layered window.
    BOOL Create(int x, int y, int width, int height, DWORD exStyle = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                HWND owner = nullptr);
    // Shows `color` (premultiplied ARGB) inside `rect` and nothing elsewhere.
    void Paint(std::uint32_t color, RECT rect);

    std::vector<Received> received;
    int Count(UINT message) const;
    int timerTicks = 0;
    int width = 0;
    int height = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
