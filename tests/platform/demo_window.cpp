/*
 * Registers a double-click popup class and makes a layered window, then paints it by filling part
 * of a bottom-up 32-bit DIB section and passing that to UpdateLayeredWindow; every message goes
 * through WindowProc, which logs it before the message map runs, so Count can tally it afterwards.
 */
#include "demo_window.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CDemoWnd, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_MOUSELEAVE, &CDemoWnd::OnMouseLeave)
END_MESSAGE_MAP()

BOOL CDemoWnd::Create(int x, int y, int w, int h, DWORD exStyle, HWND owner) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kDemoClass;
    if (!AfxRegisterClass(&wc)) return FALSE;
    // Paint sizes its DIB and the shown size from these.
    width = w;
    height = h;
    return CreateEx(exStyle, kDemoClass, L"demo", WS_POPUP | WS_VISIBLE, x, y, w, h, owner, nullptr);
}

void CDemoWnd::Paint(std::uint32_t color, RECT rect) {
    HDC screen = GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) pixels[(height - 1 - y) * width + x] = color;  // bottom-up rows
    HGDIOBJ old = SelectObject(memory, dib);
    POINT origin{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // A null position leaves the window where it is; the whole DIB is shown from its corner.
    UpdateLayeredWindow(m_hWnd, screen, nullptr, &size, memory, &origin, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(m_hWnd, screen);
}

int CDemoWnd::Count(UINT message) const {
    int n = 0;
    for (const Received& r : received) n += r.message == message;
    return n;
}

LRESULT CDemoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    bool mouse = (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSEHOVER;
    // Only mouse and hover messages carry a point in lParam; others record an empty CPoint.
    received.push_back(Received{message, wParam, mouse ? CPoint(lParam) : CPoint()});
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDemoWnd::OnTimer(UINT_PTR) {
    ++timerTicks;
    Default();
}

LRESULT CDemoWnd::OnMouseLeave(WPARAM, LPARAM) { return 0; }
