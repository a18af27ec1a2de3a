// Without a compositing manager the overlay's snow is drawn on the desktop
// itself (the root window), behind the other windows, as peer snow programs
// do. A screen-sized window shaped to hundreds of flakes would make the X
// server repaint what each new shape uncovers, clipped against thousands of
// rectangles, on every update: the cost grows with the square of the
// flakes' rows. On the root only the places that changed are repainted.
#include <bit>

#include "x11/x11_platform.h"

namespace platform::x11 {

// Our pixels go up as they are, less their alpha, on the usual 24-bit
// TrueColor desktop stored 32 bits a pixel.
bool X11Backend::desktopTakesOurPixels() {
    if (m_desktopPixels < 0) {
        const Visual* visual = DefaultVisual(m_display, m_screen);
        bool fourBytes = false;
        int count = 0;
        if (XPixmapFormatValues* formats = XListPixmapFormats(m_display, &count)) {
            for (int i = 0; i < count; ++i)
                fourBytes = fourBytes || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
            XFree(formats);
        }
        m_desktopPixels = fourBytes && DefaultDepth(m_display, m_screen) == 24 && visual->red_mask == 0xff0000 &&
                          visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    }
    return m_desktopPixels == 1;
}

void X11Backend::drawOnDesktop(X11Window& w, const std::vector<XRectangle>& changed) {
    if (w.mapped) {
        XUnmapWindow(m_display, w.id);
        w.mapped = false;
    }
    if (!m_desktopGc) m_desktopGc = XCreateGC(m_display, m_root, 0, nullptr);
    std::vector<XRectangle> areas = changed;
    if (!w.onDesktop) {
        areas = {{0, 0, static_cast<unsigned short>(w.image->width), static_cast<unsigned short>(w.image->height)}};
        w.onDesktop = true;
    }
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
        XClearArea(m_display, m_root, x, y, r.width, r.height, False);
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
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, m_screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(straight.data()), r.width, r.height, 32, 0);
        if (!image) continue;
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        XSetClipRectangles(m_display, m_desktopGc, x, y, const_cast<XRectangle*>(flakes.data()),
                           static_cast<int>(flakes.size()), YXBanded);
        XPutImage(m_display, m_root, m_desktopGc, image, 0, 0, x, y, r.width, r.height);
        image->data = nullptr;  // the pixels are the vector's
        XDestroyImage(image);
    }
}

// The desktop gets its own picture back where the snow was.
void X11Backend::leaveDesktop(X11Window& w) {
    if (!w.onDesktop) return;
    XClearArea(m_display, m_root, w.position.x, w.position.y, w.width, w.height, False);
    w.onDesktop = false;
}

}  // namespace platform::x11
