// Where a new surface is compared with the one shown: each place drawn on,
// then or now, once.
#include "core/changed_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Turns each RECT into {left, top, right, bottom} so the results compare with EXPECT_EQ as nested
// vectors, order included.
std::vector<std::vector<LONG>> corners(const std::vector<RECT>& in) {
    std::vector<std::vector<LONG>> out;
    for (const RECT& r : in) out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

// Two rectangles become one box only when it is no larger than their areas added: the moved flake
// gives 20 x 22 = 440 against 400 + 400, while the corner-touching pair would give 400 against 200
// and the diagonal pair 324 against 200, so those stay apart.
TEST(MergeOverlapping, OneBoxWhereItIsNoLargerThanTheRectanglesApart) {
    struct Case {
        const char* name;
        std::vector<RECT> in;
        std::vector<std::vector<LONG>> out;
    } cases[] = {
        {"a flake moved down by two pixels", {{10, 10, 30, 30}, {10, 12, 30, 32}}, {{10, 10, 30, 32}}},
        {"side by side, touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"touching at a corner only", {{0, 0, 10, 10}, {10, 10, 20, 20}}, {{0, 0, 10, 10}, {10, 10, 20, 20}}},
        {"a little overlap on the diagonal", {{0, 0, 10, 10}, {8, 8, 18, 18}}, {{0, 0, 10, 10}, {8, 8, 18, 18}}},
        {"far apart", {{0, 0, 10, 10}, {200, 100, 210, 110}}, {{0, 0, 10, 10}, {200, 100, 210, 110}}},
        {"one within another", {{0, 0, 40, 40}, {5, 5, 10, 10}}, {{0, 0, 40, 40}}},
        // c merges with neither a nor b, but with the box that they make.
        {"a box that grew takes in one more", {{0, 20, 40, 30}, {0, 0, 20, 20}, {20, 0, 40, 20}}, {{0, 0, 40, 30}}},
        {"across cells and past the window's edge", {{-5, 60, 70, 70}, {-5, 62, 70, 72}}, {{-5, 60, 70, 72}}},
        {"empty rectangles go", {{5, 5, 5, 20}, {0, 0, 10, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a 100 x 100 window; the case starting at x -5 lies partly outside it.
        EXPECT_EQ(corners(platform::mergeOverlapping(c.in, 100, 100)), c.out);
    }
}

// Over many flakes that drift: every pixel stays covered, and no more
// pixels are covered than the rectangles hold apart.
TEST(MergeOverlapping, KeepsWhatIsCoveredAndAddsNoArea) {
    // A fixed seed makes every run check the same 600 rectangles.
    std::srand(7);
    std::vector<RECT> in;
    for (int i = 0; i < 300; ++i) {
        const LONG x = std::rand() % 300, y = std::rand() % 200, size = 5 + std::rand() % 20;
        // Each flake's second square is its first moved -2 to 2 across and 0 to 3 down, like a
        // flake between frames.
        const LONG dx = std::rand() % 5 - 2, dy = std::rand() % 4;
        in.push_back({x, y, x + size, y + size});
        in.push_back({x + dx, y + dy, x + dx + size, y + dy + size});
    }
    const std::vector<RECT> out = platform::mergeOverlapping(in, 320, 240);
    // Merging must leave fewer than 400 boxes, two thirds of 600.
    EXPECT_LT(out.size(), in.size() * 2 / 3);
    const auto area = [](const std::vector<RECT>& rects) {
        long sum = 0;
        for (const RECT& r : rects) sum += (r.right - r.left) * (r.bottom - r.top);
        return sum;
    };
    EXPECT_LE(area(out), area(in));
    const auto covered = [](const std::vector<RECT>& rects, LONG x, LONG y) {
        return std::any_of(rects.begin(), rects.end(),
                           [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
    };
    // Squares reach at most x 299 + 2 + 24 = 325 and y 199 + 3 + 24 = 226, so this scan covers
    // every input pixel, including those past the 320-pixel width.
    for (LONG y = 0; y < 240; ++y) {
        for (LONG x = 0; x < 330; ++x) {
            if (covered(in, x, y)) {
                ASSERT_TRUE(covered(out, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(ChangedPlaces, TheWholeWindowOrThePlacesDrawnOnThenAndNowMerged) {
    // A value-initialized DrawnArea on either side yields the whole 100 x 50 window; otherwise the
    // rectangles drawn then and now are merged, a repeated one appearing once.
    const auto drawn = [](std::vector<RECT> rects) { return platform::DrawnArea{false, std::move(rects), false, {}}; };
    const platform::DrawnArea whole{};
    struct Case {
        const char* name;
        platform::DrawnArea before, now;
        std::vector<std::vector<LONG>> places;
    } cases[] = {
        {"drawn all over before", whole, drawn({{0, 0, 10, 10}}), {{0, 0, 100, 50}}},
        {"drawn all over now", drawn({{0, 0, 10, 10}}), whole, {{0, 0, 100, 50}}},
        {"a flake that moved down", drawn({{10, 10, 30, 30}}), drawn({{10, 12, 30, 32}}), {{10, 10, 30, 32}}},
        {"the same place then and now, once", drawn({{5, 5, 9, 9}}), drawn({{5, 5, 9, 9}}), {{5, 5, 9, 9}}},
        {"nothing drawn", drawn({}), drawn({}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(corners(platform::changedPlaces(c.before, c.now, 100, 50)), c.places);
    }
}

}  // namespace
