#pragma once
// For the Wayland sessions: where a user finds the mascot's parts, and the
// clicks the tests make there through the compositor's own pointer.
#include "client.h"
#include "compositor.h"
#include "geometry.h"
#include "sentinel_clicks.h"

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

// Whether a click at `p` reaches `client`, told between two clicks of the
// right button at `sentinel` (see sentinel_clicks.h).
inline bool clickReaches(Compositor& compositor, Client& client, Point p, Point sentinel) {
    return clickReachesBetweenSentinels(
        [&](Point at, bool right) {
            compositor.pointerTo(at.x, at.y);
            compositor.button(true, right);
            compositor.button(false, right);
        },
        [&] { return client.pressesBefore("right"); }, p, sentinel);
}

}  // namespace e2e
