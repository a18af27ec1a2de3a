#pragma once
// A view of premultiplied ARGB32 pixels (the byte order of a 32-bit DIB on
// a little-endian machine), as a section hands them to a desktop.
#include <cstddef>
#include <cstdint>

namespace platform {

// strideBytes is negative when rows run upward in memory, as in a
// bottom-up DIB; topRow always points at the top row.
struct SurfaceView {
    const std::uint32_t* topRow;
    std::ptrdiff_t strideBytes;
    int width;
    int height;

    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(topRow) + strideBytes * y);
    }
};

}  // namespace platform
