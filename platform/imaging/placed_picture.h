#pragma once
// A picture placed upright on a section at a whole-pixel place, at its own
// size or scaled: the record that lets a desktop show a surface from
// pictures it keeps. Each tick the overlay draws the same few hundred flake
// pictures at new places; a desktop that keeps each picture once by its
// contents needs only their places, not the surface's pixels.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32.h"

namespace platform {

struct PictureRecipe;  // imaging/picture_recipe.h

// The picture a placed picture was drawn from, held until the record goes:
// the picture itself, or the recipe that made it, so that a turned flake's
// bitmap can go at once.
struct PictureSource {
    cairo_surface_t* surface;  // a reference of its own, or null with a recipe
    std::shared_ptr<const PictureRecipe> recipe;
    std::uint64_t version;  // the picture's version when it was drawn, or its recipe's source's
    int width, height;      // the size it was drawn at

    PictureSource(cairo_surface_t* s, std::shared_ptr<const PictureRecipe> r, std::uint64_t v, int w, int h);
    ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    // Draws the picture, at the size it was drawn at, onto `target` with its
    // top left at (x, y): a recipe's pixels straight from the memo.
    cairo_status_t drawOn(cairo_surface_t* target, int x, int y) const;
    // Whether the picture still holds the pixels it had when placed.
    bool unchanged() const;
};

struct PlacedPicture {
    std::uint64_t contents;  // the same for any two pictures of the same pixels
    RECT rect;               // where it lies on the surface, perhaps partly outside; its size is the picture's
    std::shared_ptr<const PictureSource> source;
};

// The record of drawing `picture` upright into (x, y, width, height), or
// nothing when the picture has no known contents or the place lies beyond
// the coordinates of a RECT. Marks the pictures it holds as borrowed.
std::optional<PlacedPicture> placePicture(cairo_surface_t* picture, int x, int y, int width, int height);

// A placed picture's own pixels, premultiplied, `rect`'s size, top row
// first; empty when there is no memory for them. For a caller that keeps
// them: a turn is made for it, not kept in the memo.
std::vector<std::uint32_t> placedPixels(const PlacedPicture& picture);

}  // namespace platform
