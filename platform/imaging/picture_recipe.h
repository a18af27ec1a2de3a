#pragma once
// How a picture was made: by one draw onto it while blank, which makes the
// same pixels each time (see DrawMemo). A turned flake is kept as its
// recipe, so that its bitmap need never be turned: a section lays the
// result straight from the memo, and a desktop that keeps cut pictures by
// contents does not need the pixels at all.
#include <cairo.h>

#include <cstdint>

#include "imaging/draw_memo.h"

namespace platform {

struct PictureRecipe {
    cairo_surface_t* source;  // a reference of its own; never a picture with a recipe
    DrawKey key;
    // Where the memo held the result when last looked at (see DrawMemo::Ticket).
    mutable DrawMemo::Ticket found;

    PictureRecipe(cairo_surface_t* s, const DrawKey& k);
    ~PictureRecipe();
    PictureRecipe(const PictureRecipe&) = delete;
    PictureRecipe& operator=(const PictureRecipe&) = delete;

    // A new surface holding the pixels the draw makes; null without memory.
    cairo_surface_t* make() const;
    // Makes them on `target`, a blank surface of the key's size, from the
    // memo or by drawing, and keeps what was drawn in the memo; false
    // without memory.
    bool makeOn(cairo_surface_t* target) const;
    // Makes them on `target` as makeOn does, but always by drawing and
    // without the memo: for one who keeps what it is given itself.
    bool drawOn(cairo_surface_t* target) const;
    // Lays them over the ARGB32 `target` with their top left at (x, y),
    // straight from the memo; drawn into the memo first when it lacks them.
    cairo_status_t layOver(cairo_surface_t* target, std::int64_t x, std::int64_t y) const;
};

}  // namespace platform
