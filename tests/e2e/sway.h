#pragma once
// A headless sway (a wlroots Wayland compositor) with the pixman renderer,
// with or without XWayland, screenshots with grim and its IPC through swaymsg.
// Its output has a mode of `width` x `height` device pixels at `scale`.
#include "compositor.h"

namespace e2e {

class Sway final : public Compositor {
public:
    enum class XWayland { on, off };
    Sway(int width, int height, XWayland xwayland, const std::string& root = "", double scale = 1);
    ~Sway() override;

    const std::string& xDisplay() const { return m_xDisplay; }  // ":N", XWayland's
    std::vector<std::string> waylandEnv() const override;

    // swaymsg with these arguments; throws when it fails. Returns its output.
    std::string message(const std::vector<std::string>& args) const;

    bool takesScreenshots() const override { return true; }
    std::vector<std::uint32_t> grab(Rect rect) const override;

private:
    std::string m_socket;  // sway's IPC socket
    std::string m_xDisplay;
};

}  // namespace e2e
