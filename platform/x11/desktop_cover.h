#pragma once
// A file manager that shows icons covers the desktop with a window of its
// own (_NET_WM_WINDOW_TYPE_DESKTOP), and snow on the root would fall behind
// it. The snow then goes into a window of ours, the cover, stacked just
// above it, which shows the desktop window's pixels under the flakes and
// lets the pointer through. The desktop window is redirected (Composite,
// automatic): its pixels stay whole however much of it the cover hides, the
// server keeps showing it where the cover does not, and DAMAGE tells when
// it repaints.
//
// The cover follows the desktop window: found again once windows came or
// went (see windowsChanged), restacked when either moves, and refreshed
// from it where it repaints or the cover is exposed.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <optional>

#include "platform/win32.h"
#include "x11/desktop_connection.h"

namespace platform::x11 {

class DesktopCover {
public:
    explicit DesktopCover(const DesktopConnection& x) : m_x(x) {}
    DesktopCover(const DesktopCover&) = delete;
    DesktopCover& operator=(const DesktopCover&) = delete;

    // The monitor that a desktop window must cover, root coordinates.
    void setMonitor(RECT primary);
    // Windows came or went: the next foundAnother() searches again.
    void windowsChanged() { m_stale = true; }
    // Searches again if windows came or went. True when the desktop window
    // found is another than the one followed (or there is one now, or none
    // any more): whatever shows the snow now is to be taken away, and then
    // takeFound() follows the new one.
    bool foundAnother();
    void takeFound();
    // Whether the snow can show now: on the root without a desktop window,
    // else in the cover, made if need be.
    bool ready();
    // A desktop window that cannot be covered, until windows come or go.
    bool refused() const { return m_window.refused && !m_stale; }

    Window window() const { return m_window.cover; }  // None while there is no cover
    POINT origin() const { return m_window.origin; }  // the cover's corner on the root
    // The desktop window's pixels into the cover at (x, y), the cover's coordinates.
    void restore(int x, int y, int width, int height);
    // The desktop window shows itself again; it is no longer redirected.
    void uncover();
    void close();

    // Events about other windows; the cover's own expose is a restore().
    void onConfigure(const XConfigureEvent& c);
    void onGone(Window window);
    void onReparent(Window window);
    // The desktop window repainted: the area, in the cover's coordinates,
    // restored already; nothing when the event was not about it.
    std::optional<XRectangle> onDamage(const XDamageNotifyEvent& damage);

private:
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

    DesktopWindow findDesktopWindow();
    bool coverDesktopWindow();
    void restackCover();

    const DesktopConnection& m_x;
    RECT m_primary{};
    DesktopWindow m_window;
    DesktopWindow m_found;       // by the last search, until taken
    bool m_stale = true;         // windows came or went since the last search
    GC m_coverGc = nullptr;      // copies the desktop window's pixels, its children's included
    bool m_toldNoCover = false;  // the user heard why there is no snow over the icons
};

}  // namespace platform::x11
