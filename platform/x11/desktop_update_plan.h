#pragma once
// The plan of an update of the snow drawn from pictures on the desktop:
// free of any X request, so that it can be tested and measured alone (its
// body beside the drawing, in desktop_snow.cpp).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32.h"

namespace platform::x11 {

// A picture drawn on the desktop: its contents, where it was placed, and
// the part of the window's area that it covers.
struct DesktopPicture {
    std::uint64_t contents;
    POINT at;
    RECT shown;
};

// What changes on the desktop when the pictures `before` become `after`
// (both in drawing order): the areas to clear, where a picture went, and
// the pictures of `after` to draw, in order: the new ones, and those on a
// place cleared or drawn over, so that later pictures stay above earlier
// ones. `width` x `height` is the window's size.
struct DesktopUpdate {
    std::vector<RECT> clear;
    std::vector<std::size_t> draw;
};
// `repainted` are places where the desktop was painted over `before`
// since it was drawn: the pictures of `after` there are drawn again.
DesktopUpdate planDesktopUpdate(const std::vector<DesktopPicture>& before, const std::vector<DesktopPicture>& after,
                                int width, int height, const std::vector<RECT>& repainted = {});

}  // namespace platform::x11
