// The rabbit family: two grown-ups and two little ones standing along the
// bottom of a 400 x 210 frame, in ten poses that loop as a hop and a wave.
//
// Each rabbit is drawn front-on from a few soft shapes (ears, body, feet,
// head, paws) in its own unit space: origin on the ground under its middle,
// y up the screen negative, a grown-up about 180 units tall to the ear tips.

#include "art.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace art {
namespace {

constexpr int width = 400;
constexpr int height = 210;
// Where the feet rest, above the picture's lower edge: their outline's lower
// edge lands in the last row.
constexpr double ground_above_bottom = 1.4;

struct Look {
    double x;      // centre in the frame, px
    double scale;  // px per unit
    double head;   // head size relative to a grown-up's
    double ears;   // ear length relative to a grown-up's
    double line;   // outline width, px
    Rgb fur, light, shade, outline, belly, inner_ear;
    int floppy;  // which ear tip flops over: -1 left, 1 right, 0 neither
    bool bow;
};

enum class Eyes { open, happy };

struct Pose {
    double lift;          // px above the ground
    double stretch;       // height factor; the width gives way to keep the volume
    double ear_l, ear_r;  // degrees leaning outwards from upright
    double arm_l, arm_r;  // degrees raised outwards from hanging straight down
    double tilt;          // head tilt, degrees clockwise
    Eyes eyes;
    bool mouth_open;
    bool airborne;  // feet dangle instead of resting flat

    // The same pose seen in a mirror, for the rabbits on the right.
    Pose mirrored() const {
        Pose p = *this;
        std::swap(p.ear_l, p.ear_r);
        std::swap(p.arm_l, p.arm_r);
        p.tilt = -tilt;
        return p;
    }
};

const Rgb eye_colour = hex(0x3a2722);
const Rgb nose_colour = hex(0xe7788c);
const Rgb cheek_colour = hex(0xff8ca3);
const Rgb mouth_colour = hex(0x8e3a45);
const Rgb tongue_colour = hex(0xf28a9a);
const Rgb pad_colour = hex(0xf7b2bf);
const Rgb bow_colour = hex(0xee5f86);

// Left to right: a cream grown-up, a caramel little one, a white little one
// with a bow, a light-brown grown-up.
const Look family[] = {
    {78, 0.92, 1.0, 1.0, 2.2, hex(0xfff6ea), hex(0xffffff), hex(0xe0cdb8), hex(0x8a6f5c), hex(0xffffff), hex(0xf6b4c0),
     0, false},
    {168, 0.64, 1.14, 0.88, 1.8, hex(0xeec79b), hex(0xfae2c4), hex(0xcc9a6b), hex(0x7f5637), hex(0xfcefdf),
     hex(0xf1a0ae), -1, false},
    {242, 0.64, 1.14, 0.88, 1.8, hex(0xfffdfb), hex(0xffffff), hex(0xe4dcd6), hex(0x8a7b72), hex(0xffffff),
     hex(0xf8b8c3), 0, true},
    {324, 0.92, 1.0, 1.0, 2.2, hex(0xd7a676), hex(0xeac59c), hex(0xae7d50), hex(0x6a452b), hex(0xf5e2cb), hex(0xe698a6),
     1, false},
};

// The poses of the left grown-up and the left little one in each frame; the
// two on the right take the mirrored poses.
struct FramePoses {
    Pose grown, little;
};

// clang-format off
const FramePoses poses[] = {
    // 01 sitting at rest, paws folded, heads leaning in
    {{0, 1.0, 10, 10, -28, -28, 3, Eyes::open, false, false},
     {0, 1.0, 12, 14, -28, -28, 7, Eyes::open, false, false}},
    // 02 crouched to spring, ears pressed back
    {{0, 0.88, 30, 30, -12, -12, 0, Eyes::open, false, false},
     {0, 0.86, 36, 36, -12, -12, 0, Eyes::open, false, false}},
    // 03 rising, ears streaming out
    {{10, 1.07, 26, 26, 30, 30, 0, Eyes::open, true, true},
     {20, 1.08, 30, 30, 40, 40, 0, Eyes::open, true, true}},
    // 04 top of the hop, paws flung wide
    {{18, 1.04, 10, 10, 75, 75, 0, Eyes::happy, true, true},
     {34, 1.04, 10, 10, 95, 95, 0, Eyes::happy, true, true}},
    // 05 dropping, ears swept up
    {{8, 1.06, 0, 0, 50, 50, 0, Eyes::open, true, true},
     {16, 1.07, -2, -2, 60, 60, 0, Eyes::open, true, true}},
    // 06 landed and delighted
    {{0, 0.97, 14, 14, 22, 22, 4, Eyes::happy, true, false},
     {0, 0.96, 16, 16, 28, 28, 8, Eyes::happy, true, false}},
    // 07 a grown-up paw goes up to wave; the little ones cheer
    {{0, 1.0, 4, 18, 140, -24, -6, Eyes::open, true, false},
     {0, 1.0, 10, 10, 105, 105, 0, Eyes::open, true, false}},
    // 08 the wave swings out; the little ones bounce
    {{0, 1.0, 20, 8, 120, -24, -9, Eyes::happy, true, false},
     {8, 1.04, 2, 2, 125, 125, 6, Eyes::open, true, true}},
    // 09 the wave swings back in
    {{0, 1.0, 6, 14, 158, -24, -2, Eyes::open, true, false},
     {0, 0.94, 20, 20, 95, 95, -5, Eyes::happy, true, false}},
};
// clang-format on

// Frame 10 swings the wave out again: it is frame 08 drawn once more, so
// the two files come out byte for byte the same.
const FramePoses& poses_of(int frame) {
    if (frame < 1 || frame > rabbit_frames) throw std::invalid_argument("no rabbit frame " + std::to_string(frame));
    return poses[frame == 10 ? 8 - 1 : frame - 1];
}

double radians(double degrees) { return degrees * M_PI / 180; }

// Fills the current path with a soft radial shading over the ellipse
// (cx, cy, rx, ry): lit from the upper left, darker towards the rim.
void fill_shaded(cairo_t* cr, double cx, double cy, double rx, double ry, const Look& look) {
    cairo_pattern_t* p = cairo_pattern_create_radial(-0.35, -0.4, 0, 0, 0, 1.05);
    cairo_pattern_add_color_stop_rgb(p, 0, look.light.r, look.light.g, look.light.b);
    cairo_pattern_add_color_stop_rgb(p, 0.55, look.fur.r, look.fur.g, look.fur.b);
    cairo_pattern_add_color_stop_rgb(p, 1, look.shade.r, look.shade.g, look.shade.b);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / rx, 1 / ry);
    cairo_matrix_translate(&m, -cx, -cy);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void shaded_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry, const Look& look) {
    ellipse(cr, cx, cy, rx, ry);
    fill_shaded(cr, cx, cy, rx, ry, look);
    stroke_device(cr, look.outline, look.line);
}

// An ear grows along a gently bending spine from its base inside the head.
struct Spine {
    double bx, by;  // base
    double cx, cy;  // control point
    double tx, ty;  // tip
    void at(double t, double& x, double& y, double& nx, double& ny) const {
        const double u = 1 - t;
        x = u * u * bx + 2 * u * t * cx + t * t * tx;
        y = u * u * by + 2 * u * t * cy + t * t * ty;
        const double dx = 2 * u * (cx - bx) + 2 * t * (tx - cx);
        const double dy = 2 * u * (cy - by) + 2 * t * (ty - cy);
        const double len = std::hypot(dx, dy);
        nx = -dy / len;
        ny = dx / len;
    }
};

// Traces a leaf along the spine from t0 to t1, widest a little below the
// middle and rounding off at the tip.
void leaf(cairo_t* cr, const Spine& s, double width, double t0, double t1) {
    constexpr int steps = 48;
    auto half = [&](int i) {
        const double k = (static_cast<double>(i) / steps - 0.42) / 0.58;
        return width / 2 * std::sqrt(std::max(0.0, 1 - k * k));
    };
    double x, y, nx, ny;
    for (int i = 0; i <= steps; ++i) {
        s.at(t0 + (t1 - t0) * i / steps, x, y, nx, ny);
        cairo_line_to(cr, x + nx * half(i), y + ny * half(i));
    }
    for (int i = steps; i >= 0; --i) {
        s.at(t0 + (t1 - t0) * i / steps, x, y, nx, ny);
        cairo_line_to(cr, x - nx * half(i), y - ny * half(i));
    }
    cairo_close_path(cr);
}

// side: -1 left, 1 right. Drawn in head space: the head's centre at the
// origin, scaled with the head.
void ear(cairo_t* cr, const Look& look, double side, double lean, bool floppy) {
    const double length = 64 * look.ears;
    const double a = radians(side * lean);
    const double bend = radians(side * (floppy ? 70 : 10));
    Spine s;
    s.bx = side * 15;
    s.by = -22;
    s.cx = s.bx + std::sin(a) * length * 0.62;
    s.cy = s.by - std::cos(a) * length * 0.62;
    const double tip = floppy ? 0.5 : 0.42;
    s.tx = s.cx + std::sin(a + bend) * length * tip;
    s.ty = s.cy - std::cos(a + bend) * length * tip;

    leaf(cr, s, 25, 0, 1);
    cairo_pattern_t* p = cairo_pattern_create_linear(s.bx, s.by, s.tx, s.ty);
    cairo_pattern_add_color_stop_rgb(p, 0, look.shade.r, look.shade.g, look.shade.b);
    cairo_pattern_add_color_stop_rgb(p, 0.4, look.fur.r, look.fur.g, look.fur.b);
    cairo_pattern_add_color_stop_rgb(p, 1, look.light.r, look.light.g, look.light.b);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    stroke_device(cr, look.outline, look.line);

    leaf(cr, s, 12, 0.12, 0.9);
    set_colour(cr, look.inner_ear);
    cairo_fill(cr);
}

void body(cairo_t* cr, const Look& look) {
    shaded_ellipse(cr, 0, -44, 40, 40, look);
    // A paler tummy with a soft edge.
    cairo_pattern_t* p = cairo_pattern_create_radial(0, -36, 0, 0, -36, 26);
    cairo_pattern_add_color_stop_rgba(p, 0.6, look.belly.r, look.belly.g, look.belly.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, look.belly.r, look.belly.g, look.belly.b, 0);
    cairo_set_source(cr, p);
    ellipse(cr, 0, -36, 26, 28);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void feet(cairo_t* cr, const Look& look, bool airborne) {
    for (double side : {-1.0, 1.0}) {
        if (airborne) {
            shaded_ellipse(cr, side * 15, -6, 10, 13, look);
        } else {
            shaded_ellipse(cr, side * 20, -8.5, 15, 8.5, look);
            // Two toe creases.
            for (double toe : {-4.0, 4.0}) {
                cairo_move_to(cr, side * 20 + toe, -1);
                cairo_line_to(cr, side * 20 + toe, -4);
            }
            stroke_device(cr, look.outline, look.line * 0.6);
        }
    }
}

void eyes(cairo_t* cr, const Look& look, Eyes kind) {
    for (double side : {-1.0, 1.0}) {
        const double x = side * 17;
        if (kind == Eyes::happy) {
            // Closed in a smile: a little arch.
            cairo_move_to(cr, x - 6, 2);
            cairo_curve_to(cr, x - 4, -5, x + 4, -5, x + 6, 2);
            stroke_device(cr, eye_colour, look.line * 1.25);
            continue;
        }
        ellipse(cr, x, 0, 6, 7.5);
        set_colour(cr, eye_colour);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        ellipse(cr, x - 1.8, -2.8, 2.6, 2.8);
        cairo_fill(cr);
        ellipse(cr, x + 2.4, 3.2, 1.1, 1.1);
        cairo_fill(cr);
    }
}

void face(cairo_t* cr, const Look& look, const Pose& pose) {
    // Cheeks blush softly from the middle out.
    for (double side : {-1.0, 1.0}) {
        const double x = side * 29, y = 11;
        cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, 9);
        cairo_pattern_add_color_stop_rgba(p, 0, cheek_colour.r, cheek_colour.g, cheek_colour.b, 0.7);
        cairo_pattern_add_color_stop_rgba(p, 1, cheek_colour.r, cheek_colour.g, cheek_colour.b, 0);
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, x, y);
        cairo_matrix_scale(&m, 1, 1.6);
        cairo_matrix_translate(&m, -x, -y);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        ellipse(cr, x, y, 9, 5.7);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    eyes(cr, look, pose.eyes);

    // Nose: a rounded heart-ish triangle.
    cairo_move_to(cr, -4, 7.5);
    cairo_curve_to(cr, -4, 5.5, 4, 5.5, 4, 7.5);
    cairo_curve_to(cr, 4, 9.5, 1, 11, 0, 11);
    cairo_curve_to(cr, -1, 11, -4, 9.5, -4, 7.5);
    cairo_close_path(cr);
    set_colour(cr, nose_colour);
    cairo_fill(cr);

    if (pose.mouth_open) {
        cairo_move_to(cr, -4.5, 13);
        cairo_curve_to(cr, -4, 20, 4, 20, 4.5, 13);
        cairo_close_path(cr);
        set_colour(cr, mouth_colour);
        cairo_fill_preserve(cr);
        cairo_save(cr);
        cairo_clip(cr);
        ellipse(cr, 0, 19, 3.6, 3);
        set_colour(cr, tongue_colour);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // The little 'w' under the nose.
    cairo_move_to(cr, -5, 12.5);
    cairo_curve_to(cr, -3.5, 15, -0.5, 15, 0, 11);
    cairo_curve_to(cr, 0.5, 15, 3.5, 15, 5, 12.5);
    stroke_device(cr, look.outline, look.line * 0.7);
}

void bow(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, -23, -25);
    cairo_rotate(cr, radians(-20));
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, side * 6, -9, side * 14, -7, side * 13, 0);
        cairo_curve_to(cr, side * 14, 7, side * 6, 9, 0, 0);
        cairo_close_path(cr);
    }
    set_colour(cr, bow_colour);
    cairo_fill_preserve(cr);
    stroke_device(cr, hex(0x9c2f4c), 1.2);
    ellipse(cr, 0, 0, 3.2, 3.6);
    set_colour(cr, hex(0xf88aa7));
    cairo_fill_preserve(cr);
    stroke_device(cr, hex(0x9c2f4c), 1.2);
    cairo_restore(cr);
}

void head(cairo_t* cr, const Look& look, const Pose& pose) {
    const double rx = 46, ry = 37;
    ellipse(cr, 0, 0, rx, ry);
    fill_shaded(cr, 0, 0, rx, ry, look);
    stroke_device(cr, look.outline, look.line);
    face(cr, look, pose);
    if (look.bow) bow(cr);
}

// side: -1 left, 1 right; raise in degrees outwards from hanging down.
void arm(cairo_t* cr, const Look& look, double side, double raise) {
    // A paw lifted high reaches out a little, so it clears the big head.
    const double reach = 14.5 + 4 * std::clamp((raise - 60) / 90, 0.0, 1.0);
    cairo_save(cr);
    cairo_translate(cr, side * 28, -60);
    cairo_rotate(cr, radians(-side * raise));
    shaded_ellipse(cr, 0, reach - 1.5, 8.5, reach, look);
    if (raise > 90) {
        // A raised paw shows its pink pad.
        ellipse(cr, 0, reach * 1.3, 4.2, 4.6);
        set_colour(cr, pad_colour);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void shadow(cairo_t* cr, const Look& look, double ground, double lift) {
    const double fade = std::max(0.25, 1 - lift / 45);
    const double rx = 42 * look.scale * fade, ry = 5 * look.scale * fade + 1;
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.2, 0.15, 0.15, 0.28 * fade);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.15, 0.15, 0);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / rx, 1 / ry);
    cairo_matrix_translate(&m, -look.x, -ground);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    ellipse(cr, look.x, ground, rx, ry);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void rabbit(cairo_t* cr, const Look& look, const Pose& pose, double ground) {
    shadow(cr, look, ground, pose.lift);
    cairo_save(cr);
    cairo_translate(cr, look.x, ground - pose.lift);
    cairo_scale(cr, look.scale / std::sqrt(pose.stretch), look.scale * pose.stretch);

    // The head, ears included, turns about the neck.
    const double neck = -68;
    const double head_centre = -28 * look.head;
    auto in_head = [&](auto draw) {
        cairo_save(cr);
        cairo_translate(cr, 0, neck);
        cairo_rotate(cr, radians(pose.tilt));
        cairo_translate(cr, 0, head_centre);
        cairo_scale(cr, look.head, look.head);
        draw();
        cairo_restore(cr);
    };
    in_head([&] {
        ear(cr, look, -1, pose.ear_l, look.floppy == -1);
        ear(cr, look, 1, pose.ear_r, look.floppy == 1);
    });
    body(cr, look);
    feet(cr, look, pose.airborne);
    in_head([&] { head(cr, look, pose); });
    arm(cr, look, -1, pose.arm_l);
    arm(cr, look, 1, pose.arm_r);
    cairo_restore(cr);
}

}  // namespace

Surface draw_rabbits(int frame, double density) {
    const FramePoses& p = poses_of(frame);
    Surface image = new_image(width, height, density);
    Context context = new_context(image);
    cairo_t* cr = context.get();
    // The picture's lower edge is its last device row's, which lies below
    // the frame's own where the frame's height is not a whole number of
    // device pixels: the feet rest on the picture's edge.
    const double ground = cairo_image_surface_get_height(image.get()) / density - ground_above_bottom;
    rabbit(cr, family[0], p.grown, ground);
    rabbit(cr, family[1], p.little, ground);
    rabbit(cr, family[2], p.little.mirrored(), ground);
    rabbit(cr, family[3], p.grown.mirrored(), ground);
    return image;
}

const std::vector<Step>& rabbit_loop() {
    static const std::vector<Step> loop = {
        {1, 50}, {2, 7},  {3, 7},   {4, 7}, {5, 7}, {6, 50}, {7, 10},
        {8, 15}, {9, 10}, {10, 15}, {5, 7}, {4, 7}, {3, 7},  {2, 7},
    };
    return loop;
}

}  // namespace art
