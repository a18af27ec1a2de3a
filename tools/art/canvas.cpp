/*
 * Builds density-aware Cairo surfaces and contexts, writes them as PNG, and supplies path helpers
 * for the art drawings. new_image gives each surface a device scale equal to its density, so
 * callers draw in picture pixels; stroke_device, density_of and snap_to_device then reach past the
 * current transformation to work on the device pixel grid, and ellipse and rounded_rect add closed
 * sub-paths to whatever path is being built.
 */
#include "art.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace art {

// Rounds half away from zero: 15 px at 1.25 is 18.75 and becomes 19.
int device_size(int size, double density) { return static_cast<int>(std::lround(size * density)); }

Surface new_image(int width, int height, double density) {
    Surface image(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, device_size(width, density), device_size(height, density)));
    cairo_surface_set_device_scale(image.get(), density, density);
    return image;
}

Context new_context(const Surface& surface) { return Context(cairo_create(surface.get())); }

std::string scaled_name(const std::string& name, double density) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "@%gx", density);
    // The name needs a dot: with none, rfind gives npos and the second substr throws
    // std::out_of_range.
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + scale + name.substr(dot);
}

void write_png(const Surface& surface, const std::string& path) {
    // Flushing first makes pending drawing reach the surface before it is read out.
    cairo_surface_flush(surface.get());
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

void set_colour(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The scale lasts only until the restore, so the unit circle is stored already squashed to rx
    // by ry and later drawing keeps the caller's matrix.
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A new sub-path keeps the first arc from being joined by a line to the current point; the
    // four quarter arcs then run clockwise from the top right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void stroke_device(cairo_t* cr, Rgb colour, double width, double alpha) {
    cairo_save(cr);
    // The path is already fixed in device space, so resetting the matrix only changes how the line
    // width is measured.
    cairo_identity_matrix(cr);
    set_colour(cr, colour, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

double density_of(cairo_t* cr) {
    double x = 1, y = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &x, &y);
    return y;
}

// Cairo's "device" space here stops short of the surface's device scale, so
// the pixel grid there lies at steps of 1 / density.
void snap_to_device(cairo_t* cr, double& x, double& y) {
    const double density = density_of(cr);
    cairo_user_to_device(cr, &x, &y);
    // At density 1.5, x 10.4 becomes 15.6, rounds to 16 and comes back as 10.667.
    x = std::round(x * density) / density;
    y = std::round(y * density) / density;
    cairo_device_to_user(cr, &x, &y);
}

void device_rectangle(cairo_t* cr, double x, double y, double w, double h) {
    // Snapping both corners, not the size, keeps each edge on a device pixel line.
    double right = x + w, bottom = y + h;
    snap_to_device(cr, x, y);
    snap_to_device(cr, right, bottom);
    cairo_rectangle(cr, x, y, right - x, bottom - y);
}

}  // namespace art
