#pragma once
// A headless mutter (GNOME's Wayland compositor) with XWayland, in a D-Bus
// session of its own with PipeWire and WirePlumber: its RemoteDesktop API
// moves the pointer only within a screen cast, which screenshots then read.
#include "compositor.h"

namespace e2e {

class Mutter final : public Compositor {
public:
    // `width` x `height` device pixels; `scale`: the monitor's, as GNOME's
    // display settings set it (mutter's default layout: no fractions).
    Mutter(int width, int height, const std::string& root = "", int scale = 1);

    std::vector<std::string> waylandEnv() const override;  // with its D-Bus session
    // What an X client needs to reach its XWayland: DISPLAY and XAUTHORITY.
    const std::vector<std::string>& xEnv() const { return m_xEnv; }

    bool takesScreenshots() const override { return true; }
    std::vector<std::uint32_t> grab(Rect rect) const override;
    // The whole monitor as a PNG, for people to look at.
    void saveScreenshot(const std::string& path) const;

private:
    // A frame of the screen cast through GStreamer, as `format`: "rgb" (raw) or "png".
    void capture(const std::string& path, const std::string& format) const;

    std::string m_bus;  // DBUS_SESSION_BUS_ADDRESS of its session
    std::vector<std::string> m_xEnv;
};

}  // namespace e2e
