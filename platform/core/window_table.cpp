// The window table and class registry.
#include "core/window_table.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "core/input_state.h"
#include "core/message_queue.h"
#include "core/text.h"
#include "platform/mfc.h"

namespace platform {
namespace {

std::deque<WindowClass> g_classes;  // a deque keeps the records in place as it grows
bool g_failNextClass = false;
std::vector<std::unique_ptr<WindowRecord>> g_windows;  // creation order
std::uintptr_t g_nextHandle = 0x1000;                  // handles are never reused

const WindowClass* findClass(LPCWSTR name) {
    for (const WindowClass& c : g_classes)
        if (equalsIgnoringCase(c.name.c_str(), name)) return &c;
    return nullptr;
}

}  // namespace

bool registerClass(const WNDCLASSW& wc) {
    if (g_failNextClass) {
        g_failNextClass = false;
        return false;
    }
    if (wc.lpszClassName == nullptr || wc.lpszClassName[0] == 0) return false;
    if (findClass(wc.lpszClassName) == nullptr)
        g_classes.push_back(WindowClass{wc.lpszClassName, wc.style, wc.lpfnWndProc});
    return true;
}

void failNextClassRegistration() { g_failNextClass = true; }

WindowRecord* findWindow(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    for (auto& w : g_windows)
        if (w->hwnd == hwnd) return w.get();
    return nullptr;
}

std::vector<HWND> liveWindows() {
    std::vector<HWND> out;
    for (auto& w : g_windows) out.push_back(w->hwnd);
    return out;
}

HWND createWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                  int width, int height, HWND owner) {
    const WindowClass* windowClass = nullptr;
    if (className != nullptr && (windowClass = findClass(className)) == nullptr) return nullptr;
    if (owner != nullptr && findWindow(owner) == nullptr) return nullptr;

    auto record = std::make_unique<WindowRecord>();
    record->hwnd = reinterpret_cast<HWND>(g_nextHandle++);
    record->windowClass = windowClass;
    record->style = style;
    record->exStyle = exStyle;
    record->owner = owner;
    record->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    record->object = object;

    WindowDesc desc{record->hwnd,
                    owner,
                    x,
                    y,
                    std::max(width, 0),
                    std::max(height, 0),
                    (exStyle & WS_EX_TOPMOST) != 0 || className == nullptr,
                    (exStyle & WS_EX_TOOLWINDOW) != 0 || className == nullptr,
                    (exStyle & WS_EX_TRANSPARENT) != 0 || className == nullptr,
                    className == nullptr,
                    toUtf8(title)};
    if (!backend().createWindow(desc)) return nullptr;

    HWND hwnd = record->hwnd;
    g_windows.push_back(std::move(record));
    if (object != nullptr) object->m_hWnd = hwnd;
    SendMessageW(hwnd, WM_CREATE, 0, 0);
    return hwnd;
}

void moveWindowTo(HWND hwnd, int x, int y) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return;
    w->rect = RECT{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
    backend().moveWindow(hwnd, x, y);
}

void presentSurface(HWND hwnd, const SurfaceView& surface) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return;
    w->rect.right = w->rect.left + surface.width;
    w->rect.bottom = w->rect.top + surface.height;
    w->presented = true;
    backend().present(hwnd, surface);
}

}  // namespace platform

using namespace platform;

BOOL DestroyWindow(HWND hWnd) {
    WindowRecord* w = findWindow(hWnd);
    if (w == nullptr || w->destroying) return FALSE;
    w->destroying = true;

    // Owned windows go first, the most recent first.
    std::vector<HWND> owned;
    for (auto& other : g_windows)
        if (other->owner == hWnd) owned.push_back(other->hwnd);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) DestroyWindow(*it);

    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    killTimersOf(hWnd);
    forgetWindowInput(hWnd);
    backend().destroyWindow(hWnd);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);

    w = findWindow(hWnd);
    if (w->object != nullptr && w->object->m_hWnd == hWnd) w->object->m_hWnd = nullptr;
    std::erase_if(g_windows, [hWnd](const auto& r) { return r->hwnd == hWnd; });
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return findWindow(hWnd) != nullptr ? TRUE : FALSE; }

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord* w = findWindow(hWnd);
    if (w == nullptr || lpRect == nullptr) return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    return lpWndClass != nullptr && registerClass(*lpWndClass) ? TRUE : FALSE;
}
