// The snow shown from placed pictures, as a desktop without a compositor
// takes it, and from painted pixels, as one with a compositor does, is the
// same at every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/window_table.h"
#include "headless/headless_desktop.h"
#include "imaging/draw_memo.h"
#include "program_fixture.h"

namespace {

// FNV-1a over the pixels: a tick's whole snapshot in one number, so that a
// run keeps hundreds of them.
std::uint64_t Digest(const platform::headless::Image& image) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint32_t pixel : image.pixels) h = (h ^ pixel) * 0x100000001b3ull;
    return h;
}

// Twice from one random source, with a memo far smaller than the flakes'
// working set: results are dropped and made again, turns are owed and made
// on demand, and the overlay's section is reused every tick.
TEST_F(ProgramTest, TheSnowLooksTheSameFromPicturesAsFromPixels) {
    platform::DrawMemo& memo = platform::drawMemo();
    const std::size_t budget = memo.budget();
    const auto run = [&](bool pictures) {
        Start({480, 320}, {0, 0, 480, 280});
        desktop.setTakesPictures(pictures);
        memo.setBudget(256 << 10);
        std::vector<std::uint64_t> ticks;
        bool shownAsPictures = false;
        for (std::uint64_t t = 150; t < 15000; t += 100) {
            At(t, [&] {
                ticks.push_back(Digest(desktop.snapshot()));
                shownAsPictures = platform::headless::HeadlessWindow::of(platform::findWindow(Overlay()->m_hWnd))->asPictures;
            });
        }
        CloseAt(15000);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(shownAsPictures, pictures);
        EXPECT_LE(memo.bytes(), 256u << 10);
        return ticks;
    };
    const std::vector<std::uint64_t> fromPictures = run(true);
    const std::uint64_t misses = memo.misses();
    const std::vector<std::uint64_t> fromPixels = run(false);
    memo.setBudget(budget);
    EXPECT_GT(memo.misses() - misses, 1000u);  // the memo dropped and made results again and again
    ASSERT_EQ(fromPictures.size(), fromPixels.size());
    for (std::size_t i = 0; i < fromPictures.size(); ++i)
        ASSERT_EQ(fromPictures[i], fromPixels[i]) << "tick at " << 150 + 100 * i << " ms";
}

}  // namespace
