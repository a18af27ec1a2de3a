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

// A transparent ARGB32 surface for a picture of width x height pixels at a
// pixel density: lround(width * density) x lround(height * density) device
// pixels, with that density as its Cairo device scale, so the same drawing
// code draws every density in the picture's own pixels.
Surface new_image(int width, int height, double density);
// The size of a picture at a density, in device pixels (round half away from
// zero, as the program sizes what it loads).
int device_size(int size, double density);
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
// Strokes the current path with a width in the picture's pixels, whatever the
// current transformation, so squashed or scaled shapes keep an even outline.
void stroke_device(cairo_t* cr, Rgb colour, double width, double alpha = 1.0);

// Device pixels per picture pixel on the surface being drawn.
double density_of(cairo_t* cr);
// Lines tuned to fall on pixel edges must fall on the edges of the pixels
// being drawn, whatever the density: these move a point of user space to the
// nearest device pixel corner. Only for upright transformations.
void snap_to_device(cairo_t* cr, double& x, double& y);
// A rectangle whose corners are snapped to device pixel corners.
void device_rectangle(cairo_t* cr, double x, double y, double w, double h);

// The densities the pictures are drawn at besides 1x, each written beside
// the 1x picture under scaled_name(). Every picture is drawn at 2x; at the
// common fractional scales the program draws the 2x rabbits and flakes down
// (the flakes are scaled and turned at run time anyway, and the rabbits' soft
// shapes come out all but equal), while the panel is drawn at each of them
// too: drawn down, its strip's edge and its icons' straight walls fall
// between device pixels and blur, and the panel costs little to carry.
// (`--target art-scales` measures both ways.)
constexpr double denser_scales[] = {2};
constexpr double panel_scales[] = {1.25, 1.5, 1.75};
// "Rabbit01.png" at 2 is "Rabbit01@2x.png", at 1.5 "Rabbit01@1.5x.png".
std::string scaled_name(const std::string& name, double density);

// A named picture, as the contact sheet shows it.
struct Picture {
    std::string name;
    Surface image;
};

// The pictures the program loads, at a pixel density (1 for the pictures it
// names, more for the denser drawings beside them).
Surface draw_panel(double density);
constexpr int rabbit_frames = 10;
Surface draw_rabbits(int frame, double density);     // frame 1..rabbit_frames
Surface draw_snowflake(int number, double density);  // 1, 2, 5..12
Surface draw_glow(int size, double density);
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
