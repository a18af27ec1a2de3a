// Tooltips: override-redirect windows showing the shared tip picture.
#include "core/tooltip_picture.h"
#include "x11/x11_platform.h"

namespace platform::x11 {

void X11Backend::showTooltip(HWND tip, const std::string& text, POINT screenPoint) {
    X11Window* w = find(tip);
    if (!w)
        return;
    cairo_surface_t* surface = drawTooltip(text);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The tooltip's size is taken from the drawn surface before the tooltip is placed, so
    // placeTooltip can fit the whole tooltip within the screen.
    const POINT at = placeTooltip(screenPoint, SIZE{width, height}, screenSize());

    setTitle(w->id, text);  // lets tests find the tip by its text
    moveWindow(tip, at.x, at.y);
    // The stride is passed as Cairo reports it, since image rows may be padded past width times
    // four bytes.
    const SurfaceView view{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface)),
                           cairo_image_surface_get_stride(surface), width, height};
    present(tip, view);
    // The surface is destroyed only after present has read its pixels.
    cairo_surface_destroy(surface);
}

void X11Backend::hideTooltip(HWND tip) {
    X11Window* w = find(tip);
    // Hiding a tooltip that is unknown or already unmapped does nothing, so it may be called
    // repeatedly.
    if (!w || !w->mapped)
        return;
    XUnmapWindow(m_display, w->id);
    XFlush(m_display);
    w->mapped = false;
}

}  // namespace platform::x11
