#pragma once
// Whether a click at a point reaches a window, told without a time limit,
// in every session (X servers, XWayland, native Wayland): the click lies
// between two clicks of the right button at a sentinel, a place where
// clicks surely reach the window. A window gets its events in order, so
// once the second sentinel has come, a press from the point would have
// come before it, however late; and what came before the first is not
// counted.
#include <stdexcept>
#include <string>

#include "geometry.h"

namespace e2e {

// `click(q, right)` clicks at q with the left button, or the right one;
// `leftPressesBeforeRight()` waits for the window's next press of the right
// button and gives how many presses of the left came before it, or -1 when
// it does not come. Throws when a sentinel does not come.
template <class Click, class LeftPressesBeforeRight>
bool clickReachesBetweenSentinels(Click click, LeftPressesBeforeRight leftPressesBeforeRight, Point p,
                                  Point sentinel) {
    click(sentinel, true);
    if (leftPressesBeforeRight() >= 0) {
        click(p, false);
        click(sentinel, true);
        if (const int between = leftPressesBeforeRight(); between >= 0) return between > 0;
    }
    throw std::runtime_error("a click at " + std::to_string(sentinel.x) + ", " + std::to_string(sentinel.y) +
                             ", where clicks reach the window, did not reach it");
}

}  // namespace e2e
