#pragma once
// The imaging library's started state, shared by its classes.
#include <cairo.h>

#include "platform/gdiplus.h"

namespace platform {

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The scale of the screen the program draws for, in device pixels per
// program pixel, which the core sets as it learns it (1 until then). New
// bitmaps are made at it, so that what the program draws on one shows at
// the screen's own pixels, and the memo's budget follows it, since the
// flakes' turns take the square of it in pixels.
double bitmapScale();
void setScreenScale(double scale);

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
