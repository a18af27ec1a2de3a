#pragma once
// The imaging library's started state, shared by its classes.
#include <cairo.h>

#include "platform/gdiplus.h"

namespace platform {

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
