#pragma once
// Whether a picture on the screen was drawn at the screen's pixels or
// doubled from a smaller one: doubled, each aligned 2 x 2 block of it is
// one colour; drawn at 2x, its outlines and shading change from one
// device pixel to the next, and only a few blocks are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace e2e {

struct UniformBlocks {
    std::size_t blocks = 0;   // aligned 2 x 2 blocks wholly of the picture
    std::size_t uniform = 0;  // of those, the ones of one colour
    double share() const { return blocks ? static_cast<double>(uniform) / blocks : 1.0; }
};

// Over `pixels` (`width` a row, aligned to the picture's device pixels),
// leaving out every block that shows some `background`.
inline UniformBlocks uniformBlocks(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t background) {
    UniformBlocks count;
    const int height = width > 0 ? static_cast<int>(pixels.size() / width) : 0;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            const std::uint32_t* row = &pixels[static_cast<std::size_t>(y) * width + x];
            const std::uint32_t block[4] = {row[0], row[1], row[width], row[width + 1]};
            if (std::count(block, block + 4, background) > 0) continue;
            ++count.blocks;
            count.uniform += std::count(block, block + 4, block[0]) == 4;
        }
    return count;
}

}  // namespace e2e
