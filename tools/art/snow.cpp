// Snowflakes: six-armed crystals built from one arm description repeated
// every 60 degrees, white with a soft glow; and the two round glows.

#include "art.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace art {
namespace {

constexpr int flake_size = 40;

// Side branches leave the arm in pairs, mirrored about it.
struct Branch {
    double at;      // distance from the centre along the arm, px
    double length;  // px
    double angle;   // degrees off the arm, towards its tip
};

enum class Tip { none, ball, diamond };

using Outline = std::vector<std::pair<double, double>>;  // (across, out) in arm space

struct Flake {
    double arm;    // tip distance from the centre, px
    double width;  // line width of arm and branches
    std::vector<Branch> branches = {};
    Tip tip = Tip::none;
    double tip_size = 0;
    Outline blade = {};  // filled shape around each arm, if any
    double blade_alpha = 1;
    double plate = 0;        // radius of a hexagonal plate outline
    double plate_alpha = 0;  // fill inside the plate
    double hub = 0;          // radius of a solid hexagon at the centre
    double needle = 0;       // short spokes between the arms
    Rgb core = hex(0xffffff);
    Rgb glow = hex(0xdceaff);
};

const Flake& flake(int number) {
    static const Flake flakes[] = {
        // 01 a classic dendrite
        {.arm = 14.5, .width = 1.6, .branches = {{5, 4.5, 60}, {9, 3.6, 60}, {12, 2, 60}}, .hub = 2.4},
        // 02 a bluish hexagonal plate with beaded arms
        {.arm = 13.5,
         .width = 1.4,
         .branches = {{10.5, 2.4, 60}},
         .tip = Tip::ball,
         .tip_size = 1.7,
         .plate = 7.5,
         .plate_alpha = 0.35,
         .hub = 2.2,
         .core = hex(0xd6e8ff),
         .glow = hex(0x7fb2ff)},
        // 05 fern-like arms, branches thinning towards the tip
        {.arm = 15, .width = 1.1, .branches = {{4, 3.4, 40}, {7, 4.4, 40}, {10, 3.4, 40}, {12.6, 2, 40}}, .hub = 1.6},
        // 06 a six-pointed star with a ribbed centre
        {.arm = 15, .width = 1.0, .blade = {{-3.2, 1.8}, {0, 15}, {3.2, 1.8}}, .blade_alpha = 0.8, .hub = 3.5},
        // 07 a stellar crystal with rounded tips
        {.arm = 13, .width = 1.7, .branches = {{7, 3.4, 45}}, .tip = Tip::ball, .tip_size = 2.1, .hub = 2.6},
        // 08 a sectored plate: broad translucent arms with ridges
        {.arm = 14.5,
         .width = 1.1,
         .branches = {{6, 3.4, 60}, {9.5, 2.8, 60}},
         .blade = {{-4.6, 2.4}, {-4, 10}, {0, 14.5}, {4, 10}, {4.6, 2.4}},
         .blade_alpha = 0.5,
         .hub = 1.6},
        // 09 forked arms
        {.arm = 13, .width = 1.7, .branches = {{5.5, 3, 45}, {10, 5, 30}}, .hub = 2.2},
        // 10 a dendrite grown from a plate
        {.arm = 15,
         .width = 1.4,
         .branches = {{9.5, 4, 60}, {12.5, 2.4, 60}},
         .plate = 6,
         .plate_alpha = 0.5,
         .hub = 1.5},
        // 11 a ring with diamond tips and needles between the arms
        {.arm = 12, .width = 1.4, .tip = Tip::diamond, .tip_size = 3, .plate = 4, .needle = 7},
        // 12 a twelve-pointed star: forked arms with long needles between
        {.arm = 15, .width = 1.3, .branches = {{11, 3.6, 35}}, .plate = 3, .needle = 9.5},
    };
    const int index[] = {0, 1, -1, -1, 2, 3, 4, 5, 6, 7, 8, 9};
    if (number < 1 || number > 12 || index[number - 1] < 0)
        throw std::invalid_argument("no snowflake number " + std::to_string(number));
    return flakes[index[number - 1]];
}

void hexagon(cairo_t* cr, double radius) {
    cairo_new_sub_path(cr);
    for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3;
        cairo_line_to(cr, radius * std::sin(a), -radius * std::cos(a));
    }
    cairo_close_path(cr);
}

// The line work of one arm, pointing up (negative y).
void arm_lines(cairo_t* cr, const Flake& f) {
    cairo_move_to(cr, 0, -f.plate);
    cairo_line_to(cr, 0, -f.arm);
    for (const Branch& b : f.branches) {
        const double a = b.angle * M_PI / 180;
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, 0, -b.at);
            cairo_line_to(cr, side * b.length * std::sin(a), -b.at - b.length * std::cos(a));
        }
    }
}

// The solid parts of one arm: its blade and tip ornament.
void arm_solids(cairo_t* cr, const Flake& f) {
    if (f.tip == Tip::ball) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, -f.arm, f.tip_size, 0, 2 * M_PI);
    } else if (f.tip == Tip::diamond) {
        const double s = f.tip_size;
        cairo_move_to(cr, 0, -f.arm - s);
        cairo_line_to(cr, s * 0.6, -f.arm);
        cairo_line_to(cr, 0, -f.arm + s);
        cairo_line_to(cr, -s * 0.6, -f.arm);
        cairo_close_path(cr);
    }
}

void each_arm(cairo_t* cr, void (*part)(cairo_t*, const Flake&), const Flake& f) {
    for (int k = 0; k < 6; ++k) {
        cairo_save(cr);
        cairo_rotate(cr, k * M_PI / 3);
        part(cr, f);
        cairo_restore(cr);
    }
}

void blade(cairo_t* cr, const Flake& f) {
    cairo_new_sub_path(cr);
    for (auto [across, out] : f.blade) cairo_line_to(cr, across, -out);
    cairo_close_path(cr);
}

void needle(cairo_t* cr, const Flake& f) {
    cairo_rotate(cr, M_PI / 6);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, -f.needle);
}

// Draws the whole crystal, every part fattened by `grow` px. The glow is the
// same drawing grown and faint; the crisp crystal is drawn with grow = 0.
void crystal(cairo_t* cr, const Flake& f, double grow, bool translucent_parts) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto fill_and_grow = [&](double alpha) {
        cairo_push_group(cr);
        cairo_fill_preserve(cr);
        if (grow > 0) {
            cairo_set_line_width(cr, grow * 2);
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, translucent_parts ? alpha : 1.0);
    };
    // Plate and blades first, so the line work lies crisp over their fill.
    if (!f.blade.empty()) {
        each_arm(cr, blade, f);
        fill_and_grow(f.blade_alpha);
    }
    if (f.plate > 0 && f.plate_alpha > 0) {
        hexagon(cr, f.plate);
        fill_and_grow(f.plate_alpha);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, f.width + grow * 2);
    each_arm(cr, arm_lines, f);
    if (f.needle > 0) each_arm(cr, needle, f);
    if (f.plate > 0) hexagon(cr, f.plate);
    cairo_stroke(cr);
    each_arm(cr, arm_solids, f);
    if (f.hub > 0) hexagon(cr, f.hub);
    cairo_fill_preserve(cr);
    if (grow > 0) {
        cairo_set_line_width(cr, grow * 2);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

// Paints the crystal's shape in one colour at one alpha: each layer is drawn
// opaque into its own group first, so overlapping parts do not stack up.
void layer(cairo_t* cr, const Flake& f, double grow, Rgb colour, double alpha) {
    cairo_push_group(cr);
    crystal(cr, f, grow, grow == 0);
    cairo_pop_group_to_source(cr);
    // Tint the white layer: its alpha becomes a mask for the colour.
    cairo_pattern_t* mask = cairo_pattern_reference(cairo_get_source(cr));
    set_colour(cr, colour, alpha);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

// The middle of the picture's device pixels, in user space: where the
// picture turns about.
double centre(const Surface& image, double density) { return cairo_image_surface_get_width(image.get()) / density / 2; }

}  // namespace

Surface draw_snowflake(int number, double density) {
    const Flake& f = flake(number);
    Surface image = new_image(flake_size, flake_size, density);
    Context context = new_context(image);
    cairo_t* cr = context.get();
    const double c = centre(image, density);
    cairo_translate(cr, c, c);
    layer(cr, f, 2.8, f.glow, 0.08);
    layer(cr, f, 1.6, f.glow, 0.16);
    layer(cr, f, 0.7, f.core, 0.32);
    layer(cr, f, 0, f.core, 1.0);
    return image;
}

Surface draw_glow(int size, double density) {
    Surface image = new_image(size, size, density);
    Context context = new_context(image);
    cairo_t* cr = context.get();
    const double c = centre(image, density);
    // Falls to nothing one pixel inside the edge, so the border stays clear.
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c - 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.0, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(glow, 0.25, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(glow, 0.6, 0.92, 0.96, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(glow, 1.0, 0.92, 0.96, 1, 0.0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    return image;
}

}  // namespace art
