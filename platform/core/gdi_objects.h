#pragma once
// Device contexts and DIB sections as the imaging classes see them.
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

    // The pixels in display order, top row first.
    SurfaceView view() const;
    // Records a drawing within `r` (display coordinates; clipped here):
    // `placed` when it laid that picture over what was there, null for any
    // other drawing, after which the section no longer holds only pictures.
    void markDrawn(RECT r, const PlacedPicture* placed = nullptr);
    // Zeroes what was drawn, so that the section reads as new.
    void clearDrawn();
};

// The DIB section selected into a device context, or null.
DibSection* selectedDib(HDC hdc);

}  // namespace platform
