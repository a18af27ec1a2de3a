/*
 * Measures the text with a Pango layout on a throwaway 1×1 surface. Then it paints the border
 * colour over a surface sized in device pixels, fills a pale inner rectangle and draws the text
 * with the same layout, which pango_cairo_update_layout has matched to the new context.
 * placeTooltip offsets the tip from the pointer, moves it above the pointer when it would run past
 * the bottom, and clamps it onto the screen.
 */
#include "core/tooltip_picture.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "imaging/device_pixels.h"

namespace platform {
namespace {
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr POINT kPointerOffset{12, 20};  // below-right, clear of the arrow cursor
}  // namespace

cairo_surface_t* drawTooltip(const std::string& text, double scale, SIZE& size) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);

    // There is one border pixel plus the padding on each side, so text of 50×14 gives a 60×20 tip.
    const int width = textWidth + 2 * (kPaddingX + 1);
    const int height = textHeight + 2 * (kPaddingY + 1);
    size = {width, height};
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, deviceSize(width, scale), deviceSize(height, scale));
    // Drawn in program pixels; Cairo and Pango put the border and the
    // glyphs on the device's pixels.
    cairo_surface_set_device_scale(surface, static_cast<double>(deviceSize(width, scale)) / width,
                                   static_cast<double>(deviceSize(height, scale)) / height);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0x76 / 255.0, 0x76 / 255.0, 0x76 / 255.0);  // the border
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

POINT placeTooltip(POINT pointer, SIZE tip, SIZE screen) {
    LONG x = pointer.x + kPointerOffset.x;
    LONG y = pointer.y + kPointerOffset.y;
    // With a screen height of 1080, a pointer y of 1070 and a 20-high tip, 1090+20 runs past the
    // bottom, so y becomes 1070-20-4 = 1046.
    if (y + tip.cy > screen.cy) y = pointer.y - tip.cy - 4;  // above the pointer where the screen ends below
    // The upper bound never drops below zero, so a tip wider than the screen lands at x 0.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, screen.cx - tip.cx));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, screen.cy - tip.cy));
    return POINT{x, y};
}

}  // namespace platform
