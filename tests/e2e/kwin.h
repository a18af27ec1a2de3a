#pragma once
// A headless KWin (KDE's Wayland compositor, its virtual backend) in a D-Bus
// session of its own, with screenshots through its ScreenShot2 interface
// where it offers one. The installed binary carries a file capability that
// an unprivileged user may not take up here; a copy of it has none.
#include "compositor.h"

namespace e2e {

class KWin final : public Compositor {
public:
    // KWin 5 takes the output's scale on its command line, with its size
    // in logical pixels; KWin 6 ignores that scale and reads the output's
    // from its configuration, with its size in device pixels.
    enum class Generation { Plasma5, Plasma6 };

    // An output of `width` x `height` device pixels at `scale`.
    KWin(Generation generation, int width, int height, const std::string& root = "", double scale = 1);

    std::vector<std::string> waylandEnv() const override;  // with its D-Bus session
    bool takesScreenshots() const override;
    std::vector<std::uint32_t> grab(Rect rect) const override;

private:
    std::string m_bus;            // DBUS_SESSION_BUS_ADDRESS of its session
    mutable int m_screenshots = -1;  // whether it takes screenshots: -1 not asked yet
};

}  // namespace e2e
