// Shared pieces of the art generator: owning handles for Cairo objects,
// colours, and the drawing entry points of each image family.
#pragma once

#include <cairo.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace art {

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// A transparent ARGB32 surface of the given size.
Surface new_image(int width, int height);
Context new_context(const Surface& surface);
// Writes the surface as an RGBA PNG; throws with the path on failure.
void write_png(const Surface& surface, const std::string& path);

struct Rgb {
    double r, g, b;
};
// 0xRRGGBB to a Cairo colour.
constexpr Rgb hex(unsigned v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }
void set_colour(cairo_t* cr, Rgb c, double alpha = 1.0);

// Path helpers.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
// Strokes the current path with a width in device pixels, whatever the
// current transformation, so squashed or scaled shapes keep an even outline.
void stroke_device(cairo_t* cr, Rgb colour, double width, double alpha = 1.0);

// A named picture, as the contact sheet shows it.
struct Picture {
    std::string name;
    Surface image;
};

Surface draw_panel();
constexpr int rabbit_frames = 10;
Surface draw_rabbits(int frame);     // frame 1..rabbit_frames
Surface draw_snowflake(int number);  // 1, 2, 5..12
Surface draw_glow(int size);
Surface draw_app_icon(int size);  // 16, 32, 48, or larger
// The icon as an SVG document of the given size in pixels, drawn with paths
// and gradients only, so it scales to any size.
void write_app_icon_svg(int size, const std::string& path);

// One step of the rabbit loop: which frame, held for how many 10 ms ticks.
struct Step {
    int frame;
    int ticks;
};
const std::vector<Step>& rabbit_loop();

void write_contact_sheet(const std::vector<Picture>& pictures, const std::string& path);
void write_rabbit_gif(std::span<const Picture> frames, const std::string& path);

}  // namespace art
