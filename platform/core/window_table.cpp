// The window table and class registry.
#include "core/window_table.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>

#include "core/input_state.h"
#include "core/message_queue.h"
#include "core/text.h"
#include "platform/mfc.h"

namespace platform {
namespace {

// WindowRecord keeps the pointers that findClass returns into this deque, and nothing here erases
// an entry.
std::deque<WindowClass> g_classes;  // a deque keeps the records in place as it grows
// The next registerClass call clears this flag and fails, whatever its argument.
bool g_failNextClass = false;
// Keyed by handle: handles only grow, so the map's order is creation order.
std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> g_windows;
std::uintptr_t g_nextHandle = 0x1000;  // handles are never reused

// A linear scan with ASCII case folding, so "Main" and "MAIN" find the same class.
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
    // A duplicate name keeps the first registration's style and procedure, and the call still
    // reports success.
    if (findClass(wc.lpszClassName) == nullptr)
        g_classes.push_back(WindowClass{wc.lpszClassName, wc.style, wc.lpfnWndProc});
    return true;
}

void failNextClassRegistration() { g_failNextClass = true; }

WindowRecord* findWindow(HWND hwnd) {
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it != g_windows.end() ? it->second.get() : nullptr;
}

std::vector<WindowRecord*> allWindows() {
    std::vector<WindowRecord*> out;
    for (auto& [handle, w] : g_windows) out.push_back(w.get());
    return out;
}

std::vector<HWND> liveWindows() {
    std::vector<HWND> out;
    for (auto& [handle, w] : g_windows) out.push_back(w->hwnd);
    return out;
}

HWND createWindow(CWnd* object, DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                  int height, HWND owner) {
    const WindowClass* windowClass = nullptr;
    // A null class name is not looked up, because it marks the tooltip window built below.
    if (className != nullptr && (windowClass = findClass(className)) == nullptr) return nullptr;
    const WindowRecord* ownerRecord = findWindow(owner);
    // A null owner finds no record and is allowed, but a non-null owner must be a live window.
    if (owner != nullptr && ownerRecord == nullptr) return nullptr;

    const bool tooltip = className == nullptr;
    auto record = std::make_unique<WindowRecord>(WindowRecord{
        .hwnd = reinterpret_cast<HWND>(g_nextHandle++),
        .windowClass = windowClass,
        .style = style,
        .exStyle = exStyle,
        .owner = owner,
        .rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)},
        .object = object,
        .title = toUtf8(title),
        .topmost = (exStyle & WS_EX_TOPMOST) != 0 || tooltip,
        .toolWindow = (exStyle & WS_EX_TOOLWINDOW) != 0 || tooltip,
        .clickThrough = (exStyle & WS_EX_TRANSPARENT) != 0 || tooltip,
        .role = tooltip                              ? WindowRole::tooltip
                : (exStyle & WS_EX_TRANSPARENT) != 0 ? WindowRole::overlay
                                                     : WindowRole::ordinary,
        .backend = nullptr,
    });
    // If the backend refuses, the record is dropped before it enters the table. In that case no
    // WM_CREATE is sent and the object's m_hWnd is left as it was, while the handle stays used up.
    if (!backend().createWindow(*record, ownerRecord)) return nullptr;

    HWND hwnd = record->hwnd;
    g_windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(record));
    if (object != nullptr) object->m_hWnd = hwnd;
    // The record is in the table and m_hWnd is set before WM_CREATE goes out, so the handle can be
    // found while that message is handled.
    SendMessageW(hwnd, WM_CREATE, 0, 0);
    return hwnd;
}

void moveWindowTo(HWND hwnd, int x, int y) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return;
    // Width and height are kept, so moving a 100×50 window from (10,10) to (30,40) gives
    // {30,40,130,90}.
    w->rect = RECT{x, y, x + (w->rect.right - w->rect.left), y + (w->rect.bottom - w->rect.top)};
    backend().moveWindow(*w);
}

void presentSurface(HWND hwnd, const SurfaceView& surface, const DrawnArea& drawn, SIZE size) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return;
    w->rect.right = w->rect.left + size.cx;
    w->rect.bottom = w->rect.top + size.cy;
    backend().present(*w, surface, drawn);
}

void hideWindow(HWND hwnd) {
    if (WindowRecord* w = findWindow(hwnd)) backend().hideWindow(*w);
}

void setWindowTitle(HWND hwnd, const std::string& utf8) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr || w->title == utf8) return;
    w->title = utf8;
    backend().setTitle(*w);
}

}  // namespace platform

using namespace platform;

BOOL DestroyWindow(HWND hWnd) {
    WindowRecord* w = findWindow(hWnd);
    // The destroying flag turns away a second entry for the same window during its own
    // destruction.
    if (w == nullptr || w->destroying) return FALSE;
    w->destroying = true;

    // Owned windows go first, the most recent first.
    std::vector<HWND> owned;
    for (auto& [handle, other] : g_windows)
        if (other->owner == hWnd) owned.push_back(other->hwnd);
    // The handles are collected first because each recursive call erases entries from g_windows.
    // Reverse order then destroys the newest owned window first.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) DestroyWindow(*it);

    // WM_DESTROY goes out while the timers, input state and backend part still exist. WM_NCDESTROY
    // comes after they are gone, just before the record is freed.
    SendMessageW(hWnd, WM_DESTROY, 0, 0);
    killTimersOf(hWnd);
    forgetWindowInput(hWnd);
    backend().destroyWindow(*w);
    SendMessageW(hWnd, WM_NCDESTROY, 0, 0);

    // m_hWnd is cleared only while the object still holds this handle, so an object already
    // attached to another window is left alone.
    if (w->object != nullptr && w->object->m_hWnd == hWnd) w->object->m_hWnd = nullptr;
    g_windows.erase(reinterpret_cast<std::uintptr_t>(hWnd));
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return findWindow(hWnd) != nullptr ? TRUE : FALSE; }

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord* w = findWindow(hWnd);
    if (w == nullptr || lpRect == nullptr) return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    WindowRecord* w = findWindow(hWnd);
    // Only SWP_NOZORDER and SWP_NOACTIVATE are accepted, and any other flag or a negative size
    // fails without changing anything. The insert-after handle is ignored.
    if (w == nullptr || cx < 0 || cy < 0 || (uFlags & ~(SWP_NOZORDER | SWP_NOACTIVATE)) != 0) return FALSE;
    // The size is set first so that moveWindowTo, which keeps width and height, carries the new
    // size to the backend.
    w->rect.right = w->rect.left + cx;
    w->rect.bottom = w->rect.top + cy;
    moveWindowTo(hWnd, X, Y);
    return TRUE;
}

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    return lpWndClass != nullptr && registerClass(*lpWndClass) ? TRUE : FALSE;
}
