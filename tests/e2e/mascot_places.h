#pragma once
// For the Wayland sessions: where a user finds the mascot's parts, and the
// clicks the tests make there through the compositor's own pointer.
#include <stdexcept>
#include <string>

#include "client.h"
#include "compositor.h"
#include "geometry.h"

namespace e2e {

// Panel icons, in the mascot's own coordinates (centres of their boxes).
inline constexpr int kIconY = 14;
inline constexpr int kForumIconX = 347;
inline constexpr int kHomeIconX = 367;
inline constexpr int kCloseIconX = 387;

// Places in the mascot's own program pixels, on its box in device pixels:
// 400 program pixels wide, whatever the scale.
inline Point onMascot(Rect mascot, int x, int y) {
    return {mascot.x + x * mascot.width / 400, mascot.y + y * mascot.width / 400};
}
// The big white rabbit's belly: opaque in every frame, 10 px around.
inline Point rabbitPoint(Rect mascot) { return onMascot(mascot, 80, 190); }
// The top-left corner: transparent but while the hover panel shows.
inline Point corner(Rect mascot) { return onMascot(mascot, 8, 8); }
inline Point icon(int x, Rect mascot) { return onMascot(mascot, x, kIconY); }

inline void click(Compositor& compositor) {
    compositor.button(true);
    compositor.button(false);
}

inline void clickAt(Compositor& compositor, Point p) {
    compositor.pointerTo(p.x, p.y);
    click(compositor);
}

// Whether a click at `p` reaches `client`, told without a time limit: it
// lies between two clicks of the right button at `sentinel`, a place where
// clicks surely reach the client. A client gets its events in order, so
// once the second sentinel has come, a press from `p` would have come
// before it, however late; and what came before the first is not counted.
// Throws when a sentinel does not come.
inline bool clickReaches(Compositor& compositor, Client& client, Point p, Point sentinel) {
    const auto sentinelClick = [&] {
        compositor.pointerTo(sentinel.x, sentinel.y);
        compositor.button(true, true);
        compositor.button(false, true);
    };
    sentinelClick();
    if (client.pressesBefore("right") >= 0) {
        clickAt(compositor, p);
        sentinelClick();
        if (const int between = client.pressesBefore("right"); between >= 0) return between > 0;
    }
    throw std::runtime_error("a click at " + std::to_string(sentinel.x) + ", " + std::to_string(sentinel.y) +
                             ", where clicks reach the window, did not reach it");
}

}  // namespace e2e
