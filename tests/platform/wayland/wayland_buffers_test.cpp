// A window's frames go up through a few buffers in turn, and each buffer
// catches up with the newest frame from the one it last held, by copying
// only the places drawn on in either. Whatever frames it missed, it must
// then hold the newest frame exactly.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wayland/wayland_platform.h"

namespace {

using platform::DrawnArea;
using platform::PictureSource;
using platform::PlacedPicture;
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

// The snow hands on placed pictures alone, with no pixels: a buffer clears
// the places drawn on in either frame and paints the pictures there, in
// order, so that it holds exactly what a surface with them drawn on would.
TEST(WaylandBuffers, ABufferPaintsPlacedPicturesWhereTheSurfaceHasNoPixels) {
    // A 2 x 2 picture of opaque white, placed twice; the second overlaps
    // the first and the buffer's right edge.
    cairo_surface_t* flake = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_t* cr = cairo_create(flake);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    const auto source = std::make_shared<const PictureSource>(flake, nullptr, 1, 2, 2);
    cairo_surface_destroy(flake);

    const Frame first({"##....", "##....", "......", "......"}, {{0, 0, 2, 2}});
    DrawnArea pictures{false, {{1, 1, 3, 3}, {5, 2, 7, 4}}, true, {}};
    pictures.pictures = {PlacedPicture{1, {1, 1, 3, 3}, source}, PlacedPicture{1, {5, 2, 7, 4}, source}};
    const SurfaceView none{nullptr, 0, kWidth, kHeight};

    std::vector<std::uint32_t> memory(kWidth * kHeight);
    Buffer buffer;
    buffer.pixels = memory.data();
    platform::wayland::catchUp(buffer, kWidth, kHeight, first.view(), first.drawn);
    platform::wayland::catchUp(buffer, kWidth, kHeight, none, pictures);
    EXPECT_EQ(rowsOf(memory), (std::vector<std::string>{"......", ".##...", ".##..#", ".....#"}));
    EXPECT_EQ(memory[1 * kWidth + 1], 0xFFFFFFFFu) << "the picture's own pixels";

    // And back to pixels: the pictures' places are cleared again.
    const Frame later({"......", "......", "......", "#....."}, {{0, 3, 1, 4}});
    platform::wayland::catchUp(buffer, kWidth, kHeight, later.view(), later.drawn);
    EXPECT_EQ(rowsOf(memory), rowsOf(later.pixels));
}

}  // namespace
