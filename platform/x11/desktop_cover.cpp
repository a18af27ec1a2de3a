// A file manager that shows icons on the desktop (pcmanfm --desktop,
// xfdesktop, caja) covers the root with a window of its own, of type
// _NET_WM_WINDOW_TYPE_DESKTOP: snow drawn on the root falls behind it, and
// nobody sees it. While one covers the primary monitor, the snow goes into
// a window of ours instead (the cover, see desktop_cover.h), stacked just
// above it and below every other window, taking no pointer input, so that
// clicks and drags reach the icons.
//
// Why a cover of the desktop window's own pixels, and not the alternatives
// (measured at 1920 x 1080 with pcmanfm): drawing the flakes into the
// desktop window and having it repaint where they were costs the file
// manager as much CPU as the snow itself, and its repaints race with the
// next flakes, eating into them; a window shaped to the flakes costs the X
// server two thirds of a core. The cover costs what snow on the root does:
// a flake's old place is copied back from the desktop window's pixels
// instead of cleared to the root's background.
#include <X11/Xatom.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "x11/desktop_cover.h"

namespace platform::x11 {
namespace {

// The desktop window can be gone before a request about it arrives, and
// its damage object with it: errors while we let go of it are no news.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool covers(const XWindowAttributes& a, int x, int y, const RECT& area) {
    return x <= area.left && y <= area.top && x + a.width >= area.right && y + a.height >= area.bottom;
}

}  // namespace

// The topmost mapped desktop window over the whole primary monitor: a child
// of the root, or the client inside a window manager's frame (openbox
// frames desktop windows too; others nest them a level deeper).
DesktopCover::DesktopWindow DesktopCover::findDesktopWindow() {
    DesktopWindow found;
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_x.display, m_x.root, &rootReturn, &parent, &children, &count)) return found;
    const auto isDesktop = [&](Window w) {
        const std::vector<long> types = readProperty32(m_x.display, w, m_x.atoms->netWmWindowType, XA_ATOM, 16);
        return std::find(types.begin(), types.end(), static_cast<long>(m_x.atoms->netWmWindowTypeDesktop)) !=
               types.end();
    };
    // Depth first below `w`, at most `levels` deep, for a viewable desktop
    // window over the primary monitor.
    const auto search = [&](auto&& self, Window w, int levels) -> Window {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_x.display, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            return None;
        int x, y;
        Window child;
        if (!XTranslateCoordinates(m_x.display, w, m_x.root, 0, 0, &x, &y, &child) || !covers(a, x, y, m_primary))
            return None;
        if (isDesktop(w)) {
            found.origin = {x, y};
            found.width = a.width;
            found.height = a.height;
            return w;
        }
        Window r, p, *inner = nullptr;
        unsigned int n = 0;
        Window client = None;
        if (levels > 0 && XQueryTree(m_x.display, w, &r, &p, &inner, &n))
            for (unsigned int i = n; i-- > 0 && client == None;) client = self(self, inner[i], levels - 1);
        if (inner) XFree(inner);
        return client;
    };
    // Children come bottom first: the one that shows is the last.
    for (unsigned int i = count; i-- > 0 && found.client == None;) {
        if (children[i] == m_window.cover || m_x.ours(children[i])) continue;
        if ((found.client = search(search, children[i], 2)) != None) {
            found.top = children[i];
            XWindowAttributes a;
            XGetWindowAttributes(m_x.display, found.top, &a);
            found.topPlace = {static_cast<short>(a.x), static_cast<short>(a.y), static_cast<unsigned short>(a.width),
                              static_cast<unsigned short>(a.height)};
        }
    }
    if (children) XFree(children);
    return found;
}

void DesktopCover::setMonitor(RECT primary) {
    m_primary = primary;
    m_stale = true;  // the one that covered the old primary monitor may not cover this one
}

// A new desktop window (the file manager started or restarted) takes the
// snow from where it was, and without one it goes back to the root.
bool DesktopCover::foundAnother() {
    if (!m_stale) return false;
    m_stale = false;
    m_found = findDesktopWindow();
    const DesktopWindow& now = m_window;
    if (m_found.client != now.client || m_found.origin.x != now.origin.x || m_found.origin.y != now.origin.y ||
        m_found.width != now.width || m_found.height != now.height)
        return true;
    m_window.top = m_found.top;
    m_window.topPlace = m_found.topPlace;
    // Mapped anew without a window manager, it came on top of ours.
    if (m_window.cover) restackCover();
    return false;
}

void DesktopCover::takeFound() {
    uncover();
    m_window = m_found;
}

bool DesktopCover::ready() {
    if (!m_window.client) return true;
    if (m_window.refused) return false;
    return m_window.cover || coverDesktopWindow();
}

// The cover, with the desktop window's pixels in it. Where the X server
// cannot redirect windows or report their repaints, or where the desktop
// window's pixels are not of the screen's depth, there is no way to show
// snow above it: the user hears why once, and no snow is drawn while it
// stays.
bool DesktopCover::coverDesktopWindow() {
    DesktopWindow& d = m_window;
    XWindowAttributes a;
    const bool known = XGetWindowAttributes(m_x.display, d.client, &a);
    if (!m_x.hasComposite || !known || a.depth != DefaultDepth(m_x.display, m_x.screen)) {
        d.refused = true;
        if (known && !m_toldNoCover)
            std::fprintf(stderr, "tivorel: %s\n",
                         m_x.hasComposite ? "the desktop's icons are drawn at another colour depth than the screen's: "
                                            "no snow over them without a compositing manager"
                                          : "the X server lacks the Composite or DAMAGE extension: no snow over the "
                                            "desktop's icons without a compositing manager");
        m_toldNoCover = m_toldNoCover || known;
        return false;
    }
    XCompositeRedirectWindow(m_x.display, d.client, CompositeRedirectAutomatic);
    d.damage = XDamageCreate(m_x.display, d.client, XDamageReportDeltaRectangles);

    XSetWindowAttributes attributes{};
    attributes.colormap = a.colormap;  // of its visual, which need not be the root's
    attributes.border_pixel = 0;
    attributes.override_redirect = True;
    attributes.background_pixmap = None;  // each exposed place is copied from the desktop window
    attributes.event_mask = ExposureMask;
    d.cover = XCreateWindow(m_x.display, m_x.root, d.origin.x, d.origin.y, d.width, d.height, 0, a.depth, InputOutput,
                            a.visual, CWColormap | CWBorderPixel | CWOverrideRedirect | CWBackPixmap | CWEventMask,
                            &attributes);
    XShapeCombineRectangles(m_x.display, d.cover, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // Named as the program's, for tools that list windows.
    XClassHint classHint{const_cast<char*>("tivorel"), const_cast<char*>("tivorel")};
    XSetClassHint(m_x.display, d.cover, &classHint);
    const long pid = getpid();
    XChangeProperty(m_x.display, d.cover, m_x.atoms->netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!m_coverGc) {
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        values.graphics_exposures = False;
        m_coverGc = XCreateGC(m_x.display, d.cover, GCSubwindowMode | GCGraphicsExposures, &values);
    }
    restackCover();
    XMapWindow(m_x.display, d.cover);
    XCopyArea(m_x.display, d.client, d.cover, m_coverGc, 0, 0, d.width, d.height, 0, 0);
    return true;
}

void DesktopCover::uncover() {
    DesktopWindow& d = m_window;
    if (!d.cover) return;
    XSync(m_x.display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    XDestroyWindow(m_x.display, d.cover);
    XDamageDestroy(m_x.display, d.damage);
    XCompositeUnredirectWindow(m_x.display, d.client, CompositeRedirectAutomatic);
    XSync(m_x.display, False);
    XSetErrorHandler(previous);
    d.cover = None;
    d.damage = None;
}

// Just above the desktop window. A window manager restacks the windows it
// knows, ours not among them, and may put the desktop window above ours.
void DesktopCover::restackCover() {
    XWindowChanges changes{};
    changes.sibling = m_window.top;
    changes.stack_mode = Above;
    XConfigureWindow(m_x.display, m_window.cover, CWSibling | CWStackMode, &changes);
}

// The desktop window repainted a place, or a window moved off the cover:
// its pixels go there.
void DesktopCover::restore(int x, int y, int width, int height) {
    const DesktopWindow& d = m_window;
    XCopyArea(m_x.display, d.client, d.cover, m_coverGc, x, y, width, height, x, y);
}

std::optional<XRectangle> DesktopCover::onDamage(const XDamageNotifyEvent& damage) {
    if (damage.damage != m_window.damage) return std::nullopt;
    restore(damage.area.x, damage.area.y, damage.area.width, damage.area.height);
    // Repaints of places already reported are reported again only once
    // the damage is taken away; the events of this batch have all come.
    if (!damage.more) XDamageSubtract(m_x.display, damage.damage, None, None);
    return damage.area;
}

// The cover stays just above the desktop window, whichever of the two moved.
void DesktopCover::onConfigure(const XConfigureEvent& c) {
    const DesktopWindow& desktop = m_window;
    if (c.event == m_x.root && desktop.cover && c.window != desktop.cover) {
        const XRectangle place{static_cast<short>(c.x), static_cast<short>(c.y), static_cast<unsigned short>(c.width),
                               static_cast<unsigned short>(c.height)};
        if (c.window == desktop.top &&
            (place.x != desktop.topPlace.x || place.y != desktop.topPlace.y || place.width != desktop.topPlace.width ||
             place.height != desktop.topPlace.height))
            m_stale = true;  // moved or resized: the cover follows
        if (c.window == desktop.top || c.above == desktop.top) restackCover();
    }
}

// The desktop window (or its frame) gone: the snow goes back to the root,
// or to the window that replaces it.
void DesktopCover::onGone(Window window) {
    if (window == m_window.top || window == m_window.client) m_stale = true;
}

// A window manager that starts frames the desktop window.
void DesktopCover::onReparent(Window window) {
    if (window == m_window.client) m_stale = true;
}

void DesktopCover::close() {
    uncover();
    if (m_coverGc) XFreeGC(m_x.display, m_coverGc);
    m_coverGc = nullptr;
    m_window = {};
    m_stale = true;
}

}  // namespace platform::x11
