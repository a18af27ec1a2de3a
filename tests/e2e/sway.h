#pragma once
// A headless sway (a wlroots Wayland compositor) with the pixman renderer,
// with or without XWayland, screenshots with grim and its IPC through swaymsg.
// Its output has a mode of `width` x `height` device pixels at `scale`.
// Nested, it runs as a window of another, headless, sway: its output is that
// window, which can be closed as a user closes a window (sway 1.7 will
// neither disable nor unplug its last headless output).
#include <memory>

#include "compositor.h"

namespace e2e {

class Sway final : public Compositor {
public:
    enum class XWayland { on, off };
    enum class Output { headless, nested };
    Sway(int width, int height, XWayland xwayland, const std::string& root = "", Output output = Output::headless,
         double scale = 1);
    ~Sway() override;

    const std::string& xDisplay() const { return m_xDisplay; }  // ":N", XWayland's
    std::vector<std::string> waylandEnv() const override;

    // swaymsg with these arguments; throws when it fails. Returns its output.
    std::string message(const std::vector<std::string>& args) const;
    // Takes its one output away: the nested sway's window is closed, a
    // headless output unplugged (sway 1.8 and later). create_output brings
    // a new one.
    void unplugOutput();

    bool takesScreenshots() const override { return true; }
    std::vector<std::uint32_t> grab(Rect rect) const override;

private:
    std::string m_socket;  // sway's IPC socket
    std::string m_xDisplay;
    std::unique_ptr<Process> m_parent;  // the headless sway a nested one shows in
    std::string m_parentSocket;         // its IPC socket
    std::string m_display;              // a nested sway's Wayland socket; "" when it is the only one
};

}  // namespace e2e
