// The application icon: a white rabbit face on a winter-blue tile with a
// snowflake. 32 and 48 px share one drawing with their own proportions, and
// the larger icons and the scalable one are the 48 px drawing enlarged; the
// 16 px icon is placed on the pixel grid by hand, so it stays crisp instead
// of being a blurred copy of the large one.

#include "art.h"

#include <cairo-svg.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace art {
namespace {

struct Plan {
    int size;
    double corner;   // tile corner radius
    double outline;  // rabbit outline width, 0 for none
    double head_x, head_y, head_rx, head_ry;
    double ear_dx, ear_top, ear_rx;  // ears: offset from the head centre, top, half width
    double ear_tilt;                 // degrees, each ear leaning outwards
    double eye_dx, eye_y, eye_r;
    double flake_x, flake_y, flake_r, flake_width;
    bool flake_branches;
};

constexpr Plan plans[] = {
    {32, 6, 1.2, 13.5, 21, 10.5, 8.5, 5, 2.5, 3, 6, 4.5, 20.5, 1.6, 26.5, 6, 4, 1.3, false},
    {48, 9, 1.5, 21, 31.5, 15.5, 12.5, 7.5, 3.5, 4.5, 9, 6.5, 30.5, 2.3, 38.5, 10, 7, 1.6, true},
};

// The 48 px plan enlarged to a larger size. Lines grow more slowly than the
// shapes, so the outline stays a fine line on a large tile.
Plan enlarged(int size) {
    const Plan& p = plans[1];
    const double k = double(size) / p.size, line_k = std::pow(k, 0.75);
    return {size,          p.corner * k,  p.outline * line_k, p.head_x * k,  p.head_y * k,
            p.head_rx * k, p.head_ry * k, p.ear_dx * k,       p.ear_top * k, p.ear_rx * k,
            p.ear_tilt,    p.eye_dx * k,  p.eye_y * k,        p.eye_r * k,   p.flake_x * k,
            p.flake_y * k, p.flake_r * k, p.flake_width * k,  true};
}

Plan plan_for(int size) {
    for (const Plan& p : plans)
        if (p.size == size) return p;
    if (size > plans[1].size) return enlarged(size);
    throw std::invalid_argument("no icon plan for " + std::to_string(size) + " px");
}

const Rgb fur = hex(0xfffaf3);
const Rgb fur_shade = hex(0xe6dccf);
const Rgb line = hex(0x6b5a50);
const Rgb pink = hex(0xf4a7b5);
const Rgb eye = hex(0x33241f);

void tile(cairo_t* cr, int size, double corner) {
    rounded_rect(cr, 0, 0, size, size, corner);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, size);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.47, 0.70, 0.95);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.22, 0.40, 0.74);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
}

void flake(cairo_t* cr, const Plan& p) {
    cairo_save(cr);
    cairo_translate(cr, p.flake_x, p.flake_y);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, p.flake_width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 6; ++k) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 0, -p.flake_r);
        if (p.flake_branches) {
            const double at = p.flake_r * 0.55, len = p.flake_r * 0.35;
            for (double side : {-1.0, 1.0}) {
                cairo_move_to(cr, 0, -at);
                cairo_line_to(cr, side * len * 0.87, -at - len * 0.5);
            }
        }
        cairo_rotate(cr, M_PI / 3);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

void ear(cairo_t* cr, const Plan& p, double side) {
    const double height = p.head_y - p.ear_top;
    cairo_save(cr);
    cairo_translate(cr, p.head_x + side * p.ear_dx, p.head_y - p.head_ry * 0.5);
    cairo_rotate(cr, side * p.ear_tilt * M_PI / 180);
    ellipse(cr, 0, -height / 2 + p.head_ry * 0.25, p.ear_rx, height / 2);
    set_colour(cr, fur);
    cairo_fill_preserve(cr);
    if (p.outline > 0) stroke_device(cr, line, p.outline);
    cairo_new_path(cr);
    ellipse(cr, 0, -height / 2 + p.head_ry * 0.35, p.ear_rx * 0.45, height / 2 - p.ear_rx);
    set_colour(cr, pink);
    cairo_fill(cr);
    cairo_restore(cr);
}

void face(cairo_t* cr, const Plan& p) {
    ellipse(cr, p.head_x, p.head_y, p.head_rx, p.head_ry);
    cairo_pattern_t* shade = cairo_pattern_create_radial(p.head_x - p.head_rx * 0.3, p.head_y - p.head_ry * 0.4, 0,
                                                         p.head_x, p.head_y, p.head_rx * 1.1);
    cairo_pattern_add_color_stop_rgb(shade, 0.5, fur.r, fur.g, fur.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, fur_shade.r, fur_shade.g, fur_shade.b);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    if (p.outline > 0) stroke_device(cr, line, p.outline);
    cairo_new_path(cr);

    set_colour(cr, eye);
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, p.head_x + side * p.eye_dx, p.eye_y, p.eye_r, p.eye_r * 1.15);
        cairo_fill(cr);
    }
    const double cheek_y = p.eye_y + p.eye_r * 1.6;
    for (double side : {-1.0, 1.0}) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, p.head_x + side * p.eye_dx - p.eye_r * 0.35, p.eye_y - p.eye_r * 0.4, p.eye_r * 0.42, 0,
                  2 * M_PI);
        cairo_fill(cr);
        set_colour(cr, pink, 0.6);
        ellipse(cr, p.head_x + side * (p.eye_dx + p.eye_r * 1.4), cheek_y, p.eye_r * 1.1, p.eye_r * 0.65);
        cairo_fill(cr);
    }
    const double nose_y = p.eye_y + p.eye_r * 1.3;
    set_colour(cr, hex(0xe27a8e));
    ellipse(cr, p.head_x, nose_y, p.eye_r * 0.7, p.eye_r * 0.5);
    cairo_fill(cr);
    cairo_move_to(cr, p.head_x - p.eye_r * 0.9, nose_y + p.eye_r * 0.6);
    cairo_curve_to(cr, p.head_x - p.eye_r * 0.4, nose_y + p.eye_r * 1.1, p.head_x, nose_y + p.eye_r, p.head_x,
                   nose_y + p.eye_r * 0.45);
    cairo_curve_to(cr, p.head_x, nose_y + p.eye_r, p.head_x + p.eye_r * 0.4, nose_y + p.eye_r * 1.1,
                   p.head_x + p.eye_r * 0.9, nose_y + p.eye_r * 0.6);
    stroke_device(cr, line, p.outline * 0.8);
}

// 16 px: two upright ears, a round face with single-pixel eyes and nose, and
// a tiny star of snow in the corner, every edge on whole pixels.
Surface small_icon() {
    Surface image = new_image(16, 16, 1);
    Context context = new_context(image);
    cairo_t* cr = context.get();
    tile(cr, 16, 3);

    cairo_set_source_rgb(cr, 1, 1, 1);
    // The snow: a plus with a lighter cross over it.
    cairo_rectangle(cr, 13, 1, 1, 5);
    cairo_rectangle(cr, 11, 3, 5, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    for (auto [x, y] : {std::pair{12, 2}, {14, 2}, {12, 4}, {14, 4}}) cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);

    set_colour(cr, fur);
    rounded_rect(cr, 3, 1, 3, 9, 1.5);
    rounded_rect(cr, 9, 1, 3, 9, 1.5);
    cairo_fill(cr);
    set_colour(cr, pink);
    cairo_rectangle(cr, 4, 3, 1, 5);
    cairo_rectangle(cr, 10, 3, 1, 5);
    cairo_fill(cr);
    ellipse(cr, 7.5, 11, 5.5, 4.3);
    set_colour(cr, fur);
    cairo_fill(cr);
    set_colour(cr, eye);
    cairo_rectangle(cr, 5, 10, 1, 2);
    cairo_rectangle(cr, 10, 10, 1, 2);
    cairo_fill(cr);
    set_colour(cr, hex(0xe27a8e));
    cairo_rectangle(cr, 7, 12, 2, 1);
    cairo_fill(cr);
    return image;
}

void paint_icon(cairo_t* cr, const Plan& p) {
    tile(cr, p.size, p.corner);
    flake(cr, p);
    ear(cr, p, -1);
    ear(cr, p, 1);
    face(cr, p);
}

}  // namespace

Surface draw_app_icon(int size) {
    if (size == 16) return small_icon();
    const Plan p = plan_for(size);
    Surface image = new_image(size, size, 1);
    paint_icon(new_context(image).get(), p);
    return image;
}

void write_app_icon_svg(int size, const std::string& path) {
    Surface svg(cairo_svg_surface_create(path.c_str(), size, size));
    cairo_svg_surface_set_document_unit(svg.get(), CAIRO_SVG_UNIT_PX);
    paint_icon(new_context(svg).get(), plan_for(size));
    cairo_surface_finish(svg.get());
    if (cairo_surface_status(svg.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
}

}  // namespace art
