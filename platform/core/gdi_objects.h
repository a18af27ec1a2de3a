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
    bool bottomUp;  // biHeight > 0: the first row in memory is the bottom one
    std::unique_ptr<std::uint32_t[]> bits;  // premultiplied ARGB32, zeroed at creation

    // The pixels in display order, top row first.
    SurfaceView view() const;
};

// The DIB section selected into a device context, or null.
DibSection* selectedDib(HDC hdc);

}  // namespace platform
