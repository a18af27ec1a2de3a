// Filling sprite records from the embedded PNG resources.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "image_pixels.h"
#include "imaging/layered_wnd.h"

namespace {

// A record that frees its image with it, for the tests only: the program's
// records never dispose of their images.
struct LoadedRecord : tagAnimationImage {
    // Each record deletes its image when it leaves scope, so the tests below leak nothing.
    ~LoadedRecord() { delete pImage; }
};

TEST(ResourceLoader, EveryPictureLoadsWithItsSize) {
    struct Case {
        std::wstring name;
        int cx, cy;
    };
    std::vector<Case> cases = {{L"back.png", 400, 240}, {L"Snow03.png", 36, 36}, {L"Snow04.png", 26, 26}};
    // Names are zero-padded to two digits: i = 3 gives Rabbit03.png and i = 10 gives Rabbit10.png.
    for (int i = 1; i <= 10; i++)
        cases.push_back({L"Rabbit" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i) + L".png", 400, 210});
    // Snow03 and Snow04 are left out here because they are smaller and were listed above with
    // their own sizes.
    for (int i : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12})
        cases.push_back({L"Snow" + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i) + L".png", 40, 40});
    // 3 listed by hand plus 10 rabbit frames plus 10 flakes make 23.
    ASSERT_EQ(cases.size(), 23u);

    for (const Case& c : cases) {
        LoadedRecord record;
        EXPECT_TRUE(CLayeredWnd::LoadImageResource(&record, c.name.c_str()));
        ASSERT_NE(record.pImage, nullptr);
        // The wide name is narrowed character by character for the failure message.
        EXPECT_EQ(record.cx, c.cx) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(record.cy, c.cy) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(ResourceLoader, NamesAreFoundWithoutRegardToCase) {
    LoadedRecord mixed, upper, lower;
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&mixed, L"Rabbit01.png"));
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&upper, L"RABBIT01.PNG"));
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&lower, L"rabbit01.png"));
    // Pixels are compared rather than pointers, since each load makes its own image.
    EXPECT_EQ(PixelsOf(upper.pImage, 400, 210).pixels, PixelsOf(mixed.pImage, 400, 210).pixels);
    EXPECT_EQ(PixelsOf(lower.pImage, 400, 210).pixels, PixelsOf(mixed.pImage, 400, 210).pixels);
}

TEST(ResourceLoader, ALoadClearsEveryOtherFieldAndAMissingNameLeavesTheZeroState) {
    LoadedRecord record;
    record.x = 7;
    record.y = -3;
    record.nDelay = 50;
    record.nAngle = 120;
    record.nDriftTick = 4;
    record.nDriftTicks = 90;
    record.nDriftDir = 2;
    // A successful load sets pImage and size and zeroes every other field set above.
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&record, L"Snow05.png"));
    EXPECT_NE(record.pImage, nullptr);
    EXPECT_EQ(record.cx, 40);
    for (int field :
         {record.x, record.y, record.nDelay, record.nAngle, record.nDriftTick, record.nDriftTicks, record.nDriftDir})
        EXPECT_EQ(field, 0);

    // The image it held is disposed of before the lookup fails.
    record.nDelay = 9;
    // nDelay is set again so that the failed load can be seen clearing it too.
    EXPECT_FALSE(CLayeredWnd::LoadImageResource(&record, L"Snow13.png"));
    EXPECT_EQ(record.pImage, nullptr);
    EXPECT_EQ(record.cx, 0);
    EXPECT_EQ(record.cy, 0);
    EXPECT_EQ(record.nDelay, 0);
}

TEST(ResourceLoader, BytesThatAreNoPictureGiveAnEmptyImageOfNoSize) {
    LoadedRecord record;
    EXPECT_TRUE(CLayeredWnd::LoadImageResource(&record, L"broken.png"));
    ASSERT_NE(record.pImage, nullptr);
    EXPECT_EQ(record.cx, 0);
    EXPECT_EQ(record.cy, 0);
    // Any size would do: an image with nothing in it leaves the whole transparent surface at zero.
    EXPECT_TRUE(PixelsOf(record.pImage, 8, 8).empty());  // draws nothing
}

TEST(ResourceLoader, TwoLoadsOfOneNameGiveTwoIndependentImages) {
    LoadedRecord kept;
    auto other = std::make_unique<LoadedRecord>();
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(&kept, L"Snow01.png"));
    ASSERT_TRUE(CLayeredWnd::LoadImageResource(other.get(), L"Snow01.png"));
    EXPECT_NE(kept.pImage, other->pImage);
    ImagePixels before = PixelsOf(kept.pImage, 40, 40);
    ASSERT_FALSE(before.empty());

    // Freeing the second record deletes its image; kept's unchanged pixels show that the two
    // images share nothing.
    other.reset();
    EXPECT_EQ(PixelsOf(kept.pImage, 40, 40).pixels, before.pixels);
}

}  // namespace
