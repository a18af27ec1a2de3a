// The tivorel program in GNOME's Wayland session (see gnome_session.h):
// what only GNOME shows. A new Xft.dpi while the program runs, as GNOME's
// settings daemon sets it; and GNOME Shell 43 with tivorel's extension,
// which brings the snow there.
#include <gtest/gtest.h>

#include <memory>

#include "gnome_session.h"
#include "gnome_shell.h"
#include "uniform_blocks.h"
#include "wayland_session_checks.h"
#include "x_resources.h"

namespace e2e {
namespace {

constexpr int kWidth = WaylandSession::kWidth;
constexpr int kHeight = WaylandSession::kHeight;
constexpr const char* kNoSnowOnMutter43 = GnomeSession::kNoSnowOnMutter43;

class TivorelOnGnome : public TivorelOnWayland {
protected:
    Mutter& mutter() const { return static_cast<GnomeSession&>(*session).mutter(); }
    int scale() const { return static_cast<int>(GetParam().scale); }
    Rect panelStrip() const { return TivorelOnWayland::panelStrip(home()); }
    Rect sky() const { return session->sky(); }
};

// At a scale of 2, the rabbits drawn from their art at 2x, not doubled
// (see uniform_blocks.h); and a new Xft.dpi while running, as the settings
// daemon sets when the user changes the scale: the mascot redraws at it in
// the corner, and again at 2 when the scale comes back.
TEST_P(TivorelOnGnome, AtTwiceTheScaleTheRabbitsAreDrawnFromDenserArtAndFollowANewScale) {
    const Rect rabbits{home().x, home().y + px(120), home().width, px(120)};  // below the hover panel's strip
    const UniformBlocks blocks = uniformBlocks(mutter().grab(rabbits), rabbits.width, kGreen);
    ASSERT_GT(blocks.blocks, 1000u) << "no rabbits in the lower half of the mascot";
    EXPECT_LT(blocks.share(), 0.5) << blocks.uniform << " of " << blocks.blocks << " blocks one colour";

    mergeXResources(mutter().xEnv(), "Xft.dpi: 96\n");
    const Rect small{px(kWidth) - 400, px(kHeight) - 240, 400, 240};
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint(small)); })) << "no rabbit at 1";
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "a rabbit still where it was at 2";
    keepScreenshot("scale-1");
    moveTo(kRest);
    mergeXResources(mutter().xEnv(), "Xft.dpi: 192\n");
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); })) << "no rabbit at 2 again";
    // The hover panel that the rabbit under the pointer brought up goes
    // once it leaves: then the corner lets clicks through again.
    moveTo(kRest);
    EXPECT_TRUE(eventually([&] { return share(panelStrip(), kGreen) > 0.9; })) << "the panel stayed";
    EXPECT_TRUE(clickReaches(*before, corner())) << "the corner took the click";
    EXPECT_EQ(program->errors(), session->expectedErrors());
}

// GNOME Shell 43 with tivorel's extension, which a user enables and
// disables as the program runs.
class TivorelOnGnomeShell : public TivorelOnGnome {
protected:
    GnomeShell& shell() { return static_cast<GnomeShell&>(mutter()); }
    // For each of tivorel's windows as the shell has them, its instance name
    // and whether any of its actors takes the pointer, in the order of
    // their names: [["tivorel",true],["tivorel-snow",false]].
    std::string windowsTakingThePointer() {
        return shell().eval(
            "global.get_window_actors().filter(a => a.get_meta_window().get_wm_class() === 'tivorel')"
            ".map(a => [a.get_meta_window().get_wm_class_instance(), [a, ...a.get_children()].some(c => c.reactive)])"
            ".sort()");
    }
    bool snowShows() {
        return eventually([&] {
            const double green = share(sky(), kGreen);
            return green > 0.5 && green < 0.999;
        });
    }
    bool snowGone() {
        return eventually([&] { return share(sky(), kGreen) == 1.0; });
    }
};

// Enabled, the extension brings the snow, and clicks pass it; disabled, the
// snow goes and the program says why, once more.
TEST_P(TivorelOnGnomeShell, TheSnowComesAndGoesAsTheExtensionIsEnabledAndDisabled) {
    moveTo(kRest);
    ASSERT_TRUE(snowGone()) << "snow without the extension";
    EXPECT_EQ(program->errors(), kNoSnowOnMutter43);

    EXPECT_EQ(windowsTakingThePointer(), "[[\"tivorel\",true]]") << "the rabbits, alone";
    shell().enableExtension(true);
    EXPECT_TRUE(snowShows()) << "no snow once the extension ran";
    keepScreenshot("snow-once-the-extension-is-enabled");
    // The snow's window alone is kept from the pointer.
    EXPECT_EQ(windowsTakingThePointer(), "[[\"tivorel\",true],[\"tivorel-snow\",false]]");
    expectClicksThrough(*before, "the extension enabled");
    EXPECT_FALSE(clickReaches(*before, rabbitPoint())) << "a click fell through a rabbit";

    shell().enableExtension(false);
    moveTo(kRest);
    EXPECT_TRUE(snowGone()) << "the snow stayed once the extension stopped";
    expectClicksThrough(*before, "the extension disabled");
    EXPECT_EQ(program->errors(), std::string(kNoSnowOnMutter43) + kNoSnowOnMutter43);
}

// Three busy loops on the two cores that the shell, XWayland and the
// program are held to: not one click is taken by the snow or the rabbits'
// transparent corner, through several rounds.
TEST_P(TivorelOnGnomeShell, ClicksPassTheSnowWithTheMachineLoaded) {
    shell().enableExtension(true);
    ASSERT_TRUE(snowShows());
    const std::string group = std::to_string(mutter().processGroup());
    const std::string pid = std::to_string(program->process().pid());
    Process pin({"sh", "-c", "for p in $(pgrep -g " + group + ") " + pid + "; do taskset -a -p -c 0,1 $p; done"},
                {}, "", "");
    ASSERT_EQ(pin.waitExit(5000), 0) << "could not hold the session to two cores";
    std::vector<std::unique_ptr<Process>> loads;
    for (int i = 0; i < 3; ++i)
        loads.push_back(std::make_unique<Process>(
            std::vector<std::string>{"taskset", "-c", "0,1", "sh", "-c", "while :; do :; done"}));
    for (int round = 0; round < 3; ++round) {
        expectClicksThrough(*before, "loaded, round " + std::to_string(round + 1));
        EXPECT_FALSE(clickReaches(*before, rabbitPoint())) << "a click fell through a rabbit";
    }
    keepScreenshot("snow-with-the-machine-loaded");
}

// Two minutes of rest, the pointer off the rabbits: clicks still pass.
TEST_P(TivorelOnGnomeShell, ClicksPassTheSnowAfterTwoMinutes) {
    shell().enableExtension(true);
    ASSERT_TRUE(snowShows());
    expectClicksThrough(*before, "fresh");
    moveTo(kRest);
    eventually([] { return false; }, 120000);
    expectClicksThrough(*before, "after two minutes");
    EXPECT_EQ(windowsTakingThePointer(), "[[\"tivorel\",true],[\"tivorel-snow\",false]]");
    EXPECT_FALSE(clickReaches(*before, rabbitPoint())) << "a click fell through a rabbit";
    keepScreenshot("snow-after-two-minutes");
}

INSTANTIATE_TEST_SUITE_P(Shell, TivorelOnGnomeShell,
                         ::testing::Values(Session{Desktop::Shell43WithoutExtension, 1, "Shell43WithoutExtension"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Mutter, TivorelOnGnome, ::testing::Values(Session{Desktop::Mutter48, 2, "Mutter48At2x"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
