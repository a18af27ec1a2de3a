#pragma once
// Device contexts and DIB sections as the imaging classes see them.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/backend.h"
#include "platform/win32.h"

namespace platform {

struct DibSection {
    int width;
    int height;
    // The first row in memory is the bottom one. Only a section whose memory
    // the program holds keeps the bottom-up rows that it asked for; the
    // others store rows top-down, which Cairo and pixman draw on without a
    // flip (a flipped target sends pixman down its slow paths).
    bool bottomUp;
    bool bitsHeld;                          // the program was given the memory and may write anywhere in it
    std::unique_ptr<std::uint32_t[]> bits;  // premultiplied ARGB32, zeroed at creation
    // Where the imaging classes drew since the section was made, in display
    // coordinates: everything else is still zero.
    DrawnArea drawn;
    // How many of drawn.pictures are in `bits`. While the section holds
    // only pictures, painting them waits until someone needs the pixels:
    // a desktop that shows the pictures themselves never does.
    std::size_t painted = 0;

    // Made at the first surface() and kept while the section lives: a tick
    // of snow draws hundreds of flakes onto the same section.
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    mutable std::unique_ptr<cairo_surface_t, SurfaceRelease> cairoSurface{};

    // The pixels in display order, top row first.
    SurfaceView view() const;
    // A Cairo surface over `bits`, rows in memory order: a reference of the
    // caller's own.
    cairo_surface_t* surface() const;
    // Records a drawing within `r` (display coordinates; clipped here) other
    // than a placed picture: the section no longer holds only pictures.
    // Callers paint the pictures first.
    void markDrawn(RECT r);
    // Records the picture within `r` without painting it, when the section
    // holds only pictures and has room for one more; false otherwise, and
    // then nothing is recorded.
    bool placeUnpainted(RECT r, const PlacedPicture& placed);
    // Paints the pictures placed but not yet painted. Every reader and
    // other writer of `bits` calls it first.
    void paintPictures();
    // Zeroes what was drawn, so that the section reads as new.
    void clearDrawn();
};

// The DIB section selected into a device context, or null.
DibSection* selectedDib(HDC hdc);

// Paints every section's pictures not yet painted: before a picture that
// one of them may lack is drawn on.
void paintAllPictures();

}  // namespace platform
