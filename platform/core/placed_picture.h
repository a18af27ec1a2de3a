#pragma once
// Pictures placed on a DIB: the record that lets a backend show the overlay
// from pictures it keeps. Each tick the overlay draws the same few hundred
// flake pictures at new places; a backend that keeps each picture once
// needs only their places, not the surface's pixels.
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "core/backend.h"
#include "core/draw_memo.h"

namespace platform {

// How a picture was made: by one draw onto it while blank, which makes the
// same pixels each time (see DrawMemo). A turned flake is placed as its
// recipe, so that the program's bitmap of it can go at once: holding a few
// hundred of them until the surface is shown costs more in the heap than
// making one again now and then.
struct PictureRecipe {
    cairo_surface_t* source;  // a reference of its own
    DrawKey key;

    PictureRecipe(cairo_surface_t* s, const DrawKey& k);
    ~PictureRecipe();
    PictureRecipe(const PictureRecipe&) = delete;
    PictureRecipe& operator=(const PictureRecipe&) = delete;

    // A new surface holding the pixels the draw makes; null without memory.
    cairo_surface_t* make() const;
    // Makes them on `target`, a blank surface of the key's size; false
    // without memory.
    bool makeOn(cairo_surface_t* target) const;
    // Lays them over the ARGB32 `target` with their top left at (x, y),
    // straight from the draw memo; false when the memo no longer holds them.
    bool layOver(cairo_surface_t* target, std::int64_t x, std::int64_t y) const;
};

// The picture a placed picture was drawn from, held until the record goes:
// the picture itself, or the recipe that made it.
struct PlacedSource {
    cairo_surface_t* surface;  // a reference of its own, or null with a recipe
    std::shared_ptr<const PictureRecipe> recipe;
    std::uint64_t version;  // the picture's version when it was drawn, or its recipe's source's
    int width, height;      // the size it was drawn at

    PlacedSource(cairo_surface_t* s, std::shared_ptr<const PictureRecipe> r, std::uint64_t v, int w, int h);
    ~PlacedSource();
    PlacedSource(const PlacedSource&) = delete;
    PlacedSource& operator=(const PlacedSource&) = delete;

    // A reference to the picture's pixels; null without memory.
    cairo_surface_t* pixels() const;
    // Draws the picture, at the size it was drawn at, onto `target` with its
    // top left at (x, y): a recipe's pixels straight from the memo while it
    // holds them.
    cairo_status_t drawOn(cairo_surface_t* target, int x, int y) const;
};

// The record of drawing `source` upright into (x, y, width, height), or
// nothing when the picture has no known contents. Marks the pictures it
// holds as placed (see PictureState).
std::optional<PlacedPicture> placePicture(cairo_surface_t* source, int x, int y, int width, int height);

// Whether the picture still holds the pixels that it had when placed.
bool placedUnchanged(const PlacedPicture& picture);

// Draws `source` into the rectangle on `target` through `matrix` with the
// imaging library's bilinear sampling: smooth when scaled or turned, and
// exact at scale 1. Upright, it fills the rectangle, with the picture's edge
// pixels kept up to its edge; turned, the picture's own edge bounds it. A
// picture that owes its pixels is drawn as if it held them. The draw's
// status.
cairo_status_t drawPictureOn(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source, int x,
                             int y, int width, int height);

// A new shared T, or null without memory for it. The object and its count
// share one block: hundreds are made and freed a tick.
template <typename T, typename... Args>
std::shared_ptr<T> shareNew(Args&&... args) {
    try {
        return std::make_shared<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A 64-bit mix of `values`, for contents identified by how they were made.
// Fingerprints have the top bit set; picture versions never do.
std::uint64_t fingerprint(std::initializer_list<std::uint64_t> values);

}  // namespace platform
