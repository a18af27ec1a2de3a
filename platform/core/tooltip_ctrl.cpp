// The tooltip control. It sees the pointer only through relayed mouse
// messages of its tools' windows: resting in a tool for the initial delay
// shows the tip near the pointer; leaving the tool, a press or the
// auto-pop time hides it. After a press or an auto-pop the tip stays down
// until the pointer has left that tool.
//
// The tip itself is an ordinary window of the core's, click-through and
// above everything, that shows the tip picture: every desktop only has to
// show windows.
#include <cairo.h>

#include "core/backend.h"
#include "core/input_state.h"
#include "core/text.h"
#include "core/tooltip_picture.h"
#include "core/window_table.h"
#include "platform/mfc.h"

namespace {
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
}  // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    if (m_hWnd != nullptr) return FALSE;
    HWND owner = pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr;
    return platform::createWindow(this, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, nullptr, L"",
                                  WS_POPUP | dwStyle, 0, 0, 0, 0, owner) != nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (m_hWnd == nullptr || pWnd == nullptr || lpszText == nullptr || lpRectTool == nullptr) return FALSE;
    m_tools.push_back(Tool{pWnd->m_hWnd, lpszText, *lpRectTool, nIDTool});
    return TRUE;
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(m_tools.size()); }

BOOL CToolTipCtrl::GetText(std::wstring& text, CWnd* pWnd, UINT_PTR nIDTool) const {
    for (const Tool& t : m_tools) {
        if (pWnd != nullptr && t.hwnd == pWnd->m_hWnd && t.id == nIDTool) {
            text = t.text;
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case TTM_RELAYEVENT:
        if (lParam != 0) Relay(*reinterpret_cast<const MSG*>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kInitialTimer) Show();
        if (wParam == kAutoPopTimer) {
            m_nDismissed = m_nShown;
            Hide();
        }
        return 0;
    case WM_DESTROY: Hide(); return CWnd::WindowProc(message, wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

int CToolTipCtrl::ToolAt(HWND hwnd, POINT pt) const {
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        if (m_tools[i].hwnd == hwnd && PtInRect(&m_tools[i].rect, pt)) return static_cast<int>(i);
    return -1;
}

void CToolTipCtrl::Relay(const MSG& msg) {
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        int tool = ToolAt(msg.hwnd, CPoint(msg.lParam));
        m_ptScreen = platform::pointerScreenPosition();
        if (tool != m_nDismissed) m_nDismissed = -1;
        if (tool == -1 || tool == m_nDismissed) {
            Hide();
        } else if (tool != m_nShown) {
            // Resting means not moving: every move in the tool starts the wait again.
            if (m_nShown != -1) Hide();
            m_nPending = tool;
            SetTimer(m_hWnd, kInitialTimer, kInitialDelay, nullptr);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (ToolAt(msg.hwnd, CPoint(msg.lParam)) != -1) m_nDismissed = ToolAt(msg.hwnd, CPoint(msg.lParam));
        Hide();
        break;
    case WM_MOUSELEAVE:
        m_nDismissed = -1;
        Hide();
        break;
    default: break;
    }
}

void CToolTipCtrl::Show() {
    KillTimer(m_hWnd, kInitialTimer);
    if (m_nPending == -1) return;
    m_nShown = m_nPending;
    m_nPending = -1;

    const std::string text = platform::toUtf8(m_tools[m_nShown].text.c_str());
    const double scale = platform::backend().scale();
    SIZE size{0, 0};
    cairo_surface_t* picture = platform::drawTooltip(text, scale, size);
    const POINT at = platform::placeTooltip(m_ptScreen, size, platform::backend().screenSize());
    platform::setWindowTitle(m_hWnd, text);  // names the tip for whoever lists the desktop's windows
    platform::moveWindowTo(m_hWnd, at.x, at.y);
    platform::presentSurface(m_hWnd,
                             {reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture)),
                              cairo_image_surface_get_stride(picture), cairo_image_surface_get_width(picture),
                              cairo_image_surface_get_height(picture), scale},
                             platform::DrawnArea{}, size);
    cairo_surface_destroy(picture);
    SetTimer(m_hWnd, kAutoPopTimer, kAutoPopDelay, nullptr);
}

void CToolTipCtrl::Hide() {
    KillTimer(m_hWnd, kInitialTimer);
    KillTimer(m_hWnd, kAutoPopTimer);
    if (m_nShown != -1) platform::hideWindow(m_hWnd);
    m_nShown = -1;
    m_nPending = -1;
}
