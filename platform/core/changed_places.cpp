/*
 * Finds the parts of a window that may differ between two presents and merges their rectangles.
 * changedPlaces joins both drawn areas and passes them to mergeOverlapping, which grows each
 * incoming rectangle by absorbing kept ones it can join at no cost in area. Absorbed rectangles
 * are flagged rather than erased, and only the unflagged survivors are returned.
 */
#include "core/changed_places.h"

#include <algorithm>
#include <cstdint>

namespace platform {

std::vector<RECT> changedPlaces(const DrawnArea& before, const DrawnArea& now, int width, int height) {
    // If either side was drawn all over, any pixel may differ, so merging rectangles gains
    // nothing.
    if (before.whole || now.whole) return {{0, 0, width, height}};
    std::vector<RECT> places = before.rects;
    places.insert(places.end(), now.rects.begin(), now.rects.end());
    return mergeOverlapping(places, width, height);
}

std::vector<RECT> mergeOverlapping(const std::vector<RECT>& rects, int width, int height) {
    const auto area = [](const RECT& r) {
        return static_cast<std::int64_t>(r.right - r.left) * static_cast<std::int64_t>(r.bottom - r.top);
    };
    const auto around = [](const RECT& a, const RECT& b) {
        return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
    };
    // Each kept rectangle is listed in the cells of 64 x 64 pixels that it
    // touches, so that one meets only its neighbours: a list per cell, its
    // links in one array.
    constexpr int kCell = 64;
    // There is at least one cell each way, so even a zero-sized window has a cell to index; 1920 x
    // 1080 gives 30 x 17 cells.
    const int columns = std::max(1, (width + kCell - 1) / kCell), rows = std::max(1, (height + kCell - 1) / kCell);
    struct Link {
        std::size_t rect;
        int next;  // in the same cell, or -1
    };
    std::vector<int> firstLink(static_cast<std::size_t>(columns) * rows, -1);
    std::vector<Link> links;
    links.reserve(rects.size() * 4);
    const auto forEachCell = [&](const RECT& r, auto visit) {
        const int left = std::clamp<int>(r.left / kCell, 0, columns - 1);
        const int right = std::clamp<int>((r.right - 1) / kCell, 0, columns - 1);
        const int top = std::clamp<int>(r.top / kCell, 0, rows - 1);
        const int bottom = std::clamp<int>((r.bottom - 1) / kCell, 0, rows - 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) visit(firstLink[static_cast<std::size_t>(y) * columns + x]);
    };

    std::vector<RECT> kept;
    std::vector<bool> merged;  // into a later one
    kept.reserve(rects.size());
    merged.reserve(rects.size());
    for (RECT r : rects) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        // This repeats because a grown rectangle can reach cells, and neighbours, it did not touch
        // before.
        for (bool grew = true; grew;) {
            grew = false;
            forEachCell(r, [&](int link) {
                for (; link >= 0; link = links[link].next) {
                    const std::size_t i = links[link].rect;
                    // Two rectangles merge only if the box around them is no larger than their
                    // areas added: 0,0,10,10 and 10,0,20,10 give 200 = 100 + 100 and merge, while
                    // 0,0,10,10 and 20,0,30,10 give 300 > 200 and stay apart.
                    if (merged[i] || area(around(kept[i], r)) > area(kept[i]) + area(r)) continue;
                    r = around(kept[i], r);
                    merged[i] = grew = true;
                }
            });
        }
        forEachCell(r, [&](int& first) {
            links.push_back({kept.size(), first});
            first = static_cast<int>(links.size()) - 1;
        });
        kept.push_back(r);
        merged.push_back(false);
    }
    std::vector<RECT> out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!merged[i]) out.push_back(kept[i]);
    return out;
}

}  // namespace platform
