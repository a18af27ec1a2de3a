#include "mutter.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

Mutter::Mutter(int width, int height, const std::string& root, int scale)
    : Compositor("mutter", width, height, root), m_name("mutter"), m_scale(scale) {
    m_home = m_dir + "/home";
    std::filesystem::create_directories(m_home);
    giveToUser(m_home);  // settings and WirePlumber's state go there
    // mutter's child tells how X clients reach XWayland, which mutter starts before it.
    const std::string& rt = m_runtimeDir;
    startSession("exec mutter --wayland --headless --virtual-monitor " + std::to_string(width) + "x" +
                     std::to_string(height) + " --wayland-display wayland-gnome -- sh -c " +
                     "'env | grep -E \"^(DISPLAY|XAUTHORITY)=\" > " + rt + "/x.part && mv " + rt + "/x.part " + rt +
                     "/x && exec sleep infinity'",
                 compositorCommand({}));
}

Mutter::Mutter(const std::string& name, int width, int height) : Compositor(name, width, height, ""), m_name(name) {
    m_home = m_dir + "/home";
    std::filesystem::create_directories(m_home);
    giveToUser(m_home);
}

void Mutter::startSession(const std::string& compositor, const std::vector<std::string>& wrap) {
    // PipeWire first, WirePlumber once its socket is there.
    const std::string& rt = m_runtimeDir;
    const std::string start =
        "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > " + rt + "/bus; pipewire 2> " + rt +
        "/pipewire.log & for i in $(seq 100); do [ -S " + rt + "/pipewire-0 ] && break; sleep 0.1; done; " +
        "wireplumber 2> " + rt + "/wireplumber.log & " + compositor;
    // The programs under test run as root, not as the session's user: its
    // bus lets them in too, as a user's lets in that user's programs.
    const std::string config = m_dir + "/session-bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n  <include>/usr/share/dbus-1/session.conf</include>\n"
                             "  <policy context=\"default\"><allow user=\"root\"/><allow user=\""
                          << kUser << "\"/></policy>\n</busconfig>\n";
    std::vector<std::string> argv = wrap;
    argv.insert(argv.end(), {"dbus-run-session", "--config-file=" + config, "--", "sh", "-c", start});
    m_compositor = std::make_unique<Process>(
        argv,
        std::vector<std::string>{"HOME=" + m_home, "XDG_RUNTIME_DIR=" + rt, "DISPLAY=", "WAYLAND_DISPLAY=",
                                 "DBUS_SESSION_BUS_ADDRESS=", "XAUTHORITY="},
        m_dir + "/" + m_name + ".log");
    const bool started = eventually(
        [&] {
            if (m_compositor->waitExit(0) != -1) return true;  // ended: told below
            const std::string bus = readFile(rt + "/bus");
            if (bus.empty() || bus.back() != '\n') return false;
            m_xEnv = findXEnv();
            if (m_xEnv.empty()) return false;
            m_bus = bus.substr(0, bus.size() - 1);
            return true;
        },
        30000);
    if (!started || m_xEnv.size() != 2)
        throw std::runtime_error(m_name + " did not start: " + readFile(m_dir + "/" + m_name + ".log"));
    // Before the screen cast starts: it records the monitor as it then is.
    if (m_scale != 1) run(asUser({TIVOREL_MUTTER_SCALE, std::to_string(m_scale)}));
    startPointer({TIVOREL_MUTTER_POINTER, "--scale=" + std::to_string(m_scale), rt + "/cast-node"});
}

std::vector<std::string> Mutter::findXEnv() const {
    std::vector<std::string> env;
    std::istringstream lines(readFile(m_runtimeDir + "/x"));
    for (std::string line; std::getline(lines, line);) env.push_back(line);
    return env;
}

std::vector<std::string> Mutter::waylandEnv() const {
    std::vector<std::string> env = Compositor::waylandEnv();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_bus);
    return env;
}

void Mutter::capture(const std::string& path, const std::string& format) const {
    std::string node;
    if (!eventually([&] { return !(node = readFile(m_runtimeDir + "/cast-node")).empty(); }, 10000))
        throw std::runtime_error("mutter's screen cast did not start: " + readFile(m_dir + "/pointer.log"));
    node.pop_back();  // the newline
    std::vector<std::string> argv{
        "gst-launch-1.0", "-q", "pipewiresrc", "path=" + node, "num-buffers=1", "always-copy=true", "!",
        "videoconvert",   "!"};
    if (format == "png")
        argv.insert(argv.end(), {"pngenc", "snapshot=true"});
    else
        argv.push_back("video/x-raw,format=RGB");
    argv.insert(argv.end(), {"!", "filesink", "location=" + path});
    run(asUser(argv));
}

std::vector<std::uint32_t> Mutter::grab(Rect rect) const {
    const std::string path = m_runtimeDir + "/grab.rgb";  // the user's to write
    capture(path, "rgb");
    const std::string rgb = readFile(path);
    std::vector<std::uint32_t> pixels;
    if (rgb.size() != static_cast<std::size_t>(m_width) * m_height * 3) return pixels;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<std::size_t>(y) * m_width + x) * 3;
            pixels.push_back(static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
        }
    return pixels;
}

void Mutter::saveScreenshot(const std::string& path) const {
    const std::string own = m_runtimeDir + "/shot.png";
    capture(own, "png");
    std::filesystem::copy_file(own, path, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace e2e
