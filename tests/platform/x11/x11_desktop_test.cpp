// What an update of the overlay's snow on the desktop clears and draws
// again: no more than changed, and never a picture left under one that
// should be above it; and each flake picture as the desktop shows it.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/dib_section.h"
#include "imaging/placed_picture.h"
#include "x11/desktop_update_plan.h"
#include "x11/x11_cut_pictures.h"
#include "x11/x11_pixels.h"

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
using OpaqueColour = std::function<std::uint32_t(int x, int y)>;

// A picture placed at (x, y), drawn from text rows: '#' opaque (by default
// grey), 'o' half-opaque grey, '+' a quarter opaque, '.' transparent.
platform::PlacedPicture placed(
    std::uint64_t contents, LONG x, LONG y, const std::vector<std::string>& rows,
    const OpaqueColour& opaque = [](int, int) -> std::uint32_t { return 0xFF404040; }) {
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

// The desktop as the model test below sees it: a window's worth of pixels,
// with writes clipped to it.
struct ModelDesktop {
    static constexpr int kWidth = 224, kHeight = 128;
    static constexpr std::uint32_t kBackground = 0xFF204060;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, kBackground);

    void fill(const RECT& r, std::uint32_t colour) {
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kHeight); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kWidth); ++x)
                pixels[y * kWidth + x] = colour;
    }
    // Where two desktops differ, as text: 'X' there, '.' elsewhere.
    std::string differences(const ModelDesktop& other) const {
        std::string text;
        for (int y = 0; y < kHeight; ++y, text += '\n')
            for (int x = 0; x < kWidth; ++x) text += pixels[y * kWidth + x] == other.pixels[y * kWidth + x] ? '.' : 'X';
        return text;
    }
};

// The update of the desktop's snow as a whole, the plan and the copies of
// the cut pictures, against a model of the desktop: over many random
// steps, pictures stay, move, change, overlap, come (under or over others,
// twins of others at their place) and go, partly off the window or not,
// and the desktop is now and then painted over. After each step's clears
// and draws, the cuts copied into an image kept from step to step (as the
// window's is) and put through the clip, the desktop must be as the
// current pictures rendered from nothing.
// With a compositor the overlay's pictures are painted into the image that
// goes to the server, over what it held last: in the areas sent, exactly
// what a section painting them from blank holds; elsewhere the old frame.
TEST(PaintPictures, ClearsTheAreasAndPaintsThePicturesThereInOrder) {
    constexpr std::uint32_t kOld = 0x12345678;
    constexpr int kWidth = 12, kHeight = 6;
    const std::vector<platform::PlacedPicture> pictures = {
        placed(1, 1, 1, {"####", "#..#", "####"}, [](int x, int y) { return 0xFFAA0000u | y << 8 | x; }),
        placed(2, 3, 2, {"oo", "oo"}),                // half over the first
        placed(3, 10, 1, {"####", "####", "####"}),  // past the right edge
    };
    const std::vector<RECT> areas = {{0, 0, 7, 5}, {9, 1, 12, 4}};

    std::vector<std::uint32_t> image(kWidth * kHeight, kOld);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    const std::vector<XRectangle> sent = platform::x11::paintPictures(pictures, areas, surface);
    cairo_surface_destroy(surface);

    const std::unique_ptr<platform::DibSection> section = platform::DibSection::make(kWidth, kHeight, false, false);
    section->setRecordsPictures(true);
    for (const platform::PlacedPicture& p : pictures) ASSERT_TRUE(section->recordPicture(p.rect, p));
    const platform::SurfaceView painted = section->pixelsToRead();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inArea = std::any_of(areas.begin(), areas.end(), [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            EXPECT_EQ(image[y * kWidth + x], inArea ? painted.row(y)[x] : kOld) << x << ", " << y;
        }
    std::vector<std::vector<LONG>> sentRects;
    for (const XRectangle& r : sent) sentRects.push_back({r.x, r.y, r.width, r.height});
    EXPECT_EQ(sentRects, (std::vector<std::vector<LONG>>{{0, 0, 7, 5}, {9, 1, 3, 3}}));
}

TEST(DesktopUpdate, LeavesWhatTheCurrentPicturesRenderFromNothing) {
    using platform::x11::CutPicture;
    constexpr int kWidth = ModelDesktop::kWidth, kHeight = ModelDesktop::kHeight;
    std::mt19937 random(24);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    // Shapes of 1 to 14 pixels a side, mostly opaque; each opaque pixel in
    // a colour of its own, that tells the shape and the place in it.
    std::vector<std::vector<std::string>> shapes(8);
    std::vector<platform::PlacedPicture> pictures;
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        shapes[s].assign(uniform(1, 14), std::string(uniform(1, 14), '.'));
        for (std::string& row : shapes[s])
            for (char& c : row) c = "##o+."[uniform(0, 4)];
        pictures.push_back(placed(s + 1, 0, 0, shapes[s],
                                  [s](int x, int y) { return 0xFF000000u | std::uint32_t(s) << 16 | y << 8 | x; }));
    }
    // From nothing: '#' in its colour, 'o' half-opaque grey in its straight colour.
    const auto render = [&](ModelDesktop& desktop, int shape, LONG atX, LONG atY) {
        const std::vector<std::string>& rows = shapes[shape];
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[y].size()); ++x) {
                const char c = rows[y][x];
                if (c != '#' && c != 'o') continue;
                const std::uint32_t colour = c == '#' ? 0xFF000000u | shape << 16 | y << 8 | x : 0x80404040u;
                desktop.fill({atX + x, atY + y, atX + x + 1, atY + y + 1}, colour);
            }
    };

    struct Flake {
        int shape;
        LONG x, y;
    };
    std::vector<Flake> flakes;
    ModelDesktop desktop;
    std::vector<std::uint32_t> kept(kWidth * kHeight, 0xDEADBEEF);  // the window's image, never cleared
    XImage image{};
    image.width = kWidth;
    image.height = kHeight;
    image.bytes_per_line = kWidth * 4;
    image.data = reinterpret_cast<char*>(kept.data());
    platform::x11::CutPictures cuts(1 << 20);
    std::vector<DesktopPicture> shown;  // on the desktop

    for (int step = 0; step < 3000; ++step) {
        std::vector<Flake> next;
        for (Flake f : flakes) {
            switch (uniform(0, 9)) {
            case 0: continue;  // gone
            case 1: f.shape = uniform(0, int(shapes.size()) - 1); break;
            case 2:
            case 3:
            case 4:
                f.x += uniform(-4, 4);
                f.y += uniform(-4, 4);
                break;
            default: break;  // stays
            }
            next.push_back(f);
        }
        for (int come = uniform(0, 3); come > 0 && next.size() < 32; --come) {
            const Flake f = !next.empty() && uniform(0, 3) == 0 ? next[uniform(0, int(next.size()) - 1)]
                                                                : Flake{uniform(0, int(shapes.size()) - 1),
                                                                        uniform(-12, kWidth), uniform(-12, kHeight)};
            next.insert(next.begin() + uniform(0, int(next.size())), f);
        }
        flakes = next;
        std::vector<RECT> repainted;
        if (uniform(0, 4) == 0) {
            const LONG x = uniform(-10, kWidth), y = uniform(-10, kHeight);
            repainted.push_back({x, y, x + uniform(1, 60), y + uniform(1, 40)});
            desktop.fill(repainted.back(), ModelDesktop::kBackground);
        }

        // The pictures as the window shows them, as on the desktop.
        cuts.beginUpdate();
        std::vector<DesktopPicture> after;
        std::vector<const CutPicture*> afterCuts;
        for (const Flake& f : flakes) {
            platform::PlacedPicture p = pictures[f.shape];
            p.rect = {f.x, f.y, f.x + p.rect.right, f.y + p.rect.bottom};
            const CutPicture* cut = cuts.get(p);
            ASSERT_NE(cut, nullptr);
            const RECT& b = cut->bounds;
            const RECT in{std::max<LONG>(f.x + b.left, 0), std::max<LONG>(f.y + b.top, 0),
                          std::min<LONG>(f.x + b.right, kWidth), std::min<LONG>(f.y + b.bottom, kHeight)};
            if (in.left >= in.right || in.top >= in.bottom) continue;
            after.push_back({p.contents, {f.x, f.y}, in});
            afterCuts.push_back(cut);
        }
        const platform::x11::DesktopUpdate update =
            platform::x11::planDesktopUpdate(shown, after, kWidth, kHeight, repainted);
        for (const RECT& r : update.clear) desktop.fill(r, ModelDesktop::kBackground);
        std::vector<XRectangle> clip;
        for (std::size_t i : update.draw)
            platform::x11::copyCut(*afterCuts[i], after[i].at, after[i].shown, image, clip);
        for (const XRectangle& r : clip)
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) desktop.pixels[y * kWidth + x] = kept[y * kWidth + x];
        shown = after;

        ModelDesktop fresh;
        for (const Flake& f : flakes) render(fresh, f.shape, f.x, f.y);
        ASSERT_TRUE(desktop.pixels == fresh.pixels) << "step " << step << ", where the desktop differs:\n"
                                                    << desktop.differences(fresh);
    }
}

}  // namespace
