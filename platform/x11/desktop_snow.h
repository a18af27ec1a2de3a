#pragma once
// Without a compositing manager the click-through overlay is drawn on the
// desktop itself, behind the other windows, as peer snow programs do: on
// the root window, or on the cover above a file manager's window of icons
// (see DesktopCover). Its own window stays unmapped meanwhile.
//
// What it draws: a surface made only of placed pictures (see DrawnArea), as
// the overlay's is, goes from pictures cut once (see CutPictures), and its
// own pixels are never made; any other surface goes as its changed pixels,
// from the window's image.
// What it keeps: the pictures shown and their places, or, for pixels, the
// image, which then holds what shows; the places painted over since.
// When it redraws: each update draws what changed; a place that the server
// or the desktop program paints over (an exposure of the root, a DAMAGE
// report or an exposure of the cover) is drawn again once the events at
// hand have been read, from what it keeps.
// One window's snow at a time is on the desktop; leaving gives the desktop
// its own picture back.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstddef>
#include <vector>

#include "x11/desktop_connection.h"
#include "x11/desktop_cover.h"
#include "x11/desktop_update_plan.h"
#include "x11/x11_cut_pictures.h"
#include "x11/x11_window.h"

namespace platform::x11 {

// What the cut flake pictures may take of our memory at a scale of 1; at a
// scale s, s times that. Their pixels grow with its square, and so would
// the budget that keeps as many; a 3840 x 2160 screen at 2 then keeps half
// as many, within the memory of a peer snow program there.
inline constexpr std::size_t kCutPicturesBudget = 16u << 20;
// What of the window's image a band of its snow goes through (see
// showPicturesOnDesktop).
inline constexpr std::size_t kDesktopBandBytes = 4u << 20;

class DesktopSnow {
public:
    explicit DesktopSnow(DesktopConnection x) : m_x(std::move(x)), m_cover(m_x) {}
    DesktopSnow(const DesktopSnow&) = delete;
    DesktopSnow& operator=(const DesktopSnow&) = delete;

    // Whether the root takes our pixels as they are (asked once).
    bool takesOurPixels();
    // Shows `surface` of `w`, drawn as `drawn` tells, on the desktop. The
    // window's image matches the surface's size.
    void present(X11Window& w, const SurfaceView& surface, const DrawnArea& drawn);
    // Whether `w`'s snow is on the desktop, and drawn there from pictures.
    bool shows(const X11Window& w) const { return m_window == &w; }
    bool showsPictures(const X11Window& w) const { return shows(w) && m_fromPictures; }
    // Takes `w`'s snow off the desktop, if it is there.
    void leave(X11Window& w);
    // The snow is behind a desktop window that it cannot be shown above,
    // until windows come or go.
    bool behindDesktopWindow() const { return m_cover.refused(); }
    void close();

    // The places painted over since the last read of the events come back.
    void redrawPaintedOver();

    // Events: true when taken (an exposure of the root or of the cover).
    bool onExpose(const XExposeEvent& e);
    void onDamage(const XEvent& e);
    void onConfigure(const XConfigureEvent& c) { m_cover.onConfigure(c); }
    void onGone(Window window) { m_cover.onGone(window); }
    void onReparent(Window window) { m_cover.onReparent(window); }
    bool isCover(Window window) const { return window == m_cover.window() && window != None; }
    void windowsChanged() { m_cover.windowsChanged(); }
    void monitorChanged(RECT primary) { m_cover.setMonitor(primary); }

private:
    GC desktopGc();
    // Where the snow on the desktop goes: the root, or our cover over a
    // file manager's desktop window; `origin` is its corner on the root.
    Drawable snowDrawable() const { return m_cover.window() ? m_cover.window() : m_x.root; }
    POINT snowOrigin() const { return m_cover.window() ? m_cover.origin() : POINT{0, 0}; }
    bool followDesktopWindow(X11Window& w);  // false: the snow cannot show now
    void takeDesktop(X11Window& w, bool fromPictures);
    void clearSnow(int rootX, int rootY, int width, int height);
    void drawOnDesktop(X11Window& w, const std::vector<XRectangle>& changed);
    // At a scale of `scale`.
    void drawPicturesOnDesktop(X11Window& w, const std::vector<PlacedPicture>& pictures, double scale);
    void showPicturesOnDesktop(X11Window& w, std::vector<DesktopPicture>& after,
                               const std::vector<const CutPicture*>& cuts);
    static int bandRows(const X11Window& w);
    void snowPaintedOver(int rootX, int rootY, int width, int height);

    DesktopConnection m_x;
    DesktopCover m_cover;
    GC m_desktopGc = nullptr;  // draws the overlay's snow on the root window
    int m_desktopPixels = -1;  // the root takes our pixels as they are: -1 not asked yet
    CutPictures m_cutPictures{kCutPicturesBudget};

    X11Window* m_window = nullptr;  // whose snow is on the desktop
    // Drawn from cut pictures, put through the image: it then holds only
    // what the last puts needed, and no longer follows what shows.
    bool m_fromPictures = false;
    std::vector<DesktopPicture> m_pictures;  // as drawn from pictures
    // Places of the window where its snow on the desktop was painted over
    // since it was drawn (a window moved off it, the desktop program
    // repainted): what was drawn there goes again.
    std::vector<RECT> m_repainted;

    // What each update of the desktop's snow lists again, about as much each
    // time: kept, so that the lists' memory is reused.
    std::vector<DesktopPicture> m_nextPictures;  // where each picture shows
    std::vector<const CutPicture*> m_nextCuts;   // and its cut
    std::vector<XRectangle> m_desktopClip;       // where the drawn ones show
};

}  // namespace platform::x11
