// A window's frames go up through a few buffers in turn, and each buffer
// catches up with the newest frame from the one it last held, by copying
// only the places drawn on in either. Whatever frames it missed, it must
// then hold the newest frame exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wayland/wayland_platform.h"

namespace {

using platform::DrawnArea;
using platform::SurfaceView;
using platform::wayland::Buffer;

constexpr int kWidth = 6;
constexpr int kHeight = 4;

// A frame drawn from text rows, '#' a flake's pixel and '.' transparent,
// with the boxes it was drawn in (as the core reports them).
struct Frame {
    std::vector<std::uint32_t> pixels;
    DrawnArea drawn{false, {}, false, {}};

    Frame(const std::vector<std::string>& rows, std::vector<RECT> boxes) {
        for (const std::string& row : rows)
            for (char c : row) pixels.push_back(c == '#' ? 0xFFFFFFFF : 0);
        drawn.rects = std::move(boxes);
    }
    SurfaceView view() const { return {pixels.data(), kWidth * 4, kWidth, kHeight}; }
};

std::vector<std::string> rowsOf(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::string> rows;
    for (int y = 0; y < kHeight; ++y) {
        std::string row;
        for (int x = 0; x < kWidth; ++x) row += pixels[y * kWidth + x] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(WaylandBuffers, TwoBuffersTakingFramesInTurnEachHoldTheNewestExactly) {
    // A flake falls and another appears: each frame drawn only where its
    // flakes are, so a buffer two frames behind must clear the old places.
    const std::vector<Frame> frames = {
        Frame({"##....", "##....", "......", "......"}, {{0, 0, 2, 2}}),
        Frame({"......", "##....", "##....", "......"}, {{0, 1, 2, 3}}),
        Frame({"......", "......", "##..#.", "##...."}, {{0, 2, 2, 4}, {4, 2, 5, 3}}),
        Frame({"......", "......", "......", "....#."}, {{4, 3, 5, 4}}),
        Frame({"######", "######", "######", "######"}, {}),  // drawn all over: whole
    };
    std::vector<std::vector<std::uint32_t>> memory(2, std::vector<std::uint32_t>(kWidth * kHeight));
    std::vector<Buffer> buffers(2);
    for (int b = 0; b < 2; ++b) buffers[b].pixels = memory[b].data();

    for (std::size_t i = 0; i < frames.size(); ++i) {
        DrawnArea drawn = frames[i].drawn;
        drawn.whole = drawn.rects.empty();
        Buffer& buffer = buffers[i % 2];
        platform::wayland::catchUp(buffer, kWidth, kHeight, frames[i].view(), drawn);
        EXPECT_EQ(rowsOf(memory[i % 2]), rowsOf(frames[i].pixels)) << "frame " << i;
    }
}

TEST(WaylandBuffers, ABufferThatMissedManyFramesCatchesUpFromWhatItHeld) {
    const Frame first({"#.....", "......", "......", "......"}, {{0, 0, 1, 1}});
    const Frame later({"......", "......", "......", ".....#"}, {{5, 3, 6, 4}});
    std::vector<std::uint32_t> memory(kWidth * kHeight);
    Buffer buffer;
    buffer.pixels = memory.data();
    platform::wayland::catchUp(buffer, kWidth, kHeight, first.view(), first.drawn);
    platform::wayland::catchUp(buffer, kWidth, kHeight, later.view(), later.drawn);
    EXPECT_EQ(rowsOf(memory), rowsOf(later.pixels));
}

}  // namespace
