#pragma once
// The imaging library's started state, shared by its classes.
#include <cairo.h>

#include <cstdint>

#include "platform/gdiplus.h"

namespace platform {

// True while the library is started. Otherwise the call is counted as made
// while shut down, and the caller fails it with GdiplusNotInitialized.
bool imagingCallAllowed();

// The scale of the screen the program draws for, in device pixels per
// program pixel (1 until the core tells it).
double bitmapScale();
// The screen the program draws for is new, or changed its size or scale:
// the spare sections, of a size that does not come back, go; new bitmaps
// are made at the scale, so that what the program draws on one shows at
// the screen's own pixels.
void screenChanged(double scale);
// How many times the screen has changed, counting the first screen as one:
// decoded images keep what they draw from for the screen they last saw.
std::uint64_t screenChanges();

// The library's status for a Cairo error.
Gdiplus::Status statusFromCairo(cairo_status_t status);

}  // namespace platform
