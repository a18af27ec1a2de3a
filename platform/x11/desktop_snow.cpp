// The snow drawn on the desktop (see desktop_snow.h). Why not a window:
// a screen-sized window shaped to hundreds of flakes would make the X
// server repaint what each new shape uncovers, clipped against thousands of
// rectangles, on every update: the cost grows with the square of the
// flakes' rows. On the root only the places that changed are repainted.
#include <algorithm>
#include <bit>
#include <numeric>
#include <tuple>

#include "core/changed_places.h"
#include "x11/desktop_snow.h"
#include "x11/x11_pixels.h"

namespace platform::x11 {
namespace {

// The places of a window where something was redrawn, in cells of 32 x 32
// pixels: a picture that touches a marked cell is drawn again, since what
// lay above it may have been drawn over. Coarse on purpose: a picture drawn
// again needlessly costs a copy, and the test is a few array reads.
class RedrawnCells {
public:
    RedrawnCells(int width, int height)
        : m_columns((width + kCell - 1) / kCell),
          m_rows((height + kCell - 1) / kCell),
          m_marked(static_cast<std::size_t>(m_columns) * m_rows) {}

    void mark(const RECT& r) {
        forEachCell(r, [this](std::size_t cell) {
            m_marked[cell] = true;
            return false;
        });
    }
    bool touches(const RECT& r) const {
        return forEachCell(r, [this](std::size_t cell) { return static_cast<bool>(m_marked[cell]); });
    }

private:
    static constexpr int kCell = 32;

    // Calls `visit` for each cell under `r` (clipped to the window) until it returns true.
    template <typename Visit>
    bool forEachCell(const RECT& r, Visit visit) const {
        const int left = std::max<int>(r.left, 0) / kCell, right = std::min<int>((r.right - 1) / kCell, m_columns - 1);
        const int top = std::max<int>(r.top, 0) / kCell, bottom = std::min<int>((r.bottom - 1) / kCell, m_rows - 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (visit(static_cast<std::size_t>(y) * m_columns + x)) return true;
        return false;
    }

    int m_columns, m_rows;
    std::vector<bool> m_marked;
};

}  // namespace

// Our pixels go up as they are, less their alpha, on the usual 24-bit
// TrueColor desktop stored 32 bits a pixel.
bool DesktopSnow::takesOurPixels() {
    Display* const display = m_x.display;
    if (m_desktopPixels < 0) {
        const Visual* visual = DefaultVisual(display, m_x.screen);
        bool fourBytes = false;
        int count = 0;
        if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
            for (int i = 0; i < count; ++i)
                fourBytes = fourBytes || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
            XFree(formats);
        }
        m_desktopPixels = fourBytes && DefaultDepth(display, m_x.screen) == 24 && visual->red_mask == 0xff0000 &&
                          visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    }
    return m_desktopPixels == 1;
}

// Without graphics exposures: the server would otherwise answer every copy
// with an event, thousands a second, that nobody reads.
GC DesktopSnow::desktopGc() {
    if (!m_desktopGc) {
        XGCValues values{};
        values.graphics_exposures = False;
        m_desktopGc = XCreateGC(m_x.display, m_x.root, GCGraphicsExposures, &values);
    }
    return m_desktopGc;
}

// The root's own background, or the desktop window's pixels under the cover.
void DesktopSnow::clearSnow(int rootX, int rootY, int width, int height) {
    if (m_cover.window())
        m_cover.restore(rootX - m_cover.origin().x, rootY - m_cover.origin().y, width, height);
    else
        XClearArea(m_x.display, m_x.root, rootX, rootY, width, height, False);
}

void DesktopSnow::drawOnDesktop(X11Window& w, const std::vector<XRectangle>& changed) {
    if (w.mapped) {
        XUnmapWindow(m_x.display, w.id);
        w.mapped = false;
    }
    std::vector<XRectangle> areas = changed;
    if (!shows(w)) {
        areas = {{0, 0, static_cast<unsigned short>(w.image->width), static_cast<unsigned short>(w.image->height)}};
        takeDesktop(w, false);
    }
    // The image holds what shows: the places the desktop painted over go again from it.
    for (const RECT& r : m_repainted) {
        const RECT in{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, w.width),
                      std::min<LONG>(r.bottom, w.height)};
        if (in.left < in.right && in.top < in.bottom)
            areas.push_back({static_cast<short>(in.left), static_cast<short>(in.top),
                             static_cast<unsigned short>(in.right - in.left),
                             static_cast<unsigned short>(in.bottom - in.top)});
    }
    m_repainted.clear();
    const Drawable target = snowDrawable();
    const POINT origin = snowOrigin();
    // Each area is cleared and drawn at once, so that no flake is seen gone
    // for longer than that. An area that overlaps one drawn before clears
    // part of it, and draws every flake pixel of that part again.
    // Inside the clip of its at least half-opaque pixels, a flake shows its
    // colour without the darkening of premultiplied alpha: white stays white.
    const SurfaceView shown{reinterpret_cast<const std::uint32_t*>(w.image->data), w.image->bytes_per_line,
                            w.image->width, w.image->height};
    std::vector<std::uint32_t> straight;
    for (const XRectangle& r : areas) {
        const int x = w.position.x + r.x;
        const int y = w.position.y + r.y;
        clearSnow(x, y, r.width, r.height);
        const SurfaceView part{shown.row(r.y) + r.x, shown.strideBytes, r.width, r.height};
        const std::vector<XRectangle> flakes = visibleRectangles(part, kHalfOpaque);
        if (flakes.empty()) continue;
        // Only the pixels inside the clip are seen, so only those are converted.
        straight.resize(static_cast<std::size_t>(r.width) * r.height);
        for (const XRectangle& f : flakes) {
            for (int y = f.y; y < f.y + f.height; ++y)
                unpremultiply(part.row(y) + f.x, straight.data() + static_cast<std::size_t>(y) * r.width + f.x,
                              f.width);
        }
        XSetClipRectangles(m_x.display, desktopGc(), x - origin.x, y - origin.y, const_cast<XRectangle*>(flakes.data()),
                           static_cast<int>(flakes.size()), YXBanded);
        putStraightPixels(m_x.display, target, desktopGc(), straight.data(), r.width, r.height,
                          {0, 0, r.width, r.height}, x - origin.x, y - origin.y);
    }
}

void putStraightPixels(Display* display, Drawable to, GC gc, const std::uint32_t* pixels, int stride, int rows,
                       XRectangle part, int toX, int toY) {
    const int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)), stride, rows, 32, 0);
    if (!image) return;
    // Our pixels are 32-bit words in this machine's order.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display, to, gc, image, part.x, part.y, toX, toY, part.width, part.height);
    image->data = nullptr;  // the pixels are the caller's
    XDestroyImage(image);
}

DesktopUpdate planDesktopUpdate(const std::vector<DesktopPicture>& before, const std::vector<DesktopPicture>& after,
                                int width, int height, const std::vector<RECT>& repainted) {
    // A picture stays when one before was the same at the same place. The
    // pictures before in that order, so that each one after finds its
    // equals by a binary search; each one before is matched once at most.
    const auto key = [](const DesktopPicture& p) { return std::tuple(p.contents, p.at.x, p.at.y); };
    std::vector<std::size_t> sorted(before.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::sort(sorted.begin(), sorted.end(),
              [&](std::size_t a, std::size_t b) { return key(before[a]) < key(before[b]); });
    std::vector<bool> gone(before.size(), true);
    std::vector<bool> stays(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto wanted = key(after[i]);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), wanted,
                                   [&](std::size_t b, const auto& k) { return key(before[b]) < k; });
        for (; it != sorted.end() && key(before[*it]) == wanted; ++it) {
            if (!gone[*it]) continue;  // matched by an earlier one
            gone[*it] = false;
            stays[i] = true;
            break;
        }
    }

    DesktopUpdate update;
    RedrawnCells redrawn(width, height);
    for (const RECT& r : repainted) redrawn.mark(r);
    for (std::size_t b = 0; b < before.size(); ++b) {
        if (!gone[b]) continue;
        update.clear.push_back(before[b].shown);
        redrawn.mark(before[b].shown);
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (stays[i] && !redrawn.touches(after[i].shown)) continue;
        update.draw.push_back(i);
        redrawn.mark(after[i].shown);
    }
    return update;
}

// The surface as pictures. In a tick of snow every flake has moved, so
// that is every picture.
void DesktopSnow::drawPicturesOnDesktop(X11Window& w, const std::vector<PlacedPicture>& pictures, double scale) {
    if (w.mapped) {
        XUnmapWindow(m_x.display, w.id);
        w.mapped = false;
    }

    // Where each picture shows on the window, if anywhere.
    m_cutPictures.setBudget(static_cast<std::size_t>(kCutPicturesBudget * scale));
    m_cutPictures.beginUpdate();
    std::vector<DesktopPicture>& after = m_nextPictures;
    std::vector<const CutPicture*>& cuts = m_nextCuts;
    after.clear();
    cuts.clear();
    for (const PlacedPicture& p : pictures) {
        const CutPicture* cut = m_cutPictures.get(p);
        if (!cut) continue;
        const RECT& b = cut->bounds;
        const RECT shown{std::max<LONG>(p.rect.left + b.left, 0), std::max<LONG>(p.rect.top + b.top, 0),
                         std::min<LONG>(p.rect.left + b.right, w.width),
                         std::min<LONG>(p.rect.top + b.bottom, w.height)};
        if (shown.left >= shown.right || shown.top >= shown.bottom) continue;
        after.push_back({p.contents, {p.rect.left, p.rect.top}, shown});
        cuts.push_back(cut);
    }
    takeDesktop(w, true);
    showPicturesOnDesktop(w, after, cuts);
}

// Takes the desktop from the pictures shown to `after` (`cuts` their cuts),
// and from what was painted over since. What went is cleared place by
// place; what is drawn goes up band by band, as the cut pictures copied
// into the image at their places, later ones over earlier ones, and put
// through a clip of where they show: one request a band for the server to
// work out a clip, not one a picture.
//
// Each band of the window goes through the same top rows of the image
// (bandRows), so that only those are ever written: on a large screen the
// rest of a screen-sized image would take tens of MiB.
void DesktopSnow::showPicturesOnDesktop(X11Window& w, std::vector<DesktopPicture>& after,
                                        const std::vector<const CutPicture*>& cuts) {
    const DesktopUpdate update = planDesktopUpdate(m_pictures, after, w.width, w.height, m_repainted);
    m_repainted.clear();
    for (const RECT& r : update.clear)
        clearSnow(w.position.x + r.left, w.position.y + r.top, r.right - r.left, r.bottom - r.top);

    RECT drawn{w.width, w.height, 0, 0};  // around what is drawn
    for (std::size_t i : update.draw) {
        const RECT& shown = after[i].shown;
        drawn = {std::min(drawn.left, shown.left), std::min(drawn.top, shown.top), std::max(drawn.right, shown.right),
                 std::max(drawn.bottom, shown.bottom)};
    }
    const int rows = bandRows(w);
    const Drawable target = snowDrawable();
    const POINT at{w.position.x - snowOrigin().x, w.position.y - snowOrigin().y};
    // The image's pixels at the desktop's depth: the same 32-bit words.
    XImage desktopImage = *w.image;
    desktopImage.depth = DefaultDepth(m_x.display, m_x.screen);
    std::vector<XRectangle>& clip = m_desktopClip;
    for (LONG top = drawn.top; top < drawn.bottom; top += rows) {
        const RECT band{0, top, w.width, std::min<LONG>(top + rows, drawn.bottom)};
        clip.clear();
        RECT box{w.width, rows, 0, 0};  // around the clip, in the band's rows of the image
        for (std::size_t i : update.draw) {
            const RECT& s = after[i].shown;
            const RECT shown{s.left, std::max(s.top, band.top) - top, s.right, std::min(s.bottom, band.bottom) - top};
            if (shown.top >= shown.bottom) continue;
            copyCut(*cuts[i], {after[i].at.x, after[i].at.y - top}, shown, *w.image, clip);
            box = {std::min(box.left, shown.left), std::min(box.top, shown.top), std::max(box.right, shown.right),
                   std::max(box.bottom, shown.bottom)};
        }
        if (clip.empty()) continue;
        // The band before has been read from the rows this one writes.
        if (top > drawn.top && w.shared) XSync(m_x.display, False);
        XSetClipRectangles(m_x.display, desktopGc(), at.x, at.y + top, clip.data(), static_cast<int>(clip.size()),
                           Unsorted);
        if (w.shared) {
            XShmPutImage(m_x.display, target, desktopGc(), &desktopImage, box.left, box.top, at.x + box.left,
                         at.y + top + box.top, box.right - box.left, box.bottom - box.top, False);
        } else {
            // Without shared memory the box would go whole through the
            // connection: only the pictures' places go.
            for (std::size_t i : update.draw) {
                const RECT& s = after[i].shown;
                const LONG y0 = std::max(s.top, band.top), y1 = std::min(s.bottom, band.bottom);
                if (y0 < y1)
                    XPutImage(m_x.display, target, desktopGc(), &desktopImage, s.left, y0 - top, at.x + s.left,
                              at.y + y0, s.right - s.left, y1 - y0);
            }
        }
    }
    std::swap(m_pictures, after);  // the old list's memory serves the next update
}

// The rows of the image a band of the snow goes through: about
// kDesktopBandBytes, the whole image on a small screen.
int DesktopSnow::bandRows(const X11Window& w) {
    const std::size_t row = static_cast<std::size_t>(w.image->bytes_per_line);
    return static_cast<int>(std::clamp<std::size_t>(kDesktopBandBytes / row, 1, w.image->height));
}

// A place of the desktop (root coordinates) that the X server or the
// desktop program painted over: the snow there is drawn again once the
// events at hand have all been read (see redrawPaintedOver).
void DesktopSnow::snowPaintedOver(int rootX, int rootY, int width, int height) {
    if (!m_window) return;
    const LONG left = rootX - m_window->position.x, top = rootY - m_window->position.y;
    m_repainted.push_back({left, top, left + width, top + height});
}

// The snow painted over comes back now, as it was last drawn, not with the
// next update: that may be a tick away, and a picture that stays in place
// would not come back at all. After each read of the events, not each
// event: a window dragged across the snow exposes the desktop in many small
// places at a time, and the flakes under them all go up in one update.
void DesktopSnow::redrawPaintedOver() {
    if (!m_window || m_repainted.empty()) return;
    X11Window& w = *m_window;
    if (!m_fromPictures) {
        drawOnDesktop(w, {});  // from the image, which holds what shows
    } else {
        // The same pictures, less any whose cut another window's update has
        // dropped since: the plan clears those, and the next update draws them.
        std::vector<DesktopPicture>& again = m_nextPictures;
        std::vector<const CutPicture*>& cuts = m_nextCuts;
        again.clear();
        cuts.clear();
        for (const DesktopPicture& p : m_pictures) {
            if (const CutPicture* cut = m_cutPictures.kept(p.contents)) {
                again.push_back(p);
                cuts.push_back(cut);
            }
        }
        showPicturesOnDesktop(w, again, cuts);
    }
    // The server must have read the image before the next update writes to it.
    XSync(m_x.display, False);
}

// The desktop window is followed before each update (see DesktopCover::foundAnother).
bool DesktopSnow::followDesktopWindow(X11Window& w) {
    if (m_cover.foundAnother()) {
        leave(w);  // takes the snow off the root, or takes the cover away
        m_cover.takeFound();
    }
    return m_cover.ready();
}

// `w`'s snow is the one on the desktop from now on.
void DesktopSnow::takeDesktop(X11Window& w, bool fromPictures) {
    if (m_window && m_window != &w) leave(*m_window);
    m_window = &w;
    m_fromPictures = fromPictures;
}

// Handed on as pictures, the surface goes as copies of them; else as its
// changed pixels, through the image.
void DesktopSnow::present(X11Window& w, const SurfaceView& surface, const DrawnArea& drawn) {
    if (drawn.onlyPictures) {
        if (!showsPictures(w)) leave(w);  // what shows was drawn from the image
        if (!followDesktopWindow(w)) return;
        drawPicturesOnDesktop(w, drawn.pictures, surface.scale);
        XSync(m_x.display, False);
        return;
    }
    if (showsPictures(w)) leave(w);
    // Each place drawn on, now or in the surface shown, copied once: every
    // drawn place of the snow changes from one update to the next.
    const std::vector<RECT> areas = changedPlaces(w.shown, drawn, surface.width, surface.height);
    w.shown = drawn.areas();
    const MutableSurface shadow{reinterpret_cast<std::uint32_t*>(w.image->data), w.image->bytes_per_line};
    const std::vector<XRectangle> changed = copyAreas(surface, shadow, areas);
    if (!followDesktopWindow(w)) return;
    drawOnDesktop(w, changed);
    XSync(m_x.display, False);
}

// Without a compositor the server paints the root's background where a
// window left it, over the snow, unless the snow is in the cover; the
// cover's own exposures are refilled from the desktop window.
bool DesktopSnow::onExpose(const XExposeEvent& e) {
    if (e.window == m_x.root) {
        if (!m_cover.window()) snowPaintedOver(e.x, e.y, e.width, e.height);
        return true;
    }
    if (!isCover(e.window)) return false;
    m_cover.restore(e.x, e.y, e.width, e.height);
    snowPaintedOver(m_cover.origin().x + e.x, m_cover.origin().y + e.y, e.width, e.height);
    return true;
}

void DesktopSnow::onDamage(const XEvent& e) {
    if (const auto area = m_cover.onDamage(reinterpret_cast<const XDamageNotifyEvent&>(e)))
        snowPaintedOver(m_cover.origin().x + area->x, m_cover.origin().y + area->y, area->width, area->height);
}

// The desktop gets its own picture back where the snow was: the root's
// background, or the desktop window itself once the cover has gone. After
// pictures, the image is blank again and compared whole: it did not follow
// them.
void DesktopSnow::leave(X11Window& w) {
    if (!shows(w)) return;
    if (m_cover.window())
        m_cover.uncover();
    else
        XClearArea(m_x.display, m_x.root, w.position.x, w.position.y, w.width, w.height, False);
    m_window = nullptr;
    m_repainted.clear();
    if (m_fromPictures) {
        // Only the band's rows were written.
        std::fill_n(w.image->data, static_cast<std::size_t>(w.image->bytes_per_line) * bandRows(w), 0);
        w.shown = DrawnArea{};
        m_fromPictures = false;
        m_pictures.clear();
    }
}

void DesktopSnow::close() {
    m_cover.close();
    if (m_desktopGc) XFreeGC(m_x.display, m_desktopGc);
    m_desktopGc = nullptr;
    m_cutPictures.clear();
}

}  // namespace platform::x11
