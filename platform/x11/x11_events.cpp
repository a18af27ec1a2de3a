// The event loop: waiting on the connection until the core's next timer,
// and turning X events into pointer input, moves and repaints.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "core/input.h"
#include "core/stop_signals.h"
#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

using Handler = void (X11Backend::*)(XEvent&);

// How long a grab by someone else may hold the pointer over our window
// before the pointer counts as gone. A window manager's click grab (to
// focus or raise on a click) ends within a few milliseconds, when it
// replays the press to us; a move loop or a menu lasts longer.
constexpr std::uint64_t kClickGrabTime = 300;

}  // namespace

// The earliest of our own timers, or 0 when none runs.
std::uint64_t X11Backend::ownTimer() const {
    std::uint64_t first = 0;
    for (const std::uint64_t at : {m_mutter ? m_mutter->updateAgainAt() : 0, m_grabbedAwayAt})
        if (at != 0 && (first == 0 || at < first)) first = at;
    return first;
}

void X11Backend::runOwnTimers() {
    const std::uint64_t t = now();
    if (m_mutter && m_mutter->updateAgainAt() != 0 && t >= m_mutter->updateAgainAt()) updateAgain();
    if (m_grabbedAwayAt != 0 && t >= m_grabbedAwayAt) pointerGrabbedAway();
}

void X11Backend::waitEvents(std::uint64_t deadline) {
    m_browser.reapFinished();
    // The core looks for what is ready before each message it takes, a few
    // times each wake-up, and the rabbits wake it a hundred times a second:
    // a look that cannot wait reads the connection once a millisecond at
    // most. What came since is read by the next wait, or the next look, and
    // what we queued goes with it (Xlib's flush reads as well).
    const std::uint64_t t = now();
    const bool read = deadline > t || t != m_lastRead;
    m_lastRead = t;
    // XPending sends what we queued and reads what the server sent.
    while (read && !XPending(m_display)) {
        if (const int signal = takeStopSignal()) {
            PostQuitMessage(128 + signal);  // the shell's code for an end by that signal
            return;
        }
        runOwnTimers();
        const std::uint64_t own = ownTimer();
        const std::uint64_t wake = own != 0 ? std::min(deadline, own) : deadline;
        int timeout = -1;
        if (wake != kNoDeadline) {
            const std::uint64_t t = now();
            if (t >= deadline) return;
            // One of our timers may have come due since it was looked at.
            timeout = t >= wake ? 0 : static_cast<int>(std::min<std::uint64_t>(wake - t, INT_MAX));
        }
        // And the session bus's news of GNOME's extension, where it is
        // followed: its sources may want a shorter wait than ours.
        std::vector<pollfd>& fds = m_pollFds;
        fds.assign(1, {ConnectionNumber(m_display), POLLIN, 0});
        int wait = timeout;
        if (m_mutter) m_mutter->addPollFds(fds, wait);
        const int ready = poll(fds.data(), fds.size(), wait);
        if (ready < 0 && errno != EINTR) return;
        if (ready < 0)
            for (pollfd& fd : fds) fd.revents = 0;
        if (m_mutter && m_mutter->dispatch(fds.data() + 1, fds.size() - 1)) {
            followExtension();
            return;
        }
        if (ready == 0 && wait == timeout) return;
        // Readable: one read takes what came. Another XPending would read
        // again, and on every turn of the loop below once more, to find
        // nothing there.
        if ((fds[0].revents & POLLIN) && XEventsQueued(m_display, QueuedAfterReading)) break;
    }
    // What those reads brought, and what a round trip of a handler adds to it.
    while (XEventsQueued(m_display, QueuedAlready)) {
        XEvent e;
        XNextEvent(m_display, &e);
        handle(e);
    }
    m_desktopSnow->redrawPaintedOver();
    m_browser.reapFinished();
}

void X11Backend::handle(XEvent& e) {
    static const std::array<Handler, LASTEvent> handlers = [] {
        std::array<Handler, LASTEvent> table{};
        table[ButtonPress] = &X11Backend::onButton;
        table[ButtonRelease] = &X11Backend::onButton;
        table[MotionNotify] = &X11Backend::onMotion;
        table[EnterNotify] = &X11Backend::onCrossing;
        table[LeaveNotify] = &X11Backend::onCrossing;
        table[ConfigureNotify] = &X11Backend::onConfigure;
        table[MapNotify] = &X11Backend::onMap;
        table[UnmapNotify] = &X11Backend::onUnmap;
        table[DestroyNotify] = &X11Backend::onUnmap;
        table[Expose] = &X11Backend::onExpose;
        table[ReparentNotify] = &X11Backend::onReparent;
        table[PropertyNotify] = &X11Backend::onProperty;
        table[ClientMessage] = &X11Backend::onClientMessage;
        return table;
    }();
    if (e.type >= 0 && e.type < LASTEvent && handlers[e.type])
        (this->*handlers[e.type])(e);
    else if (m_hasRandr && e.type == m_randrEvent + RRScreenChangeNotify)
        onScreenChange(e);
    else if (m_hasComposite && e.type == m_damageEvent + XDamageNotify)
        m_desktopSnow->onDamage(e);
}

void X11Backend::reportPointer(HWND target, int rootX, int rootY) {
    input::pointerMoved(target, toScreen(rootX, rootY), now());
}

// While button 1 is down on one of our windows, X sends every pointer event
// to that window (an implicit grab), and so does the core: it is the target.
void X11Backend::onMotion(XEvent& e) {
    // Only the latest position matters: skip a motion that the next queued
    // event supersedes.
    XEvent next;
    if (XEventsQueued(m_display, QueuedAlready) > 0) {
        XPeekEvent(m_display, &next);
        if (next.type == MotionNotify && next.xmotion.window == e.xmotion.window) return;
    }
    const WindowRecord* w = recordOf(e.xmotion.window);
    if (!w) return;
    if (m_pendingMove.window != None) handOverMove(e.xmotion.x_root, e.xmotion.y_root);
    reportPointer(m_grab ? m_grab : w->hwnd, e.xmotion.x_root, e.xmotion.y_root);
}

void X11Backend::onCrossing(XEvent& e) {
    const XCrossingEvent& c = e.xcrossing;
    const WindowRecord* w = recordOf(c.window);
    if (!w) return;
    // A grab by someone else takes the pointer from us even though it has
    // not moved: from then on we hear nothing of it. A window manager's
    // click grab gives it back at once with the press, and the window under
    // the pointer must stay as it is for that press (the panel shown, the
    // input shape not cut back), so the pointer counts as gone only once a
    // grab outlasts a click (a move loop, a menu).
    if (c.type == LeaveNotify && c.mode == NotifyGrab && m_under == w->hwnd) {
        m_grabbedAwayAt = now() + kClickGrabTime;
        m_grabbedAwayPoint = {c.x_root, c.y_root};
        return;
    }
    m_grabbedAwayAt = 0;
    if (c.type == EnterNotify && c.mode != NotifyGrab)
        m_under = w->hwnd;
    else if (m_under == w->hwnd)
        m_under = nullptr;
    reportPointer(m_grab ? m_grab : m_under, c.x_root, c.y_root);
}

// The grab has held the pointer longer than a click: it has left us until
// the grab ends, which an EnterNotify tells if it is still over our window.
void X11Backend::pointerGrabbedAway() {
    m_grabbedAwayAt = 0;
    m_under = nullptr;
    reportPointer(m_grab, m_grabbedAwayPoint.x, m_grabbedAwayPoint.y);
}

void X11Backend::onButton(XEvent& e) {
    const XButtonEvent& b = e.xbutton;
    const WindowRecord* w = recordOf(b.window);
    if (!w || b.button != Button1) return;
    const POINT at = toScreen(b.x_root, b.y_root);
    if (e.type == ButtonPress) {
        m_grabbedAwayAt = 0;  // the grab that took the pointer has given it back
        m_systemMove = None;  // a move handed over before has ended, one way or the other
        m_pendingMove = {};
        m_grab = w->hwnd;
        input::buttonChanged(m_grab, true, at, now());
        return;
    }
    if (m_pendingMove.window != None || m_systemMove != None) {
        // The core gave the button to the window manager's move: this
        // release ends that move, or the click that never became one.
        if (m_systemMove != None) cancelSystemMove();
        m_pendingMove = {};
        m_grab = nullptr;
        reportPointer(m_under, b.x_root, b.y_root);
        return;
    }
    const HWND target = m_grab ? m_grab : w->hwnd;
    m_grab = nullptr;
    input::buttonChanged(target, false, at, now());
    // Crossings during the grab were told to the grabbing window only; now
    // the pointer belongs to whatever lies under it.
    if (m_under != target) reportPointer(m_under, b.x_root, b.y_root);
}

void X11Backend::onConfigure(XEvent& e) {
    const XConfigureEvent& c = e.xconfigure;
    // The root itself: a new size, or RandR 1.5 monitors set or deleted,
    // which RandR tells only this way.
    if (c.window == m_root) {
        onScreenChange(e);
        return;
    }
    m_desktopSnow->onConfigure(c);  // the cover follows the desktop window
    WindowRecord* record = recordOf(c.window);
    if (c.event == m_root && !record) {
        // Another program's window (or a window manager's frame) may have
        // come over ours. Other override-redirect windows (menus, another
        // instance's overlay) keep their place, or two would fight.
        if (!c.override_redirect) raiseOurWindows();
        return;
    }
    if (!record || c.event != c.window || c.serial < part(*record).moveSerial)
        return;  // our own window seen from the root, or older than our last move
    X11Window& w = part(*record);
    // A window manager tells where it put the frame in a synthetic event,
    // in root coordinates; a real one inside a frame is frame-relative.
    POINT at{c.x, c.y};
    if (!c.send_event && w.reparented) {
        Window child;
        int x, y;
        if (!XTranslateCoordinates(m_display, w.id, m_root, 0, 0, &x, &y, &child)) return;
        at = {x, y};
    }
    if (at.x == w.position.x && at.y == w.position.y) return;
    w.position = at;
    input::windowMoved(record->hwnd, toScreen(at.x, at.y));
}

void X11Backend::onMap(XEvent& e) {
    if (e.xmap.event != m_root || recordOf(e.xmap.window) || m_desktopSnow->isCover(e.xmap.window)) return;
    if (!e.xmap.override_redirect) raiseOurWindows();
    m_desktopSnow->windowsChanged();  // perhaps a desktop window, or a frame with one inside
}

void X11Backend::onUnmap(XEvent& e) {
    const Window gone = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
    // The settings daemon ended: the resources tell the scale, until another starts.
    if (e.type == DestroyNotify && gone == m_settingsOwner && gone != None) {
        m_settingsOwner = None;
        followScale();
    }
    m_desktopSnow->onGone(gone);
}

// Without a compositor, uncovered parts of a window must be painted again;
// with one, a window is exposed once when it first shows. The root and the
// cover are exposed where a window left them (see DesktopSnow::onExpose).
void X11Backend::onExpose(XEvent& e) {
    if (m_desktopSnow->onExpose(e.xexpose)) return;
    WindowRecord* record = recordOf(e.xexpose.window);
    if (!record || !part(*record).image) return;
    X11Window& w = part(*record);
    const int right = std::min(e.xexpose.x + e.xexpose.width, w.image->width);
    const int bottom = std::min(e.xexpose.y + e.xexpose.height, w.image->height);
    if (right > e.xexpose.x && bottom > e.xexpose.y) {
        putPixels(m_display, w, e.xexpose.x, e.xexpose.y, right - e.xexpose.x, bottom - e.xexpose.y);
        if (m_mutter) m_mutter->nudge(w, takesInput(*record));
    }
}

void X11Backend::onReparent(XEvent& e) {
    m_desktopSnow->onReparent(e.xreparent.window);
    WindowRecord* record = recordOf(e.xreparent.window);
    if (!record) return;
    X11Window& w = part(*record);
    w.reparented = e.xreparent.parent != m_root;
    // A window manager that exits hands its windows back to the root.
    if (!w.reparented) m_wmRunning = windowManagerRunning();
}

void X11Backend::onProperty(XEvent& e) {
    // The settings daemon's settings, or the resources xrdb loads: perhaps a new scale.
    if ((e.xproperty.window == m_settingsOwner && e.xproperty.atom == m_atoms.xsettingsSettings) ||
        (e.xproperty.window == m_root && e.xproperty.atom == XA_RESOURCE_MANAGER))
        followScale();
    if (e.xproperty.window != m_root) return;
    if (e.xproperty.atom == m_atoms.netSupportingWmCheck) {
        m_wmRunning = windowManagerRunning();
        m_wmKeepsAbove = m_wmRunning && wmSupports(m_atoms.netWmStateAbove);
        followMutter();
    }
    // The window manager's list of windows changed: a desktop window may
    // have come whose frame we saw mapped before it knew its type.
    if (e.xproperty.atom == m_atoms.netClientList) m_desktopSnow->windowsChanged();
}

void X11Backend::onClientMessage(XEvent& e) {
    const XClientMessageEvent& m = e.xclient;
    // A settings daemon took over (a new one, or one started again).
    if (m.window == m_root && m.message_type == m_atoms.manager &&
        static_cast<Atom>(m.data.l[1]) == m_atoms.xsettingsSelection) {
        watchSettingsOwner();
        followScale();
        return;
    }
    if (m.message_type != m_atoms.wmProtocols || static_cast<Atom>(m.data.l[0]) != m_atoms.wmDeleteWindow) return;
    if (const WindowRecord* w = recordOf(m.window)) input::closeRequested(w->hwnd);
}

}  // namespace platform::x11
