// The pixel scans behind present(). The snow overlay covers the screen but
// only a few dozen small flakes change between two of its frames, so only
// the tiles that changed go to the server.
#include <algorithm>
#include <cstring>
#include <utility>

#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

// Changes are gathered per band of kTile rows and per kTile-wide column in
// it; neighbouring changed columns of a band go up as one rectangle.
constexpr int kTile = 32;

bool visible(std::uint32_t pixel) { return (pixel >> 24) != 0; }

bool masksDiffer(const std::uint32_t* a, const std::uint32_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (visible(a[i]) != visible(b[i]))
            return true;
    return false;
}

}  // namespace

std::vector<XRectangle> copyChangedPixels(const SurfaceView& from, const MutableSurface& to, bool& maskChanged) {
    std::vector<XRectangle> changed;
    maskChanged = false;
    const int columns = (from.width + kTile - 1) / kTile;
    std::vector<char> dirty(columns);

    for (int bandTop = 0; bandTop < from.height; bandTop += kTile) {
        const int bandEnd = std::min(bandTop + kTile, from.height);
        int firstRow = bandEnd, lastRow = -1;
        std::fill(dirty.begin(), dirty.end(), 0);
        for (int y = bandTop; y < bandEnd; ++y) {
            const std::uint32_t* src = from.row(y);
            std::uint32_t* dst = to.row(y);
            for (int c = 0; c < columns; ++c) {
                const int x = c * kTile;
                const int count = std::min(kTile, from.width - x);
                if (std::memcmp(src + x, dst + x, count * sizeof *src) == 0)
                    continue;
                maskChanged = maskChanged || masksDiffer(src + x, dst + x, count);
                std::memcpy(dst + x, src + x, count * sizeof *src);
                dirty[c] = 1;
                firstRow = std::min(firstRow, y);
                lastRow = y;
            }
        }
        for (int c = 0; c < columns;) {
            if (!dirty[c]) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns && dirty[c])
                ++c;
            const int left = start * kTile;
            const int right = std::min(c * kTile, from.width);
            changed.push_back({static_cast<short>(left), static_cast<short>(firstRow),
                               static_cast<unsigned short>(right - left),
                               static_cast<unsigned short>(lastRow - firstRow + 1)});
        }
    }
    return changed;
}

std::vector<XRectangle> visibleRectangles(const SurfaceView& pixels) {
    std::vector<XRectangle> rectangles;
    std::vector<std::pair<int, int>> runs, bandRuns;  // [left, right) of visible pixels
    int bandTop = 0;
    const auto closeBand = [&](int bandEnd) {
        for (const auto& [left, right] : bandRuns)
            rectangles.push_back({static_cast<short>(left), static_cast<short>(bandTop),
                                  static_cast<unsigned short>(right - left),
                                  static_cast<unsigned short>(bandEnd - bandTop)});
    };

    for (int y = 0; y < pixels.height; ++y) {
        const std::uint32_t* row = pixels.row(y);
        runs.clear();
        for (int x = 0; x < pixels.width;) {
            while (x < pixels.width && !visible(row[x]))
                ++x;
            const int left = x;
            while (x < pixels.width && visible(row[x]))
                ++x;
            if (x > left)
                runs.emplace_back(left, x);
        }
        if (runs != bandRuns) {
            closeBand(y);
            std::swap(runs, bandRuns);
            bandTop = y;
        }
    }
    closeBand(pixels.height);
    return rectangles;
}

}  // namespace platform::x11
