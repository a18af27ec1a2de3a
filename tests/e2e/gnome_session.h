#pragma once
// The program in GNOME's Wayland session: mutter offers no layer-shell, so
// the program is an X client of XWayland there. Headless mutter, Debian
// 12's (43, with XWayland 22) and Debian 13's (48), with no panel, and
// Debian 12's GNOME Shell (43), whose panel is at the top: the mascot
// belongs at the output's bottom-right corner. On mutter 43 the program
// says in one line that it shows no snow there, and only the rabbits show,
// unless tivorel's GNOME Shell extension runs. Mutter 48 also runs at a
// monitor scale of 2, on 3840 x 2160 device pixels, with the `Xft.dpi: 192`
// that GNOME's settings daemon gives X programs at that scale: XWayland's
// screen is in device pixels there, and the program draws at 2 of them a
// pixel of its own.
#include <memory>

#include "mutter.h"
#include "wayland_session.h"

namespace e2e {

class GnomeSession final : public WaylandSession {
public:
    static constexpr const char* kNoSnowOnMutter43 =
        "tivorel: this mutter (before 44.2) would let the snow take your clicks: only the rabbits show (for the "
        "snow too: gnome-extensions enable tivorel-snow@daroz.example, then log in again)\n";

    // Mutter43, Mutter48, Shell43 or Shell43WithoutExtension; `root` for mutter 48.
    GnomeSession(const Session& session, const std::string& root);

    Compositor& compositor() const override { return *m_mutter; }
    Mutter& mutter() const { return *m_mutter; }
    // Both displays named, the Wayland one first, as in a GNOME session.
    std::vector<std::string> programEnv() const override;
    // Maximized: it covers the whole output once mutter has placed it, or
    // all of it below GNOME Shell's panel.
    std::unique_ptr<Client> openNativeWindow() override;

    int px(int programPixels) const override { return programPixels * m_scale; }
    // Below GNOME Shell's panel and the banners it shows under the panel as it starts.
    Rect sky() const override { return {0, px(130), px(kWidth), px(300)}; }
    std::vector<Point> snowPoints() const override;
    bool xwayland() const override { return true; }
    bool snows() const override { return m_snows; }
    std::string expectedErrors() const override { return m_snows ? "" : kNoSnowOnMutter43; }
    bool opensNewWindowsBelowTheLastClicked() const override { return true; }
    void keepScreenshot(const std::string& name, const std::string& session) const override;

private:
    std::unique_ptr<Mutter> m_mutter;
    int m_scale;
    bool m_snows;
};

}  // namespace e2e
