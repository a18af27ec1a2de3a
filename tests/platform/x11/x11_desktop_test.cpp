// What an update of the overlay's snow on the desktop clears and draws
// again: no more than changed, and never a picture left under one that
// should be above it.
#include <gtest/gtest.h>

#include <vector>

#include "x11/x11_platform.h"

namespace {

using platform::x11::DesktopPicture;

// A 10 x 10 picture of `contents` at (x, y), all of it shown.
DesktopPicture picture(std::uint64_t contents, LONG x, LONG y) { return {contents, {x, y}, {x, y, x + 10, y + 10}}; }

std::vector<std::vector<LONG>> corners(const std::vector<RECT>& rects) {
    std::vector<std::vector<LONG>> out;
    for (const RECT& r : rects) out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

TEST(PlanDesktopUpdate, ClearsWhatWentAndDrawsWhatIsNewOrUnderARedrawnPlace) {
    const DesktopPicture a = picture(1, 0, 0), aLower = picture(1, 0, 2), b = picture(2, 5, 5),
                         far = picture(2, 150, 60), c = picture(3, 0, 0), twin = picture(1, 40, 40);
    struct Case {
        const char* name;
        std::vector<DesktopPicture> before, after;
        std::vector<std::vector<LONG>> cleared;
        std::vector<std::size_t> drawn;
    } cases[] = {
        {"nothing moved", {a, far}, {a, far}, {}, {}},
        {"a picture moves, one far away stays", {a, far}, {aLower, far}, {{0, 0, 10, 10}}, {0}},
        {"one above a moved picture is drawn again", {a, b}, {aLower, b}, {{0, 0, 10, 10}}, {0, 1}},
        {"one below a picture that went is drawn again", {a, b}, {a}, {{5, 5, 15, 15}}, {0}},
        {"other contents at the same place", {a}, {c}, {{0, 0, 10, 10}}, {0}},
        {"one of two pictures alike at one place goes", {twin, twin}, {twin}, {{40, 40, 50, 50}}, {0}},
        {"a new picture goes under an unchanged one", {b}, {a, b}, {}, {0, 1}},
        {"all new", {}, {a, far}, {}, {0, 1}},
        {"all gone", {a, far}, {}, {{0, 0, 10, 10}, {150, 60, 160, 70}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::x11::DesktopUpdate update = platform::x11::planDesktopUpdate(c.before, c.after, 200, 100);
        EXPECT_EQ(corners(update.clear), c.cleared);
        EXPECT_EQ(update.draw, c.drawn);
    }
}

}  // namespace
