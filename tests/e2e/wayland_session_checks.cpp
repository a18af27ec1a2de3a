#include "wayland_session_checks.h"

#include <algorithm>

namespace e2e {

void TivorelOnWayland::SetUp() {
    if (const std::string why = WaylandSession::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;
    session = WaylandSession::start(GetParam());
    before = session->openNativeWindow();
    program = std::make_unique<Program>(session->programEnv());
    // Shown once the rabbit takes clicks and the corner lets them through.
    // Under GNOME Shell 43 the rabbits' whole box takes the pointer for
    // about their first second, snow or not: mutter there takes their
    // surface later than the program's second update after the map allows
    // for, and the rabbits' next pictures put their shape back.
    ASSERT_TRUE(eventually([&] { return clickReaches(*before, corner()) && !clickReaches(*before, rabbitPoint()); },
                           15000))
        << program->errors();
    moveTo(kRest);
}

bool TivorelOnWayland::clickReaches(Client& window, Point p) {
    return e2e::clickReaches(session->compositor(), window, p, {home().x - px(250), home().y - px(150)});
}

bool TivorelOnWayland::clickReachesThePanel(Point p) {
    return e2e::clickReaches(session->compositor(), *session->panel(), p,
                             {px(100), height() - session->bottomPanel() / 2});
}

std::unique_ptr<Client> TivorelOnWayland::openLaterWindow() {
    if (session->opensNewWindowsBelowTheLastClicked()) before.reset();
    return session->openNativeWindow();
}

void TivorelOnWayland::expectMascotAt(Rect mascot, Client& below) {
    // A window just opened may not have its final place at once, and a
    // panel brought up by a pointer at rest goes once the pointer leaves.
    EXPECT_TRUE(eventually(
        [&] {
            moveTo(kRest);
            return clickReaches(below, corner(mascot));
        },
        6000))
        << "the mascot's corner took the click; the window below got " << ::testing::PrintToString(below.lines());
    EXPECT_FALSE(clickReaches(below, rabbitPoint(mascot))) << "no rabbit at " << mascot.x << ", " << mascot.y;
    moveTo(kRest);
}

void TivorelOnWayland::expectClicksThrough(Client& below, const std::string& when) {
    for (const Point p : session->snowPoints())
        EXPECT_TRUE(clickReaches(below, p)) << when << ": the snow took the click at " << p.x << ", " << p.y;
    EXPECT_TRUE(clickReaches(below, corner())) << when << ": the mascot's corner took the click";
}

void TivorelOnWayland::expectClearOfThePanel(const std::string& what) {
    if (!session->panel()) return;
    EXPECT_TRUE(clickReachesThePanel({rabbitPoint().x, height() - session->bottomPanel() + 5})) << what;
}

void TivorelOnWayland::hoverAt(Point p, Rect mascot) {
    moveTo(p);
    // The hover time: until the panel is drawn where pictures show it.
    if (pictures()) {
        EXPECT_TRUE(eventually([&] { return greenShare(panelStrip(mascot)) < 0.1; })) << "no panel drawn";
    } else {
        eventually([] { return false; }, 1000);
    }
    // No sentinel can follow here: the pointer would leave the mascot, and
    // the panel would go.
    before->forgetSoFar();
    moveTo(corner(mascot));
    ASSERT_FALSE(before->says("enter", 500)) << "the hover panel did not come up";
}

void TivorelOnWayland::drag(Point from, int dx, int dy) {
    Compositor& compositor = session->compositor();
    // A press within half a second of the last click on the mascot (as the
    // checks before make) is a double click to the program, not a drag.
    eventually([] { return false; }, 600);
    moveTo(from);
    compositor.button(true);
    for (int step = 1; step <= 4; ++step) {
        eventually([] { return false; }, 100);
        moveTo({from.x + dx * step / 4, from.y + dy * step / 4});
    }
    compositor.button(false);
    moveTo(kRest);  // off the rabbits, before their hover panel comes up
}

double TivorelOnWayland::share(Rect part, std::uint32_t colour) const {
    const std::vector<std::uint32_t> pixels = grab(part);
    return pixels.empty() ? 0.0 : static_cast<double>(std::count(pixels.begin(), pixels.end(), colour)) / pixels.size();
}

bool TivorelOnWayland::tooltipNear(Point p) const {
    const Rect box{std::min(p.x, width() - px(200)), p.y + px(8), px(200), px(40)};
    return share(box, kTooltipYellow) > 0.05;
}

}  // namespace e2e
