#pragma once
// What the imaging classes share behind gdiplus.h: the picture behind an
// Image, and the library's started state.
#include <cairo.h>

#include "platform/gdiplus.h"

namespace Gdiplus {

// A premultiplied ARGB32 Cairo surface, owned. Every picture has this
// format, whatever the PNG held, so any image can also be drawn on.
struct ImagePixels {
    cairo_surface_t* surface;

    explicit ImagePixels(cairo_surface_t* s) : surface(s) {}
    ~ImagePixels() { cairo_surface_destroy(surface); }
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
};

}  // namespace Gdiplus

namespace platform {

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
