#pragma once
// The X11 backend: one connection, one 32-bit ARGB visual, and the few
// windows of the program. Each x11_*.cpp file covers one concern:
//   x11_init.cpp     connection, visual, atoms, error handlers, clock
//   x11_monitor.cpp  primary monitor and work area (XRandR, EWMH)
//   x11_screen_scale.cpp  the desktop's scale, read and followed
//   x11_scale.cpp    its dpi parsed from resources and XSETTINGS, and where windows
//                    go when it changes: free of requests, tested alone
//   x11_window.cpp   window creation, hints, stacking, moves
//   x11_present.cpp  pushing surfaces (MIT-SHM) and cutting shapes (XShape)
//   x11_pixels.cpp   the pixel scans behind present: changed areas, alpha mask
//   x11_desktop.cpp  the overlay's snow drawn on the desktop when no compositor runs
//   x11_desktop_window.cpp  a file manager's window of icons over the desktop, and our cover above it
//   x11_cut_pictures.cpp  the flake pictures cut once for that
//   x11_events.cpp   the event loop and its handler table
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
#include "x11/x11_cut_pictures.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::x11 {

// A picture drawn on the desktop: its contents, where it was placed, and
// the part of the window's area that it covers.
struct DesktopPicture {
    std::uint64_t contents;
    POINT at;
    RECT shown;
};

struct X11Window final : BackendWindow {
    Window id;
    GC gc;
    // Placed and stacked by us: a tooltip, the click-through overlay, or any
    // window made while no window manager ran.
    bool overrideRedirect;
    bool reparented = false;       // a window manager put it into a frame
    POINT position;                // root coordinates: last requested or reported
    unsigned long moveSerial = 0;  // request number of our last move
    int width;
    int height;
    bool mapped = false;

    // The last surface pushed: compared with the next one to push only what
    // changed, and used to repaint exposed areas. With MIT-SHM it lives in
    // the segment that the server reads from.
    XImage* image = nullptr;
    // Over the image's pixels, for painting pictures there; made when first needed.
    cairo_surface_t* imageSurface = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
    DrawnArea shown;           // where the surface in the image was drawn on
    bool shapeStale = true;    // the shapes do not follow the image yet
    std::vector<XRectangle> input;  // the input shape last set, when it follows the pixels
    // Where mutter forgets input shapes (see nudgeInputShape): whether the
    // input shape last set holds the extra pixel, and the transparent rows
    // below the image that hold it for a window that takes no input.
    bool nudged = false;
    int spareRows = 0;
    bool boundingCut = false;  // the bounding shape is cut to the alpha mask
    bool onDesktop = false;    // its pixels are drawn on the root window, not shown in it
    // On the desktop, drawn from cut pictures (see CutPictures), put through
    // the image: it then holds only what the last puts needed, and no longer
    // follows what shows.
    bool picturesOnDesktop = false;
    std::vector<DesktopPicture> desktopPictures;
    // Places of the window where its snow on the desktop was painted over
    // since it was drawn (a window moved off it, the desktop program
    // repainted): what was drawn there goes again.
    std::vector<RECT> desktopRepainted;
};

// A file manager that shows icons covers the desktop with a window of its
// own (_NET_WM_WINDOW_TYPE_DESKTOP), and snow on the root would fall behind
// it. The snow then goes into a window of ours stacked just above it, which
// shows the desktop window's pixels under the flakes and lets the pointer
// through. The desktop window is redirected (Composite, automatic): its
// pixels stay whole however much of it our window hides, the server keeps
// showing it where ours does not, and DAMAGE tells when it repaints.
struct DesktopWindow {
    Window client = None;   // the file manager's window
    Window top = None;      // it, or the window manager's frame around it: a child of the root
    XRectangle topPlace{};  // of `top`, as last seen: a change calls for a new search
    POINT origin{};         // the client's top-left corner, root coordinates
    int width = 0, height = 0;
    Window cover = None;  // ours, just above `top`, the client's size and place
    Damage damage = None;
    bool refused = false;  // it cannot be covered (see coverDesktopWindow)
};

struct Atoms {
    Atom utf8String;
    Atom netWmName;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom netWmStateSkipTaskbar;
    Atom netWmStateSkipPager;
    Atom netWmWindowType;
    Atom netWmWindowTypeNormal;
    Atom netWmWindowTypeUtility;
    Atom netWmWindowTypeTooltip;
    Atom netWmWindowTypeDesktop;
    Atom netClientList;
    Atom netWmPid;
    Atom motifWmHints;
    Atom netSupportingWmCheck;
    Atom netSupported;
    Atom netWmMoveresize;
    Atom netWorkarea;
    Atom netWmStrut;
    Atom netWmStrutPartial;
    Atom netCurrentDesktop;
    Atom netWmCm;  // _NET_WM_CM_S<screen>: owned by the running compositor
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmTakeFocus;
    Atom mutterVersion;  // on the window that names the manager, where mutter is one
    Atom xwaylandAllowCommits;
    Atom xsettingsSelection;  // _XSETTINGS_S<screen>: owned by the running settings daemon
    Atom xsettingsSettings;
    Atom manager;  // the client message that announces a new owner of such a selection
};

// Pixel scans, free of any X request so that they can be measured alone.
// `to` is a surface of the same size as `from`.
struct MutableSurface {
    std::uint32_t* topRow;
    std::ptrdiff_t strideBytes;

    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(topRow) + strideBytes * y);
    }
};
// Copies the pixels of `from` that differ from `to` within `areas` (the
// only places where the two may differ) into `to`. Returns, per area that
// changed, the rectangle around its changed pixels. Unless it is null,
// `maskChanged` tells whether any pixel went from transparent to visible or
// back, or across half opacity.
std::vector<XRectangle> copyChangedPixels(const SurfaceView& from, const MutableSurface& to,
                                          const std::vector<RECT>& areas, bool* maskChanged);
// Copies `areas` of `from` into `to` whole, and returns them. For a surface
// whose every drawn place changes from one update to the next, as the
// snow's do, comparing first would find next to nothing to leave out.
std::vector<XRectangle> copyAreas(const SurfaceView& from, const MutableSurface& to, const std::vector<RECT>& areas);
// Clears `areas` of `to` and paints the pictures over them in order: in
// those areas `to` then holds what a blank surface with the pictures drawn
// on it holds, provided each picture lies within them (they are among the
// places drawn on). The areas as rectangles, to be sent.
std::vector<XRectangle> paintPictures(const std::vector<PlacedPicture>& pictures, const std::vector<RECT>& areas,
                                      cairo_surface_t* to);
// The pixels with alpha of at least minAlpha as rectangles: one per run of
// such pixels in a row, with identical consecutive rows merged into one
// band (YX-banded).
inline constexpr unsigned kHalfOpaque = 128;
std::vector<XRectangle> visibleRectangles(const SurfaceView& pixels, unsigned minAlpha = 1);
// Premultiplied ARGB32 to straight colour, as a surface without alpha
// blending must show it: a half-transparent white pixel is white, not grey.
void unpremultiply(const std::uint32_t* from, std::uint32_t* to, int count);
// Puts the `width` x `height` part at (x, y) of `pixels` (straight colours,
// `stride` pixels a row) at (toX, toY) of a drawable of the screen's depth.
void putStraightPixels(Display* display, Drawable to, GC gc, const std::uint32_t* pixels, int stride, int rows,
                       XRectangle part, int toX, int toY);

// A dock's reserved space, as _NET_WM_STRUT_PARTIAL gives it: the widths
// taken from the root's left, right, top and bottom edges, then the span
// along each edge (first and last pixel) in the same order.
using Strut = std::array<long, 12>;
// The part of `monitor` (root coordinates) that the docks' struts leave
// free, on a root of `root` pixels; the whole monitor when they would
// leave nothing.
RECT freeOfStruts(RECT monitor, SIZE root, const std::vector<Strut>& struts);

// What the cut flake pictures may take of our memory.
inline constexpr std::size_t kCutPicturesBudget = 16u << 20;

// What changes on the desktop when the pictures `before` become `after`
// (both in drawing order): the areas to clear, where a picture went, and
// the pictures of `after` to draw, in order: the new ones, and those on a
// place cleared or drawn over, so that later pictures stay above earlier
// ones. `width` x `height` is the window's size.
struct DesktopUpdate {
    std::vector<RECT> clear;
    std::vector<std::size_t> draw;
};
// `repainted` are places where the desktop was painted over `before`
// since it was drawn: the pictures of `after` there are drawn again.
DesktopUpdate planDesktopUpdate(const std::vector<DesktopPicture>& before, const std::vector<DesktopPicture>& after,
                                int width, int height, const std::vector<RECT>& repainted = {});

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
    std::vector<long> readProperty32(Window window, Atom property, Atom type, long maxItems);
    bool windowManagerRunning();

    // x11_monitor.cpp
    RECT primaryMonitor();  // root coordinates
    std::vector<Strut> dockStruts();
    void findStruts(Window window, int depth, std::vector<Strut>& struts);
    bool insideWayland();
    bool inputShapesLostOnCommit();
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

    // x11_present.cpp
    bool makeImage(X11Window& w, int width, int height);
    void freeImage(X11Window& w);
    cairo_surface_t* imageSurface(X11Window& w);  // null without memory
    void putPixels(X11Window& w, int x, int y, int width, int height);
    void clearSpareRows(X11Window& w);
    // Whether the window's bounding shape is cut to its pixels (see updateShapes).
    bool cutsBounding(const X11Window& w) const { return !m_compositing || !w.overrideRedirect; }
    void updateShapes(WindowRecord& record, bool maskChanged);
    void checkCompositor();  // brings m_compositing up to date, at most once a second
    void nudgeInputShape(WindowRecord& record);
    void allowUpdates(X11Window& w, bool allow);
    void updateAgain();

    // x11_desktop.cpp
    bool desktopTakesOurPixels();
    bool overlayOnDesktop();
    GC desktopGc();
    // Where the snow on the desktop goes: the root, or our cover over a
    // file manager's desktop window; `origin` is its corner on the root.
    Drawable snowDrawable() const { return m_desktopWindow.cover ? m_desktopWindow.cover : m_root; }
    POINT snowOrigin() const { return m_desktopWindow.cover ? m_desktopWindow.origin : POINT{0, 0}; }
    void clearSnow(int rootX, int rootY, int width, int height);
    void drawOnDesktop(X11Window& w, const std::vector<XRectangle>& changed);
    void drawPicturesOnDesktop(X11Window& w, const std::vector<PlacedPicture>& pictures);
    void showPicturesOnDesktop(X11Window& w, std::vector<DesktopPicture>& after,
                               const std::vector<const CutPicture*>& cuts);
    void snowPaintedOver(int rootX, int rootY, int width, int height);
    void redrawSnowPaintedOver();
    void leaveDesktop(X11Window& w);

    // x11_desktop_window.cpp
    bool followDesktopWindow(X11Window& w);  // false: the snow cannot show now
    DesktopWindow findDesktopWindow();
    bool coverDesktopWindow();
    void uncoverDesktopWindow();
    void restackCover();
    void repaintCover(int x, int y, int width, int height);  // the cover's coordinates
    void onDesktopDamage(XEvent& e);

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
    bool m_wmRunning = false;                 // refreshed when _NET_SUPPORTING_WM_CHECK changes
    bool m_wmKeepsAbove = false;              // it offers _NET_WM_STATE_ABOVE; refreshed with m_wmRunning
    bool m_compositing = false;               // a compositing manager blends our alpha
    bool m_insideWayland = false;             // the server is XWayland: a Wayland compositor manages
    bool m_inputLostOnCommit = false;         // mutter resets our input shapes on each update (see nudgeInputShape)
    std::uint64_t m_updateAgainAt = 0;        // when windows that take input go to mutter once more (see updateAgain)
    std::uint64_t m_nextCompositorCheck = 0;  // on the now() clock
    RECT m_primary{};                         // the primary monitor, root coordinates
    GC m_desktopGc = nullptr;                 // draws the overlay's snow on the root window
    int m_desktopPixels = -1;                 // the root takes our pixels as they are: -1 not asked yet
    CutPictures m_cutPictures{kCutPicturesBudget};
    DesktopWindow m_desktopWindow;
    bool m_desktopWindowStale = true;  // windows came or went since the last search
    GC m_coverGc = nullptr;            // copies the desktop window's pixels, its children's included
    bool m_toldNoCover = false;        // the user heard why there is no snow over the icons
    // What each update of the desktop's snow lists again, about as much each
    // time: kept, so that the lists' memory is reused.
    std::vector<DesktopPicture> m_nextPictures;  // where each picture shows
    std::vector<const CutPicture*> m_nextCuts;   // and its cut
    std::vector<XRectangle> m_desktopClip;       // where the drawn ones show
    bool m_snowPaintedOver = false;              // some snow on the desktop is to be drawn again
    POINT m_origin{0, 0};    // root position of the primary monitor's corner
    XContext m_records = 0;  // X window id -> WindowRecord*
    double m_scale = 1;      // device pixels a program pixel, as the desktop asks (see x11_screen_scale.cpp)
    Window m_settingsOwner = None;  // the settings daemon's window, whose settings we follow

    // The pointer, as the core should see it.
    HWND m_grab = nullptr;   // our window pressed on with button 1, until release
    // A move for the window manager, asked for by the core while the button
    // is down, until the pointer has been dragged (see beginSystemMove).
    struct PendingMove {
        Window window = None;
        POINT from{};  // root coordinates of the press
    };
    PendingMove m_pendingMove;
    Window m_systemMove = None;  // handed to the window manager's move loop, until the next press
    HWND m_under = nullptr;  // our window under the pointer, from crossing events
    // A grab by someone else took the pointer over m_under: when it counts
    // as gone unless the grab ends first (see onCrossing), and where it was.
    std::uint64_t m_grabbedAwayAt = 0;
    POINT m_grabbedAwayPoint{};

    BrowserLauncher m_browser;
};

}  // namespace platform::x11
