// The hover panel: a dark translucent card with a title strip carrying the
// window title and three white icons (message, home, close).

#include "art.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace art {
namespace {

constexpr int width = 400;
constexpr int height = 240;
constexpr int strip_height = 30;
constexpr double corner_radius = 8;
constexpr int strip_alpha = 149;
constexpr int body_alpha = 115;
constexpr int icon_top = 6;
constexpr int icon_left[] = {339, 359, 379};

constexpr const char* title = "雪花动画";
constexpr const char* title_family = "WenQuanYi Micro Hei";

// Lays out the title in our CJK face. Fontconfig quietly substitutes another
// face when the one asked for is missing, which would bake boxes or a foreign
// look into the picture, so a missing face stops the generator instead.
PangoLayout* title_layout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);

    // Fixed rendering options, so the bytes do not depend on the desktop's
    // font settings: greyscale antialiasing, no hinting.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);

    PangoFontDescription* wanted = pango_font_description_from_string(title_family);
    pango_font_description_set_weight(wanted, PANGO_WEIGHT_BOLD);
    pango_font_description_set_absolute_size(wanted, 13 * PANGO_SCALE);
    pango_layout_set_font_description(layout, wanted);
    pango_layout_set_text(layout, title, -1);

    PangoFont* font = pango_context_load_font(context, wanted);
    PangoFontDescription* got = font ? pango_font_describe(font) : nullptr;
    const std::string family = got ? pango_font_description_get_family(got) : "";
    if (got) pango_font_description_free(got);
    if (font) g_object_unref(font);
    pango_font_description_free(wanted);

    if (family != title_family || pango_layout_get_unknown_glyphs_count(layout) != 0) {
        g_object_unref(layout);
        throw std::runtime_error(std::string("the title needs the font \"") + title_family +
                                 "\" (Debian package fonts-wqy-microhei); fontconfig offered \"" + family + "\"");
    }
    return layout;
}

// The strip's lower edge, on the device pixel grid.
double strip_bottom(cairo_t* cr) {
    double x = 0, y = strip_height;
    snap_to_device(cr, x, y);
    return y;
}

void draw_title(cairo_t* cr) {
    PangoLayout* layout = title_layout(cr);
    // Centre the glyphs' ink in the strip on whole device pixels: the ink box
    // rounded out to device pixels, the rows left above and below shared out.
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const double d = density_of(cr);
    const double top = std::floor(d * ink.y / PANGO_SCALE);
    const double bottom = std::ceil(d * (ink.y + ink.height) / PANGO_SCALE);
    const double strip = d * strip_bottom(cr);
    cairo_move_to(cr, std::round(10 * d) / d, (std::round((strip - (bottom - top)) / 2) - top) / d);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Each icon draws in a 16 x 16 box with its origin at the box's top-left.
// Holes are cleared out of the icon's own layer, so the strip shows through.

void message_icon(cairo_t* cr) {
    // A round bubble with its tail at the lower left, three dots inside.
    cairo_arc(cr, 8.5, 7, 6.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_move_to(cr, 3.2, 9.5);
    cairo_line_to(cr, 1.5, 15);
    cairo_line_to(cr, 7.5, 12.8);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    for (double x : {5.0, 8.5, 12.0}) {
        cairo_arc(cr, x, 7, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void home_icon(cairo_t* cr) {
    cairo_move_to(cr, 0.5, 8);
    cairo_line_to(cr, 8, 0.5);
    cairo_line_to(cr, 15.5, 8);
    cairo_close_path(cr);
    device_rectangle(cr, 3, 7, 10, 8);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    device_rectangle(cr, 7, 10, 2, 5);
    cairo_fill(cr);
}

void close_icon(cairo_t* cr) {
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 3.5, 3.5);
    cairo_line_to(cr, 12.5, 12.5);
    cairo_move_to(cr, 12.5, 3.5);
    cairo_line_to(cr, 3.5, 12.5);
    cairo_stroke(cr);
}

void draw_icon(cairo_t* cr, int left, void (*icon)(cairo_t*)) {
    cairo_save(cr);
    // The box starts on a device pixel corner, so its straight edges stay
    // crisp at any density.
    double x = left, y = icon_top;
    snap_to_device(cr, x, y);
    cairo_translate(cr, x, y);
    cairo_rectangle(cr, 0, 0, 16, 16);
    cairo_clip(cr);
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    icon(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

Surface draw_panel(double density) {
    Surface image = new_image(width, height, density);
    Context context = new_context(image);
    cairo_t* cr = context.get();

    // Two flat fills under one rounded clip: the split at the strip's edge
    // falls on a device pixel boundary, so each part keeps an exact alpha.
    const double split = strip_bottom(cr);
    rounded_rect(cr, 0, 0, width, height, corner_radius);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, strip_alpha / 255.0);
    cairo_rectangle(cr, 0, 0, width, split);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, body_alpha / 255.0);
    cairo_rectangle(cr, 0, split, width, height - split);
    cairo_fill(cr);

    draw_title(cr);
    draw_icon(cr, icon_left[0], message_icon);
    draw_icon(cr, icon_left[1], home_icon);
    draw_icon(cr, icon_left[2], close_icon);
    return image;
}

}  // namespace art
