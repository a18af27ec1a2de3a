#pragma once
// The picture behind an Image: a premultiplied ARGB32 Cairo surface, owned.
// Every picture has this format, whatever the PNG held, so any image can
// also be drawn on. A blank bitmap's surface goes back to the pool.
//
// An image has a size in program pixels, whatever its density: a picture
// drawn at 2x holds 2 x 2 device pixels for each. A decoded image may also
// carry the same art drawn at higher densities (denser_art.h); a draw onto
// a target of scale s takes the densest it needs (see forScale), decoded
// the first time it is needed and shared by every image of the same bytes.
//
// Only what the screen's scale draws from is kept decoded: once the screen
// has a new scale, the next draw lets go of the drawings that scale does
// not pick, the picture itself too while it holds just what its PNG
// decodes to (it is decoded again from its stream when needed).
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/denser_art.h"
#include "imaging/surface_pool.h"
#include "platform/gdiplus.h"

namespace Gdiplus {

struct ImagePixels {
    // At `density`; null while it is let go of (see above).
    cairo_surface_t* surface;
    double density = 1;  // device pixels per program pixel in `surface`
    int width = 0;       // program pixels
    int height = 0;
    // The stream `surface` was decoded from, held by its Image, while
    // `surface` holds nothing else: it may be let go of and decoded again.
    IStream* decodedFrom = nullptr;

    // One of the same picture's denser drawings: its PNG, and while this
    // image draws from it its shared decoding.
    struct Denser {
        platform::DenserPng png;
        cairo_surface_t* surface = nullptr;
        bool unusable = false;  // its bytes do not decode, or not at its size: never drawn
    };
    std::vector<Denser> denser;  // densest last

    ImagePixels(cairo_surface_t* s, double d, int w, int h) : surface(s), density(d), width(w), height(h) {}
    ~ImagePixels();
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;

    // The picture to draw from onto a target of `scale` device pixels per
    // program pixel: the least dense at or above the scale, else the
    // densest, so that drawing it never scales it up where a denser one
    // exists. Null only without memory to decode any.
    cairo_surface_t* forScale(double scale);
    // The picture itself, to draw on: decoded again if it was let go of,
    // and from then on never let go of. Null without memory to decode it.
    cairo_surface_t* toDrawOn();

private:
    // The index in `denser` that a draw at `scale` takes, denser.size() for
    // the picture itself.
    std::size_t pick(double scale) const;
    // That drawing, decoded if it is not held; null when it is unusable
    // (or, for the picture itself, cannot be decoded again).
    cairo_surface_t* held(std::size_t index);
    // Lets go of what a draw at the screen's scale does not take.
    void keepOnlyFor(double screenScale);
    std::uint64_t m_screensSeen = 0;  // the screen changes this image has kept up with
};

}  // namespace Gdiplus
