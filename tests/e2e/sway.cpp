#include "sway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

std::string readFile(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The first file in `dir` whose name starts with `prefix` and does not end
// with `notSuffix`, or "".
std::string findFile(const std::string& dir, const std::string& prefix, const std::string& notSuffix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(prefix) && !name.ends_with(notSuffix)) return entry.path();
    }
    return {};
}

// The user that sway runs as: ourselves, or kUser when we are root.
passwd* swayUser() {
    if (geteuid() != 0) return getpwuid(geteuid());
    if (passwd* user = getpwnam(Sway::kUser)) return user;
    // Tests running side by side may race to make it: the loser's useradd
    // fails, and the user is there all the same.
    Process({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", Sway::kUser}).waitExit(10000);
    if (passwd* user = getpwnam(Sway::kUser)) return user;
    throw std::runtime_error(std::string("cannot make the user ") + Sway::kUser + " that runs sway");
}

}  // namespace

Sway::Sway(int width, int height) {
    char dir[] = "/tmp/tivorel-sway-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
    m_dir = dir;
    chmod(dir, 0755);  // sway reads its configuration here
    const passwd* user = swayUser();
    const std::string uid = std::to_string(user->pw_uid);
    const std::string gid = std::to_string(user->pw_gid);
    m_runtimeDir = m_dir + "/runtime";
    mkdir(m_runtimeDir.c_str(), 0700);
    if (chown(m_runtimeDir.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot hand the runtime directory to the sway user");

    // XWayland admits only its own user; the tests' X clients run as ours.
    const passwd* self = getpwuid(geteuid());
    const std::string config = m_dir + "/config";
    std::ofstream(config) << "xwayland force\n"
                          << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0\n"
                          << "default_border none\n"
                          << "default_floating_border none\n"
                          << "exec xhost +si:localuser:" << self->pw_name
                          << " >/dev/null && printf '%s\\n' \"$DISPLAY\" > " << m_runtimeDir << "/display\n";
    chmod(config.c_str(), 0644);

    std::vector<std::string> argv{"sway", "-c", config};
    if (geteuid() == 0) argv.insert(argv.begin(), {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups"});
    m_sway = std::make_unique<Process>(
        argv,
        std::vector<std::string>{"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                                 "XDG_RUNTIME_DIR=" + m_runtimeDir, "DISPLAY=", "WAYLAND_DISPLAY=", "SWAYSOCK="},
        m_dir + "/sway.log");
    const bool started = eventually(
        [&] {
            if (m_sway->waitExit(0) != -1) return true;  // ended: told below
            const std::string display = readFile(m_runtimeDir + "/display");
            m_socket = findFile(m_runtimeDir, "sway-ipc.", ".lock");
            if (display.empty() || display.back() != '\n' || m_socket.empty()) return false;
            m_xDisplay = display.substr(0, display.size() - 1);
            return true;
        },
        15000);
    if (!started || m_xDisplay.empty())
        throw std::runtime_error("sway did not start with XWayland: " + readFile(m_dir + "/sway.log"));

    // A headless seat has no pointer, and without one no client hears of
    // the cursor.
    m_pointer = std::make_unique<Process>(std::vector<std::string>{TIVOREL_VIRTUAL_POINTER}, waylandEnv(),
                                          m_dir + "/pointer.log");
    if (!eventually([&] { return message({"-t", "get_seats"}).find("\"capabilities\": 1") != std::string::npos; }))
        throw std::runtime_error("sway's seat got no pointer: " + readFile(m_dir + "/pointer.log"));
}

Sway::~Sway() {
    m_pointer.reset();
    m_sway.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::vector<std::string> Sway::waylandEnv() const {
    const std::string socket = findFile(m_runtimeDir, "wayland-", ".lock");
    return {"XDG_RUNTIME_DIR=" + m_runtimeDir, "WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + m_socket};
}

std::string Sway::run(const std::vector<std::string>& argv) const {
    const std::string out = m_dir + "/out";
    Process process(argv, waylandEnv(), m_dir + "/err", out);
    if (process.waitExit(10000) != 0)
        throw std::runtime_error(argv[0] + " failed: " + readFile(m_dir + "/err") + readFile(out));
    return readFile(out);
}

std::string Sway::message(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"swaymsg", "-s", m_socket};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

void Sway::pointerTo(int x, int y) const {
    message({"seat", "seat0", "cursor", "set", std::to_string(x), std::to_string(y)});
}

void Sway::button(bool pressed) const {
    message({"seat", "seat0", "cursor", pressed ? "press" : "release", "button1"});
}

std::vector<std::uint32_t> Sway::grab(Rect rect) const {
    const std::string path = m_dir + "/grab.ppm";
    const std::string geometry = std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                                 std::to_string(rect.width) + "x" + std::to_string(rect.height);
    run({"grim", "-t", "ppm", "-g", geometry, path});
    // P6: "P6", width, height, maximum value, one white space, then RGB bytes.
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    file.get();
    std::vector<std::uint32_t> pixels;
    if (magic != "P6" || width != rect.width || height != rect.height || maximum != 255) return pixels;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    file.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return pixels;
}

}  // namespace e2e
