/*
 * Paints a desktop backdrop straight into a headless Image by wrapping its pixel buffer as a cairo
 * ARGB32 surface. The scene is built back to front: sky gradient, moon and halo, three hills, a
 * cabin, then a dark panel across the bottom. DrawPointer wraps an existing image the same way and
 * draws an arrow onto it.
 */
#include "backdrop.h"

#include <cairo.h>

#include <cmath>

namespace {

cairo_surface_t* wrap(platform::headless::Image& image) {
    // No copy is made: cairo writes into image.pixels with a stride of width * 4 bytes, so the
    // buffer must hold width * height four-byte pixels and outlive the surface.
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels.data()),
                                               CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
}

void hill(cairo_t* cr, int width, double base, double amplitude, double phase, double r, double g, double b) {
    cairo_move_to(cr, 0, base);
    // Samples every 8 px and mixes two sines 0.6 to 0.4, so the ridge stays within amplitude of
    // base. For example, x = 0 and phase 0.3 gives 0.6·sin 0.3 + 0.4·sin 0.6 ≈ 0.40, which puts
    // the ridge about 16 px above base when amplitude is 40.
    for (int x = 0; x <= width; x += 8)
        cairo_line_to(cr, x,
                      base - amplitude * (0.6 * std::sin(x / 230.0 + phase) + 0.4 * std::sin(x / 97.0 + 2 * phase)));
    // Drops far below the picture so the fill covers everything under the ridge.
    cairo_line_to(cr, width, 10000);
    cairo_line_to(cr, 0, 10000);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
}

}  // namespace

platform::headless::Image DrawBackdrop(int width, int height, int panelHeight) {
    platform::headless::Image image{width, height, {}};
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    cairo_surface_t* surface = wrap(image);
    cairo_t* cr = cairo_create(surface);

    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.10, 0.13, 0.30);
    cairo_pattern_add_color_stop_rgb(sky, 0.6, 0.33, 0.36, 0.58);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.62, 0.55, 0.66);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // A low moon with a soft halo.
    cairo_pattern_t* halo =
        cairo_pattern_create_radial(width * 0.18, height * 0.22, 0, width * 0.18, height * 0.22, 90);
    cairo_pattern_add_color_stop_rgba(halo, 0.0, 1, 0.98, 0.9, 0.55);
    cairo_pattern_add_color_stop_rgba(halo, 1.0, 1, 0.98, 0.9, 0.0);
    cairo_set_source(cr, halo);
    // Painting the whole surface only tints within 90 px, because the outer stop is fully
    // transparent.
    cairo_paint(cr);
    cairo_pattern_destroy(halo);
    cairo_arc(cr, width * 0.18, height * 0.22, 26, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.99, 0.97, 0.88);
    cairo_fill(cr);

    // Nearer hills come later and lower, covering the foot of the ones behind.
    hill(cr, width, height * 0.62, 40, 0.3, 0.30, 0.33, 0.50);
    hill(cr, width, height * 0.74, 30, 1.9, 0.80, 0.84, 0.92);  // snow-covered slopes
    hill(cr, width, height * 0.86, 18, 4.1, 0.91, 0.93, 0.97);

    // A cabin with lit windows on the middle slope.
    double cx = width * 0.42, cy = height * 0.70;
    cairo_rectangle(cr, cx, cy, 70, 44);
    cairo_set_source_rgb(cr, 0.35, 0.22, 0.17);
    cairo_fill(cr);
    cairo_move_to(cr, cx - 10, cy);
    cairo_line_to(cr, cx + 35, cy - 30);
    cairo_line_to(cr, cx + 80, cy);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.93, 0.95, 0.99);
    cairo_fill(cr);
    for (double wx : {cx + 10, cx + 44}) {
        cairo_rectangle(cr, wx, cy + 12, 16, 14);
        cairo_set_source_rgb(cr, 1.0, 0.82, 0.42);
        cairo_fill(cr);
    }

    // The desktop's panel.
    cairo_rectangle(cr, 0, height - panelHeight, width, panelHeight);
    // Alpha 0.92 lets the scene show faintly through the panel.
    cairo_set_source_rgba(cr, 0.08, 0.09, 0.12, 0.92);
    cairo_fill(cr);

    cairo_destroy(cr);
    // Flushing makes sure all drawing has reached image.pixels before the surface is released and
    // the image returned.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return image;
}

void DrawPointer(platform::headless::Image& image, int x, int y) {
    cairo_surface_t* surface = wrap(image);
    cairo_t* cr = cairo_create(surface);
    // The half-pixel offset puts the 1 px outline on pixel centres so it stays sharp, with the
    // arrow's tip at (x, y).
    cairo_translate(cr, x + 0.5, y + 0.5);
    const double arrow[][2] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
    cairo_move_to(cr, arrow[0][0], arrow[0][1]);
    for (const auto& p : arrow) cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}
