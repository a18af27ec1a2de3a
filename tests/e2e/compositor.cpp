#include "compositor.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// The user that compositors run as: ourselves, or kUser when we are root.
passwd* sessionUser() {
    if (geteuid() != 0) return getpwuid(geteuid());
    if (passwd* user = getpwnam(Compositor::kUser)) return user;
    // Tests running side by side may race to make it: the loser's useradd
    // fails, and the user is there all the same.
    Process({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", Compositor::kUser})
        .waitExit(10000);
    if (passwd* user = getpwnam(Compositor::kUser)) return user;
    throw std::runtime_error(std::string("cannot make the user ") + Compositor::kUser + " that runs compositors");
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

}  // namespace

std::string readFile(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

std::vector<std::uint32_t> readPpm(const std::string& path, Rect rect) {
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

std::vector<std::uint32_t> cut(const std::vector<std::uint32_t>& pixels, int width, Rect rect) {
    std::vector<std::uint32_t> part;
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > width || rect.y + rect.height > height) return part;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        part.insert(part.end(), pixels.begin() + y * width + rect.x, pixels.begin() + y * width + rect.x + rect.width);
    return part;
}

Compositor::Compositor(const std::string& name, int width, int height, const std::string& root, double scale)
    : m_root(root), m_width(width), m_height(height), m_scale(scale) {
    std::string pattern = "/tmp/tivorel-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    m_dir = pattern;
    chmod(m_dir.c_str(), 0755);  // the compositor reads its configuration here
    m_runtimeDir = m_dir + "/runtime";
    mkdir(m_runtimeDir.c_str(), 0700);
    giveToUser(m_runtimeDir);
}

Compositor::~Compositor() {
    m_pointer.reset();
    if (m_commands >= 0) close(m_commands);
    if (m_compositor && m_compositor->waitExit(0) == -1) kill(-m_compositor->pid(), SIGTERM);
    m_compositor.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::vector<std::string> Compositor::asUser(std::vector<std::string> argv) const {
    if (geteuid() != 0) return argv;
    const passwd* user = sessionUser();
    argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                               "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
    return argv;
}

std::vector<std::string> Compositor::compositorCommand(std::vector<std::string> argv) const {
    argv = asUser(argv);
    if (!m_root.empty()) argv.insert(argv.begin(), {"chroot", m_root});
    // A process group of its own, ended whole: dbus-run-session leaves its
    // D-Bus daemon and its child running when it is ended alone.
    argv.insert(argv.begin(), "setsid");
    return argv;
}

void Compositor::giveToUser(const std::string& path) const {
    const passwd* user = sessionUser();
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the compositor's user");
}

std::vector<std::string> Compositor::waylandEnv() const {
    return {"XDG_RUNTIME_DIR=" + m_runtimeDir, "WAYLAND_DISPLAY=" + findFile(m_runtimeDir, "wayland-", ".lock")};
}

void Compositor::startPointer(std::vector<std::string> helper) {
    // As the compositor's user: KWin offers its fake input to no other.
    const std::string fifo = m_runtimeDir + "/pointer";
    mkfifo(fifo.c_str(), 0600);
    giveToUser(fifo);
    m_commands = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    helper.insert(helper.end(), {fifo, std::to_string(m_width), std::to_string(m_height)});
    m_pointer = std::make_unique<Process>(asUser(helper), waylandEnv(), m_dir + "/pointer.log", m_dir + "/pointer.out");
    // The device is there once it has carried out a first move.
    command("move " + std::to_string(m_width - 1) + " 0");
}

// Each command is done once the helper has counted it.
void Compositor::command(const std::string& line) {
    const std::string text = line + "\n";
    if (write(m_commands, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to the pointer's FIFO");
    const std::string expected = std::to_string(++m_done) + "\n";
    if (!eventually([&] { return ("\n" + readFile(m_dir + "/pointer.out")).ends_with("\n" + expected); }, 10000))
        throw std::runtime_error("the pointer did not " + line + ": " + readFile(m_dir + "/pointer.log"));
}

void Compositor::pointerTo(int x, int y) { command("move " + std::to_string(x) + " " + std::to_string(y)); }

void Compositor::button(bool pressed, bool right) {
    command(std::string(right ? "right " : "") + (pressed ? "down" : "up"));
}

void Compositor::outputResized(int width, int height, double scale) {
    m_width = width;
    m_height = height;
    m_scale = scale;
    command("size " + std::to_string(width) + " " + std::to_string(height));
}

std::string Compositor::run(const std::vector<std::string>& argv) const {
    const std::string out = m_dir + "/out";
    Process process(argv, waylandEnv(), m_dir + "/err", out);
    if (process.waitExit(10000) != 0)
        throw std::runtime_error(argv[0] + " failed: " + readFile(m_dir + "/err") + readFile(out));
    return readFile(out);
}

}  // namespace e2e
