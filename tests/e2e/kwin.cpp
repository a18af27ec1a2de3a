#include "kwin.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// The virtual backend's one output at `scale`, in the file where KWin 6
// keeps its outputs' settings: the output's own, and the setup of outputs
// it belongs to, without which KWin takes it for a new one. What is left
// out KWin chooses as for any output.
std::string outputConfiguration(double scale) {
    std::ostringstream json;
    json << R"([{"name": "outputs", "data": [{"connectorName": "Virtual-0", "scale": )" << scale << R"(}]},)"
         << R"( {"name": "setups", "data": [{"lidClosed": false, "outputs": [{"enabled": true, "outputIndex": 0}]}]}])"
         << '\n';
    return json.str();
}

}  // namespace

KWin::KWin(Generation generation, int width, int height, const std::string& root, double scale)
    : Compositor("kwin", static_cast<int>(std::lround(width / scale)), static_cast<int>(std::lround(height / scale)),
                 root, scale) {
    const std::string bin = m_dir + "/bin", home = m_dir + "/home";
    std::filesystem::create_directories(bin);
    // Still named kwin_wayland: its Qt platform plugin checks.
    std::filesystem::copy_file(m_root + "/usr/bin/kwin_wayland", bin + "/kwin_wayland");
    chmod((bin + "/kwin_wayland").c_str(), 0755);
    std::filesystem::create_directories(home + "/.config");
    std::ostringstream size;
    if (generation == Generation::Plasma5) {
        size << " --width " << m_width << " --height " << m_height;
        if (scale != 1) size << " --scale " << scale;
    } else {
        size << " --width " << width << " --height " << height;
        if (scale != 1) {
            std::ofstream(home + "/.config/kwinoutputconfig.json") << outputConfiguration(scale);
            giveToUser(home + "/.config/kwinoutputconfig.json");
        }
    }
    giveToUser(home);  // its settings go there
    giveToUser(home + "/.config");
    const std::string start = "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > " + m_runtimeDir + "/bus; exec " + bin +
                              "/kwin_wayland --virtual" + size.str() + " --socket wayland-kde";
    m_compositor = std::make_unique<Process>(
        compositorCommand({"dbus-run-session", "--", "sh", "-c", start}),
        std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + m_runtimeDir, "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                                 "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "DISPLAY=", "WAYLAND_DISPLAY=",
                                 "DBUS_SESSION_BUS_ADDRESS="},
        m_dir + "/kwin.log");
    const bool started = eventually(
        [&] {
            if (m_compositor->waitExit(0) != -1) return true;  // ended: told below
            const std::string bus = readFile(m_runtimeDir + "/bus");
            if (bus.empty() || bus.back() != '\n' || !std::filesystem::exists(m_runtimeDir + "/wayland-kde")) return false;
            m_bus = bus.substr(0, bus.size() - 1);
            return true;
        },
        20000);
    if (!started || m_bus.empty()) throw std::runtime_error("KWin did not start: " + readFile(m_dir + "/kwin.log"));
    startPointer();
}

std::vector<std::string> KWin::waylandEnv() const {
    std::vector<std::string> env = Compositor::waylandEnv();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus);
    return env;
}

// The virtual backend of KWin 6 offers none. Asked once.
bool KWin::takesScreenshots() const {
    if (m_screenshots == -1) {
        const std::string out = m_dir + "/introspect";
        Process ask(asUser({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                            "/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Introspectable.Introspect"}),
                    waylandEnv(), {}, out);
        m_screenshots = ask.waitExit(10000) == 0 && readFile(out).find("CaptureWorkspace") != std::string::npos;
    }
    return m_screenshots == 1;
}

std::vector<std::uint32_t> KWin::grab(Rect rect) const {
    const std::string path = m_runtimeDir + "/grab.ppm";  // the user's to write
    run(asUser({TIVOREL_KWIN_SCREENSHOT, path, std::to_string(rect.x), std::to_string(rect.y),
                std::to_string(rect.width), std::to_string(rect.height)}));
    return readPpm(path, rect);
}

}  // namespace e2e
