#pragma once
// The picture behind an Image: a premultiplied ARGB32 Cairo surface, owned.
// Every picture has this format, whatever the PNG held, so any image can
// also be drawn on. A blank bitmap's surface goes back to the pool.
//
// An image has a size in program pixels, whatever its density: a picture
// drawn at 2x holds 2 x 2 device pixels for each. A decoded image may also
// carry the same art drawn at higher densities (denser_art.h); a draw onto
// a target of scale s takes the densest it needs (see forScale), decoded
// the first time it is needed.
#include <cairo.h>

#include <cstddef>
#include <vector>

#include "imaging/denser_art.h"
#include "imaging/surface_pool.h"
#include "platform/gdiplus.h"

namespace Gdiplus {

struct ImagePixels {
    cairo_surface_t* surface;  // at `density`
    double density = 1;        // device pixels per program pixel in `surface`
    int width = 0;             // program pixels
    int height = 0;

    // One of the same picture's denser drawings: its PNG, and once decoded
    // its picture (null until then, or a Cairo error surface when its bytes
    // do not decode).
    struct Denser {
        platform::DenserPng png;
        cairo_surface_t* surface = nullptr;
    };
    std::vector<Denser> denser;  // densest last

    ImagePixels(cairo_surface_t* s, double d, int w, int h) : surface(s), density(d), width(w), height(h) {}
    ~ImagePixels();
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;

    // The picture to draw from onto a target of `scale` device pixels per
    // program pixel: the least dense at or above the scale, else the
    // densest, so that drawing it never scales it up where a denser one
    // exists.
    cairo_surface_t* forScale(double scale);
};

}  // namespace Gdiplus
