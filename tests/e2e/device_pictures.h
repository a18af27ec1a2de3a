#pragma once
// Measures of screenshots at an output's device pixels, for the sessions
// at a scale: where a logical part of the output lies, the box a set of
// colours fills, and how closely a picture matches a reference drawn from
// the art (how blocky it is: uniform_blocks.h).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// A PNG of the art as it shows over `background`, each of its pixels
// `repeat` x `repeat` device pixels (2: the picture doubled by nearest
// neighbour), as 0xRRGGBB rows of `width`; empty when it cannot be read.
inline std::vector<std::uint32_t> artOver(const std::string& path, std::uint32_t background, int repeat, int& width) {
    std::vector<std::uint32_t> shown;
    cairo_surface_t* art = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(art) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(art);
        return shown;
    }
    cairo_surface_flush(art);
    const int w = cairo_image_surface_get_width(art), h = cairo_image_surface_get_height(art);
    const int stride = cairo_image_surface_get_stride(art);
    const unsigned char* data = cairo_image_surface_get_data(art);
    width = w * repeat;
    shown.resize(static_cast<std::size_t>(width) * h * repeat);
    for (int y = 0; y < h * repeat; ++y)
        for (int x = 0; x < width; ++x) {
            // Premultiplied ARGB32, drawn over the background.
            const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + (y / repeat) * stride)[x / repeat];
            const std::uint32_t keep = 255 - (p >> 24);
            std::uint32_t rgb = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c = ((p >> shift) & 255) + (((background >> shift) & 255) * keep + 127) / 255;
                rgb |= std::min<std::uint32_t>(c, 255) << shift;
            }
            shown[static_cast<std::size_t>(y) * width + x] = rgb;
        }
    cairo_surface_destroy(art);
    return shown;
}

// Of the pixels of the reference that are not `background` (those the art
// covers), the share that `shot` shows within 2 in each channel; 0 unless
// the two are of one size.
inline double matchingShare(const std::vector<std::uint32_t>& shot, const std::vector<std::uint32_t>& reference,
                            std::uint32_t background) {
    if (shot.empty() || shot.size() != reference.size()) return 0;
    std::size_t covered = 0, close = 0;
    const std::vector<std::uint32_t>& a = shot;
    const std::vector<std::uint32_t>& b = reference;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (b[i] == background) continue;
        ++covered;
        bool near = true;
        for (int shift = 0; shift < 24; shift += 8)
            near = near && std::abs(static_cast<int>((a[i] >> shift) & 255) - static_cast<int>((b[i] >> shift) & 255)) <= 2;
        close += near;
    }
    return covered ? static_cast<double>(close) / covered : 0;
}

}  // namespace e2e
