// Counts, from the X server's side, how often a program's screen-sized
// overlay window is drawn to, and how much of it each time.
//   overlay_updates <pid> <seconds>
// Prints "<updates per second> <percent of the window sent per update>".
// The window is the program's override-redirect child of the root that
// covers the screen (found by _NET_WM_PID); while it is unmapped the program
// draws its snow on the desktop, and the root window is watched instead,
// or, over a file manager's desktop window, the program's viewable window
// just above it.
// DAMAGE reports every drawing on it as a raw rectangle; drawings closer
// than kBurstGapMs belong to one update, since an animation that ticks
// every 100 ms sends each frame in one burst.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned long kBurstGapMs = 40;

long windowPid(Display* display, Window window, Atom netWmPid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

Window findOverlay(Display* display, long pid) {
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const int screen = DefaultScreen(display);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    bool viewable = false;
    if (!XQueryTree(display, RootWindow(display, screen), &root, &parent, &children, &count)) return None;
    for (unsigned int i = 0; i < count && !viewable; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
            a.width == DisplayWidth(display, screen) && windowPid(display, children[i], netWmPid) == pid) {
            found = children[i];
            viewable = a.map_state == IsViewable;
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <pid> <seconds>\n", argv[0]);
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const double seconds = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "overlay_updates: cannot open the display\n");
        return 1;
    }
    int damageEvent, damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "overlay_updates: the X server has no DAMAGE extension\n");
        return 1;
    }
    Window overlay = None;
    for (int tries = 0; tries < 100 && !overlay; ++tries) {
        overlay = findOverlay(display, pid);
        if (!overlay) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!overlay) {
        std::fprintf(stderr, "overlay_updates: no screen-sized window of process %ld\n", pid);
        return 1;
    }
    XWindowAttributes a;
    XGetWindowAttributes(display, overlay, &a);
    const Window watched = a.map_state == IsViewable ? overlay : DefaultRootWindow(display);
    XDamageCreate(display, watched, XDamageReportRawRectangles);
    XSync(display, False);

    long updates = 0;
    double area = 0;
    unsigned long lastTime = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            poll(&fd, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != damageEvent + XDamageNotify) continue;
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        if (updates == 0 || d.timestamp - lastTime > kBurstGapMs) ++updates;
        lastTime = d.timestamp;
        area += static_cast<double>(d.area.width) * d.area.height;
    }
    const double perUpdate = updates ? 100.0 * area / updates / (static_cast<double>(a.width) * a.height) : 0;
    std::printf("%.1f %.1f\n", updates / seconds, perUpdate);
    XCloseDisplay(display);
    return 0;
}
