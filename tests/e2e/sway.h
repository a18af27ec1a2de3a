#pragma once
// A headless sway (a wlroots Wayland compositor) with XWayland, for
// end-to-end tests: its own runtime directory, a virtual pointer moved and
// pressed with `swaymsg seat seat0 cursor`, and screenshots with grim.
// sway refuses to run as root; as root, it runs as the unprivileged user
// kUser, made on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "x_desktop.h"

namespace e2e {

class Sway {
public:
    static constexpr const char* kUser = "tivorel-e2e";

    Sway(int width, int height);
    ~Sway();

    const std::string& xDisplay() const { return m_xDisplay; }  // ":N", XWayland's
    // What a native Wayland client needs in its environment to reach sway.
    std::vector<std::string> waylandEnv() const;

    // swaymsg with these arguments; throws when it fails. Returns its output.
    std::string message(const std::vector<std::string>& args) const;
    void pointerTo(int x, int y) const;
    void button(bool pressed) const;

    // 0xRRGGBB pixels of the output, row by row.
    std::vector<std::uint32_t> grab(Rect rect) const;

private:
    std::string run(const std::vector<std::string>& argv) const;

    std::string m_dir;         // config and screenshots
    std::string m_runtimeDir;  // XDG_RUNTIME_DIR, owned by the user that runs sway
    std::string m_socket;      // sway's IPC socket
    std::string m_xDisplay;
    std::unique_ptr<Process> m_sway;
    std::unique_ptr<Process> m_pointer;
};

}  // namespace e2e
