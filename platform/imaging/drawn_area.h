#pragma once
// Where a surface may hold anything but transparent black: rectangles in
// the surface's coordinates (they may overlap), or the whole of it. The
// library knows every place it drew into a section, so a desktop can
// compare and send just these places and what it showed there last time.
#include <vector>

#include "imaging/placed_picture.h"
#include "platform/win32.h"

namespace platform {

struct DrawnArea {
    bool whole = true;
    std::vector<RECT> rects;
    // The surface is exactly `pictures`, each drawn over those before it on
    // transparent black, and its own pixels were never painted.
    bool onlyPictures = false;
    std::vector<PlacedPicture> pictures;

    // The areas alone, for keeping: the pictures hold their sources.
    DrawnArea areas() const { return {whole, rects, false, {}}; }
};

}  // namespace platform
