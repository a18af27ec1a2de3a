#pragma once
// Pictures placed on a DIB: the record that lets a backend show the overlay
// from pictures it keeps. Each tick the overlay draws the same few hundred
// flake pictures at new places; a backend that keeps each picture once
// needs only their places, not the surface's pixels.
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/backend.h"

namespace platform {

// The picture a placed picture was drawn from, held until the record goes.
struct PlacedSource {
    cairo_surface_t* surface;  // a reference of its own
    std::uint64_t version;     // the picture's version when it was drawn
    int width, height;         // the size it was drawn at

    PlacedSource(cairo_surface_t* s, std::uint64_t v, int w, int h);
    ~PlacedSource();
    PlacedSource(const PlacedSource&) = delete;
    PlacedSource& operator=(const PlacedSource&) = delete;
};

// The record of drawing `source` upright into (x, y, width, height), or
// nothing when the picture has no known contents.
std::optional<PlacedPicture> placePicture(cairo_surface_t* source, int x, int y, int width, int height);

// Whether the picture still holds the pixels that it had when placed.
bool placedUnchanged(const PlacedPicture& picture);

// Draws `source` into the rectangle through `cr`'s matrix with the imaging
// library's bilinear sampling: smooth when scaled or turned, and exact at
// scale 1. Upright, it fills the rectangle, with PAD keeping the picture's
// edge pixels up to its edge; turned, the picture's own edge bounds it.
void drawPicture(cairo_t* cr, cairo_surface_t* source, int x, int y, int width, int height, bool upright);

// A 64-bit mix of `values`, for contents identified by how they were made.
// Fingerprints have the top bit set; picture versions never do.
std::uint64_t fingerprint(std::initializer_list<std::uint64_t> values);

}  // namespace platform
