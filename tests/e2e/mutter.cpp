/*
 * Starts a headless mutter in a D-Bus session of its own, with PipeWire and WirePlumber, and waits
 * until the shell it runs has left the session's bus address and the X environment in files of the
 * runtime directory. A pointer helper, started last, writes the screen cast's node path, which
 * every capture waits for. A capture reads one frame of that cast through GStreamer, either as raw
 * RGB for grab or as PNG for saveScreenshot.
 */
#include "mutter.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace e2e {

Mutter::Mutter(int width, int height, const std::string& root, int scale) : Compositor("mutter", width, height, root) {
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    giveToUser(home);  // settings and WirePlumber's state go there

    // PipeWire first, WirePlumber once its socket is there; mutter's child
    // tells how X clients reach XWayland, which mutter starts before it.
    const std::string& rt = m_runtimeDir;
    // The bus address ends in a newline, and the X environment is written to x.part and then
    // renamed, so that the wait below never takes a half-written file. The loop gives PipeWire's
    // socket up to 100 tries, 0.1 s apart.
    const std::string start =
        "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" > " + rt + "/bus; pipewire 2> " + rt +
        "/pipewire.log & for i in $(seq 100); do [ -S " + rt + "/pipewire-0 ] && break; sleep 0.1; done; " +
        "wireplumber 2> " + rt + "/wireplumber.log & exec mutter --wayland --headless --virtual-monitor " +
        std::to_string(width) + "x" + std::to_string(height) + " --wayland-display wayland-gnome -- sh -c " +
        "'env | grep -E \"^(DISPLAY|XAUTHORITY)=\" > " + rt + "/x.part && mv " + rt + "/x.part " + rt +
        "/x && exec sleep infinity'";
    // Each "NAME=" entry removes NAME, so that mutter does not inherit the test's own display, bus
    // or X authority.
    m_compositor = std::make_unique<Process>(
        compositorCommand({"dbus-run-session", "--", "sh", "-c", start}),
        std::vector<std::string>{"HOME=" + home, "XDG_RUNTIME_DIR=" + rt,
                                 "DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "XAUTHORITY="},
        m_dir + "/mutter.log");
    const bool started = eventually(
        [&] {
            // If mutter has ended, the wait stops here, and the size check below throws with its
            // log.
            if (m_compositor->waitExit(0) != -1) return true;  // ended: told below
            const std::string bus = readFile(rt + "/bus");
            const std::string x = readFile(rt + "/x");
            if (bus.empty() || bus.back() != '\n' || x.empty()) return false;
            m_bus = bus.substr(0, bus.size() - 1);
            std::istringstream lines(x);
            for (std::string line; std::getline(lines, line);) m_xEnv.push_back(line);
            return true;
        },
        30000);
    // The grep in the script keeps only the DISPLAY and XAUTHORITY lines, so anything other than
    // two lines means XWayland was not reached.
    if (!started || m_xEnv.size() != 2)
        throw std::runtime_error("mutter did not start: " + readFile(m_dir + "/mutter.log"));
    // Before the screen cast starts: it records the monitor as it then is.
    if (scale != 1) run(asUser({TIVOREL_MUTTER_SCALE, std::to_string(scale)}));
    // The helper writes the cast node's path to cast-node, and capture reads it from there.
    startPointer({TIVOREL_MUTTER_POINTER, "--scale=" + std::to_string(scale), rt + "/cast-node"});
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
    // With PNG, pngenc with snapshot=true takes the one frame; otherwise the frame is converted to
    // packed 8-bit RGB.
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
    // Only a whole frame is used: 1920 x 1080 needs 6,220,800 bytes, and any other size gives an
    // empty vector.
    if (rgb.size() != static_cast<std::size_t>(m_width) * m_height * 3) return pixels;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const auto* p =
                reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<std::size_t>(y) * m_width + x) * 3;
            // Each pixel starts (y * m_width + x) * 3 bytes in; its bytes 0x12, 0x34 and 0x56 give
            // 0x123456.
            pixels.push_back(static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
        }
    return pixels;
}

void Mutter::saveScreenshot(const std::string& path) const {
    // The frame is written to the runtime directory, where the user the capture runs as can write,
    // and then copied over any file at `path`.
    const std::string own = m_runtimeDir + "/shot.png";
    capture(own, "png");
    std::filesystem::copy_file(own, path, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace e2e
