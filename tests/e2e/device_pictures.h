#pragma once
// Measures of screenshots at an output's device pixels, for the sessions
// at a scale: where a logical part of the output lies, the box a set of
// colours fills, and how blocky a picture is.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry.h"

namespace e2e {

// A logical rect in device pixels: places to the nearest device pixel,
// sizes rounded, as the program maps them.
inline Rect deviceRect(Rect logical, double scale) {
    const auto place = [&](int v) { return static_cast<int>(std::floor(v * scale + 0.5)); };
    const auto size = [&](int v) { return static_cast<int>(std::lround(v * scale)); };
    return {place(logical.x), place(logical.y), size(logical.width), size(logical.height)};
}

// The box around the pixels of `pixels` (rows of `width`) that have one of
// `colours`; empty (all 0) when none has.
inline Rect boxOf(const std::vector<std::uint32_t>& pixels, int width, const std::vector<std::uint32_t>& colours) {
    int left = width, top = -1, right = -1, bottom = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        bool found = false;
        for (std::uint32_t c : colours) found = found || pixels[i] == c;
        if (!found) continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        left = std::min(left, x);
        right = std::max(right, x);
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Of the 2 x 2 blocks of `pixels` (rows of `width`, blocks from the top-left
// pixel) that have no `background` pixel, the share whose four pixels are
// one colour: 1 for a picture doubled by nearest neighbour, far less for one
// drawn at twice the pixels. -1 when no block is free of the background.
inline double uniformBlockShare(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t background) {
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    int blocks = 0, uniform = 0;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            const std::uint32_t a = pixels[y * width + x], b = pixels[y * width + x + 1],
                                c = pixels[(y + 1) * width + x], d = pixels[(y + 1) * width + x + 1];
            if (a == background || b == background || c == background || d == background) continue;
            ++blocks;
            uniform += a == b && a == c && a == d;
        }
    return blocks ? static_cast<double>(uniform) / blocks : -1;
}

}  // namespace e2e
