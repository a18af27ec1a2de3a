// A file manager that shows icons on the desktop (pcmanfm --desktop,
// xfdesktop, caja) covers the root with a window of its own, of type
// _NET_WM_WINDOW_TYPE_DESKTOP: snow drawn on the root falls behind it, and
// nobody sees it. While one covers the primary monitor, the snow goes into
// a window of ours instead (the cover, see DesktopWindow), stacked just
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
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "x11/x11_platform.h"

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
DesktopWindow X11Backend::findDesktopWindow() {
    DesktopWindow found;
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) return found;
    const auto isDesktop = [&](Window w) {
        const std::vector<long> types = readProperty32(w, m_atoms.netWmWindowType, XA_ATOM, 16);
        return std::find(types.begin(), types.end(), static_cast<long>(m_atoms.netWmWindowTypeDesktop)) != types.end();
    };
    // Depth first below `w`, at most `levels` deep, for a viewable desktop
    // window over the primary monitor.
    const auto search = [&](auto&& self, Window w, int levels) -> Window {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            return None;
        int x, y;
        Window child;
        if (!XTranslateCoordinates(m_display, w, m_root, 0, 0, &x, &y, &child) || !covers(a, x, y, m_primary))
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
        if (levels > 0 && XQueryTree(m_display, w, &r, &p, &inner, &n))
            for (unsigned int i = n; i-- > 0 && client == None;) client = self(self, inner[i], levels - 1);
        if (inner) XFree(inner);
        return client;
    };
    // Children come bottom first: the one that shows is the last.
    for (unsigned int i = count; i-- > 0 && found.client == None;) {
        if (children[i] == m_desktopWindow.cover || recordOf(children[i])) continue;
        if ((found.client = search(search, children[i], 2)) != None) {
            found.top = children[i];
            XWindowAttributes a;
            XGetWindowAttributes(m_display, found.top, &a);
            found.topPlace = {static_cast<short>(a.x), static_cast<short>(a.y), static_cast<unsigned short>(a.width),
                              static_cast<unsigned short>(a.height)};
        }
    }
    if (children) XFree(children);
    return found;
}

// Brings the desktop window up to date before an update of the snow on the
// desktop: a new one (the file manager started or restarted) takes the
// snow from where it was, and without one it goes back to the root.
bool X11Backend::followDesktopWindow(X11Window& w) {
    if (m_desktopWindowStale) {
        m_desktopWindowStale = false;
        DesktopWindow found = findDesktopWindow();
        const DesktopWindow& now = m_desktopWindow;
        if (found.client != now.client || found.origin.x != now.origin.x || found.origin.y != now.origin.y ||
            found.width != now.width || found.height != now.height) {
            leaveDesktop(w);  // takes the snow off the root, or takes the cover away
            uncoverDesktopWindow();
            m_desktopWindow = found;
        } else {
            m_desktopWindow.top = found.top;
            m_desktopWindow.topPlace = found.topPlace;
            // Mapped anew without a window manager, it came on top of ours.
            if (m_desktopWindow.cover) restackCover();
        }
    }
    if (!m_desktopWindow.client) return true;
    if (m_desktopWindow.refused) return false;
    return m_desktopWindow.cover || coverDesktopWindow();
}

// The cover, with the desktop window's pixels in it. Where the X server
// cannot redirect windows or report their repaints, or where the desktop
// window's pixels are not of the screen's depth, there is no way to show
// snow above it: the user hears why once, and no snow is drawn while it
// stays.
bool X11Backend::coverDesktopWindow() {
    DesktopWindow& d = m_desktopWindow;
    XWindowAttributes a;
    const bool known = XGetWindowAttributes(m_display, d.client, &a);
    if (!m_hasComposite || !known || a.depth != DefaultDepth(m_display, m_screen)) {
        d.refused = true;
        if (known && !m_toldNoCover)
            std::fprintf(stderr, "tivorel: %s\n",
                         m_hasComposite ? "the desktop's icons are drawn at another colour depth than the screen's: "
                                          "no snow over them without a compositing manager"
                                        : "the X server lacks the Composite or DAMAGE extension: no snow over the "
                                          "desktop's icons without a compositing manager");
        m_toldNoCover = m_toldNoCover || known;
        return false;
    }
    XCompositeRedirectWindow(m_display, d.client, CompositeRedirectAutomatic);
    d.damage = XDamageCreate(m_display, d.client, XDamageReportDeltaRectangles);

    XSetWindowAttributes attributes{};
    attributes.colormap = a.colormap;  // of its visual, which need not be the root's
    attributes.border_pixel = 0;
    attributes.override_redirect = True;
    attributes.background_pixmap = None;  // each exposed place is copied from the desktop window
    attributes.event_mask = ExposureMask;
    d.cover =
        XCreateWindow(m_display, m_root, d.origin.x, d.origin.y, d.width, d.height, 0, a.depth, InputOutput, a.visual,
                      CWColormap | CWBorderPixel | CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    XShapeCombineRectangles(m_display, d.cover, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // Named as the program's, for tools that list windows.
    XClassHint classHint{const_cast<char*>("tivorel"), const_cast<char*>("tivorel")};
    XSetClassHint(m_display, d.cover, &classHint);
    const long pid = getpid();
    XChangeProperty(m_display, d.cover, m_atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (!m_coverGc) {
        XGCValues values{};
        values.subwindow_mode = IncludeInferiors;
        values.graphics_exposures = False;
        m_coverGc = XCreateGC(m_display, d.cover, GCSubwindowMode | GCGraphicsExposures, &values);
    }
    restackCover();
    XMapWindow(m_display, d.cover);
    XCopyArea(m_display, d.client, d.cover, m_coverGc, 0, 0, d.width, d.height, 0, 0);
    return true;
}

// The desktop window shows itself again; it is no longer redirected.
void X11Backend::uncoverDesktopWindow() {
    DesktopWindow& d = m_desktopWindow;
    if (!d.cover) return;
    XSync(m_display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    XDestroyWindow(m_display, d.cover);
    XDamageDestroy(m_display, d.damage);
    XCompositeUnredirectWindow(m_display, d.client, CompositeRedirectAutomatic);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    d.cover = None;
    d.damage = None;
}

// Just above the desktop window. A window manager restacks the windows it
// knows, ours not among them, and may put the desktop window above ours.
void X11Backend::restackCover() {
    XWindowChanges changes{};
    changes.sibling = m_desktopWindow.top;
    changes.stack_mode = Above;
    XConfigureWindow(m_display, m_desktopWindow.cover, CWSibling | CWStackMode, &changes);
}

// The desktop window repainted a place, or a window moved off the cover:
// its pixels go there, and the flakes that were there go again.
void X11Backend::repaintCover(int x, int y, int width, int height) {
    const DesktopWindow& d = m_desktopWindow;
    XCopyArea(m_display, d.client, d.cover, m_coverGc, x, y, width, height, x, y);
    snowPaintedOver(d.origin.x + x, d.origin.y + y, width, height);
}

void X11Backend::onDesktopDamage(XEvent& e) {
    const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(e);
    if (damage.damage != m_desktopWindow.damage) return;
    repaintCover(damage.area.x, damage.area.y, damage.area.width, damage.area.height);
    // Repaints of places already reported are reported again only once
    // the damage is taken away; the events of this batch have all come.
    if (!damage.more) XDamageSubtract(m_display, damage.damage, None, None);
}

}  // namespace platform::x11
