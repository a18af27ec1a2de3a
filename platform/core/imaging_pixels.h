#pragma once
// What the imaging classes share behind gdiplus.h: the picture behind an
// Image, and the library's started state.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/gdiplus.h"

namespace Gdiplus {

// Lets go of a picture's surface: a blank bitmap's is kept for the next
// bitmap of its size, if nobody else holds it.
void releaseSurface(cairo_surface_t* surface);
// Frees the surfaces kept for new bitmaps.
void freeKeptSurfaces();

// A premultiplied ARGB32 Cairo surface, owned. Every picture has this
// format, whatever the PNG held, so any image can also be drawn on.
struct ImagePixels {
    cairo_surface_t* surface;

    explicit ImagePixels(cairo_surface_t* s) : surface(s) {}
    ~ImagePixels() { releaseSurface(surface); }
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
};

}  // namespace Gdiplus

namespace platform {

struct PictureRecipe;  // core/placed_picture.h

// What the library knows of a picture's contents, kept with its surface so
// that it lives as long as the surface does. The version changes whenever the
// contents do and is never given twice, so a remembered draw of one picture
// can never be taken for a draw of another.
struct PictureState {
    std::uint64_t version;
    bool blank;  // never drawn on: all zeros
    // Equal for two pictures only when their pixels are: the version, or a
    // fingerprint of the draw that made the pixels when that draw gives the
    // same pixels each time (see Graphics::DrawImage).
    std::uint64_t contents;
    // Placed on a DIB whose pixels may still lack it (see
    // DibSection::paintPictures): those must be painted before this
    // picture is drawn on.
    bool placed = false;
    // How the pixels were made, when one draw onto the blank picture made
    // them (see placePicture and settlePicture).
    std::shared_ptr<const PictureRecipe> recipe;
    // The surface still holds zeros: the recipe's draw is owed, and made
    // only once someone draws it or on it (see settlePicture).
    bool owed = false;
    // Where its pixels may be other than zero, in its own coordinates: all
    // of it unless known. A picture laid over a DIB changes only that part.
    RECT inked{};
};

// Gives the surface a new version, and `contents` (0: known by the version
// alone) made by `recipe`, if known. Without memory for it the surface has
// no state, and draws of it or onto it are simply not remembered.
void renewPictureState(cairo_surface_t* surface, bool blank, std::uint64_t contents = 0,
                       std::shared_ptr<const PictureRecipe> recipe = nullptr);
// Null for a surface that has none.
PictureState* pictureState(cairo_surface_t* surface);

// Gives the blank surface the contents that `recipe` makes, without making
// them: a desktop that takes pictures shows them from the recipe, and a DIB
// is drawn on straight from the memo, so the surface's own pixels are seldom
// needed. The recipe's source is marked placed, so that drawing on it
// settles what is owed first. `inked` is where the recipe's pixels are
// not zero.
void owePicture(cairo_surface_t* surface, std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe,
                const RECT& inked);
// Makes the pixels the surface owes, if any: before they are read or drawn on.
void settlePicture(cairo_surface_t* surface);
// The same for every surface: before a recipe's source changes.
void settleAllPictures();

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
