#pragma once
// Drawing one picture onto another: through Cairo when scaled or turned,
// laid over by pixman when upright at a whole-pixel place.
#include <cairo.h>

#include <cstdint>

#include "imaging/draw_memo.h"

namespace platform {

// Draws `source` into the rectangle on `target` through `matrix` with the
// imaging library's bilinear sampling: smooth when scaled or turned, and
// exact at scale 1. Upright, it fills the rectangle, with the picture's edge
// pixels kept up to its edge; turned, the picture's own edge bounds it. A
// source that owes its pixels is drawn as if it held them. The caller holds
// `target` for writing (see WritablePixels). The draw's status.
cairo_status_t drawPictureOn(cairo_surface_t* target, const cairo_matrix_t& matrix, cairo_surface_t* source, int x,
                             int y, int width, int height);

// Lays a result of the memo over the ARGB32 `target` with the top left of
// the result's target at (x, y).
cairo_status_t layBoxOver(cairo_surface_t* target, const DrawMemo::Box& box, std::int64_t x, std::int64_t y);

// Lays the ARGB32 `source` (which owes nothing) over `target` with its top
// left at (x, y).
cairo_status_t layPictureOver(cairo_surface_t* target, cairo_surface_t* source, std::int64_t x, std::int64_t y);

}  // namespace platform
