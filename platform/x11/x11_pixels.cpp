// The pixel scans behind present(). The snow overlay covers the screen but
// only its flakes change between two frames, so only the places drawn on,
// and of those the rows that changed, go to the server.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/visible_pixels.h"
#include "x11/x11_pixels.h"

namespace platform::x11 {
namespace {

// Either mask that a shape is cut from changed.
bool masksDiffer(const std::uint32_t* a, const std::uint32_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (alphaAtLeast(a[i], 1) != alphaAtLeast(b[i], 1) ||
            alphaAtLeast(a[i], kHalfOpaque) != alphaAtLeast(b[i], kHalfOpaque))
            return true;
    return false;
}

}  // namespace

std::vector<XRectangle> copyChangedPixels(const SurfaceView& from, const MutableSurface& to,
                                          const std::vector<RECT>& areas, bool* maskChanged) {
    std::vector<XRectangle> changed;
    if (maskChanged) *maskChanged = false;
    for (const RECT& area : areas) {
        const int count = area.right - area.left;
        int firstRow = area.bottom, lastRow = -1, left = count, right = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            const std::uint32_t* src = from.row(y) + area.left;
            std::uint32_t* dst = to.row(y) + area.left;
            if (std::memcmp(src, dst, count * sizeof *src) == 0) continue;
            // The row differs somewhere: narrow the columns to send, eight
            // pixels at a time over the equal ends.
            constexpr int kBlock = 8;
            int first = 0, last = count;
            while (first + kBlock <= count && std::memcmp(src + first, dst + first, kBlock * sizeof *src) == 0)
                first += kBlock;
            while (src[first] == dst[first]) ++first;
            while (last - kBlock >= first &&
                   std::memcmp(src + last - kBlock, dst + last - kBlock, kBlock * sizeof *src) == 0)
                last -= kBlock;
            while (src[last - 1] == dst[last - 1]) --last;
            if (maskChanged && !*maskChanged) *maskChanged = masksDiffer(src + first, dst + first, last - first);
            std::memcpy(dst + first, src + first, (last - first) * sizeof *src);
            firstRow = std::min(firstRow, y);
            lastRow = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        if (lastRow >= 0)
            changed.push_back({static_cast<short>(area.left + left), static_cast<short>(firstRow),
                               static_cast<unsigned short>(right - left),
                               static_cast<unsigned short>(lastRow - firstRow + 1)});
    }
    return changed;
}

std::vector<XRectangle> copyAreas(const SurfaceView& from, const MutableSurface& to, const std::vector<RECT>& areas) {
    std::vector<XRectangle> copied;
    copied.reserve(areas.size());
    for (const RECT& area : areas) {
        const int count = area.right - area.left;
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(to.row(y) + area.left, from.row(y) + area.left, count * sizeof(std::uint32_t));
        copied.push_back({static_cast<short>(area.left), static_cast<short>(area.top),
                          static_cast<unsigned short>(count), static_cast<unsigned short>(area.bottom - area.top)});
    }
    return copied;
}

std::vector<XRectangle> paintPictures(const std::vector<PlacedPicture>& pictures, const std::vector<RECT>& areas,
                                      cairo_surface_t* to) {
    cairo_surface_flush(to);
    const MutableSurface pixels{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(to)),
                                cairo_image_surface_get_stride(to)};
    std::vector<XRectangle> painted;
    painted.reserve(areas.size());
    for (const RECT& area : areas) {
        for (int y = area.top; y < area.bottom; ++y) std::fill(pixels.row(y) + area.left, pixels.row(y) + area.right, 0u);
        painted.push_back({static_cast<short>(area.left), static_cast<short>(area.top),
                           static_cast<unsigned short>(area.right - area.left),
                           static_cast<unsigned short>(area.bottom - area.top)});
    }
    cairo_surface_mark_dirty(to);
    // Without memory to make a picture, its place stays blank, as on a section.
    for (const PlacedPicture& p : pictures) p.source->drawOn(to, p.rect.left, p.rect.top);
    return painted;
}

std::vector<XRectangle> visibleRectangles(const SurfaceView& pixels, unsigned minAlpha) {
    // Room for a few runs a row, so that a scan seldom grows the vector.
    std::vector<XRectangle> rectangles;
    rectangles.reserve(static_cast<std::size_t>(pixels.height) * 2);
    forEachVisibleRectangle(pixels, minAlpha, [&](int left, int top, int width, int height) {
        rectangles.push_back({static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(width),
                              static_cast<unsigned short>(height)});
    });
    return rectangles;
}

void unpremultiply(const std::uint32_t* from, std::uint32_t* to, int count) {
    // 255 / alpha in 16.16 fixed point: a multiply per channel, not a division.
    static const std::array<std::uint32_t, 256> inverse = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t alpha = 1; alpha < 256; ++alpha) table[alpha] = (255u << 16) / alpha;
        return table;
    }();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t alpha = from[i] >> 24;
        if (alpha == 0 || alpha == 255) {
            to[i] = from[i];
            continue;
        }
        std::uint32_t pixel = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t channel = (from[i] >> shift) & 0xff;
            pixel |= std::min<std::uint32_t>(255, (channel * inverse[alpha] + 0x8000) >> 16) << shift;
        }
        to[i] = pixel;
    }
}

}  // namespace platform::x11
