/*
 * Runs a real desktop for end-to-end tests and drives it through one Xlib connection. The desktop
 * is either a private Xvfb with an optional window manager, panel and compositor, or XWayland
 * under a headless sway. The constructor starts the server, makes the panel or the work area,
 * starts the window manager, and then waits for the signs that each session is ready: a work area,
 * i3bar, or a compositing-manager selection. Window lookups walk the whole tree, and input goes to
 * sway when m_sway is set or to xdotool otherwise. The destructor ends the children in a fixed
 * order and removes the temporary homes.
 */
#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "program.h"
#include "sway.h"
#include "x_resources.h"

namespace e2e {
namespace {

// Windows come and go under the tests' feet (frames, tooltips); a request
// about one that is gone must not end the test program.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Reads a format-32 property of the given type as longs, the form Xlib returns 32-bit data in. It
// reads at most 64 items, and gives an empty vector when the property is missing, has another
// type, or has another format.
std::vector<long> property32(Display* d, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // The length argument counts 32-bit units, so 64 here means up to 64 values.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        actual == type && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    // Xlib allocates data even on some mismatches, so it is freed whatever the outcome.
    if (data) XFree(data);
    return values;
}

// Writes the values as 32-bit items; Xlib expects format-32 data as an array of long, which is
// what the vector holds.
void setProperty32(Display* d, Window w, const char* name, Atom type, const std::vector<long>& values) {
    XChangeProperty(d, w, XInternAtom(d, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// The window's _NET_WM_NAME as UTF-8, up to 1024 bytes (256 units of 4), or an empty string when
// it has none.
std::string utf8Name(Display* d, Window w) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(d, "UTF8_STRING", False), &actual, &format, &count, &after, &data) == Success &&
        data)
        name.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return name;
}

// True only while the window and all its ancestors are mapped; a window that is gone fails
// XGetWindowAttributes and counts as not viewable.
bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Matches on the WM_CLASS class part alone; both hint strings are freed whichever way the
// comparison goes.
bool ofProgram(Display* d, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return false;
    const bool ours = hint.res_class && std::strcmp(hint.res_class, "tivorel") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return ours;
}

bool isProgramWindow(Display* d, Window w) { return ofProgram(d, w) && viewable(d, w); }

// Depth-first over the window tree: with a window manager our windows sit
// inside frames.
Window findWindow(Display* d, Window w, const std::function<bool(Window)>& match) {
    // The window itself is tested before its children, so the root can match too.
    if (match(w)) return w;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        // XQueryTree lists children from bottom to top, so counting down searches the topmost
        // subtree first and stops at the first match.
        for (unsigned int i = count; i-- > 0 && found == None;) found = findWindow(d, children[i], match);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

// ---- Process -------------------------------------------------------------

// ---- Desktop -------------------------------------------------------------

std::string sessionName(Session session) {
    // Spelled like the enumerators so that parameterised test names read as the session.
    switch (session) {
    case Session::Bare: return "Bare";
    case Session::BareWithoutShm: return "BareWithoutShm";
    case Session::Openbox: return "Openbox";
    case Session::OpenboxWithoutDamage: return "OpenboxWithoutDamage";
    case Session::OpenboxComposited: return "OpenboxComposited";
    case Session::KWin: return "KWin";
    case Session::I3: return "I3";
    case Session::Marco: return "Marco";
    case Session::Sway: return "Sway";
    case Session::OpenboxAt2x: return "OpenboxAt2x";
    case Session::OpenboxCompositedAt2x: return "OpenboxCompositedAt2x";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

void PrintTo(Session session, std::ostream* os) { *os << sessionName(session); }

std::string iconDesktopName(IconDesktop which) { return which == IconDesktop::Pcmanfm ? "Pcmanfm" : "Xfdesktop"; }

Desktop::Desktop(Session session) {
    // Sway brings its own XWayland, so it gets no panel, work area or window manager; under sway
    // everything a client draws is composited.
    if (session == Session::Sway) {
        m_sway = std::make_unique<Sway>(kWidth, kHeight, Sway::XWayland::on);
        m_name = m_sway->xDisplay();
        if (!(m_display = XOpenDisplay(m_name.c_str())))
            throw std::runtime_error("cannot open XWayland's display " + m_name);
        XSetErrorHandler(ignoreXErrors);
        m_composited = true;
        return;
    }
    // Both at-2x sessions double the screen, so width() and height() give 3840 x 2160 from here
    // on.
    if (session == Session::OpenboxAt2x || session == Session::OpenboxCompositedAt2x) m_scale = 2;
    // Xvfb picks a free display number and writes it to the pipe once ready.
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // Only the write end is passed to Xvfb; close-on-exec keeps the read end out of every child.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> server{
        "Xvfb",      "-displayfd", std::to_string(fds[1]),
        "-screen",   "0",          std::to_string(width()) + "x" + std::to_string(height()) + "x24",
        "-nolisten", "tcp"};
    if (session == Session::BareWithoutShm) server.insert(server.end(), {"-extension", "MIT-SHM"});
    if (session == Session::OpenboxWithoutDamage) server.insert(server.end(), {"-extension", "DAMAGE"});
    m_server = std::make_unique<Process>(server);
    // With the parent's copy of the write end closed, read() sees end of file if Xvfb dies before
    // it writes, so the loop below cannot hang.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    m_name = ":" + number;
    // An empty number means Xvfb ended without naming a display.
    if (number.empty() || !(m_display = XOpenDisplay(m_name.c_str()))) throw std::runtime_error("Xvfb did not start");
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(m_display);

    // A panel along the bottom. Where a window manager runs, a dock with a
    // strut, mapped before the manager starts so that its start-up finds it;
    // where none runs, the work area that a manager would publish. i3 has
    // its own dock, i3bar, and publishes no work area.
    const bool bare = session == Session::Bare || session == Session::BareWithoutShm;
    // At scale 1 the panel is 40 px and panelTop is 1040; at 2x it is 80 px and panelTop is 2080;
    // under i3 it is 20 px and panelTop is 1060.
    m_bottomPanel = (session == Session::I3 ? kI3bar : kPanel) * m_scale;
    const int panelTop = height() - m_bottomPanel;
    if (bare) {
        // x, y, width, height: the screen minus the panel, as a manager would publish it.
        setProperty32(m_display, root, "_NET_WORKAREA", XA_CARDINAL, {0, 0, width(), panelTop});
    } else if (session != Session::I3) {
        const Window panel = XCreateSimpleWindow(m_display, root, 0, panelTop, width(), m_bottomPanel, 0, 0, 0x303030);
        setProperty32(m_display, panel, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                      {static_cast<long>(XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DOCK", False))});
        setProperty32(m_display, panel, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                      {0, 0, 0, m_bottomPanel, 0, 0, 0, 0, 0, 0, 0, width() - 1});
        XMapWindow(m_display, panel);
        // The dock has to exist on the server before the window manager scans for windows at
        // start-up.
        XSync(m_display, False);
    }
    if (!bare) startWindowManager(session);
    if (session == Session::I3) {
        const auto i3bar = [&](Window w) {
            XClassHint hint{};
            if (!XGetClassHint(m_display, w, &hint)) return false;
            const bool bar = hint.res_class && std::strcmp(hint.res_class, "i3bar") == 0;
            XFree(hint.res_name);
            XFree(hint.res_class);
            // Only a viewable i3bar lying exactly in the bottom strip counts, so a bar still being
            // placed keeps the wait going.
            return bar && viewable(m_display, w) && rootRect(w) == Rect{0, panelTop, width(), m_bottomPanel};
        };
        if (!eventually([&] { return findWindow(m_display, root, i3bar) != None; }, 20000))
            throw std::runtime_error("i3bar did not show at the bottom");
    } else if (!eventually(
                   [&] {
                       const std::vector<long> area = property32(m_display, root, "_NET_WORKAREA", XA_CARDINAL);
                       // The work area begins at y = 0, so its height, item 3, equals panelTop
                       // when the panel's strut is respected.
                       return area.size() >= 4 && area[3] == panelTop;
                   },
                   20000)) {
        throw std::runtime_error("no work area above the panel");
    }

    // xrdb loads the resource before any program starts; at 2x this is 192.
    if (m_scale != 1) setDpi(96 * m_scale);
    if (session == Session::OpenboxComposited || session == Session::OpenboxCompositedAt2x)
        m_helpers.push_back(std::make_unique<Process>(std::vector<std::string>{"xcompmgr"},
                                                      std::vector<std::string>{"DISPLAY=" + m_name}));
    if (session == Session::OpenboxComposited || session == Session::OpenboxCompositedAt2x ||
        session == Session::KWin || session == Session::Marco) {
        const Atom cm = XInternAtom(m_display, "_NET_WM_CM_S0", False);
        // A compositing manager owns the _NET_WM_CM_S0 selection once it runs, so ownership is
        // taken as the sign that it has started.
        if (!eventually([&] { return XGetSelectionOwner(m_display, cm) != None; }, 20000))
            throw std::runtime_error("the compositing manager did not start");
        m_composited = true;
    }
}

// Each in a home of its own, made fresh, and a session bus of its own where
// it wants one; those that start helpers (i3bar, dbus-daemon) lead a
// process group that ends with them.
void Desktop::startWindowManager(Session session) {
    // mkdtemp fills in the X's in place, so the array has to be writable.
    char dir[] = "/tmp/tivorel-e2e-wm-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    m_home = dir;
    const std::vector<std::string> env{
        "DISPLAY=" + m_name, "HOME=" + m_home,       "XDG_CONFIG_HOME=",          "XDG_DATA_HOME=",
        "XDG_CACHE_HOME=",   "XDG_CURRENT_DESKTOP=", "DBUS_SESSION_BUS_ADDRESS=", "NO_AT_BRIDGE=1"};
    std::vector<std::string> argv;
    switch (session) {
    case Session::KWin: argv = {"dbus-run-session", "--", "kwin_x11", "--replace"}; break;
    case Session::Marco: argv = {"dbus-run-session", "--", "marco", "--composite", "--replace"}; break;
    case Session::I3: {
        // Debian's configuration, without the desktop helpers it starts;
        // floating windows (the tests' solid ones) without a title bar.
        std::filesystem::create_directories(m_home + "/.config/i3");
        std::ifstream debian("/etc/i3/config");
        std::ofstream config(m_home + "/.config/i3/config");
        for (std::string line; std::getline(debian, line);)
            if (line.find("exec --no-startup-id") == std::string::npos) config << line << '\n';
        config << "default_floating_border none\n";
        argv = {"i3"};
        break;
    }
    default:
        // openbox gets only the display, with no private home or bus.
        m_helpers.push_back(std::make_unique<Process>(std::vector<std::string>{"openbox"},
                                                      std::vector<std::string>{"DISPLAY=" + m_name}));
        m_wmRunning = true;
        return;
    }
    // Its stderr goes to a file in the fresh home, which is removed with the home in the
    // destructor.
    m_helpers.push_back(std::make_unique<Process>(argv, env, m_home + "/errors", std::string(), true));
    m_wmRunning = true;
}

Desktop::~Desktop() {
    // The program ends before its helpers and before the server it is drawing on.
    m_program.reset();
    m_icons.reset();
    while (!m_helpers.empty()) m_helpers.pop_back();
    // The connection is closed while the server still runs; after stopServer it is already null.
    if (m_display) XCloseDisplay(m_display);
    m_server.reset();
    m_sway.reset();
    // The temporary homes are removed last, once nothing running can still be writing into them.
    if (!m_iconsHome.empty()) std::filesystem::remove_all(m_iconsHome);
    if (!m_home.empty()) std::filesystem::remove_all(m_home);
}

// Sway has no panel, so its work area is the whole screen.
Rect Desktop::workArea() const { return {0, 0, width(), m_sway ? height() : height() - m_bottomPanel}; }

void Desktop::setDpi(int dpi) { mergeXResources({"DISPLAY=" + m_name}, "Xft.dpi: " + std::to_string(dpi) + "\n"); }

void Desktop::stopServer() {
    // After this call m_display is null, and only the destructor's null check guards against it.
    XCloseDisplay(m_display);
    m_display = nullptr;
    m_server.reset();
}

// The empty WAYLAND_DISPLAY makes the program use X11; the test's own entries follow the defaults.
void Desktop::startProgram(const std::vector<std::string>& env) {
    // X11, even inside a Wayland session.
    std::vector<std::string> all{"DISPLAY=" + m_name, "WAYLAND_DISPLAY="};
    all.insert(all.end(), env.begin(), env.end());
    m_program = std::make_unique<Program>(all);
}

// Matches size and class on any window in the tree, so a frame of another client that has the same
// size is not taken.
Window Desktop::findProgramWindow(int width, int height) const {
    return findWindow(m_display, DefaultRootWindow(m_display), [&](Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(m_display, w, &a) && a.width == width && a.height == height &&
               isProgramWindow(m_display, w);
    });
}

// Same as the size lookup above, but without the viewability test, so unmapped windows are found
// as well.
Window Desktop::findProgramWindowShownOrNot(int width, int height) const {
    return findWindow(m_display, DefaultRootWindow(m_display), [&](Window w) {
        XWindowAttributes a;
        return XGetWindowAttributes(m_display, w, &a) && a.width == width && a.height == height &&
               ofProgram(m_display, w);
    });
}

// Only viewable windows of the program are compared by name.
Window Desktop::findProgramWindow(const std::string& name) const {
    return findWindow(m_display, DefaultRootWindow(m_display),
                      [&](Window w) { return isProgramWindow(m_display, w) && utf8Name(m_display, w) == name; });
}

// Width and height come from the window itself, without its border; x and y are its origin
// translated into root coordinates, so they are right even inside a frame.
Rect Desktop::rootRect(Window w) const {
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child;
    XGetWindowAttributes(m_display, w, &a);
    XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// Climbs to the top-level ancestor, a child of the root, and returns its place in the root's child
// list. That list runs from bottom to top, so for example index 5 is above index 3; the result is
// -1 when any query fails or the ancestor is not found.
int Desktop::stackingIndex(Window w) const {
    const Window root = DefaultRootWindow(m_display);
    Window r, parent, *children = nullptr;
    unsigned int count = 0;
    for (;;) {
        if (!XQueryTree(m_display, w, &r, &parent, &children, &count)) return -1;
        // Only the parent is needed while climbing; each child list is freed at once.
        if (children) XFree(children);
        if (parent == root) break;
        w = parent;
    }
    int index = -1;
    if (XQueryTree(m_display, root, &r, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == w) index = static_cast<int>(i);
        if (children) XFree(children);
    }
    return index;
}

void Desktop::setRootBackground(unsigned long rgb) {
    XSetWindowBackground(m_display, DefaultRootWindow(m_display), rgb);
    // XClearWindow repaints the root in the new colour now, rather than at the next expose.
    XClearWindow(m_display, DefaultRootWindow(m_display));
    XFlush(m_display);
}

Window Desktop::makeSolidWindow(Rect rect, unsigned long rgb) {
    const Window w = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), rect.x, rect.y, rect.width,
                                         rect.height, 0, 0, rgb);
    // Of a fixed size, which tiling managers (i3) leave floating.
    XSizeHints hints{};
    // Equal minimum and maximum sizes mark the window as fixed in size.
    hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    hints.x = rect.x;
    hints.y = rect.y;
    hints.width = hints.min_width = hints.max_width = rect.width;
    hints.height = hints.min_height = hints.max_height = rect.height;
    XSetWMNormalHints(m_display, w, &hints);
    // In the Motif hints the first item flags the decorations field as set, and the third item,
    // zero, asks for no decorations.
    setProperty32(m_display, w, "_MOTIF_WM_HINTS", XInternAtom(m_display, "_MOTIF_WM_HINTS", False), {2, 0, 0, 0, 0});
    // Button presses are selected here so that leftPressesBeforeRight can read them from this
    // connection's queue.
    XSelectInput(m_display, w, ButtonPressMask);
    XMapWindow(m_display, w);
    // The window has to reach the server before a window manager can manage it or sway can be
    // asked about it.
    XSync(m_display, False);
    // sway tiles it, and centres floating windows: place it as a user would,
    // again if sway centres it once more as it settles.
    const auto placed = [&] { return viewable(m_display, w) && rootRect(w) == rect; };
    const std::string criteria = "[id=" + std::to_string(w) + "]";
    const std::string place = "floating enable, resize set " + std::to_string(rect.width) + " " +
                              std::to_string(rect.height) + ", move absolute position " + std::to_string(rect.x) + " " +
                              std::to_string(rect.y);
    if (!eventually([&] {
            if (m_sway) {
                try {
                    // Each attempt sends the floating, resize and move commands again, so a later
                    // recentring by sway is undone on the next round.
                    m_sway->message({criteria, place});
                } catch (const std::runtime_error&) {
                    return false;  // not managed yet
                }
            }
            // Under sway a short inner wait lets the outer loop place the window again; on X
            // servers placement is left to the window manager for up to 8 s.
            return eventually(placed, m_sway ? 1000 : 8000);
        }))
        throw std::runtime_error("the solid window did not show where asked, but at " + std::to_string(rootRect(w).x) +
                                 ", " + std::to_string(rootRect(w).y) + " (" + std::to_string(rootRect(w).width) +
                                 " x " + std::to_string(rootRect(w).height) + ")");
    return w;
}

// The left count persists across polls, so presses that arrive in separate rounds are all counted
// until the right press comes.
int Desktop::leftPressesBeforeRight(Window w, int ms) {
    int left = 0;
    const bool came = eventually(
        [&] {
            // XSync flushes and waits for the server, so presses already sent are in the queue
            // before it is drained.
            XSync(m_display, False);
            XEvent e;
            while (XCheckWindowEvent(m_display, w, ButtonPressMask, &e)) {
                // Presses after the right one stay queued for the next call.
                if (e.xbutton.button == Button3) return true;
                if (e.xbutton.button == Button1) ++left;
            }
            return false;
        },
        ms);
    return came ? left : -1;
}

void Desktop::focus(Window w) {
    // Under sway it is sway's own focus command, with a running X manager it is xdotool
    // windowactivate, and bare it is a direct XSetInputFocus.
    if (m_sway)
        m_sway->message({"[id=" + std::to_string(w) + "]", "focus"});
    else if (m_wmRunning)
        xdotool({"windowactivate", std::to_string(w)});
    else
        XSetInputFocus(m_display, w, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
    // Asking is not enough: the call waits until the server reports w as the focus.
    if (!eventually([&] { return focused() == w; })) throw std::runtime_error("the window did not take the focus");
}

Window Desktop::focused() const {
    Window w = None;
    int revert;
    // This can also be None or PointerRoot when no window has the focus.
    XGetInputFocus(m_display, &w, &revert);
    return w;
}

// Needs sway: m_sway is used without a check. The window runs as a helper and ends with the other
// helpers.
void Desktop::showNativeWindow() {
    m_helpers.push_back(
        std::make_unique<Process>(std::vector<std::string>{TIVOREL_SOLID_WINDOW}, m_sway->waylandEnv()));
    if (!eventually([&] {
            // The window counts as shown once sway's tree, as JSON, lists its app_id.
            return m_sway->message({"-t", "get_tree"}).find("\"app_id\": \"tivorel-e2e-solid\"") != std::string::npos;
        }))
        throw std::runtime_error("the native window did not show");
}

void Desktop::startIcons(IconDesktop which) {
    // Stopping first waits for the old desktop window to go, so the wait below cannot be met by
    // the previous program's window.
    stopIcons();
    // The home is made once and kept for later starts, so every icons program sees the same three
    // files.
    if (m_iconsHome.empty()) {
        char dir[] = "/tmp/tivorel-e2e-home-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
        m_iconsHome = dir;
        std::filesystem::create_directory(m_iconsHome + "/Desktop");
        for (const char* file : {"notes.txt", "photo.png", "report.pdf"})
            std::ofstream(m_iconsHome + "/Desktop/" + file);
    }
    // The home's own settings, not the user's; no accessibility bus, whose
    // helpers would outlive the session bus.
    const std::vector<std::string> env{
        "DISPLAY=" + m_name, "HOME=" + m_iconsHome,  "XDG_CONFIG_HOME=",          "XDG_DATA_HOME=",
        "XDG_CACHE_HOME=",   "XDG_CURRENT_DESKTOP=", "DBUS_SESSION_BUS_ADDRESS=", "NO_AT_BRIDGE=1"};
    // xfdesktop keeps its settings in xfconfd, reached over a session bus.
    const std::vector<std::string> argv = which == IconDesktop::Pcmanfm
                                              ? std::vector<std::string>{"pcmanfm", "--desktop"}
                                              : std::vector<std::string>{"dbus-run-session", "--", "xfdesktop"};
    const std::string errors = m_iconsHome + "/errors";
    m_icons = std::make_unique<Process>(argv, env, errors, std::string(), true);
    if (!eventually([&] { return desktopWindow() != None; }, 20000)) {
        std::ostringstream text;
        // The program's stderr goes into the exception message, so the test log shows why it
        // failed.
        text << std::ifstream(errors).rdbuf();
        throw std::runtime_error(iconDesktopName(which) + " showed no desktop window: " + text.str());
    }
}

void Desktop::stopIcons() {
    m_icons.reset();
    // Without a helper a window manager could still hold the window, so the call waits for it to
    // go.
    if (!eventually([&] { return desktopWindow() == None; }))
        throw std::runtime_error("the desktop window stayed after its program ended");
}

Window Desktop::desktopWindow() const {
    // The same atom value is what a window lists in its _NET_WM_WINDOW_TYPE property.
    const long desktop = static_cast<long>(XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DESKTOP", False));
    return findWindow(m_display, DefaultRootWindow(m_display), [&](Window w) {
        XWindowAttributes a;
        const std::vector<long> types = property32(m_display, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        // A window qualifies only when it is typed as a desktop, fills the whole screen, and is
        // viewable.
        return std::find(types.begin(), types.end(), desktop) != types.end() &&
               XGetWindowAttributes(m_display, w, &a) && a.width == width() && a.height == height() &&
               a.map_state == IsViewable;
    });
}

std::vector<std::uint32_t> Desktop::grab(Rect rect) const {
    if (m_sway) return m_sway->grab(rect);
    std::vector<std::uint32_t> pixels;
    XImage* image =
        XGetImage(m_display, DefaultRootWindow(m_display), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
    // A failed read, for example of a rectangle outside the screen, gives an empty vector.
    if (!image) return pixels;
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

void Desktop::setSettingsDpi(int dpi) {
    const Window root = DefaultRootWindow(m_display);
    const Atom selection = XInternAtom(m_display, "_XSETTINGS_S0", False);
    const bool starting = m_settings == None;
    if (starting) {
        // A 1 x 1 window at -1, -1, never mapped, holds the selection as a settings daemon's
        // window would.
        m_settings = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, selection, m_settings, CurrentTime);
    }
    // Little-endian: byte order, 3 unused, serial, one setting of type
    // integer with its name padded to 4 bytes, its last change, its value.
    const std::string name = "Xft/DPI";
    // Byte order 0 means LSB first, then three unused bytes.
    std::vector<unsigned char> blob{0, 0, 0, 0};
    const auto card = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) blob.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // The serial rises with every call, so clients see each update as new.
    card(static_cast<std::uint32_t>(++m_settingsSerial), 4);
    // One setting, then its type (0, integer) and an unused byte.
    card(1, 4);
    card(0, 1);
    card(0, 1);
    card(static_cast<std::uint32_t>(name.size()), 2);
    blob.insert(blob.end(), name.begin(), name.end());
    // Pads the name to a multiple of 4: "Xft/DPI" is 7 bytes, so (4 - 7 % 4) % 4 = 1 zero byte is
    // added.
    blob.resize(blob.size() + (4 - name.size() % 4) % 4, 0);
    card(static_cast<std::uint32_t>(m_settingsSerial), 4);
    // The value is in 1/1024 of a dot per inch: 192 dpi is stored as 196608. The whole blob is 32
    // bytes.
    card(static_cast<std::uint32_t>(dpi * 1024), 4);
    const Atom settings = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
    // The property is written before the announcement below, so clients that react to it already
    // find the settings.
    XChangeProperty(m_display, m_settings, settings, settings, 8, PropModeReplace, blob.data(),
                    static_cast<int>(blob.size()));
    if (starting) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = root;
        // The MANAGER client message on the root announces the new owner of _XSETTINGS_S0, with
        // the selection in item 1 and the owner window in item 2.
        e.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = static_cast<long>(selection);
        e.xclient.data.l[2] = static_cast<long>(m_settings);
        XSendEvent(m_display, root, False, StructureNotifyMask, &e);
    }
    XSync(m_display, False);
}

void Desktop::stopSettings() {
    if (m_settings == None) return;
    // Destroying the window also drops its ownership of the selection, which clients see as the
    // daemon ending.
    XDestroyWindow(m_display, m_settings);
    XSync(m_display, False);
    m_settings = None;
}

void Desktop::saveScreenshot(const std::string& path) const {
    // ImageMagick's import reads the root window of this display; a non-zero exit or no exit
    // within 20 s throws.
    Process import({"import", "-window", "root", path}, {"DISPLAY=" + m_name});
    if (import.waitExit(20000) != 0) throw std::runtime_error("import could not take a screenshot");
}

void Desktop::movePointer(int x, int y) const {
    // Under sway the pointer is sway's own, moved through its IPC rather than through X.
    if (m_sway)
        m_sway->pointerTo(x, y);
    else
        xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

void Desktop::pressButton(bool right) const {
    // true means pressed; the button is the right one when right is set, else the left.
    if (m_sway)
        m_sway->button(true, right);
    else
        xdotool({"mousedown", right ? "3" : "1"});
}

void Desktop::releaseButton(bool right) const {
    if (m_sway)
        m_sway->button(false, right);
    else
        xdotool({"mouseup", right ? "3" : "1"});
}

void Desktop::click(bool right) const {
    // Two separate commands, so the press and the release reach the program as two steps.
    pressButton(right);
    releaseButton(right);
}

void Desktop::instantClick() const {
    if (m_sway)
        click();  // one message each to sway's own pointer, back to back
    else
        xdotool({"click", "1"});
}

void Desktop::personsClick() const {
    pressButton();
    // The hold itself is what a person's click is: nothing to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    releaseButton();
}

void Desktop::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process run(argv, {"DISPLAY=" + m_name});
    // A non-zero exit or no exit within 5 s ends the test with an error.
    if (run.waitExit(5000) != 0) throw std::runtime_error("xdotool failed");
}

}  // namespace e2e

namespace e2e {

void Desktop::setMode(int width, int height) {
    const Window root = DefaultRootWindow(m_display);
    XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
    RRMode mode = None;
    // When several modes have this size, the last one listed wins.
    for (int i = 0; i < resources->nmode; ++i)
        if (static_cast<int>(resources->modes[i].width) == width &&
            static_cast<int>(resources->modes[i].height) == height)
            mode = resources->modes[i].id;
    if (mode == None) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info{};
        info.width = width;
        info.height = height;
        // Totals with blanking, 160 columns and 30 lines, at 60 frames a second: 1280 x 720 gives
        // hTotal 1440, vTotal 750 and a dot clock of 64,800,000.
        info.dotClock = 60ul * (width + 160) * (height + 30);
        info.hTotal = width + 160;
        info.vTotal = height + 30;
        info.name = const_cast<char*>(name.c_str());
        info.nameLength = static_cast<unsigned>(name.size());
        mode = XRRCreateMode(m_display, root, &info);
        // The new mode is added to the first output only; resources are not fetched again, since
        // the mode id is all the steps below need.
        XRRAddOutputMode(m_display, resources->outputs[0], mode);
    }
    // As xrandr does it: the CRTC off, the screen resized, the CRTC on again.
    XGrabServer(m_display);
    // RandR refuses a screen smaller than what an enabled CRTC shows, so the CRTC is turned off
    // before resizing.
    XRRSetCrtcConfig(m_display, resources, resources->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    // Physical size in millimetres at 96 dpi: 1920 px gives 1920 * 254 / 960 = 508 mm.
    XRRSetScreenSize(m_display, root, width, height, width * 254 / 960, height * 254 / 960);
    XRRSetCrtcConfig(m_display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                     &resources->outputs[0], 1);
    XUngrabServer(m_display);
    XSync(m_display, False);
    XRRFreeScreenResources(resources);
}

void Desktop::setMonitors(const std::vector<Monitor>& monitors) {
    const Window root = DefaultRootWindow(m_display);
    // The monitors from the previous call are removed by name, so each call replaces the set; an
    // empty list leaves only the output's own monitor.
    for (Atom name : m_monitors) XRRDeleteMonitor(m_display, root, name);
    m_monitors.clear();
    for (const Monitor& m : monitors) {
        // A monitor with no outputs, placed only by its rectangle.
        XRRMonitorInfo* info = XRRAllocateMonitor(m_display, 0);
        // Names are E2E-0, E2E-1 and so on, in the order given.
        info->name = XInternAtom(m_display, ("E2E-" + std::to_string(m_monitors.size())).c_str(), False);
        info->primary = m.primary;
        info->x = m.rect.x;
        info->y = m.rect.y;
        info->width = m.rect.width;
        info->height = m.rect.height;
        info->mwidth = m.rect.width * 254 / 960;
        info->mheight = m.rect.height * 254 / 960;
        XRRSetMonitor(m_display, root, info);
        m_monitors.push_back(info->name);
        // The server keeps its own copy once set, so the local record is freed at once; only the
        // name is kept, for the next call.
        XRRFreeMonitors(info);
    }
    XSync(m_display, False);
}

}  // namespace e2e
