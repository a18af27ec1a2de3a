// The connection to the X server: opening and closing it, the ARGB visual,
// the atoms, error handling and the clock.
#include <X11/Xatom.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/stop_signals.h"
#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

// Xlib ends the connection too when it has no memory for a request or a
// reply: that is told as such.
int onIoError(Display*) {
    std::fputs(errno == ENOMEM ? "tivorel: out of memory\n" : "tivorel: lost the connection to the X server\n", stderr);
    _exit(1);
}

int onXError(Display* display, XErrorEvent* e) {
    // Our windows can be gone before a request about them reaches the server
    // (an owner destroyed first, a race with the window manager): harmless.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
    char text[128];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "tivorel: X error: %s (request %d.%d)\n", text, e->request_code, e->minor_code);
    return 0;
}

}  // namespace

// One copy per display: the first to start owns the selection
// _TIVOREL_RUNNING with a window of its own, which is never shown. The server
// gives the selection up when the owner's connection closes, however the
// program ends, SIGKILL included.
bool X11Backend::claimDisplay() {
    const Atom running = XInternAtom(m_display, "_TIVOREL_RUNNING", False);
    const Window owner = XCreateSimpleWindow(m_display, m_root, -1, -1, 1, 1, 0, 0, 0);
    // Looking and taking as one step: two copies started together cannot both win.
    XGrabServer(m_display);
    const bool free = XGetSelectionOwner(m_display, running) == None;
    if (free) XSetSelectionOwner(m_display, running, owner, CurrentTime);
    XUngrabServer(m_display);
    XFlush(m_display);
    return free;
}

Backend::OpenResult X11Backend::open(std::string& error) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open display \"") + (name && *name ? name : "(unset)") + "\"";
        return OpenResult::failed;
    }
    XSetIOErrorHandler(onIoError);
    XSetErrorHandler(onXError);
    // xdg-open and the browser it starts must not keep our connection open.
    fcntl(ConnectionNumber(m_display), F_SETFD, FD_CLOEXEC);
    catchStopSignals();

    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    if (!claimDisplay()) {
        error = std::string("already running on display \"") + DisplayString(m_display) + "\"";
        XCloseDisplay(m_display);
        m_display = nullptr;
        return OpenResult::alreadyRunning;
    }

    // Per-pixel alpha needs a 32-bit visual in the byte order of our surfaces.
    XVisualInfo info;
    if (!XMatchVisualInfo(m_display, m_screen, 32, TrueColor, &info) || info.red_mask != 0xff0000 ||
        info.green_mask != 0xff00 || info.blue_mask != 0xff) {
        error = "the X server offers no 32-bit ARGB visual";
        XCloseDisplay(m_display);
        m_display = nullptr;
        return OpenResult::failed;
    }
    m_visual = info.visual;
    m_colormap = XCreateColormap(m_display, m_root, m_visual, AllocNone);
    m_records = XUniqueContext();

    m_atoms = internAtoms(m_display, m_screen);

    m_hasShm = XShmQueryExtension(m_display);
    int event, err;
    m_hasRandr = XRRQueryExtension(m_display, &m_randrEvent, &err);
    int major = 0, minor = 0;
    if (m_hasRandr && XRRQueryVersion(m_display, &major, &minor))
        m_hasRandrMonitors = major > 1 || (major == 1 && minor >= 5);
    m_hasComposite =
        XCompositeQueryExtension(m_display, &event, &err) && XDamageQueryExtension(m_display, &m_damageEvent, &err);
    if (!XShapeQueryExtension(m_display, &event, &err)) {
        error = "the X server lacks the SHAPE extension";
        close();
        return OpenResult::failed;
    }

    // Other windows mapping and restacking (to stay on top where no window
    // manager does it for us); a window manager or compositor coming or going;
    // the root's own size and monitors changing; the root painted over the
    // snow on it where a window left; its resources and a settings daemon
    // (PropertyNotify, MANAGER messages) giving a new scale.
    XSelectInput(m_display, m_root, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask | ExposureMask);
    m_wmRunning = windowManagerRunning();
    m_wmKeepsAbove = m_wmRunning && wmSupports(m_atoms.netWmStateAbove);
    m_compositing = XGetSelectionOwner(m_display, m_atoms.netWmCm) != None;
    m_insideWayland = insideWayland();
    m_desktopSnow.emplace(DesktopConnection{m_display, m_screen, m_root, &m_atoms, m_hasComposite, m_damageEvent,
                                            [this](Window id) { return recordOf(id) != nullptr; }});
    followMutter();

    // Modes and monitors that change while we run (the overlay follows the
    // primary monitor, the mascot stays on screen).
    if (m_hasRandr) XRRSelectInput(m_display, m_root, RRScreenChangeNotifyMask);
    watchSettingsOwner();
    m_scale = readScale();
    m_primary = primaryMonitor();
    m_origin = {m_primary.left, m_primary.top};
    m_desktopSnow->monitorChanged(m_primary);
    return OpenResult::opened;
}

void X11Backend::close() {
    if (!m_display) return;
    // Windows the program did not destroy lose their X side with the connection.
    for (WindowRecord* w : allWindows()) destroyWindow(*w);
    if (m_desktopSnow) m_desktopSnow->close();
    m_desktopSnow.reset();
    m_mutter.reset();
    XFreeColormap(m_display, m_colormap);
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_browser.reapFinished();
}

std::uint64_t X11Backend::now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// EWMH: the manager names a child window on the root that names itself back;
// a stale property left by a manager that died fails the second check.
bool X11Backend::windowManagerRunning() {
    const std::vector<long> check = readProperty32(m_display, m_root, m_atoms.netSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty()) return false;
    const Window child = static_cast<Window>(check[0]);
    const std::vector<long> self = readProperty32(m_display, child, m_atoms.netSupportingWmCheck, XA_WINDOW, 1);
    return !self.empty() && static_cast<Window>(self[0]) == child;
}

// The workaround for mutter before 44.2 runs while such a mutter manages
// (see MutterInputShapes); the overlay is hidden when it would take the
// clicks.
void X11Backend::followMutter() {
    if (!MutterInputShapes::needed(m_display, m_root, m_atoms, m_insideWayland)) {
        m_mutter.reset();
        return;
    }
    if (!m_mutter) m_mutter.emplace(m_display, m_atoms);
    followExtension();
}

void X11Backend::followExtension() {
    if (!m_mutter->followExtension()) return;
    for (WindowRecord* record : allWindows())
        if (record->backend && isOverlay(*record)) hideWindow(*record);
}

}  // namespace platform::x11
