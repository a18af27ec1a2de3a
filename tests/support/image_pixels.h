#pragma once
// Reads back what an image shows: draws it at its size onto a fresh, fully
// transparent 32-bit surface and returns the pixels, top row first, as
// premultiplied ARGB.
#include <cstdint>
#include <vector>

#include "platform/gdiplus.h"

struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
    bool empty() const;
};

ImagePixels PixelsOf(Gdiplus::Image* pImage, int width, int height);
