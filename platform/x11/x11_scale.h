#pragma once
// The scale an X desktop asks of its programs. X has no scale of its own:
// a HiDPI desktop publishes the dpi that text should be laid out at, as
// Xft.dpi in the root window's resources (what xrdb loads) and, where a
// settings daemon runs (GNOME's, Xfce's), as the XSETTINGS value Xft/DPI in
// 1024ths of a dpi. 96 dpi is a scale of 1. The daemon's value wins: it is
// the one the desktop's own settings change, and it mirrors it into the
// resources only for older programs.
//
// Free of any X request, so that the parsing is tested without a server.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/win32.h"

namespace platform::x11 {

// Xft.dpi from the text of a resource database (RESOURCE_MANAGER's value),
// as Xlib's resource manager reads it; none when unset or not a positive number.
std::optional<double> dpiFromResources(std::string_view resources);
// Xft/DPI from an _XSETTINGS_SETTINGS property's bytes, in dpi; none when
// the blob is malformed, lacks the setting, holds it with another type, or
// holds -1 (the daemon's word for "no value of its own").
std::optional<double> dpiFromSettings(const unsigned char* data, std::size_t size);
// dpi / 96 to the nearest quarter, within 1 to 4. Quarters are the steps
// desktops offer (125 %, 150 %, 175 %, 200 %); a dpi a little off 96 (100,
// 104) is a font preference, not a screen of another density, and stays
// at 1. Below 96 nothing shrinks: the art is drawn for at least 1.
double scaleFromDpi(double dpi);
// Where a window goes when the scale changes, all in program pixels: it
// keeps its distance to the edges of the work area that it lies nearest
// (`before` and `after` are the work area at the old and the new scale), so
// that the rabbits in the bottom-right corner stay there and a window
// dragged near the top-left stays near it. A gap is a distance, also where
// the window reaches past the edge (the snow's covers the panel too). Ties
// go to the top-left: a window over the whole area stays at its corner.
POINT placeAfterScale(const RECT& window, const RECT& before, const RECT& after);

}  // namespace platform::x11
