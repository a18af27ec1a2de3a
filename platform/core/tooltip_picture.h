#pragma once
// How a tooltip looks and where it goes, shared by the backends: a pale box
// with a thin grey border and the text, drawn with Pango (whose font
// fallback finds a CJK face for texts such as "退出本程序"), placed below and
// to the right of the pointer and kept wholly on the screen.
#include <cairo.h>

#include <string>

#include "platform/win32.h"

namespace platform {

// A new image surface with the tip drawn on it at `scale` device pixels per
// program pixel, the text laid out at that scale; its size in program
// pixels goes to `size`. The caller destroys it.
cairo_surface_t* drawTooltip(const std::string& text, double scale, SIZE& size);
// The top-left corner of a tip of this size for the pointer at `pointer`.
POINT placeTooltip(POINT pointer, SIZE tip, SIZE screen);

}  // namespace platform
