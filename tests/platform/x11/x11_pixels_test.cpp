// What goes to the X server after an update: the changes within the drawn
// areas, the shape cut from the alpha mask, and straight colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "x11/x11_pixels.h"

namespace {

using platform::SurfaceView;
using platform::x11::MutableSurface;

// A surface drawn from text rows: '#' opaque, '+' translucent, '.' transparent.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    explicit Picture(const std::vector<std::string>& rows) : width(int(rows[0].size())), height(int(rows.size())) {
        for (const std::string& row : rows)
            for (char c : row) pixels.push_back(c == '#' ? 0xFF202020 : c == '+' ? 0x40101010 : 0);
    }
    Picture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 0) {}
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }

    SurfaceView view() const { return {pixels.data(), std::ptrdiff_t(width) * 4, width, height}; }
    // The same pixels seen through a bottom-up layout: rows reversed in memory.
    std::vector<std::uint32_t> bottomUp() const {
        std::vector<std::uint32_t> out;
        for (int y = height - 1; y >= 0; --y)
            out.insert(out.end(), pixels.begin() + std::ptrdiff_t(y) * width,
                       pixels.begin() + std::ptrdiff_t(y + 1) * width);
        return out;
    }
    MutableSurface target() { return {pixels.data(), std::ptrdiff_t(width) * 4}; }
};

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};
std::vector<Rect> rects(const std::vector<XRectangle>& in) {
    std::vector<Rect> out;
    for (const XRectangle& r : in) out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

TEST(VisibleRectangles, RunsOfVisiblePixelsWithIdenticalRowsMergedIntoBands) {
    Picture picture({
        "..##..#",
        "..++..#",  // translucent counts as visible: same runs as the row above
        ".###...",
        ".......",
        "#.....#",
    });
    std::vector<Rect> expected = {{2, 0, 2, 2}, {6, 0, 1, 2}, {1, 2, 3, 1}, {0, 4, 1, 1}, {6, 4, 1, 1}};
    EXPECT_EQ(rects(platform::x11::visibleRectangles(picture.view())), expected);

    std::vector<std::uint32_t> flipped = picture.bottomUp();
    SurfaceView upward{flipped.data() + std::ptrdiff_t(picture.height - 1) * picture.width,
                       -std::ptrdiff_t(picture.width) * 4, picture.width, picture.height};
    EXPECT_EQ(rects(platform::x11::visibleRectangles(upward)), expected);

    EXPECT_TRUE(platform::x11::visibleRectangles(Picture({"....", "...."}).view()).empty());

    // Cut at half opacity, the translucent row splits the band.
    std::vector<Rect> halfOpaque = {{2, 0, 2, 1}, {6, 0, 1, 1}, {6, 1, 1, 1}, {1, 2, 3, 1}, {0, 4, 1, 1}, {6, 4, 1, 1}};
    EXPECT_EQ(rects(platform::x11::visibleRectangles(picture.view(), platform::x11::kHalfOpaque)), halfOpaque);

    // Empty stretches are skipped eight pixels at a time: runs at the edges
    // of those groups, and in a last group shorter than eight.
    Picture wide({
        ".......##.......#.......",
        "...............+........",
        "......................#.",
    });
    EXPECT_EQ(rects(platform::x11::visibleRectangles(wide.view())),
              (std::vector<Rect>{{7, 0, 2, 1}, {16, 0, 1, 1}, {15, 1, 1, 1}, {22, 2, 1, 1}}));
    EXPECT_EQ(rects(platform::x11::visibleRectangles(wide.view(), platform::x11::kHalfOpaque)),
              (std::vector<Rect>{{7, 0, 2, 1}, {16, 0, 1, 1}, {22, 2, 1, 1}}));
}

TEST(CopyChangedPixels, ComparesOnlyTheDrawnAreasAndSendsWhatChangedInThem) {
    struct Case {
        const char* name;
        std::vector<RECT> areas;
        std::vector<std::pair<int, int>> changes;  // pixels given a new colour, inside the areas
        std::uint32_t colour;
        std::vector<Rect> expected;
        bool maskChanged;
    } cases[] = {
        {"nothing changed", {{30, 2, 50, 9}}, {}, 0, {}, false},
        {"colour only", {{30, 2, 50, 9}}, {{40, 5}}, 0x40101011, {{40, 5, 1, 1}}, false},
        {"appears", {{30, 2, 50, 9}}, {{41, 5}}, 0xFF000000, {{41, 5, 1, 1}}, true},
        {"disappears", {{30, 2, 50, 9}}, {{40, 5}}, 0, {{40, 5, 1, 1}}, true},
        {"crosses half opacity", {{30, 2, 50, 9}}, {{40, 5}}, 0xC0101010, {{40, 5, 1, 1}}, true},
        {"the rectangle around the changes",
         {{30, 2, 50, 9}},
         {{33, 3}, {47, 8}, {36, 6}},
         0xFF000000,
         {{33, 3, 15, 6}},
         true},
        {"at both ends of a row of whole blocks",
         {{0, 20, 16, 21}},
         {{0, 20}, {15, 20}},
         0xFF000000,
         {{0, 20, 16, 1}},
         true},
        {"just past the first block", {{30, 2, 50, 9}}, {{38, 4}}, 0xFF000000, {{38, 4, 1, 1}}, true},
        {"only the areas that changed",
         {{0, 0, 10, 10}, {60, 40, 70, 50}},
         {{65, 45}},
         0xFF000000,
         {{65, 45, 1, 1}},
         true},
        {"overlapping areas send a change once",
         {{0, 0, 10, 10}, {5, 5, 15, 15}},
         {{7, 7}, {8, 8}},
         0xFF000000,
         {{7, 7, 2, 2}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture before(70, 50);
        before.at(40, 5) = 0x40101010;
        Picture after = before;
        for (auto [x, y] : c.changes) after.at(x, y) = c.colour;
        Picture unasked = before;
        bool maskChanged = true;
        std::vector<Rect> changed =
            rects(platform::x11::copyChangedPixels(after.view(), before.target(), c.areas, &maskChanged));
        EXPECT_EQ(changed, c.expected);
        EXPECT_EQ(maskChanged, c.maskChanged);
        EXPECT_EQ(before.pixels, after.pixels);  // the copy now matches what was shown
        // Without a mask to follow, the same changes go up.
        EXPECT_EQ(rects(platform::x11::copyChangedPixels(after.view(), unasked.target(), c.areas, nullptr)),
                  c.expected);
        EXPECT_EQ(unasked.pixels, after.pixels);
    }
}

// The snow's surface goes up area by area, unchanged pixels and all: what
// lies outside the areas is neither copied nor sent.
TEST(CopyAreas, CopiesAndSendsTheAreasWholeAndNothingElse) {
    Picture before(70, 50), after(70, 50);
    for (std::uint32_t& p : after.pixels) p = 0xFF000000 | std::uint32_t(&p - after.pixels.data());
    const std::vector<RECT> areas = {{2, 3, 12, 8}, {40, 30, 70, 50}};
    EXPECT_EQ(rects(platform::x11::copyAreas(after.view(), before.target(), areas)),
              (std::vector<Rect>{{2, 3, 10, 5}, {40, 30, 30, 20}}));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) {
            const bool inside = std::any_of(areas.begin(), areas.end(), [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            ASSERT_EQ(before.at(x, y), inside ? after.at(x, y) : 0u) << x << "," << y;
        }
}

TEST(Unpremultiply, ShowsEachPixelInItsOwnColour) {
    const std::vector<std::uint32_t> premultiplied = {
        0x00000000,  // transparent stays as it is
        0xFFFFFFFF,  // opaque too
        0x80808080,  // half-transparent white
        0x80402010,  // half-transparent colour
        0x10101010,  // faint white, rounded to white
        0x40FF0000,  // channel over alpha (not premultiplied): clamped
    };
    const std::vector<std::uint32_t> expected = {0x00000000, 0xFFFFFFFF, 0x80FFFFFF,
                                                 0x80804020, 0x10FFFFFF, 0x40FF0000};
    std::vector<std::uint32_t> straight(premultiplied.size());
    platform::x11::unpremultiply(premultiplied.data(), straight.data(), int(premultiplied.size()));
    EXPECT_EQ(straight, expected);
}

}  // namespace
