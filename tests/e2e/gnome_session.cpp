/*
 * Builds the compositor for one GNOME session from its Session parameters and answers the tests'
 * questions about it: the program's environment, a maximized native window, points to probe for
 * snow, and kept screenshots. Both Shell43 variants get a GnomeShell sized in logical pixels; the
 * others get a plain Mutter sized in device pixels through px(). programEnv has a side effect:
 * away from scale 1, it merges Xft.dpi into the X server's resources.
 */
#include "gnome_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "gnome_shell.h"
#include "x_resources.h"

namespace e2e {

GnomeSession::GnomeSession(const Session& session, const std::string& root)
    : m_scale(static_cast<int>(session.scale)),
      m_snows(session.desktop == Desktop::Mutter48 || session.desktop == Desktop::Shell43) {
    // m_mutter is declared before m_scale but assigned here in the body, so px() already sees the
    // scale set by the initializer list.
    if (session.desktop == Desktop::Shell43 || session.desktop == Desktop::Shell43WithoutExtension)
        m_mutter = std::make_unique<GnomeShell>(kWidth, kHeight, session.desktop == Desktop::Shell43);
    else
        m_mutter = std::make_unique<Mutter>(px(kWidth), px(kHeight), root, m_scale);
}

std::vector<std::string> GnomeSession::programEnv() const {
    std::vector<std::string> env = m_mutter->waylandEnv();
    env.insert(env.end(), m_mutter->xEnv().begin(), m_mutter->xEnv().end());
    // What GNOME's settings daemon gives X programs at the scale.
    if (m_scale != 1) mergeXResources(m_mutter->xEnv(), "Xft.dpi: " + std::to_string(96 * m_scale) + "\n");
    return env;
}

std::unique_ptr<Client> GnomeSession::openNativeWindow() {
    auto window = std::make_unique<Client>(*m_mutter, std::vector<std::string>{TIVOREL_SOLID_WINDOW});
    // In its own pixels: mutter's logical ones, whatever the scale.
    const auto covers = [](const std::string& line) {
        int width = 0, height = 0;
        // Either report counts; the width must be exactly kWidth, while the height may be up to 40
        // short, leaving room for GNOME Shell's panel.
        return (std::sscanf(line.c_str(), "shown %d %d", &width, &height) == 2 ||
                std::sscanf(line.c_str(), "size %d %d", &width, &height) == 2) &&
               width == kWidth && height >= kHeight - 40 && height <= kHeight;
    };
    const bool maximized = eventually([&] {
        const std::vector<std::string> lines = window->lines();
        return std::any_of(lines.begin(), lines.end(), covers);
    });
    if (!maximized) throw std::runtime_error("the native window did not cover the output: " + window->errors());
    // mutter shows it after an opening effect: it has the pointer once it
    // is there, off the rabbits.
    int step = 0;
    if (!eventually([&] {
            // step alternates x between 50 and 60, so each try is a real motion that can bring an
            // enter.
            m_mutter->pointerTo(50 + step++ % 2 * 10, 50);
            return window->says("enter", 100);
        }))
        throw std::runtime_error("the native window never got the pointer");
    return window;
}

// Spread over the output, clear of the mascot.
std::vector<Point> GnomeSession::snowPoints() const {
    std::vector<Point> points;
    // Logical points scaled to device pixels, e.g. {960, 540} becomes {1920, 1080} at a scale of
    // 2.
    for (const Point p : {Point{300, 200}, {960, 540}, {1400, 150}, {150, 900}, {1200, 800}, {700, 1000}})
        points.push_back({px(p.x), px(p.y)});
    return points;
}

void GnomeSession::keepScreenshot(const std::string& name, const std::string& session) const {
    // Screenshots are kept only when TIVOREL_E2E_SHOTS names a directory, as name-session.png
    // there.
    if (const char* dir = std::getenv("TIVOREL_E2E_SHOTS"))
        m_mutter->saveScreenshot(std::string(dir) + "/" + name + "-" + session + ".png");
}

}  // namespace e2e
