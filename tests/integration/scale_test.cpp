// The program on a screen of scale 2 or 1.5: its windows keep their size and
// places in program pixels and show at the screen's device pixels, drawn
// from the art drawn for that density rather than from the 1x art scaled up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "program_fixture.h"
#include "reference_image.h"

namespace {

using platform::headless::Image;

Image Crop(const Image& image, int left, int top, int width, int height) {
    Image part{width, height, {}};
    for (int y = top; y < top + height; y++)
        for (int x = left; x < left + width; x++) part.pixels.push_back(image.at(x, y));
    return part;
}

Image Art(const std::string& name) { return ReadPng(std::string(TIVOREL_RES_DIR) + "/" + name); }

// The share of aligned 2 x 2 blocks over the opaque part of `image` whose
// four pixels are one colour: 1 for a picture doubled pixel by pixel.
double UniformBlocks(const Image& image) {
    int blocks = 0, uniform = 0;
    for (int y = 0; y + 1 < image.height; y += 2)
        for (int x = 0; x + 1 < image.width; x += 2) {
            const std::uint32_t p = image.at(x, y);
            if ((p >> 24) != 0xFF) continue;
            ++blocks;
            if (image.at(x + 1, y) == p && image.at(x, y + 1) == p && image.at(x + 1, y + 1) == p) ++uniform;
        }
    return blocks ? static_cast<double>(uniform) / blocks : 1;
}

class AtScale : public ProgramTest {
protected:
    struct Seen {
        RECT mascot{};
        Image mascotSurface, overlaySurface, tipSurface;
        platform::headless::TooltipInfo tip;
        std::string url;
    };
    // Runs the program at `scale`: looks at the start, hovers, rests on the
    // first icon for its tip, and clicks it.
    Seen RunAt(double scale) {
        desktop.changeScale(scale);
        Seen seen;
        At(150, [&] {
            seen.mascot = WindowRect(Mascot());
            seen.mascotSurface = desktop.surfaceOf(Mascot());
            seen.overlaySurface = desktop.surfaceOf(Overlay()->m_hWnd);
        });
        HoverAt(200);
        MoveToIconAt(400, 0);
        At(1100, [&] {
            seen.tip = desktop.tooltip();
            seen.tipSurface = desktop.surfaceOf(ToolTip()->m_hWnd);
        });
        PressAt(1150);
        ReleaseAt(1200);
        CloseAt(1300);
        EXPECT_EQ(Run(), 0);
        if (!desktop.openedUrls().empty()) seen.url = desktop.openedUrls().front();
        return seen;
    }
};

TEST_F(AtScale, AtTwoTheWindowsShowEveryProgramPixelAsTwoByTwoDevicePixelsDrawnFromTheDenserArt) {
    const Seen seen = RunAt(2);
    // Program pixels: the same corner of the work area as at scale 1.
    EXPECT_EQ(seen.mascot.left, 1920 - 400);
    EXPECT_EQ(seen.mascot.top, 1040 - 240);
    EXPECT_EQ(seen.mascot.right - seen.mascot.left, 400);
    // Device pixels: the surfaces, the art at 2x and the snow over the screen.
    ASSERT_EQ(seen.mascotSurface.width, 800);
    ASSERT_EQ(seen.mascotSurface.height, 480);
    EXPECT_EQ(seen.overlaySurface.width, 3840);
    EXPECT_EQ(seen.overlaySurface.height, 2160);
    const Image rabbits = Crop(seen.mascotSurface, 0, 60, 800, 420);
    EXPECT_TRUE(SameImage(rabbits, Art("Rabbit01@2x.png")));
    EXPECT_LT(UniformBlocks(rabbits), 0.5);
    // The tip: laid out at program pixels, drawn at device pixels.
    ASSERT_TRUE(seen.tip.visible);
    EXPECT_EQ(seen.tipSurface.width, 2 * (seen.tip.rect.right - seen.tip.rect.left));
    EXPECT_EQ(seen.tipSurface.height, 2 * (seen.tip.rect.bottom - seen.tip.rect.top));
    // The icon's hit box is where it was in program pixels.
    EXPECT_FALSE(seen.url.empty());
}

TEST_F(AtScale, AtOneAndAHalfTheDenserArtIsDrawnDownToTheScreensPixels) {
    const Seen seen = RunAt(1.5);
    ASSERT_EQ(seen.mascotSurface.width, 600);
    ASSERT_EQ(seen.mascotSurface.height, 360);
    EXPECT_EQ(seen.overlaySurface.width, 2880);
    EXPECT_EQ(seen.overlaySurface.height, 1620);
    // Drawn down from 2x, not up from 1x: finer than a 1x rabbit's pixels
    // stretched, and the same shape (its opaque pixels where the 2x art's
    // lie, scaled).
    const Image rabbits = Crop(seen.mascotSurface, 0, 45, 600, 315);
    const Image art = Art("Rabbit01@2x.png");
    int agree = 0, total = 0;
    for (int y = 0; y < rabbits.height; y += 3)
        for (int x = 0; x < rabbits.width; x += 3) {
            const bool opaque = (rabbits.at(x, y) >> 24) == 0xFF;
            const bool artOpaque = (art.at(x * 4 / 3, y * 4 / 3) >> 24) == 0xFF;
            total++;
            agree += opaque == artOpaque;
        }
    EXPECT_GT(static_cast<double>(agree) / total, 0.97);
    EXPECT_FALSE(seen.url.empty());
}

// The screen's scale changes while the program runs: the next update of
// each window is drawn at the new scale, and the mascot keeps its corner.
TEST_F(AtScale, AChangeOfScaleRedrawsAtTheNewScale) {
    desktop.changeScale(2);
    Image before, after;
    RECT mascotAfter{};
    At(150, [&] { before = desktop.surfaceOf(Mascot()); });
    At(1000, [&] { desktop.changeScale(1); });
    At(1600, [&] {
        after = desktop.surfaceOf(Mascot());
        mascotAfter = WindowRect(Mascot());
    });
    CloseAt(1700);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(before.width, 800);
    EXPECT_EQ(after.width, 400);
    bool oneOfTheFrames = false;
    for (int n = 1; n <= 10; n++) {
        const std::string name = std::string("Rabbit") + (n < 10 ? "0" : "") + std::to_string(n) + ".png";
        oneOfTheFrames = oneOfTheFrames || SameImage(Crop(after, 0, 30, 400, 210), Art(name));
    }
    EXPECT_TRUE(oneOfTheFrames);
    EXPECT_EQ(mascotAfter.right, 1920);
    EXPECT_EQ(mascotAfter.bottom, 1040);
}

}  // namespace
