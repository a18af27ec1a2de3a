// The tivorel program in GNOME's Wayland session: mutter offers no
// layer-shell, so the program is an X11 client of XWayland there. Headless
// mutter, Debian 12's (43, with XWayland 22) and Debian 13's (48, from the
// root that scripts/trixie-root makes, named by TIVOREL_TRIXIE_ROOT), with no
// panel: the mascot belongs at the output's bottom-right corner. Below it lie
// native windows that log every pointer event they get, opened before and
// after it: only they can tell whether a click went through the snow.
// On mutter 43 the program says in one line that it shows no snow there,
// and only the rabbits show. Mutter 48 also runs at a monitor scale of 2, on
// 3840 x 2160 device pixels, with the `Xft.dpi: 192` that GNOME's settings
// daemon gives X programs at that scale: XWayland's screen is in device
// pixels there, and the program draws at 2 of them a pixel of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "client.h"
#include "mascot_places.h"
#include "mutter.h"
#include "program.h"
#include "tivorel_site_url.h"
#include "uniform_blocks.h"
#include "x_resources.h"

namespace e2e {
namespace {

// The output in program pixels (logical ones, to mutter); the tests' places
// are these times the session's scale.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kTooltipYellow = 0xffffe1;

// Points under the snow alone, spread over the output.
constexpr Point kSnowPoints[] = {{300, 200}, {960, 540}, {1400, 150}, {150, 900}, {1200, 800}, {700, 1000}};

enum class Generation { Debian12, Debian13 };
// A mutter and the scale of its one monitor.
struct Session {
    Generation generation;
    int scale;
};
std::string sessionName(const Session& s) {
    return std::string(s.generation == Generation::Debian12 ? "Mutter43" : "Mutter48") +
           (s.scale == 1 ? "" : "At" + std::to_string(s.scale) + "x");
}
void PrintTo(const Session& s, std::ostream* os) { *os << sessionName(s); }

constexpr const char* kNoSnowOnMutter43 =
    "tivorel: this mutter (before 44.2) would let the snow take your clicks: only the rabbits show\n";

std::string trixieRoot() {
    const char* root = std::getenv("TIVOREL_TRIXIE_ROOT");
    return root ? root : "";
}

class TivorelOnGnome : public ::testing::TestWithParam<Session> {
protected:
    void SetUp() override {
        const bool trixie = GetParam().generation == Generation::Debian13;
        if (trixie && trixieRoot().empty())
            GTEST_SKIP() << "no Debian 13 root: set TIVOREL_TRIXIE_ROOT to what scripts/trixie-root prints";
        mutter = std::make_unique<Mutter>(px(kWidth), px(kHeight), trixie ? trixieRoot() : "", scale());
        before = openNativeWindow();
        // As in a GNOME session: both displays named, the Wayland one first.
        std::vector<std::string> env = mutter->waylandEnv();
        env.insert(env.end(), mutter->xEnv().begin(), mutter->xEnv().end());
        // What GNOME's settings daemon gives X programs at the scale.
        if (scale() != 1) mergeXResources(mutter->xEnv(), "Xft.dpi: " + std::to_string(96 * scale()) + "\n");
        program = std::make_unique<Program>(env);
        // Shown once rabbits cover part of the green: seen, not clicked, for
        // a pointer resting on a rabbit would bring the hover panel up.
        ASSERT_TRUE(eventually(
            [&] {
                const double green = share(home(), kGreen);
                return green > 0.3 && green < 0.95;
            },
            15000))
            << program->errors();
    }

    int scale() const { return GetParam().scale; }
    int px(int program) const { return program * scale(); }
    // The mascot's box at the bottom-right corner, in device pixels.
    Rect home() const { return {px(kWidth - 400), px(kHeight - 240), px(400), px(240)}; }
    // The hover panel's title strip, left of its icons: dark while it shows.
    Rect panelStrip() const { return {home().x + px(4), home().y + px(4), px(300), px(16)}; }

    // Maximized: it covers the whole output once mutter has placed it.
    std::unique_ptr<Client> openNativeWindow() {
        auto window = std::make_unique<Client>(*mutter, std::vector<std::string>{TIVOREL_SOLID_WINDOW});
        // In its own pixels: mutter's logical ones, whatever the scale.
        const std::string full = std::to_string(kWidth) + " " + std::to_string(kHeight);
        const bool maximized = eventually([&] {
            const std::vector<std::string> lines = window->lines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l == "shown " + full || l == "size " + full; });
        });
        if (!maximized) throw std::runtime_error("the native window did not cover the output: " + window->errors());
        // mutter shows it after an opening effect: it has the pointer once
        // it is there, off the rabbits.
        int step = 0;
        if (!eventually([&] {
                moveTo({50 + step++ % 2 * 10, 50});
                return window->says("enter", 100);
            }))
            throw std::runtime_error("the native window never got the pointer");
        return window;
    }

    bool snows() const { return GetParam().generation == Generation::Debian13; }
    std::string expectedErrors() const { return snows() ? "" : kNoSnowOnMutter43; }

    void moveTo(Point p) { mutter->pointerTo(p.x, p.y); }
    void click() { e2e::click(*mutter); }
    bool clickReaches(Client& client, Point p) { return e2e::clickReaches(*mutter, client, p); }
    Point rabbitPoint() const { return e2e::rabbitPoint(home()); }
    Point corner() const { return e2e::corner(home()); }
    Point icon(int x) const { return e2e::icon(x, home()); }
    static Point rabbitPoint(Rect mascot) { return e2e::rabbitPoint(mascot); }
    static Point corner(Rect mascot) { return e2e::corner(mascot); }
    static Point icon(int x, Rect mascot) { return e2e::icon(x, mascot); }

    // The corner lets a click through to the window below, the rabbit takes one.
    void expectMascotAt(Rect mascot, Client& below) {
        EXPECT_TRUE(clickReaches(below, corner(mascot))) << "the mascot's corner took the click";
        EXPECT_FALSE(clickReaches(below, rabbitPoint(mascot))) << "no rabbit at " << mascot.x << ", " << mascot.y;
        moveTo({100, 100});
    }
    // Clicks on the snow, and on the mascot's corner, reach `below`.
    void expectClicksThrough(Client& below, const std::string& when) {
        for (const Point program : kSnowPoints) {
            const Point p{px(program.x), px(program.y)};
            EXPECT_TRUE(clickReaches(below, p)) << when << ": the snow took the click at " << p.x << ", " << p.y;
        }
        EXPECT_TRUE(clickReaches(below, corner())) << when << ": the mascot's corner took the click";
    }

    // Hovered, the panel comes up behind the rabbits: the corner then takes
    // the pointer too, and the window below hears nothing of it.
    void hoverAt(Point p) { hoverAt(p, home()); }
    void hoverAt(Point p, Rect mascot) {
        moveTo(p);
        eventually([] { return false; }, 1000);  // the hover time, and more
        before->forgetSoFar();
        moveTo(corner(mascot));
        ASSERT_FALSE(before->says("enter", 500)) << "the hover panel did not come up";
    }

    double share(Rect part, std::uint32_t colour) {
        const std::vector<std::uint32_t> pixels = mutter->grab(part);
        return pixels.empty() ? 0.0
                              : static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / pixels.size();
    }
    bool tooltipNear(Point p) {
        const Rect box{std::min(p.x, px(kWidth - 200)), p.y + px(8), px(200), px(40)};
        return share(box, kTooltipYellow) > 0.05;
    }
    // Kept for people to look at, where TIVOREL_E2E_SHOTS names a directory.
    void keepScreenshot(const std::string& name) {
        if (const char* dir = std::getenv("TIVOREL_E2E_SHOTS"))
            mutter->saveScreenshot(std::string(dir) + "/" + name + "-" + sessionName(GetParam()) + ".png");
    }

    std::unique_ptr<Mutter> mutter;
    std::unique_ptr<Client> before;  // opened before the program
    std::unique_ptr<Program> program;
};

// In the corner, above a native window opened later, with the snow over it
// where it snows.
TEST_P(TivorelOnGnome, ShowsInTheCornerAboveWindowsOpenedLater) {
    expectMascotAt(home(), *before);
    before.reset();  // mutter opens a window below the one last clicked
    const std::unique_ptr<Client> after = openNativeWindow();
    expectMascotAt(home(), *after);
    EXPECT_EQ(program->errors(), expectedErrors());

    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] {
        const double green = share(home(), kGreen);
        return green > 0.3 && green < 0.95;
    })) << "green share on the mascot "
        << share(home(), kGreen);
    const Rect sky{0, 0, px(kWidth), px(300)};
    if (snows())
        EXPECT_TRUE(eventually([&] {
            const double green = share(sky, kGreen);
            return green > 0.5 && green < 0.999;
        })) << "green share under the snow "
            << share(sky, kGreen);
    else
        EXPECT_EQ(share(sky, kGreen), 1.0) << "snow on mutter 43";
    keepScreenshot("snow-over-a-native-window");
}

// Through the snow and the mascot's transparent pixels to the native window
// opened before the program, then to one opened after it, and again once
// the snow has reached the bottom of the output; never through a rabbit.
TEST_P(TivorelOnGnome, ClicksReachNativeWindowsOpenedBeforeAndAfterAlsoAfterAWhile) {
    expectClicksThrough(*before, "before");
    before.reset();  // mutter opens a window below the one last clicked
    const std::unique_ptr<Client> after = openNativeWindow();
    expectClicksThrough(*after, "after");

    // The snow starts at the top: flakes near the bottom tell it has run a while.
    moveTo({100, 100});
    if (snows()) {
        ASSERT_TRUE(eventually(
            [&] {
                return share({0, px(850), px(1400), px(230)}, kGreen) < 0.999;
            },
            60000))
            << "the snow never reached the bottom";
    }
    expectClicksThrough(*after, "after a while");
    EXPECT_FALSE(clickReaches(*after, rabbitPoint())) << "a click fell through a rabbit";
}

TEST_P(TivorelOnGnome, HoverShowsThePanelAndTheIconsTooltipsAndLeavingHidesThem) {
    hoverAt(rabbitPoint());
    EXPECT_LT(share(panelStrip(), kGreen), 0.1) << "no panel drawn";
    keepScreenshot("panel");
    const Point forum = icon(kForumIconX);
    moveTo(forum);
    EXPECT_TRUE(eventually([&] { return tooltipNear(forum); })) << "no tooltip by the forum icon";
    keepScreenshot("tooltip");
    // Near the output's right edge the tip moves left to stay whole.
    const Point close = icon(kCloseIconX);
    moveTo(close);
    EXPECT_TRUE(eventually([&] {
        return share({px(kWidth - 40), close.y + px(8), px(40), px(40)}, kTooltipYellow) > 0.1;
    })) << "no tooltip by the cross, whole on the output";
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] { return !tooltipNear(close); })) << "the tooltip stayed";
    // Left, the panel goes: the green shows through its strip again, and
    // the corner lets clicks through.
    EXPECT_TRUE(eventually([&] { return share(panelStrip(), kGreen) > 0.9; })) << "the panel stayed";
    EXPECT_TRUE(clickReaches(*before, corner())) << "the corner took the click once the panel had gone";
}

TEST_P(TivorelOnGnome, IconsOpenTheSiteAndTheCrossEndsTheProgram) {
    hoverAt(rabbitPoint());
    for (int x : {kForumIconX, kHomeIconX}) {
        moveTo(icon(x));
        click();
    }
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 2; }));
    EXPECT_EQ(program->openedUrls(), (std::vector<std::string>{TIVOREL_SITE_URL, TIVOREL_SITE_URL}));

    moveTo(icon(kCloseIconX));
    click();
    EXPECT_EQ(program->process().waitExit(5000), 0);
    EXPECT_EQ(program->errors(), expectedErrors());
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed";
}

// Dragged by a rabbit, the mascot follows the pointer. Dragged past the
// output's corner it goes as far as the pointer does, which stops at the
// output's edges: the rabbit held stays under it, as in the program's own
// move loop on every X desktop.
TEST_P(TivorelOnGnome, DraggingARabbitMovesTheMascotWithThePointerAsFarAsTheOutputsEdges) {
    // At a hand's pace: the program takes a press for a drag once it has
    // seen the press, not when every event of the drag comes at once.
    const auto drag = [&](Point from, int dx, int dy) {
        moveTo(from);
        mutter->button(true);
        for (int step = 1; step <= 4; ++step) {
            eventually([] { return false; }, 100);
            moveTo({from.x + dx * step / 4, from.y + dy * step / 4});
        }
        mutter->button(false);
        moveTo({100, 100});  // off the rabbits, before their hover panel comes up
    };
    drag(rabbitPoint(), px(-200), px(-200));
    const Rect moved{home().x - px(200), home().y - px(200), px(400), px(240)};
    expectMascotAt(moved, *before);
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "the rabbits stayed in the corner";
    hoverAt(rabbitPoint(moved), moved);
    moveTo(icon(kHomeIconX, moved));
    click();
    EXPECT_TRUE(eventually([&] { return program->openedUrls().size() == 1; })) << "no icon at the new place";

    drag(rabbitPoint(moved), px(600), px(400));
    const Point edge{px(kWidth) - 1, px(kHeight) - 1};
    const Point grip = rabbitPoint({0, 0, px(400), px(240)});
    keepScreenshot("dragged-to-the-edge");
    expectMascotAt({edge.x - grip.x, edge.y - grip.y, px(400), px(240)}, *before);
}

// At a scale of 2, the rabbits drawn from their art at 2x, not doubled
// (see uniform_blocks.h); and a new Xft.dpi while running, as the settings
// daemon sets when the user changes the scale: the mascot redraws at it in
// the corner, and again at 2 when the scale comes back.
TEST_P(TivorelOnGnome, AtTwiceTheScaleTheRabbitsAreDrawnFromDenserArtAndFollowANewScale) {
    if (scale() != 2) GTEST_SKIP() << "a scale of 1";
    const Rect rabbits{home().x, home().y + px(120), home().width, px(120)};  // below the hover panel's strip
    const UniformBlocks blocks = uniformBlocks(mutter->grab(rabbits), rabbits.width, kGreen);
    ASSERT_GT(blocks.blocks, 1000u) << "no rabbits in the lower half of the mascot";
    EXPECT_LT(blocks.share(), 0.5) << blocks.uniform << " of " << blocks.blocks << " blocks one colour";

    mergeXResources(mutter->xEnv(), "Xft.dpi: 96\n");
    const Rect small{px(kWidth) - 400, px(kHeight) - 240, 400, 240};
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint(small)); })) << "no rabbit at 1";
    EXPECT_TRUE(clickReaches(*before, rabbitPoint())) << "a rabbit still where it was at 2";
    keepScreenshot("scale-1");
    moveTo({100, 100});
    mergeXResources(mutter->xEnv(), "Xft.dpi: 192\n");
    EXPECT_TRUE(eventually([&] { return !clickReaches(*before, rabbitPoint()); })) << "no rabbit at 2 again";
    // The hover panel that the rabbit under the pointer brought up goes
    // once it leaves: then the corner lets clicks through again.
    moveTo({100, 100});
    EXPECT_TRUE(eventually([&] { return share(panelStrip(), kGreen) > 0.9; })) << "the panel stayed";
    EXPECT_TRUE(clickReaches(*before, corner())) << "the corner took the click";
    EXPECT_EQ(program->errors(), expectedErrors());
}

INSTANTIATE_TEST_SUITE_P(Mutter, TivorelOnGnome,
                         ::testing::Values(Session{Generation::Debian12, 1}, Session{Generation::Debian13, 1},
                                           Session{Generation::Debian13, 2}),
                         [](const auto& info) { return sessionName(info.param); });

}  // namespace
}  // namespace e2e
