#pragma once
// The picture behind an Image: a premultiplied ARGB32 Cairo surface, owned.
// Every picture has this format, whatever the PNG held, so any image can
// also be drawn on. A blank bitmap's surface goes back to the pool.
#include <cairo.h>

#include "imaging/surface_pool.h"
#include "platform/gdiplus.h"

namespace Gdiplus {

struct ImagePixels {
    cairo_surface_t* surface;

    explicit ImagePixels(cairo_surface_t* s) : surface(s) {}
    ~ImagePixels() { platform::SurfacePool::instance().give(surface); }
    ImagePixels(const ImagePixels&) = delete;
    ImagePixels& operator=(const ImagePixels&) = delete;
};

}  // namespace Gdiplus
