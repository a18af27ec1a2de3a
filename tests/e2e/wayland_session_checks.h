#pragma once
// The fixture of the checks every Wayland session runs (natively and on
// XWayland): the session, a native window opened below the program, and
// what a user does there. Where the mascot is, what it shows and where
// clicks go are told by what the clients below get: a click on a rabbit
// reaches none, one on a transparent pixel reaches the window below, and
// the hover panel makes the mascot's top-left corner take the pointer.
// Where the compositor takes screenshots the pictures are checked too.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client.h"
#include "device_pictures.h"
#include "mascot_places.h"
#include "program.h"
#include "wayland_session.h"

namespace e2e {

class TivorelOnWayland : public ::testing::TestWithParam<Session> {
protected:
    static constexpr std::uint32_t kGreen = 0x00ff00;
    static constexpr std::uint32_t kTooltipYellow = 0xffffe1;

    void SetUp() override;

    // The output, in the pointer's pixels; the program's pixels in them.
    int width() const { return session->compositor().width(); }
    int height() const { return session->compositor().height(); }
    int px(int program) const { return session->px(program); }
    Rect home() const { return session->home(); }
    // A resting place for the pointer, off the rabbits and their hover panel.
    static constexpr Point kRest{100, 100};

    void moveTo(Point p) { session->compositor().pointerTo(p.x, p.y); }
    void click() { e2e::click(session->compositor()); }
    // Whether a click at `p` reaches `window`, a native window below: the
    // sentinel clicks lie on the snow left of the mascot and above it,
    // clear of where it is dragged to.
    bool clickReaches(Client& window, Point p);
    // Whether a click at `p` reaches the panel (sessions with one).
    bool clickReachesThePanel(Point p);
    Point rabbitPoint() const { return e2e::rabbitPoint(home()); }
    Point corner() const { return e2e::corner(home()); }
    Point icon(int x) const { return e2e::icon(x, home()); }
    static Point rabbitPoint(Rect mascot) { return e2e::rabbitPoint(mascot); }
    static Point corner(Rect mascot) { return e2e::corner(mascot); }
    static Point icon(int x, Rect mascot) { return e2e::icon(x, mascot); }

    // A native window opened while the program runs: above the first, or
    // instead of it where the compositor would open it below the window
    // last clicked.
    std::unique_ptr<Client> openLaterWindow();
    // The mascot lies at `mascot`: its corner lets a click through to the
    // window below, its rabbit takes one.
    void expectMascotAt(Rect mascot, Client& below);
    // Clicks on the snow, and on the mascot's corner, reach `below`.
    void expectClicksThrough(Client& below, const std::string& when);
    // A click just below the rabbits reaches the panel, where there is one.
    void expectClearOfThePanel(const std::string& what);
    // Hovered at `p`, the panel comes up behind the rabbits: the corner
    // then takes the pointer too.
    void hoverAt(Point p) { hoverAt(p, home()); }
    void hoverAt(Point p, Rect mascot);
    // Pressed on `from` and moved by `dx`, `dy` at a hand's pace: the
    // program takes a press for a drag once it has seen the press, not
    // when every event of the drag comes at once.
    void drag(Point from, int dx, int dy);

    bool pictures() const { return session->compositor().takesScreenshots(); }
    // Pictures of a part of the output at its device pixels.
    Rect device(Rect part) const { return deviceRect(part, session->compositor().scale()); }
    std::vector<std::uint32_t> grab(Rect part) const { return session->compositor().grab(device(part)); }
    double share(Rect part, std::uint32_t colour) const;
    double greenShare(Rect part) const { return share(part, kGreen); }
    // The hover panel's title strip, left of its icons: dark while it shows.
    Rect panelStrip(Rect mascot) const { return {mascot.x + px(4), mascot.y + px(4), px(300), px(16)}; }
    // The tooltip's yellow in the box below and right of the pointer.
    bool tooltipNear(Point p) const;
    void keepScreenshot(const std::string& name) const { session->keepScreenshot(name, GetParam().name); }

    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<Client> before;  // opened before the program
    std::unique_ptr<Program> program;
};

}  // namespace e2e
