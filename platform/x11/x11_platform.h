#pragma once
// The X11 backend: one connection, one 32-bit ARGB visual, and the few
// windows of the program. Each file covers one concern:
//   x11_init.cpp     connection, visual, error handlers, clock
//   x11_atoms.*      the atoms, from one table of names and slots
//   x11_monitor.cpp  primary monitor and work area (XRandR, EWMH), and
//                    whether the server is XWayland
//   x11_screen_scale.cpp  the desktop's scale, read and followed
//   x11_scale.*      its dpi parsed from resources and XSETTINGS, and where windows
//                    go when it changes: free of requests, tested alone
//   x11_window.*     X11Window; window creation, hints, stacking, moves
//   x11_present.cpp  pushing surfaces (MIT-SHM) and cutting shapes (XShape)
//   x11_compositor.cpp  whether a compositing manager runs, and what that
//                    means for the overlay: shown in its window or on the desktop
//   x11_pixels.*     the pixel scans behind present: changed areas, alpha mask
//   x11_events.cpp   the event loop and its handler table
// And two special modes, each a part of its own that the backend holds
// only while it is active:
//   desktop_snow.*   the overlay drawn on the desktop when no compositor
//                    runs (with desktop_cover.*, x11_cut_pictures.*,
//                    desktop_update_plan.h)
//   mutter_input_shapes.*  the workaround for mutter before 44.2, which
//                    forgets input shapes under XWayland (with
//                    snow_extension_watch.*)
//
// A window's X state (X11Window) lives in the core's record of the window.
// Events name X windows; an X context (Xlib's own lookup table, keyed by
// window id) leads from the id back to the record.
//
// Coordinates: the program's screen coordinates put the primary monitor's
// top-left corner at (0, 0), as the system it was written for does, and
// count program pixels. X root coordinates count device pixels, `m_scale`
// of them a program pixel (imaging/device_pixels.h has the one rule
// between the two), and differ by `m_origin` when the primary monitor is
// not the leftmost-topmost one. toScreen and toRoot go between them; all
// of a window's X state (X11Window) is in root coordinates.
#include "core/backend.h"
#include "core/browser_launcher.h"
#include "core/window_table.h"
#include "imaging/device_pixels.h"
#include "x11/desktop_snow.h"
#include "x11/mutter_input_shapes.h"
#include "x11/x11_atoms.h"
#include "x11/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

// Ordinary windows take input where their pixels show: their input shape
// follows their pixels. The click-through overlay is the one window that
// goes on the desktop when no compositor runs.
inline bool takesInput(const WindowRecord& record) { return record.role == WindowRole::ordinary; }
inline bool isOverlay(const WindowRecord& record) { return record.role == WindowRole::overlay; }

// A dock's reserved space, as _NET_WM_STRUT_PARTIAL gives it: the widths
// taken from the root's left, right, top and bottom edges, then the span
// along each edge (first and last pixel) in the same order.
using Strut = std::array<long, 12>;
// The part of `monitor` (root coordinates) that the docks' struts leave
// free, on a root of `root` pixels; the whole monitor when they would
// leave nothing.
RECT freeOfStruts(RECT monitor, SIZE root, const std::vector<Strut>& struts);

class X11Backend final : public Backend {
public:
    OpenResult open(std::string& error) override;
    void close() override;
    SIZE screenSize() override;
    RECT workArea() override;
    double scale() override { return m_scale; }
    bool createWindow(WindowRecord& w, const WindowRecord* owner) override;
    void destroyWindow(WindowRecord& w) override;
    void moveWindow(WindowRecord& w) override;
    void present(WindowRecord& w, const SurfaceView& surface, const DrawnArea& drawn) override;
    bool showsPictures(const WindowRecord& w) override;
    bool unseen(WindowRecord& w) override;
    void hideWindow(WindowRecord& w) override;
    void setTitle(WindowRecord& w) override;
    std::uint64_t now() override;
    void waitEvents(std::uint64_t deadline) override;
    bool beginSystemMove(WindowRecord& w, POINT screenPoint) override;
    bool openUrl(const std::string& url) override { return m_browser.open(url); }

private:
    // x11_init.cpp
    bool claimDisplay();
    bool windowManagerRunning();
    void followMutter();     // starts or ends the workaround, as the window manager asks
    void followExtension();  // hides the overlay, or lets it show, as GNOME's extension comes and goes

    // x11_monitor.cpp
    RECT primaryMonitor();  // root coordinates
    std::vector<Strut> dockStruts();
    void findStruts(Window window, int depth, std::vector<Strut>& struts);
    bool insideWayland();
    void onScreenChange(XEvent& e);

    // x11_screen_scale.cpp
    double readScale();
    void watchSettingsOwner();
    void followScale();

    // x11_window.cpp
    static X11Window& part(WindowRecord& w) { return static_cast<X11Window&>(*w.backend); }
    WindowRecord* recordOf(Window id);  // our window with this id, or null
    void setTitle(Window id, const std::string& utf8);
    void setPositionHints(const X11Window& w);
    void placeAtScale(WindowRecord& record);
    void raiseOurWindows();
    bool wmSupports(Atom hint);
    void sendToWindowManager(Window about, Atom message, const std::array<long, 5>& data);
    bool buttonStillDown();
    void handOverMove(int rootX, int rootY);
    void cancelSystemMove();
    int spareRows(const X11Window& w) const { return m_mutter ? m_mutter->spareRows(w.id) : 0; }

    // x11_present.cpp
    bool makeImage(X11Window& w, int width, int height);
    void freeImage(X11Window& w);
    bool fitImage(X11Window& w, int width, int height);
    cairo_surface_t* imageSurface(X11Window& w);  // null without memory
    // Whether the window's bounding shape is cut to its pixels (see updateShapes).
    bool cutsBounding(const X11Window& w) const { return !m_compositing || !w.overrideRedirect; }
    void updateShapes(WindowRecord& record, bool maskChanged);
    void presentInWindow(WindowRecord& record, const SurfaceView& surface, const DrawnArea& drawn);
    void showInWindow(WindowRecord& record, const std::vector<XRectangle>& changed, bool maskChanged);
    void updateAgain();  // see MutterInputShapes::updateAgain

    // x11_compositor.cpp
    void checkCompositor();  // brings m_compositing up to date, at most once a second
    bool overlayOnDesktop();
    bool overlayHidden() const { return m_mutter && m_mutter->overlayHidden(); }

    // x11_events.cpp
    void handle(XEvent& e);
    void onButton(XEvent& e);
    void onCrossing(XEvent& e);
    void onMotion(XEvent& e);
    void onConfigure(XEvent& e);
    void onMap(XEvent& e);
    void onUnmap(XEvent& e);
    void onExpose(XEvent& e);
    void onReparent(XEvent& e);
    void onProperty(XEvent& e);
    void onClientMessage(XEvent& e);
    void pointerGrabbedAway();
    void reportPointer(HWND target, int rootX, int rootY);
    std::uint64_t ownTimer() const;
    void runOwnTimers();

    POINT toScreen(int rootX, int rootY) const {
        return {programPlace(rootX - m_origin.x, m_scale), programPlace(rootY - m_origin.y, m_scale)};
    }
    POINT toRoot(POINT screen) const {
        return {devicePlace(screen.x, m_scale) + m_origin.x, devicePlace(screen.y, m_scale) + m_origin.y};
    }

    Display* m_display = nullptr;
    int m_screen = 0;
    Window m_root = 0;
    Visual* m_visual = nullptr;
    Colormap m_colormap = 0;
    Atoms m_atoms{};
    bool m_hasShm = false;  // MIT-SHM offered and working for this connection
    bool m_hasRandr = false;
    bool m_hasRandrMonitors = false;  // RandR 1.5
    int m_randrEvent = 0;             // the extension's first event number
    bool m_hasComposite = false;      // with DAMAGE: a desktop window can be covered
    int m_damageEvent = 0;
    bool m_wmRunning = false;                   // refreshed when _NET_SUPPORTING_WM_CHECK changes
    bool m_wmKeepsAbove = false;                // it offers _NET_WM_STATE_ABOVE; refreshed with m_wmRunning
    bool m_compositing = false;                 // a compositing manager blends our alpha
    bool m_insideWayland = false;               // the server is XWayland: a Wayland compositor manages
    std::vector<pollfd> m_pollFds;              // what the event loop waits on, kept from wait to wait
    std::uint64_t m_lastRead = 0;               // when the event loop last read the connection (see waitEvents)
    std::uint64_t m_nextCompositorCheck = 0;    // on the now() clock
    RECT m_primary{};                           // the primary monitor, root coordinates
    std::optional<DesktopSnow> m_desktopSnow;   // while the connection is open
    std::optional<MutterInputShapes> m_mutter;  // where mutter forgets input shapes
    POINT m_origin{0, 0};                       // root position of the primary monitor's corner
    XContext m_records = 0;                     // X window id -> WindowRecord*
    double m_scale = 1;             // device pixels a program pixel, as the desktop asks (see x11_screen_scale.cpp)
    Window m_settingsOwner = None;  // the settings daemon's window, whose settings we follow

    // The pointer, as the core should see it.
    HWND m_grab = nullptr;  // our window pressed on with button 1, until release
    // A move for the window manager, asked for by the core while the button
    // is down, until the pointer has been dragged (see beginSystemMove).
    struct PendingMove {
        Window window = None;
        POINT from{};  // root coordinates of the press
    };
    PendingMove m_pendingMove;
    Window m_systemMove = None;  // handed to the window manager's move loop, until the next press
    HWND m_under = nullptr;      // our window under the pointer, from crossing events
    // A grab by someone else took the pointer over m_under: when it counts
    // as gone unless the grab ends first (see onCrossing), and where it was.
    std::uint64_t m_grabbedAwayAt = 0;
    POINT m_grabbedAwayPoint{};

    BrowserLauncher m_browser;
};

}  // namespace platform::x11
