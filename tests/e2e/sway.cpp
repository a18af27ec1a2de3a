/*
 * Starts sway from a config written to the compositor's directory, either on a headless backend or
 * nested as a Wayland window of a second, headless sway started first in the same runtime
 * directory. The constructor waits until sway's IPC socket shows there; nested, also its own
 * Wayland socket; with XWayland, also the X display name that a config exec line writes to a file.
 * The parent's socket names are kept so that the child's can be told apart from them. After that,
 * message() and unplugOutput() go through swaymsg, and grab() goes through grim.
 */
#include "sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// A socket in `dir` whose name starts with `prefix`, other than `other`; "" when none.
std::string entryOtherThan(const std::string& dir, const std::string& prefix, const std::string& other) {
    // Takes the first match in directory order; lock files beside the sockets are skipped, and
    // `other`, a full path, keeps a parent's socket out.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(prefix) && !name.ends_with(".lock") && entry.path() != other) return entry.path();
    }
    return "";
}

}  // namespace

// The base gets the logical size: 3840 x 2160 at a scale of 2 gives 1920 x 1080.
Sway::Sway(int width, int height, XWayland xwayland, const std::string& root, Output output, double scale)
    : Compositor("sway", static_cast<int>(std::lround(width / scale)), static_cast<int>(std::lround(height / scale)),
                 root, scale) {
    // XWayland admits only its own user; the tests' X clients run as ours.
    // Without XWayland, the IPC socket's name tells that sway is up.
    const std::string self = getpwuid(geteuid())->pw_name;
    // Empty values, so no display or sway socket of the test's own environment reaches sway.
    std::vector<std::string> env{"WLR_RENDERER=pixman", "XDG_RUNTIME_DIR=" + m_runtimeDir, "DISPLAY=", "SWAYSOCK="};
    std::string parentDisplay;
    if (output == Output::nested) {
        // The nested sway's window fills the headless output: it is as large.
        const std::string config = m_dir + "/parent.config";
        std::ofstream(config) << "xwayland disable\noutput HEADLESS-1 resolution " << width << "x" << height
                              << "\ndefault_border none\n";
        chmod(config.c_str(), 0644);
        m_parent = std::make_unique<Process>(
            compositorCommand({"sway", "-c", config}),
            std::vector<std::string>{"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                     "XDG_RUNTIME_DIR=" + m_runtimeDir, "DISPLAY=", "WAYLAND_DISPLAY=", "SWAYSOCK="},
            m_dir + "/parent.log");
        // The runtime directory holds nothing else yet, so no socket needs excluding.
        eventually([&] {
            m_parentSocket = entryOtherThan(m_runtimeDir, "sway-ipc.", "");
            parentDisplay = entryOtherThan(m_runtimeDir, "wayland-", "");
            return !m_parentSocket.empty() && !parentDisplay.empty();
        }, 15000);
        if (m_parentSocket.empty() || parentDisplay.empty())
            throw std::runtime_error("the headless sway did not start: " + readFile(m_dir + "/parent.log"));
        // The nested sway draws into a window on the parent's Wayland display.
        env.insert(env.end(), {"WLR_BACKENDS=wayland", "WAYLAND_DISPLAY=" + parentDisplay});
    } else {
        env.insert(env.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WAYLAND_DISPLAY="});
    }
    const std::string config = m_dir + "/config";
    std::ofstream file(config);
    file << (xwayland == XWayland::on ? "xwayland force\n" : "xwayland disable\n");
    // Nested, the output is the parent's window, and no line sets its mode or scale.
    if (output == Output::headless)
        file << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0 scale " << scale << "\n";
    file << "default_border none\n"
         << "default_floating_border none\n";
    // The newline is written last: a file without it is still being written, and the wait below
    // reads on.
    if (xwayland == XWayland::on)
        file << "exec xhost +si:localuser:" << self << " >/dev/null && printf '%s\\n' \"$DISPLAY\" > "
             << m_runtimeDir << "/display\n";
    file.close();
    chmod(config.c_str(), 0644);

    m_compositor = std::make_unique<Process>(compositorCommand({"sway", "-c", config}), env, m_dir + "/sway.log");
    const bool started = eventually(
        [&] {
            // An ended sway stops the wait; the check after it then throws with sway's log, since
            // what it needs was not all found.
            if (m_compositor->waitExit(0) != -1) return true;  // ended: told below
            // Not nested, m_parentSocket is "", so nothing is excluded.
            m_socket = entryOtherThan(m_runtimeDir, "sway-ipc.", m_parentSocket);
            if (m_socket.empty()) return false;
            if (m_parent) {
                m_display = entryOtherThan(m_runtimeDir, "wayland-", parentDisplay);
                if (m_display.empty()) return false;
            }
            if (xwayland == XWayland::off) return true;
            const std::string display = readFile(m_runtimeDir + "/display");
            if (display.empty() || display.back() != '\n') return false;
            m_xDisplay = display.substr(0, display.size() - 1);
            return true;
        },
        15000);
    if (!started || m_socket.empty() || (xwayland == XWayland::on && m_xDisplay.empty()))
        throw std::runtime_error("sway did not start: " + readFile(m_dir + "/sway.log"));
    startPointer();
}

// The nested sway ends with the one it shows in.
Sway::~Sway() {
    // Signals the process group numbered by the parent's pid, and only while the parent still
    // runs.
    if (m_parent && m_parent->waitExit(0) == -1) kill(-m_parent->pid(), SIGTERM);
}

std::vector<std::string> Sway::waylandEnv() const {
    std::vector<std::string> env = Compositor::waylandEnv();
    // Clients of a nested sway must reach it, not the parent, so the second entry is replaced.
    if (!m_display.empty()) env[1] = "WAYLAND_DISPLAY=" + m_display;
    env.push_back("SWAYSOCK=" + m_socket);
    return env;
}

void Sway::unplugOutput() {
    if (!m_parent) {
        message({"output", "HEADLESS-1", "unplug"});
        return;
    }
    // The parent closes the nested sway's window, found by its app_id, which takes away the
    // child's only output.
    run({"swaymsg", "-s", m_parentSocket, "[app_id=\"wlroots\"]", "kill"});
}

std::string Sway::message(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"swaymsg", "-s", m_socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// grim takes its region in logical pixels: at another scale than 1 the
// whole output, at its own scale, and the part cut from it.
std::vector<std::uint32_t> Sway::grab(Rect rect) const {
    const std::string path = m_dir + "/grab.ppm";
    // Example: m_width 1920 at a scale of 2 is a 3840-wide shot, from which `rect` is cut in
    // device pixels.
    if (m_scale != 1) {
        const Rect output{0, 0, static_cast<int>(std::lround(m_width * m_scale)),
                          static_cast<int>(std::lround(m_height * m_scale))};
        std::ostringstream scale;
        scale << m_scale;
        run({"grim", "-t", "ppm", "-s", scale.str(), path});
        return cut(readPpm(path, output), output.width, rect);
    }
    // At a scale of 1, logical and device pixels agree, so `rect` goes to grim as it is, e.g.
    // "10,20 400x240".
    const std::string geometry = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                 std::to_string(rect.width) + "x" + std::to_string(rect.height);
    run({"grim", "-t", "ppm", "-g", geometry, path});
    return readPpm(path, rect);
}

}  // namespace e2e
