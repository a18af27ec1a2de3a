// Pointer input: backends report where the pointer is and which window
// takes it; this turns that into the window messages the program sees.
//
// - WM_MOUSEMOVE, WM_LBUTTONDOWN/UP with client coordinates.
// - WM_LBUTTONDBLCLK for a second press within 500 ms and 4 x 4 px on a
//   window whose class asks for double clicks.
// - _TrackMouseEvent: WM_MOUSEHOVER once the pointer has rested the hover
//   time within a 4 x 4 px square; WM_MOUSELEAVE when the pointer leaves the
//   window's input shape, or at once when it is not over the window.
// - A window move follows the pointer until the button is released, unless
//   the window manager took it over.
#include <cstdlib>

#include "core/backend.h"
#include "core/input.h"
#include "core/input_state.h"
#include "core/message_queue.h"
#include "core/window_table.h"
#include "imaging/imaging_library.h"

namespace platform {
namespace {

constexpr std::uint64_t kDoubleClickTime = 500;
constexpr int kDoubleClickSlop = 2;  // half of the 4 px square
constexpr int kHoverSlop = 2;
constexpr UINT kDefaultHoverTime = 400;

struct Tracking {
    HWND hwnd = nullptr;
    bool hover = false;
    bool leave = false;
    UINT hoverTime = 0;
    POINT anchor{};  // where the pointer started to rest
    DeadlineId deadline = 0;
};

struct Click {
    HWND hwnd = nullptr;
    std::uint64_t time = 0;
    POINT at{};
};

struct Move {
    HWND hwnd = nullptr;
    POINT pointerStart{};
    POINT windowStart{};
};

POINT g_pointer{};
HWND g_over = nullptr;  // the window that takes the pointer now
bool g_buttonDown = false;
Tracking g_tracking;
Click g_lastPress;
Move g_move;

LPARAM clientPoint(HWND hwnd, POINT screen) {
    const WindowRecord* w = findWindow(hwnd);
    return MAKELPARAM(screen.x - w->rect.left, screen.y - w->rect.top);
}

bool near(POINT a, POINT b, int slop) { return std::abs(a.x - b.x) <= slop && std::abs(a.y - b.y) <= slop; }

void endTracking() {
    if (g_tracking.deadline != 0) cancelDeadline(g_tracking.deadline);
    g_tracking = Tracking{};
}

void scheduleHover() {
    if (g_tracking.deadline != 0) cancelDeadline(g_tracking.deadline);
    g_tracking.deadline = addDeadline(backend().now() + g_tracking.hoverTime, [] {
        g_tracking.deadline = 0;
        if (!g_tracking.hover || g_tracking.hwnd != g_over) return;
        g_tracking.hover = false;  // a hover report ends hover tracking; leave tracking goes on
        PostMessageW(g_tracking.hwnd, WM_MOUSEHOVER, g_buttonDown ? MK_LBUTTON : 0,
                     clientPoint(g_tracking.hwnd, g_pointer));
        if (!g_tracking.leave) g_tracking = Tracking{};
    });
}

void setOver(HWND target) {
    if (target == g_over) return;
    if (g_tracking.hwnd != nullptr && g_tracking.hwnd == g_over) {
        HWND left = g_tracking.hwnd;
        bool leave = g_tracking.leave;
        endTracking();
        if (leave) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
    }
    g_over = target;
}

}  // namespace

POINT pointerScreenPosition() { return g_pointer; }

void beginWindowMove(HWND hwnd) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr || !g_buttonDown) return;  // released already: the move is over before it began
    if (backend().beginSystemMove(*w, g_pointer)) {
        g_buttonDown = false;  // the window manager has the button now
        return;
    }
    g_move = Move{hwnd, g_pointer, POINT{w->rect.left, w->rect.top}};
}

void forgetWindowInput(HWND hwnd) {
    if (g_tracking.hwnd == hwnd) endTracking();
    if (g_over == hwnd) g_over = nullptr;
    if (g_move.hwnd == hwnd) g_move = Move{};
    if (g_lastPress.hwnd == hwnd) g_lastPress = Click{};
}

void resetInput() {
    endTracking();
    g_pointer = POINT{};
    g_over = nullptr;
    g_buttonDown = false;
    g_lastPress = Click{};
    g_move = Move{};
}

namespace input {

void pointerMoved(HWND target, POINT screen, std::uint64_t) {
    g_pointer = screen;
    if (g_move.hwnd != nullptr) {
        moveWindowTo(g_move.hwnd, g_move.windowStart.x + screen.x - g_move.pointerStart.x,
                     g_move.windowStart.y + screen.y - g_move.pointerStart.y);
        return;
    }
    if (findWindow(target) == nullptr) target = nullptr;
    setOver(target);
    if (target == nullptr) return;
    if (g_tracking.hwnd == target && g_tracking.hover && !near(screen, g_tracking.anchor, kHoverSlop)) {
        g_tracking.anchor = screen;
        scheduleHover();
    }
    PostMessageW(target, WM_MOUSEMOVE, g_buttonDown ? MK_LBUTTON : 0, clientPoint(target, screen));
}

void buttonChanged(HWND target, bool pressed, POINT screen, std::uint64_t time) {
    if (screen.x != g_pointer.x || screen.y != g_pointer.y) pointerMoved(target, screen, time);
    if (g_move.hwnd != nullptr) {
        if (!pressed) g_move = Move{};
        g_buttonDown = pressed;
        return;
    }
    g_buttonDown = pressed;
    const WindowRecord* w = findWindow(target);
    if (w == nullptr) return;
    setOver(target);

    UINT message = pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (pressed) {
        bool wantsDoubleClicks = w->windowClass != nullptr && (w->windowClass->style & CS_DBLCLKS) != 0;
        if (wantsDoubleClicks && g_lastPress.hwnd == target && time - g_lastPress.time <= kDoubleClickTime &&
            near(screen, g_lastPress.at, kDoubleClickSlop)) {
            message = WM_LBUTTONDBLCLK;
            g_lastPress = Click{};  // a third press starts a new pair
        } else {
            g_lastPress = Click{target, time, screen};
        }
    }
    PostMessageW(target, message, pressed ? MK_LBUTTON : 0, clientPoint(target, screen));
}

void windowMoved(HWND hwnd, POINT topLeft) {
    WindowRecord* w = findWindow(hwnd);
    if (w == nullptr) return;
    w->rect = RECT{topLeft.x, topLeft.y, topLeft.x + (w->rect.right - w->rect.left),
                   topLeft.y + (w->rect.bottom - w->rect.top)};
}

void closeRequested(HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }

// As the desktop the program was written for does: every window hears of the
// new screen size and may fit itself to it; then a window that is no longer
// wholly on the screen goes to the bottom-right corner of the work area,
// where the program places its windows at start. Windows still wholly on the
// screen keep their place. Tooltips place themselves each time they show.
void displayChanged() {
    screenChanged(backend().scale());
    const SIZE screen = backend().screenSize();
    for (HWND hwnd : liveWindows()) SendMessageW(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(screen.cx, screen.cy));
    const RECT area = backend().workArea();
    for (WindowRecord* w : allWindows()) {
        const RECT& r = w->rect;
        const bool onScreen = r.left >= 0 && r.top >= 0 && r.right <= screen.cx && r.bottom <= screen.cy;
        if (w->role == WindowRole::tooltip || onScreen) continue;
        moveWindowTo(w->hwnd, area.right - (r.right - r.left), area.bottom - (r.bottom - r.top));
    }
}

}  // namespace input
}  // namespace platform

using namespace platform;

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    HWND hwnd = lpEventTrack->hwndTrack;
    if (findWindow(hwnd) == nullptr) return FALSE;
    DWORD flags = lpEventTrack->dwFlags;
    if ((flags & TME_CANCEL) != 0) {
        if (g_tracking.hwnd == hwnd) endTracking();
        return TRUE;
    }
    if (g_over != hwnd) {
        // Not over the window: a leave request is answered at once.
        if ((flags & TME_LEAVE) != 0) PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    endTracking();
    g_tracking.hwnd = hwnd;
    g_tracking.hover = (flags & TME_HOVER) != 0;
    g_tracking.leave = (flags & TME_LEAVE) != 0;
    g_tracking.hoverTime = lpEventTrack->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverTime : lpEventTrack->dwHoverTime;
    g_tracking.anchor = g_pointer;
    if (g_tracking.hover) scheduleHover();
    return TRUE;
}

// No window ever holds the pointer through a capture of its own here; a
// press holds it only until the release, which is what the move relies on.
BOOL ReleaseCapture() { return TRUE; }
