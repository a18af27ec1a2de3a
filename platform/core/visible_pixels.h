#pragma once
// Where a premultiplied surface shows anything: the scan that input shapes,
// input regions and cut flakes are made from. A template, so that each
// desktop collects the rectangles in its own type without a copy.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/backend.h"

namespace platform {

inline bool alphaAtLeast(std::uint32_t pixel, unsigned minAlpha) { return (pixel >> 24) >= minAlpha; }

// Whether none of the eight pixels from `p` reaches minAlpha. A fixed count
// with no early exit, so that the compiler checks them as one vector: most
// of the overlay is empty, and this skips it eight pixels at a time.
inline bool noneOfEightAtLeast(const std::uint32_t* p, unsigned minAlpha) {
    bool any = false;
    for (int i = 0; i < 8; ++i) any |= alphaAtLeast(p[i], minAlpha);
    return !any;
}

// Calls add(left, top, width, height) for the pixels with alpha of at least
// minAlpha: a rectangle per run of such pixels in a row, with identical
// consecutive rows merged into one band (YX-banded).
template <typename Add>
void forEachVisibleRectangle(const SurfaceView& pixels, unsigned minAlpha, Add&& add) {
    std::vector<std::pair<int, int>> runs, bandRuns;  // [left, right) of visible pixels
    runs.reserve(16);
    bandRuns.reserve(16);
    int bandTop = 0;
    const auto closeBand = [&](int bandEnd) {
        for (const auto& [left, right] : bandRuns) add(left, bandTop, right - left, bandEnd - bandTop);
    };
    for (int y = 0; y < pixels.height; ++y) {
        const std::uint32_t* row = pixels.row(y);
        runs.clear();
        for (int x = 0; x < pixels.width;) {
            while (x + 8 <= pixels.width && noneOfEightAtLeast(row + x, minAlpha)) x += 8;
            while (x < pixels.width && !alphaAtLeast(row[x], minAlpha)) ++x;
            const int left = x;
            while (x < pixels.width && alphaAtLeast(row[x], minAlpha)) ++x;
            if (x > left) runs.emplace_back(left, x);
        }
        if (runs != bandRuns) {
            closeBand(y);
            std::swap(runs, bandRuns);
            bandTop = y;
        }
    }
    closeBand(pixels.height);
}

}  // namespace platform
