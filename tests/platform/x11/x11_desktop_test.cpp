// What an update of the overlay's snow on the desktop clears and draws
// again: no more than changed, and never a picture left under one that
// should be above it; and each flake picture as the desktop shows it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/placed_picture.h"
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

TEST(PlanDesktopUpdate, ClearsWhatWentAndDrawsWhatIsNewOrUnderARedrawnOrRepaintedPlace) {
    const DesktopPicture a = picture(1, 0, 0), aLower = picture(1, 0, 2), b = picture(2, 5, 5),
                         far = picture(2, 150, 60), c = picture(3, 0, 0), twin = picture(1, 40, 40);
    struct Case {
        const char* name;
        std::vector<DesktopPicture> before, after;
        std::vector<std::vector<LONG>> cleared;
        std::vector<std::size_t> drawn;
        std::vector<RECT> repainted{};  // by the desktop since `before` was drawn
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
        {"the desktop repainted under one that stays", {a, far}, {a, far}, {}, {0}, {{2, 2, 4, 4}}},
        {"the desktop repainted where one went", {a, far}, {far}, {{0, 0, 10, 10}}, {}, {{0, 0, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::x11::DesktopUpdate update =
            platform::x11::planDesktopUpdate(c.before, c.after, 200, 100, c.repainted);
        EXPECT_EQ(corners(update.clear), c.cleared);
        EXPECT_EQ(update.draw, c.drawn);
    }
}

// The colour of an opaque pixel of a picture, by its place in the picture.
using OpaqueColour = std::uint32_t (*)(int x, int y);

// A picture placed at (x, y), drawn from text rows: '#' opaque (by default
// grey), 'o' half-opaque grey, '+' a quarter opaque, '.' transparent.
platform::PlacedPicture placed(
    std::uint64_t contents, LONG x, LONG y, const std::vector<std::string>& rows,
    OpaqueColour opaque = [](int, int) -> std::uint32_t { return 0xFF404040; }) {
    const int width = int(rows[0].size()), height = int(rows.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < height; ++y)
        for (int col = 0; col < width; ++col) {
            const char c = rows[y][col];
            pixels[y * stride + col] = c == '#' ? opaque(col, y) : c == 'o' ? 0x80202020 : c == '+' ? 0x40101010 : 0;
        }
    cairo_surface_mark_dirty(surface);
    auto source = std::make_shared<const platform::PictureSource>(surface, nullptr, contents, width, height);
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

// Cut pictures copied into an image, as the desktop's snow goes up: each
// shown pixel at its place, later pictures over earlier ones, nothing past
// the shown part, and a clip that covers exactly the pixels written. The
// rows hold runs of 1 to 9 pixels, since runs are copied in blocks; each
// pixel's colour tells the picture and the place in it it came from.
TEST(CutPictures, CopiedIntoTheImageLaterOverEarlierWithinTheShownPart) {
    constexpr std::uint32_t kUntouched = 0x12345678;
    platform::x11::CutPictures cuts(1 << 20);
    const platform::PlacedPicture a = placed(1, 1, 0,
                                             {
                                                 "#.##.###.....",
                                                 "####.#####...",
                                                 "#########....",
                                             },
                                             [](int x, int y) { return 0xFFAA0000u | y << 8 | x; });
    const platform::PlacedPicture b = placed(2, 9, 1, {"######", "######", "######"},  // past the right edge
                                             [](int x, int y) { return 0xFFBB0000u | y << 8 | x; });

    constexpr int kWidth = 14, kHeight = 5;
    std::vector<std::uint32_t> pixels(kWidth * kHeight, kUntouched);
    XImage image{};
    image.width = kWidth;
    image.height = kHeight;
    image.bytes_per_line = kWidth * 4;
    image.data = reinterpret_cast<char*>(pixels.data());
    std::vector<XRectangle> clip;
    for (const platform::PlacedPicture* p : {&a, &b}) {
        const platform::x11::CutPicture* cut = cuts.get(*p);
        ASSERT_NE(cut, nullptr);
        platform::x11::copyCut(*cut, {p->rect.left, p->rect.top}, {0, 0, kWidth, kHeight}, image, clip);
    }

    // 'A' or 'B' where that picture's own pixel for the place is, '.' where
    // nothing was written, '?' for anything else.
    std::vector<std::string> seen(kHeight, std::string(kWidth, '?')), clipped(kHeight, std::string(kWidth, '.'));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = pixels[y * kWidth + x];
            for (const auto& [name, picture, tag] : {std::tuple('A', &a, 0xFFAAu), std::tuple('B', &b, 0xFFBBu)}) {
                const std::uint32_t own = tag << 16 | (y - picture->rect.top) << 8 | (x - picture->rect.left);
                if (p == own) seen[y][x] = name;
            }
            if (p == kUntouched) seen[y][x] = '.';
        }
    for (const XRectangle& r : clip)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) clipped[y][x] = seen[y][x];
    const std::vector<std::string> expected = {
        ".A.AA.AAA.....", ".AAAA.AAABBBBB", ".AAAAAAAABBBBB", ".........BBBBB", "..............",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(clipped, expected) << "the clip must cover the written pixels, and only those";
}

}  // namespace
