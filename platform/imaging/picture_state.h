#pragma once
// What the library knows of a picture's contents, kept with its Cairo
// surface so that it lives exactly as long as the surface. The rules that
// go with it are in README.md; the accessors of picture_pixels.h keep them.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/win32.h"

namespace platform {

struct PictureRecipe;  // imaging/picture_recipe.h

struct PictureState {
    // Changes whenever the pixels do, and is never given twice, so that a
    // remembered draw of one picture can never be taken for another's.
    std::uint64_t version;
    bool blank;  // never drawn on: all zeros
    // Equal for two pictures only when their pixels are: the version, or a
    // fingerprint of the draw that made the pixels when that draw gives the
    // same pixels each time.
    std::uint64_t contents;
    // Something will still draw from these pixels later: a section's
    // unpainted pictures, or a recipe of a picture that owes its pixels.
    // Before they change, all of that is painted and settled.
    bool borrowed = false;
    // How the pixels were made, when one draw onto the blank picture made
    // them. Its source never has a recipe of its own.
    std::shared_ptr<const PictureRecipe> recipe;
    // The surface still holds zeros: the recipe's draw is owed, and made
    // only once someone reads or writes the pixels. Owed implies a recipe.
    bool owed = false;
    // Where its pixels may be other than zero, in its own coordinates: all
    // of it unless known.
    RECT inked{};
};

// Null for a surface that has none: drawing of it or onto it is then simply
// not remembered.
PictureState* pictureState(cairo_surface_t* surface);

// Gives the surface a new version, with `contents` (0: known by the version
// alone) made by `recipe`, if known. It lets go of anything owed.
void renewPictureState(cairo_surface_t* surface, bool blank, std::uint64_t contents = 0,
                       std::shared_ptr<const PictureRecipe> recipe = nullptr);

// Gives the blank surface the contents that `recipe` makes, without making
// them. `inked` is where they may be other than zero. The recipe's source
// is marked borrowed. Without memory to keep the debt, made at once.
void owePicture(cairo_surface_t* surface, std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe,
                const RECT& inked);
// Makes the pixels the surface owes, if any.
void settlePicture(cairo_surface_t* surface);
// The same for every surface.
void settleAllPictures();

}  // namespace platform
