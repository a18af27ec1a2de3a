// Spinning flakes: the size of the turned bitmap and where the flake lands in it.
#include <gtest/gtest.h>

#include <memory>

#include "image_pixels.h"
#include "snow/snow_window.h"

namespace {

TEST(RotatedFlake, BitmapIsTheTurnedRectanglesBoundingBoxTruncated) {
    struct Case {
        int cx, cy, angle, width, height;
    };
    const Case cases[] = {
        {40, 40, 10, 46, 46},  {40, 40, 30, 54, 54},  {40, 40, 60, 54, 54},
        {40, 40, 45, 56, 56},  {40, 40, 90, 40, 40},  // 40.0000017, truncated
        {40, 40, 180, 40, 40}, {40, 40, 270, 40, 40}, {40, 40, 360, 40, 40},
        {20, 20, 45, 28, 28},  {13, 13, 45, 18, 18},  {40, 20, 30, 44, 37},  // the width pairs the sine with the height
        {40, 20, 90, 20, 40},  {0, 0, 45, 0, 0},
    };
    for (const Case& c : cases) {
        tagAnimationImage flake;
        flake.cx = c.cx;
        flake.cy = c.cy;
        flake.nAngle = c.angle;
        int width = -1;
        int height = -1;
        std::unique_ptr<Gdiplus::Bitmap> bitmap(CSnowWindow::CreateRotatedBitmap(&flake, width, height));
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << " at " << c.angle);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), static_cast<UINT>(c.width));
        EXPECT_EQ(bitmap->GetHeight(), static_cast<UINT>(c.height));
    }
}

// The fixture is 40 x 40 with two 4 x 4 blocks: one at the centre (20, 20)
// and a marker above it at (20, 4).
TEST(RotatedFlake, TurnsClockwiseAboutTheCentreOfTheFlakesOwnRectangle) {
    tagAnimationImage flake;
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&flake, L"marker.png"));
    ASSERT_EQ(flake.cx, 40);

    struct Case {
        int angle;
        int markerX, markerY;  // where the marker lands
        int emptyX, emptyY;    // where it would be with the bitmap's own centre as the pivot
    };
    const Case cases[] = {
        {45, 31, 9, 39, 17}, {90, 36, 20, 36, 20},  // the same size both ways: only direction and pivot show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees");
        flake.nAngle = c.angle;
        int width = 0;
        int height = 0;
        std::unique_ptr<Gdiplus::Bitmap> bitmap(CSnowWindow::CreateRotatedBitmap(&flake, width, height));
        ImagePixels pixels = PixelsOf(bitmap.get(), width, height);
        EXPECT_GT(pixels.alpha(20, 20), 200);  // the turned centre stays at (cx/2, cy/2)
        EXPECT_GT(pixels.alpha(c.markerX, c.markerY), 200);
        EXPECT_EQ(pixels.alpha(20, 4), 0);  // the marker has moved
        EXPECT_EQ(pixels.alpha(4, 20), 0);  // and not anticlockwise
        if (c.emptyX != c.markerX) {
            EXPECT_EQ(pixels.alpha(28, 28), 0);
            EXPECT_EQ(pixels.alpha(c.emptyX, c.emptyY), 0);
        }
    }
    delete flake.pImage;
}

TEST(RotatedFlake, AFlakeOfNoSizeGivesAnObjectWithoutAPicture) {
    tagAnimationImage flake;
    flake.nAngle = 30;
    int width = -1;
    int height = -1;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(CSnowWindow::CreateRotatedBitmap(&flake, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 0u);
}

}  // namespace
