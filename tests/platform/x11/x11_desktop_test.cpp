// What an update of the overlay's snow on the desktop clears and draws
// again: no more than changed, and never a picture left under one that
// should be above it; and each flake picture as the desktop shows it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/placed_picture.h"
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

// A picture placed at (x, y), drawn from text rows: '#' opaque grey, 'o'
// half-opaque grey, '+' a quarter opaque, '.' transparent.
platform::PlacedPicture placed(std::uint64_t contents, LONG x, LONG y, const std::vector<std::string>& rows) {
    const int width = int(rows[0].size()), height = int(rows.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < height; ++y)
        for (int col = 0; col < width; ++col) {
            const char c = rows[y][col];
            pixels[y * stride + col] = c == '#' ? 0xFF404040 : c == 'o' ? 0x80202020 : c == '+' ? 0x40101010 : 0;
        }
    cairo_surface_mark_dirty(surface);
    auto source = std::make_shared<const platform::PlacedSource>(surface, nullptr, contents, width, height);
    cairo_surface_destroy(surface);
    return {contents, {x, y, x + width, y + height}, source};
}

TEST(CutPictures, KeepsWhereAPictureShowsInStraightColoursOnce) {
    platform::x11::CutPictures cuts(1 << 20);
    const platform::PlacedPicture picture = placed(7, 30, 40,
                                                   {
                                                       "......",
                                                       "..#o..",
                                                       ".+##+.",
                                                       ".+##+.",
                                                       "...#..",
                                                   });
    cuts.beginUpdate();
    const platform::x11::CutPicture* cut = cuts.get(picture);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(corners({cut->bounds}), (std::vector<std::vector<LONG>>{{2, 1, 4, 5}}));
    std::vector<std::vector<LONG>> shown;
    for (const XRectangle& r : cut->shown) shown.push_back({r.x, r.y, r.width, r.height});
    EXPECT_EQ(shown, (std::vector<std::vector<LONG>>{{2, 1, 2, 3}, {3, 4, 1, 1}}));
    // Row by row within each rectangle; the half-opaque pixel in its own colour.
    EXPECT_EQ(cut->colours, (std::vector<std::uint32_t>{0xFF404040, 0x80404040, 0xFF404040, 0xFF404040, 0xFF404040,
                                                        0xFF404040, 0xFF404040}));

    // Made once for its contents, wherever it is placed.
    EXPECT_EQ(cuts.get(placed(7, 0, 0, {"#"})), cut);
    EXPECT_EQ(cuts.hits(), 1u);
    EXPECT_EQ(cuts.misses(), 1u);

    // Nothing of at least half opacity: nothing shows.
    const platform::x11::CutPicture* faint = cuts.get(placed(8, 0, 0, {"+.", ".+"}));
    ASSERT_NE(faint, nullptr);
    EXPECT_TRUE(faint->shown.empty());
    EXPECT_GE(faint->bounds.left, faint->bounds.right);
}

}  // namespace
