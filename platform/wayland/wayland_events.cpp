// The event loop: waiting on the connection until the core's next timer,
// and turning pointer events into the core's input. Pointer positions come
// relative to a surface; our windows know where the compositor has them.
#include <linux/input-event-codes.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "core/input.h"
#include "core/stop_signals.h"
#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

// Bound at version 5 at most; scrolling and the grouping of events into
// frames mean nothing to the program.
const wl_pointer_listener kPointerListener{
    [](void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        waylandBackend().onPointerEnter(serial, surface, x, y);
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface* surface) { waylandBackend().onPointerLeave(surface); },
    [](void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) { waylandBackend().onPointerMotion(x, y); },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        waylandBackend().onPointerButton(button, state);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},  // axis
    [](void*, wl_pointer*) {},                                           // frame
    [](void*, wl_pointer*, std::uint32_t) {},                            // axis_source
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},             // axis_stop
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},              // axis_discrete
    nullptr,                                                             // axis_value120: version 8
};

const zwp_relative_pointer_v1_listener kRelativeListener{
    [](void*, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t,
       wl_fixed_t) { waylandBackend().onRelativeMotion(dx, dy); }};

}  // namespace

// libwayland's protocol for one thread reading: prepare, flush, poll, read,
// dispatch. Events already queued are dispatched without waiting.
void WaylandBackend::waitEvents(std::uint64_t deadline) {
    m_browser.reapFinished();
    while (wl_display_prepare_read(m_display) != 0) dispatchOrExit(wl_display_dispatch_pending(m_display));
    bool dispatched = false;
    for (;;) {
        if (const int signal = takeStopSignal()) {
            wl_display_cancel_read(m_display);
            PostQuitMessage(128 + signal);  // the shell's code for an end by that signal
            return;
        }
        // What does not fit in the socket now goes once it has room.
        const bool full = wl_display_flush(m_display) < 0;
        if (full && errno != EAGAIN) {
            wl_display_cancel_read(m_display);
            dispatchOrExit(-1);
        }
        int timeout = -1;
        if (deadline != kNoDeadline) {
            const std::uint64_t t = now();
            timeout = t >= deadline ? 0 : static_cast<int>(std::min<std::uint64_t>(deadline - t, INT_MAX));
        }
        pollfd fd{wl_display_get_fd(m_display), static_cast<short>(POLLIN | (full ? POLLOUT : 0)), 0};
        const int ready = poll(&fd, 1, timeout);
        if (ready > 0 && !(fd.revents & POLLIN)) continue;  // room to send: flush again
        if (ready > 0) {
            dispatchOrExit(wl_display_read_events(m_display));
            dispatched = true;
            break;
        }
        if (ready == 0 || errno != EINTR) {
            wl_display_cancel_read(m_display);
            break;
        }
    }
    if (dispatched) dispatchOrExit(wl_display_dispatch_pending(m_display));
    if (m_outputMoved) moveToNewOutput();
    if (m_scaleStale) followScale();
    wl_display_flush(m_display);
    m_browser.reapFinished();
}

void WaylandBackend::onSeatCapabilities(std::uint32_t capabilities) {
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &kPointerListener, this);
        if (m_relativePointers) {
            m_relativePointer = zwp_relative_pointer_manager_v1_get_relative_pointer(m_relativePointers, m_pointer);
            zwp_relative_pointer_v1_add_listener(m_relativePointer, &kRelativeListener, this);
        }
    } else if (!hasPointer && m_pointer) {
        if (m_relativePointer) zwp_relative_pointer_v1_destroy(m_relativePointer);
        m_relativePointer = nullptr;
        wl_pointer_destroy(m_pointer);
        m_pointer = nullptr;
        m_over = nullptr;
        m_grab = nullptr;
    }
}

// The theme's arrow over our windows: a surface without a cursor of its own
// would show none. Without a theme the compositor's cursor stays.
void WaylandBackend::onPointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    WaylandWindow* w = windowOf(surface);
    if (!w) return;
    m_enterSerial = serial;
    if (m_cursorSurface) wl_pointer_set_cursor(m_pointer, serial, m_cursorSurface, m_cursorHotspot.x, m_cursorHotspot.y);
    m_over = w->record;
    onPointerMotion(x, y);
}

// While the left button is down the compositor sends every pointer event to
// the window pressed on, and so does the core: it is the target.
void WaylandBackend::onPointerMotion(wl_fixed_t x, wl_fixed_t y) {
    if (m_grab && m_movesTold) return;  // see onRelativeMotion
    WindowRecord* relative = m_grab ? findWindow(m_grab) : m_over;
    if (!relative) return;
    const WaylandWindow& w = part(*relative);
    const POINT origin = placeOf(w, w.shownMargin);
    m_pointerAt = {origin.x + wl_fixed_to_int(x), origin.y + wl_fixed_to_int(y)};
    input::pointerMoved(m_grab ? m_grab : m_over->hwnd, m_pointerAt, now());
}

// A window dragged by the pointer moves under it, and compositors disagree
// on what the pointer's place relative to it means meanwhile: KWin gives it
// from where the window now is, sway from where it was when pressed. How
// far the pointer has moved since the press means the same everywhere, so
// while pressed it is followed by relative motion where the compositor tells
// it (KWin tells none for absolute devices: there the place is its own).
void WaylandBackend::onRelativeMotion(wl_fixed_t dx, wl_fixed_t dy) {
    if (!m_grab || (dx == 0 && dy == 0)) return;
    m_movesTold = true;
    m_movedX += wl_fixed_to_double(dx);
    m_movedY += wl_fixed_to_double(dy);
    m_pointerAt = {m_pressAt.x + static_cast<LONG>(std::lround(m_movedX)),
                   m_pressAt.y + static_cast<LONG>(std::lround(m_movedY))};
    input::pointerMoved(m_grab, m_pointerAt, now());
}

void WaylandBackend::onPointerLeave(wl_surface* surface) {
    if (windowOf(surface) && m_over == windowOf(surface)->record) m_over = nullptr;
    if (!m_grab) input::pointerMoved(nullptr, m_pointerAt, now());
}

void WaylandBackend::onPointerButton(std::uint32_t button, std::uint32_t state) {
    if (button != BTN_LEFT) return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        if (!m_over) return;
        m_grab = m_over->hwnd;
        m_pressAt = m_pointerAt;
        m_movedX = m_movedY = 0;
        m_movesTold = false;
        input::buttonChanged(m_grab, true, m_pointerAt, now());
        return;
    }
    const HWND target = m_grab ? m_grab : m_over ? m_over->hwnd : nullptr;
    m_grab = nullptr;
    if (!target) return;
    input::buttonChanged(target, false, m_pointerAt, now());
    // Crossings during the press were the pressed window's; now the pointer
    // belongs to whatever lies under it.
    const HWND under = m_over ? m_over->hwnd : nullptr;
    if (under != target) input::pointerMoved(under, m_pointerAt, now());
}

}  // namespace platform::wayland
