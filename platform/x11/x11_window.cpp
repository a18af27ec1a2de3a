// Our windows: creation with the hints that keep them undecorated, on top,
// off the taskbar and out of the focus chain; stacking where no window
// manager runs; moves, by us or by the window manager.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

// Values fixed by the Motif window manager hints and by EWMH.
constexpr long kMotifHintsDecorations = 1L << 1;  // the decorations field is set
constexpr long kMotifDecorationsNone = 0;
constexpr long kNetWmMoveResizeMove = 8;     // _NET_WM_MOVERESIZE_MOVE
constexpr long kNetWmMoveResizeCancel = 11;  // _NET_WM_MOVERESIZE_CANCEL
constexpr long kEwmhSourceApplication = 1;   // a request from a normal application
constexpr int kDragSlop = 2;                 // half of the 4 x 4 px square a press may wander in

}  // namespace

// An EWMH request about one of our windows goes to the root window, where
// the window manager listens for it.
void X11Backend::sendToWindowManager(Window about, Atom message, const std::array<long, 5>& data) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = about;
    e.xclient.message_type = message;
    e.xclient.format = 32;
    std::copy(data.begin(), data.end(), e.xclient.data.l);
    XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(m_display);
}

WindowRecord* X11Backend::recordOf(Window id) {
    XPointer record = nullptr;
    if (XFindContext(m_display, id, m_records, &record) != 0) return nullptr;
    return reinterpret_cast<WindowRecord*>(record);
}

// WM_NAME and _NET_WM_NAME, both UTF-8, so that xprop and xdotool find the
// window by its text whatever the locale.
void X11Backend::setTitle(Window id, const std::string& utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    XChangeProperty(m_display, id, XA_WM_NAME, m_atoms.utf8String, 8, PropModeReplace, bytes, length);
    XChangeProperty(m_display, id, m_atoms.netWmName, m_atoms.utf8String, 8, PropModeReplace, bytes, length);
}

// A user-given position and a fixed size: the window manager places the
// window exactly where the program asks (bottom-right of the work area,
// or over the whole screen) instead of choosing a place itself.
void X11Backend::setPositionHints(const X11Window& w) {
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
    hints.x = w.position.x;
    hints.y = w.position.y;
    hints.width = hints.min_width = hints.max_width = w.width;
    hints.height = hints.min_height = hints.max_height = w.height;
    XSetWMNormalHints(m_display, w.id, &hints);
}

bool X11Backend::createWindow(WindowRecord& record, const WindowRecord* owner) {
    auto w = std::make_unique<X11Window>();
    w->position = toRoot({record.rect.left, record.rect.top});
    // Until its first surface gives it its size.
    w->width = std::max(deviceSize(record.rect.right - record.rect.left, m_scale), 1);
    // Windows that take no input hold a spare pixel below their image where
    // mutter forgets input shapes (see MutterInputShapes).
    const int spare = m_mutter ? MutterInputShapes::spareRowsFor(takesInput(record)) : 0;
    w->height = std::max(deviceSize(record.rect.bottom - record.rect.top, m_scale), 1) + spare;
    // Where nothing manages windows, ours place and stack themselves. So do
    // tooltips, like every tooltip and menu on X, and the click-through
    // overlay: it needs nothing from a window manager, and the frame that a
    // manager puts around a window takes the clicks meant to pass through.
    // Under XWayland all of ours do: a Wayland compositor places XWayland's
    // managed windows by its own rules (sway centres them, and centres them
    // again on every move), while it shows unmanaged ones where they ask,
    // above every managed window. So do windows that stay on top where the
    // window manager cannot keep a window above the others (i3 raises the
    // window that opened or was clicked last).
    w->overrideRedirect = !takesInput(record) || !m_wmRunning || m_insideWayland || (record.topmost && !m_wmKeepsAbove);

    XSetWindowAttributes attributes{};
    attributes.colormap = m_colormap;
    attributes.border_pixel = 0;
    // No background: the server paints nothing where a window is exposed,
    // so a shape that grows never flashes a colour before our pixels.
    attributes.background_pixmap = None;
    attributes.override_redirect = w->overrideRedirect;
    attributes.event_mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                            LeaveWindowMask | StructureNotifyMask | ExposureMask;
    w->id = XCreateWindow(m_display, m_root, w->position.x, w->position.y, w->width, w->height, 0, 32, InputOutput,
                          m_visual, CWColormap | CWBorderPixel | CWBackPixmap | CWOverrideRedirect | CWEventMask,
                          &attributes);
    if (!w->id) return false;
    w->gc = XCreateGC(m_display, w->id, 0, nullptr);
    if (m_mutter) m_mutter->windowCreated(w->id, spare);

    setTitle(w->id, record.title);
    // The overlay has an instance name of its own: GNOME's extension (see
    // gnome-shell-extension/) knows it by that, and mutter reads no role of
    // an override-redirect window.
    XClassHint classHint{const_cast<char*>(isOverlay(record) ? "tivorel-snow" : "tivorel"),
                         const_cast<char*>("tivorel")};
    XSetClassHint(m_display, w->id, &classHint);
    setPositionHints(*w);

    // Nothing of ours reads the keyboard, so no window takes the focus: a
    // click on the rabbits leaves the user's focused window focused.
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = False;
    wmHints.initial_state = NormalState;
    XSetWMHints(m_display, w->id, &wmHints);

    const long pid = getpid();
    XChangeProperty(m_display, w->id, m_atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    // No title bar or border.
    const long motif[5] = {kMotifHintsDecorations, 0, kMotifDecorationsNone, 0, 0};
    XChangeProperty(m_display, w->id, m_atoms.motifWmHints, m_atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);

    // A tool window is a utility window, a small persistent helper like a
    // palette, which task lists leave out. Not a dock: window managers pin
    // docks in place (no dragging) and let them reserve screen space.
    const bool tooltip = record.role == WindowRole::tooltip;
    const Atom type = tooltip             ? m_atoms.netWmWindowTypeTooltip
                      : record.toolWindow ? m_atoms.netWmWindowTypeUtility
                                          : m_atoms.netWmWindowTypeNormal;
    XChangeProperty(m_display, w->id, m_atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);

    // Only unowned ordinary windows belong in the taskbar, as on the system
    // the program was written for.
    std::vector<Atom> state;
    if (record.topmost || tooltip) state.push_back(m_atoms.netWmStateAbove);
    if (record.toolWindow || record.owner || tooltip) {
        state.push_back(m_atoms.netWmStateSkipTaskbar);
        state.push_back(m_atoms.netWmStateSkipPager);
    }
    XChangeProperty(m_display, w->id, m_atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));

    // Closing from the window manager (a window menu, a close key) asks the
    // program to close the window, as a system menu's Close would.
    // WM_TAKE_FOCUS with the input hint False is the focus model of a window
    // that takes the focus itself when it wants it: window managers that
    // focus every window clicked whatever its input hint (i3) offer it the
    // focus with that message instead, and ours never takes it.
    Atom protocols[] = {m_atoms.wmDeleteWindow, m_atoms.wmTakeFocus};
    XSetWMProtocols(m_display, w->id, protocols, 2);

    // An owned window stays above its owner and goes where it goes.
    if (owner) XSetTransientForHint(m_display, w->id, static_cast<const X11Window&>(*owner->backend).id);

    // The overlay and tooltips take no pointer input at all.
    if (!takesInput(record))
        XShapeCombineRectangles(m_display, w->id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);

    XSaveContext(m_display, w->id, m_records, reinterpret_cast<XPointer>(&record));
    record.backend = std::move(w);
    return true;
}

// Also called for every window left when the connection closes; a window
// destroyed then has no X part any more.
void X11Backend::destroyWindow(WindowRecord& record) {
    if (!record.backend) return;
    X11Window& w = part(record);
    if (m_grab == record.hwnd) m_grab = nullptr;
    if (m_under == record.hwnd) {
        m_under = nullptr;
        m_grabbedAwayAt = 0;
    }
    if (m_systemMove == w.id) m_systemMove = None;
    if (m_pendingMove.window == w.id) m_pendingMove = {};
    m_desktopSnow->leave(w);
    if (m_mutter) m_mutter->windowDestroyed(w.id);
    freeImage(w);
    XDeleteContext(m_display, w.id, m_records);
    XFreeGC(m_display, w.gc);
    XDestroyWindow(m_display, w.id);
    XFlush(m_display);
    record.backend.reset();
}

void X11Backend::moveWindow(WindowRecord& record) {
    X11Window& w = part(record);
    m_desktopSnow->leave(w);  // snow on the desktop is drawn again at the new place
    w.position = toRoot({record.rect.left, record.rect.top});
    // ConfigureNotify events made before this request show an older place.
    w.moveSerial = NextRequest(m_display);
    XMoveWindow(m_display, w.id, w.position.x, w.position.y);
    XFlush(m_display);
}

// The window's new place at a new scale, with the size it has at that
// scale. A window manager keeps a managed window on the screen (marco and
// kwin_x11 pull it back in): the place in the corner for the smaller size,
// asked with the larger size still on, would be pulled back up and left, and
// the rabbits would leave their corner. So the place and the size go in one
// request, after the size hints that let the manager take the new size.
// Unmanaged windows go where they ask and keep their size until they redraw
// (the snow's changes with the screen's size in program pixels).
void X11Backend::placeAtScale(WindowRecord& record) {
    X11Window& w = part(record);
    if (w.overrideRedirect) {
        moveWindow(record);
        return;
    }
    m_desktopSnow->leave(w);
    w.position = toRoot({record.rect.left, record.rect.top});
    w.width = std::max(deviceSize(record.rect.right - record.rect.left, m_scale), 1);
    w.height = std::max(deviceSize(record.rect.bottom - record.rect.top, m_scale), 1) + spareRows(w);
    setPositionHints(w);
    w.moveSerial = NextRequest(m_display);
    XMoveResizeWindow(m_display, w.id, w.position.x, w.position.y, w.width, w.height);
    if (m_mutter) m_mutter->clearSpareRows(w);
    XFlush(m_display);
}

void X11Backend::hideWindow(WindowRecord& record) {
    X11Window& w = part(record);
    if (!w.mapped) return;
    XUnmapWindow(m_display, w.id);
    XFlush(m_display);
    w.mapped = false;
}

void X11Backend::setTitle(WindowRecord& record) {
    setTitle(part(record).id, record.title);
    XFlush(m_display);
}

// No window manager stacks our override-redirect windows (nor any window
// once the manager has gone), so they stay above the others by raising
// themselves whenever another window maps or restacks: owners first, then
// the windows they own above them, tooltips on top of all.
void X11Backend::raiseOurWindows() {
    const std::vector<WindowRecord*> windows = allWindows();
    const auto raise = [&](auto&& pick) {
        for (WindowRecord* record : windows) {
            const X11Window& w = part(*record);
            if (w.mapped && (w.overrideRedirect || !m_wmRunning) && pick(*record)) XRaiseWindow(m_display, w.id);
        }
    };
    raise([](const WindowRecord& w) { return w.topmost && !w.owner && w.role != WindowRole::tooltip; });
    raise([](const WindowRecord& w) { return w.owner && w.role != WindowRole::tooltip; });
    raise([](const WindowRecord& w) { return w.role == WindowRole::tooltip; });
}

bool X11Backend::wmSupports(Atom hint) {
    const std::vector<long> supported = readProperty32(m_display, m_root, m_atoms.netSupported, XA_ATOM, 4096);
    return std::find(supported.begin(), supported.end(), static_cast<long>(hint)) != supported.end();
}

// The window manager's own move loop, where it offers one: it moves the
// frame smoothly and keeps the window within its rules. It ends the move
// when the button comes up, but a move begun after the release (a quick
// click's release is often on its way already) would follow the pointer
// with no button held until Escape. So the manager gets the move as
// toolkits hand it over: once the pointer has been dragged a little with
// the button still down (see handOverMove). A click starts no move at all.
bool X11Backend::beginSystemMove(WindowRecord& record, POINT screenPoint) {
    const X11Window& w = part(record);
    if (w.overrideRedirect || !m_wmRunning || !wmSupports(m_atoms.netWmMoveresize)) return false;
    if (!buttonStillDown()) return false;  // the core's move ends with the release on its way
    m_pendingMove = {w.id, toRoot(screenPoint)};
    return true;
}

// The pointer is at (rootX, rootY) with the button down since the move was
// asked for. The move starts where the button went down, so the window
// catches up with the pointer. Our implicit grab from the button press must
// go first, or the manager cannot grab.
void X11Backend::handOverMove(int rootX, int rootY) {
    const POINT from = m_pendingMove.from;
    if (std::abs(rootX - from.x) <= kDragSlop && std::abs(rootY - from.y) <= kDragSlop) return;
    if (!buttonStillDown()) return;  // its release, on the way, ends the click
    XUngrabPointer(m_display, CurrentTime);
    m_grab = nullptr;
    sendToWindowManager(m_pendingMove.window, m_atoms.netWmMoveresize,
                        {from.x, from.y, kNetWmMoveResizeMove, Button1, kEwmhSourceApplication});
    m_systemMove = m_pendingMove.window;
    m_pendingMove = {};
}

// The release came to us, not to the window manager's grab: the button
// went up before the manager could take the pointer, and the move it may
// start now would never see the release.
void X11Backend::cancelSystemMove() {
    sendToWindowManager(m_systemMove, m_atoms.netWmMoveresize,
                        {0, 0, kNetWmMoveResizeCancel, Button1, kEwmhSourceApplication});
    m_systemMove = None;
}

// Button 1 is down on the server now, and its release is not among the
// events read but not yet handled.
bool X11Backend::buttonStillDown() {
    // The predicate looks at each queued event and takes none of them.
    bool released = false;
    const auto seeRelease = [](Display*, XEvent* e, XPointer seen) -> Bool {
        if (e->type == ButtonRelease && e->xbutton.button == Button1) *reinterpret_cast<bool*>(seen) = true;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(m_display, &unused, seeRelease, reinterpret_cast<XPointer>(&released));
    if (released) return false;
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return (mask & Button1Mask) != 0;
}

}  // namespace platform::x11
