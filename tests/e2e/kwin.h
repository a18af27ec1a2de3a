#pragma once
// A headless KWin (KDE's Wayland compositor, its virtual backend) in a D-Bus
// session of its own, with screenshots through its ScreenShot2 interface
// where it offers one. The installed binary carries a file capability that
// an unprivileged user may not take up here; a copy of it has none.
#include "compositor.h"

namespace e2e {

class KWin final : public Compositor {
public:
    // An output of `width` x `height` device pixels at `scale` (KWin 5
    // takes the scale on its command line; KWin 6 ignores it).
    KWin(int width, int height, const std::string& root = "", double scale = 1);

    std::vector<std::string> waylandEnv() const override;  // with its D-Bus session
    bool takesScreenshots() const override;
    std::vector<std::uint32_t> grab(Rect rect) const override;

private:
    std::string m_bus;            // DBUS_SESSION_BUS_ADDRESS of its session
    mutable int m_screenshots = -1;  // whether it takes screenshots: -1 not asked yet
};

}  // namespace e2e
