#pragma once
// Pixel scans behind showing a surface, free of any X request so that they
// can be measured alone (bodies in x11_pixels.cpp; putStraightPixels, the
// one that sends, beside the desktop's drawing in desktop_snow.cpp).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/placed_picture.h"
#include "imaging/surface_view.h"
#include "platform/win32.h"

namespace platform::x11 {

// `to` is a surface of the same size as `from`.
struct MutableSurface {
    std::uint32_t* topRow;
    std::ptrdiff_t strideBytes;

    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(topRow) + strideBytes * y);
    }
};
// Copies the pixels of `from` that differ from `to` within `areas` (the
// only places where the two may differ) into `to`. Returns, per area that
// changed, the rectangle around its changed pixels. Unless it is null,
// `maskChanged` tells whether any pixel went from transparent to visible or
// back, or across half opacity.
std::vector<XRectangle> copyChangedPixels(const SurfaceView& from, const MutableSurface& to,
                                          const std::vector<RECT>& areas, bool* maskChanged);
// Copies `areas` of `from` into `to` whole, and returns them. For a surface
// whose every drawn place changes from one update to the next, as the
// snow's do, comparing first would find next to nothing to leave out.
std::vector<XRectangle> copyAreas(const SurfaceView& from, const MutableSurface& to, const std::vector<RECT>& areas);
// Clears `areas` of `to` and paints the pictures over them in order: in
// those areas `to` then holds what a blank surface with the pictures drawn
// on it holds, provided each picture lies within them (they are among the
// places drawn on). The areas as rectangles, to be sent.
std::vector<XRectangle> paintPictures(const std::vector<PlacedPicture>& pictures, const std::vector<RECT>& areas,
                                      cairo_surface_t* to);
// The pixels with alpha of at least minAlpha as rectangles: one per run of
// such pixels in a row, with identical consecutive rows merged into one
// band (YX-banded).
inline constexpr unsigned kHalfOpaque = 128;
std::vector<XRectangle> visibleRectangles(const SurfaceView& pixels, unsigned minAlpha = 1);
// Premultiplied ARGB32 to straight colour, as a surface without alpha
// blending must show it: a half-transparent white pixel is white, not grey.
void unpremultiply(const std::uint32_t* from, std::uint32_t* to, int count);
// Puts the `width` x `height` part at (x, y) of `pixels` (straight colours,
// `stride` pixels a row) at (toX, toY) of a drawable of the screen's depth.
void putStraightPixels(Display* display, Drawable to, GC gc, const std::uint32_t* pixels, int stride, int rows,
                       XRectangle part, int toX, int toY);

}  // namespace platform::x11
