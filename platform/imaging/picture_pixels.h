#pragma once
// The only ways to a picture's pixels: whoever reads or writes them goes
// through one of these, which keep the order that README.md sets out.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/win32.h"

namespace platform {

struct PictureRecipe;  // imaging/picture_recipe.h

// A picture's pixels to read: what it owes is made first.
class ReadablePixels {
public:
    explicit ReadablePixels(cairo_surface_t* picture);
    ReadablePixels(const ReadablePixels&) = delete;
    ReadablePixels& operator=(const ReadablePixels&) = delete;

    cairo_surface_t* surface() const { return m_surface; }

private:
    cairo_surface_t* m_surface;
};

// A picture's pixels to write. First, whatever may still draw from them as
// they are (sections' unpainted pictures, pictures owed from them) is
// painted and settled, and what the picture itself owes is made. When the
// writer is done, the picture has a new version: as said by made() or
// owe(), or else known by the version alone.
class WritablePixels {
public:
    explicit WritablePixels(cairo_surface_t* picture);
    ~WritablePixels();
    WritablePixels(const WritablePixels&) = delete;
    WritablePixels& operator=(const WritablePixels&) = delete;

    cairo_surface_t* surface() const { return m_surface; }
    // The pixels are what `recipe` (or null: a draw that is not one) makes,
    // identified by `contents` (0: by the version alone).
    void made(std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe);
    // Nothing is written now: the blank picture owes what `recipe` makes
    // (see owePicture).
    void owe(std::uint64_t contents, std::shared_ptr<const PictureRecipe> recipe, const RECT& inked);

private:
    cairo_surface_t* m_surface;
    std::uint64_t m_contents = 0;
    std::shared_ptr<const PictureRecipe> m_recipe;
    bool m_owed = false;
};

}  // namespace platform
