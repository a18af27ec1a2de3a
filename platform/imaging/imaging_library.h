#pragma once
// The imaging library's started state, shared by its classes.
#include <cairo.h>

#include "platform/gdiplus.h"

namespace platform {

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The density new bitmaps are made at, in device pixels per program pixel:
// the scale of the screen the program draws for, which the core sets as it
// learns it, so that what the program draws on a bitmap shows at the
// screen's own pixels. 1 until set.
double bitmapScale();
void setBitmapScale(double scale);

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
