#pragma once
// The program as a native Wayland client, on compositors that offer the
// layer-shell: sway with XWayland off (so that nothing else could show it)
// and KWin, each with a 40 px panel along the bottom whose exclusive zone
// the rabbits must keep clear of. On 3840 x 2160 device pixels at a scale,
// every place is in logical pixels and pictures are checked at the
// device's.
#include <memory>

#include "wayland_session.h"

namespace e2e {

class NativeSession final : public WaylandSession {
public:
    static constexpr int kPanel = 40;

    // Sway, KWin, SwayTrixie, KWinTrixie or SwayNested, from `root`.
    NativeSession(const Session& session, const std::string& root);

    Compositor& compositor() const override { return *m_compositor; }
    std::vector<std::string> programEnv() const override;
    std::unique_ptr<Client> openNativeWindow() override;

    int px(int programPixels) const override { return programPixels; }
    int bottomPanel() const override { return kPanel; }
    Rect sky() const override { return {0, 0, compositor().width(), 300}; }
    // Left of the mascot and above it: on the window that sway tiles last,
    // at the right.
    std::vector<Point> snowPoints() const override { return {{home().x - 300, home().y - 200}}; }
    Client* panel() const override { return m_panel.get(); }
    bool xwayland() const override { return false; }

private:
    std::unique_ptr<Compositor> m_compositor;
    std::unique_ptr<Client> m_panel;
};

}  // namespace e2e
