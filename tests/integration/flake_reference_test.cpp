// What one spinning flake looks like: "Snow01.png" at 40 x 40 turned by 45
// degrees into its 56 x 56 bitmap.
#include <gtest/gtest.h>

#include <memory>

#include "image_pixels.h"
#include "platform/gdiplus.h"
#include "reference_image.h"
#include "snow/snow_window.h"

namespace {

TEST(FlakeReference, AFortyPixelFlakeTurnedByFortyFiveDegrees) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // Loading and turning the flake both go through GDI+, so it is started here and shut down only
    // at the end.
    Gdiplus::GdiplusStartup(&token, &input, nullptr);

    tagAnimationImage flake;
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&flake, L"Snow01.png"));
    flake.nAngle = 45;
    int width = 0;
    int height = 0;
    // The returned bitmap belongs to the caller, and width and height are set to its size.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(CSnowWindow::CreateRotatedBitmap(&flake, width, height));
    ImagePixels pixels = PixelsOf(bitmap.get(), width, height);
    platform::headless::Image image{pixels.width, pixels.height, pixels.pixels};
    EXPECT_TRUE(MatchesReference(image, "flake_45.png"));

    // The bitmap and the flake's image are released before GdiplusShutdown, because GDI+ objects
    // must not outlive it.
    bitmap.reset();
    delete flake.pImage;
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
