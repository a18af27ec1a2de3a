// The scale on native Wayland: which one the windows draw at, from what the
// outputs and our surfaces hear; how each buffer tells the compositor its
// own; and the input region, in logical pixels, of a surface drawn at
// device pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wayland/wayland_platform.h"

namespace {

using platform::SurfaceView;
using platform::wayland::BufferScaling;
using platform::wayland::chooseScale;
using platform::wayland::Output;
using platform::wayland::ScaleHeard;

// Outputs are only compared, never used: any distinct addresses do.
wl_output* const kLaptop = reinterpret_cast<wl_output*>(0x10);
wl_output* const kMonitor = reinterpret_cast<wl_output*>(0x20);

TEST(WaylandScale, TheMascotsWordGoesFirstThenTheSnowsThenTheOutputs) {
    const std::vector<Output> outputs{{1, kLaptop, 2, {3840, 2160}}, {2, kMonitor, 1, {1920, 1080}}};
    const SIZE logical{1920, 1080};
    const ScaleHeard nothing;
    const ScaleHeard onLaptop{0, {kLaptop}};
    const ScaleHeard onBoth{0, {kMonitor, kLaptop}};
    const ScaleHeard onMonitor{0, {kMonitor}};
    const ScaleHeard threeHalves{180, {kLaptop}};  // preferred, in 120ths: above the outputs' whole scale
    const ScaleHeard fiveQuarters{150, {}};
    struct Case {
        const char* what;
        const ScaleHeard* mascot;
        const ScaleHeard* snow;
        double scale;
    };
    const Case cases[] = {
        {"no window yet: the output we show on", nullptr, nullptr, 2},
        {"neither has heard anything yet", &nothing, &nothing, 2},
        {"the mascot's output", &onMonitor, &onLaptop, 1},
        {"the greatest of the mascot's outputs", &onBoth, &onMonitor, 2},
        {"the snow's while the mascot heard nothing", &nothing, &onMonitor, 1},
        {"a preferred fractional scale over the outputs'", &threeHalves, &onMonitor, 1.5},
        {"the mascot's preferred over the snow's", &fiveQuarters, &threeHalves, 1.25},
        {"the snow's preferred while the mascot is on no output", &nothing, &fiveQuarters, 1.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScale(c.mascot, c.snow, outputs, logical, false), c.scale) << c.what << ", without the viewport";

    // With the viewport only a preferred scale is a word: an output's whole
    // scale may be a fractional one rounded up.
    const std::vector<Output> threeHalvesOutput{{1, kLaptop, 2, {3840, 2160}}};
    const SIZE threeHalvesLogical{2560, 1440};
    const Case fractional[] = {
        {"the mascot's preferred", &fiveQuarters, &threeHalves, 1.25},
        {"the snow's preferred", &onLaptop, &fiveQuarters, 1.25},
        {"entered outputs say nothing: the output's mode over its logical size", &onLaptop, &onBoth, 1.5},
    };
    for (const Case& c : fractional)
        EXPECT_EQ(chooseScale(c.mascot, c.snow, threeHalvesOutput, threeHalvesLogical, true), c.scale)
            << c.what << ", with the viewport";

    // An output we did not bind (or that has gone) says nothing; with no output at all, 1.
    const ScaleHeard onUnknown{0, {reinterpret_cast<wl_output*>(0x30)}};
    EXPECT_EQ(chooseScale(&onUnknown, nullptr, outputs, logical, false), 2);
    EXPECT_EQ(chooseScale(nullptr, nullptr, {}, logical, true), 1);
}

// Before our surfaces are shown (and on sway 1.7, which tells no fractional
// scale at all) an output at 1.5 tells whole scale 2: with the viewport its
// mode over its logical size tells the scale to draw at.
TEST(WaylandScale, BeforeAnyWordTheOutputsModeOverItsLogicalSizeTellsAFractionalScale) {
    struct Case {
        int wholeScale;
        SIZE mode, logical;
        bool viewport;
        double scale;
    };
    const Case cases[] = {
        {2, {3840, 2160}, {2560, 1440}, true, 1.5},
        {2, {1920, 1080}, {1536, 864}, true, 1.25},
        {2, {3840, 2160}, {1920, 1080}, true, 2},
        {1, {1920, 1080}, {1920, 1080}, true, 1},
        {2, {2880, 1800}, {1694, 1059}, true, 204 / 120.0},  // 1.7 as the compositor rounds sizes: to its 120th
        {2, {3840, 2160}, {2560, 1440}, false, 2},           // no viewport: the whole one
        {2, {0, 0}, {2560, 1440}, true, 2},                  // no mode told
        {2, {3840, 2160}, {0, 0}, true, 2},                  // not measured yet
    };
    for (const Case& c : cases) {
        const std::vector<Output> outputs{{1, kLaptop, c.wholeScale, c.mode}};
        EXPECT_EQ(chooseScale(nullptr, nullptr, outputs, c.logical, c.viewport), c.scale)
            << c.mode.cx << " over " << c.logical.cx << " viewport " << c.viewport;
    }
    const std::vector<Output> outputs{{1, kLaptop, 2, {3840, 2160}}};
    const ScaleHeard preferred{150, {kLaptop}};
    EXPECT_EQ(chooseScale(&preferred, nullptr, outputs, {2560, 1440}, true), 1.25) << "a word goes first";
}

TEST(WaylandScale, EachBufferSaysItsScaleByTheViewportWithFractionalScalesAndOtherwiseByItsBufferScale) {
    struct Case {
        double scale;
        int width, height;
        bool fractional, viewporter;
        BufferScaling expected;
    };
    const Case cases[] = {
        // KWin 5.27, sway 1.10: the viewport, whatever the scale.
        {1.5, 600, 360, true, true, {true, 1}},
        {2, 800, 480, true, true, {true, 1}},
        {1, 400, 240, true, true, {true, 1}},
        // sway 1.7 (a viewport, no fractional scales), and compositors with neither.
        {2, 800, 480, false, true, {false, 2}},
        {3, 1200, 720, false, false, {false, 3}},
        {1, 400, 240, false, false, {false, 1}},
        // A buffer scale must divide the size: the viewport where there is one, else 1.
        {2, 801, 480, false, true, {true, 1}},
        {2, 800, 481, false, false, {false, 1}},
        {1.5, 600, 360, false, true, {true, 1}},
        {1.5, 600, 360, false, false, {false, 1}},
        // Fractional scales offered without a viewport cannot be used.
        {1.5, 600, 360, true, false, {false, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wayland::scalingFor(c.scale, c.width, c.height, c.fractional, c.viewporter), c.expected)
            << c.scale << " " << c.width << "x" << c.height << " fractional " << c.fractional << " viewporter "
            << c.viewporter;
}

// A surface from text rows, '#' visible and '.' transparent, at `scale`;
// the region it gives drawn back as rows of its logical size.
std::vector<std::string> regionRows(const std::vector<std::string>& device, double scale, int logicalWidth,
                                    int logicalHeight) {
    const int width = static_cast<int>(device[0].size()), height = static_cast<int>(device.size());
    std::vector<std::uint32_t> pixels;
    for (const std::string& row : device)
        for (char c : row) pixels.push_back(c == '#' ? 0xFF000000 : 0);
    const SurfaceView surface{pixels.data(), width * 4, width, height, scale};
    std::vector<std::string> rows(logicalHeight, std::string(logicalWidth, '.'));
    for (const RECT& r : platform::wayland::inputRegionOf(surface))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) rows.at(y).at(x) = '#';
    return rows;
}

TEST(WaylandScale, TheInputRegionHoldsEveryLogicalPixelWithAVisibleDevicePixel) {
    struct Case {
        const char* what;
        std::vector<std::string> device;
        double scale;
        std::vector<std::string> logical;
    };
    const Case cases[] = {
        {"at 1, pixel for pixel", {"..##", "#...", "...."}, 1, {"..##", "#...", "...."}},
        {"at 2, one visible device pixel takes its whole logical pixel",
         {"......", "...#..", "......", "##....", "......", "......"},
         2,
         {".#.", "#..", "..."}},
        // At 1.5 logical pixel x covers device pixels [1.5x, 1.5x + 1.5):
        // device pixel 2 lies in logical pixel 1, pixels 3 and 4 in pixel 2.
        {"at 1.5, by the logical pixel that holds each device pixel",
         {"..#...", "...#..", "......", ".....#", "......", "......"},
         1.5,
         {".##.", "....", "...#", "...."}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.logical[0].size()), h = static_cast<int>(c.logical.size());
        EXPECT_EQ(regionRows(c.device, c.scale, w, h), c.logical) << c.what;
    }
}

}  // namespace
