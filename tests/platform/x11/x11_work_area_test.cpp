// The work area that docks' struts leave, where no window manager
// publishes one: each strut takes a band along one edge of the root, and a
// monitor loses only what of that band falls on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "x11/x11_platform.h"

namespace {

using platform::x11::freeOfStruts;
using platform::x11::Strut;

// Given as each band's last coordinate, this reaches past any root, so the strut's band spans the
// whole edge as the older _NET_WM_STRUT form means.
constexpr long kAll = 1L << 30;  // _NET_WM_STRUT: the whole edge

// The twelve values follow _NET_WM_STRUT_PARTIAL's order: the left, right, top and bottom widths,
// then first and last pairs for the left, right, top and bottom bands. The ends are inclusive, so
// 0 to 1919 covers 1920 pixels.
Strut bottom(long height, long firstX, long lastX) { return {0, 0, 0, height, 0, 0, 0, 0, 0, 0, firstX, lastX}; }
Strut top(long height, long firstX, long lastX) { return {0, 0, height, 0, 0, 0, 0, 0, firstX, lastX, 0, 0}; }
Strut left(long width, long firstY, long lastY) { return {width, 0, 0, 0, firstY, lastY, 0, 0, 0, 0, 0, 0}; }
Strut right(long width, long firstY, long lastY) { return {0, width, 0, 0, 0, 0, firstY, lastY, 0, 0, 0, 0}; }

// The monitor is in root coordinates, with the right and bottom edges exclusive. root is the root
// window's full size, from which bottom and right struts are measured.
struct Case {
    std::string what;
    RECT monitor;
    SIZE root;
    std::vector<Strut> struts;
    RECT expected;
};

// On one edge the widest strut wins: 20 and 48 leave 1032. A band cuts a monitor only where its
// first-to-last range overlaps the monitor's span, and then across the whole edge. The right dock
// of 64 is measured from the root's 3840, giving 3776. A strut covering the whole monitor gives
// the monitor back whole.
TEST(WorkAreaFromStruts, EachDockTakesItsBandOfTheMonitorsItLiesOn) {
    const SIZE one{1920, 1080};
    const SIZE twoSideBySide{3840, 1080};
    const RECT full{0, 0, 1920, 1080};
    const RECT rightMonitor{1920, 0, 3840, 1080};
    const std::vector<Case> cases{
        {"no docks", full, one, {}, full},
        {"i3bar at the bottom", full, one, {bottom(20, 0, 1919)}, {0, 0, 1920, 1060}},
        {"a panel on each edge",
         full,
         one,
         {top(30, 0, 1919), bottom(40, 0, 1919), left(50, 0, 1079), right(60, 0, 1079)},
         {50, 30, 1860, 1040}},
        {"the larger of two bottom docks", full, one, {bottom(20, 0, 1919), bottom(48, 0, 1919)}, {0, 0, 1920, 1032}},
        {"a short dock at the bottom-left still takes the whole bottom",
         full,
         one,
         {bottom(40, 0, 300)},
         {0, 0, 1920, 1040}},
        {"the older whole-edge form",
         full,
         one,
         {{0, 0, 0, 25, 0, kAll, 0, kAll, 0, kAll, 0, kAll}},
         {0, 0, 1920, 1055}},
        {"a dock along the other monitor's bottom leaves this one whole",
         full,
         twoSideBySide,
         {bottom(20, 1920, 3839)},
         full},
        {"a dock along this monitor's bottom, the right one",
         rightMonitor,
         twoSideBySide,
         {bottom(20, 1920, 3839)},
         {1920, 0, 3840, 1060}},
        {"a left dock on the left monitor spares the right one",
         rightMonitor,
         twoSideBySide,
         {left(64, 0, 1079)},
         rightMonitor},
        {"a right dock on the right monitor", rightMonitor, twoSideBySide, {right(64, 0, 1079)}, {1920, 0, 3776, 1080}},
        {"a strut over the whole monitor leaves it whole rather than nothing",
         full,
         one,
         {bottom(1080, 0, 1919)},
         full},
    };
    for (const Case& c : cases) {
        const RECT free = freeOfStruts(c.monitor, c.root, c.struts);
        // Turning both rectangles into vectors lets one EXPECT_EQ print all four edges of each
        // when a case fails.
        EXPECT_EQ((std::vector<LONG>{free.left, free.top, free.right, free.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.what;
    }
}

}  // namespace
