#pragma once
// A view of premultiplied ARGB32 pixels (the byte order of a 32-bit DIB on
// a little-endian machine), as a section hands them to a desktop.
#include <cstddef>
#include <cstdint>

namespace platform {

// strideBytes is negative when rows run upward in memory, as in a
// bottom-up DIB; topRow always points at the top row. Width and height are
// device pixels: `scale` of them for each program pixel (device_pixels.h).
struct SurfaceView {
    const std::uint32_t* topRow;
    std::ptrdiff_t strideBytes;
    int width;
    int height;
    double scale = 1;

    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(topRow) + strideBytes * y);
    }
};

}  // namespace platform
