// Tooltips: a small pale box with the text drawn by Pango, whose font
// fallback (fontconfig) finds a CJK face for texts such as "退出本程序".
#include <pango/pangocairo.h>

#include <algorithm>

#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr POINT kPointerOffset{12, 20};  // below-right, clear of the arrow cursor

// Draws the tip into a new image surface; the caller destroys it.
cairo_surface_t* renderTip(const std::string& text) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int textWidth, textHeight;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    const int width = textWidth + 2 * (kPaddingX + 1);
    const int height = textHeight + 2 * (kPaddingY + 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0x76 / 255.0, 0x76 / 255.0, 0x76 / 255.0);  // 1 px dark grey border
    cairo_paint(cr);
    cairo_rectangle(cr, 1, 1, width - 2, height - 2);
    cairo_set_source_rgb(cr, 1.0, 1.0, 0xE1 / 255.0);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 1 + kPaddingX, 1 + kPaddingY);
    pango_cairo_update_layout(cr, layout);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    g_object_unref(layout);
    cairo_surface_flush(surface);
    return surface;
}

}  // namespace

void X11Backend::showTooltip(HWND tip, const std::string& text, POINT screenPoint) {
    X11Window* w = find(tip);
    if (!w)
        return;
    cairo_surface_t* surface = renderTip(text);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);

    // Below-right of the pointer; above it where the screen ends below, and
    // always wholly on the screen.
    const SIZE screen = screenSize();
    int x = screenPoint.x + kPointerOffset.x;
    int y = screenPoint.y + kPointerOffset.y;
    if (y + height > screen.cy)
        y = screenPoint.y - height - 4;
    x = std::clamp(x, 0, std::max(0, static_cast<int>(screen.cx) - width));
    y = std::clamp(y, 0, std::max(0, static_cast<int>(screen.cy) - height));

    setTitle(w->id, text);  // lets tests find the tip by its text
    moveWindow(tip, x, y);
    const SurfaceView view{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface)),
                           cairo_image_surface_get_stride(surface), width, height};
    present(tip, view);
    cairo_surface_destroy(surface);
}

void X11Backend::hideTooltip(HWND tip) {
    X11Window* w = find(tip);
    if (!w || !w->mapped)
        return;
    XUnmapWindow(m_display, w->id);
    XFlush(m_display);
    w->mapped = false;
}

}  // namespace platform::x11
