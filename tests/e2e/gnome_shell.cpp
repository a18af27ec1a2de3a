/*
 * Runs a headless GNOME Shell as the test user behind a private system bus and drives it over the
 * session bus with gdbus. The constructor installs the extensions, hands the home to the user,
 * builds a start script that sets gsettings and then execs gnome-shell, and wraps it in a new
 * mount namespace with its own dbus-daemon. It then waits for the overview to close and, if asked,
 * for the extension's bus name. enableExtension and extensionRuns both watch that name, eval
 * relies on the helper having made the shell unsafe, and findXEnv matches X lock files against the
 * pid that the start script wrote.
 */
#include "gnome_shell.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// The name the extension owns on the session bus while it runs; extensionRuns asks whether it has
// an owner.
constexpr const char* kExtensionBusName = "example.daroz.tivorel.SnowTakesNoClicks";

constexpr const char* kEvalHelper = "tivorel-e2e-eval@daroz.example";

// The files a user installs by copying the extension's folder; and the
// tests' helper, which makes the shell answer Eval.
void installExtensions(const std::string& home) {
    const std::filesystem::path all = std::filesystem::path(home) / ".local/share/gnome-shell/extensions";
    const std::filesystem::path to = all / GnomeShell::kExtension;
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(TIVOREL_GNOME_EXTENSION_DIR))
        std::filesystem::copy_file(entry.path(), to / entry.path().filename());
    const std::filesystem::path helper = all / kEvalHelper;
    std::filesystem::create_directories(helper);
    std::ofstream(helper / "metadata.json") << "{\"uuid\": \"" << kEvalHelper
                                            << "\", \"name\": \"tests' Eval\", \"description\": \"Lets the tests ask the shell what it sees\", "
                                               "\"shell-version\": [\"43\"]}\n";
    // Enabling the helper sets unsafe_mode, without which the shell refuses org.gnome.Shell.Eval.
    std::ofstream(helper / "extension.js")
        << "/* exported init */\n"
           "function init() {\n"
           "    return {enable() { global.context.unsafe_mode = true; }, disable() {}};\n"
           "}\n";
}

}  // namespace

GnomeShell::GnomeShell(int width, int height, bool extensionEnabled) : Mutter("gnome-shell", width, height) {
    installExtensions(m_home);
    // WirePlumber's Bluetooth monitor quits it where logind's files are missing.
    const std::string wireplumber = m_home + "/.config/wireplumber/bluetooth.lua.d";
    std::filesystem::create_directories(wireplumber);
    std::ofstream(wireplumber + "/80-off.lua") << "bluez_monitor.enabled = false\n";
    // Everything created under the home, extension folders included, goes to the user the shell
    // runs as, before the session starts.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home)) giveToUser(entry.path());

    const std::string& rt = m_runtimeDir;
    // Marks the welcome dialog as already shown.
    std::string start = "gsettings set org.gnome.shell welcome-dialog-last-shown-version 999; ";
    // The helper is always enabled; tivorel's extension is added only when extensionEnabled is
    // set, giving a list of two uuids.
    start += "gsettings set org.gnome.shell enabled-extensions \"['" + std::string(kEvalHelper) + "'" +
             (extensionEnabled ? ", '" + std::string(kExtension) + "'" : "") + "]\"; ";
    // Its pid is in the lock file of the X display it opens for XWayland.
    start += "echo $$ > " + rt + "/shell-pid; exec gnome-shell --wayland --headless --virtual-monitor " +
             std::to_string(width) + "x" + std::to_string(height) + " --wayland-display wayland-gnome";
    // Fresh tmpfs mounts hide the host's /run/dbus and /run/systemd; the socket is polled 100
    // times, 0.1 s apart, then exec "$@" runs the user's command.
    const std::string privateBus =
        "mkdir -p /run/dbus /run/systemd && mount -t tmpfs tmpfs /run/dbus && mount -t tmpfs tmpfs /run/systemd && "
        "{ dbus-daemon --system --nofork --nopidfile & "
        "for i in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done; exec \"$@\"; }";
    // The trailing "sh" becomes $0, so the asUser words that follow become "$@".
    std::vector<std::string> wrap{"setsid", "unshare", "--mount", "--propagation", "private", "sh", "-c", privateBus,
                                  "sh"};
    const std::vector<std::string> user = asUser({});
    wrap.insert(wrap.end(), user.begin(), user.end());
    startSession(start, wrap);

    const auto shell = [&](const std::string& method, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                      "/org/gnome/Shell", "--method", method};
        argv.insert(argv.end(), args.begin(), args.end());
        try {
            return run(asUser(argv));
        } catch (const std::runtime_error&) {
            // An empty reply never equals the expected one, so eventually tries again.
            return std::string();  // not up yet
        }
    };
    const std::vector<std::string> overview{"org.gnome.Shell", "OverviewActive"};
    const bool closed = eventually([&] {
        // The property is set on every try and counts only when read back as exactly false.
        shell("org.freedesktop.DBus.Properties.Set", {"org.gnome.Shell", "OverviewActive", "<false>"});
        return shell("org.freedesktop.DBus.Properties.Get", overview) == "(<false>,)\n";
    });
    if (!closed) throw std::runtime_error("GNOME Shell's overview stayed open: " + readFile(m_dir + "/gnome-shell.log"));
    if (extensionEnabled && !eventually([&] { return extensionRuns(); }))
        throw std::runtime_error("the extension did not start: " + readFile(m_dir + "/gnome-shell.log"));
}

void GnomeShell::enableExtension(bool enable) {
    // Waits until the bus name has come or gone, in the direction of enable.
    run(asUser({"gnome-extensions", enable ? "enable" : "disable", kExtension}));
    if (!eventually([&] { return extensionRuns() == enable; }))
        throw std::runtime_error(std::string("the extension did not ") + (enable ? "start" : "stop"));
}

std::string GnomeShell::eval(const std::string& javascript) const {
    const std::string reply =
        run(asUser({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                    "--method", "org.gnome.Shell.Eval", javascript}));
    // (true, 'JSON') or (false, 'the error')
    const std::size_t open = reply.find('\''), close = reply.rfind('\'');
    // On failure, the helper's extension info is added, showing whether the helper ever loaded.
    if (!reply.starts_with("(true,") || open == std::string::npos || close <= open)
        throw std::runtime_error(
            "the shell did not run " + javascript + ": " + reply + "; the helper: " +
            run(asUser({"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                        "--method", "org.gnome.Shell.Extensions.GetExtensionInfo", kEvalHelper})));
    // The text between the first and last quote, e.g. "(true, '[1]')\n" gives "[1]".
    return reply.substr(open + 1, close - open - 1);
}

bool GnomeShell::extensionRuns() const {
    return run(asUser({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                       kExtensionBusName})) == "(true,)\n";
}

// The shell opens XWayland's display as it starts; X clients find their
// cookie in the runtime directory.
std::vector<std::string> GnomeShell::findXEnv() const {
    const auto number = [](const std::string& text) {
        long n = -1;
        std::istringstream(text) >> n;
        return n;
    };
    // Without a positive pid, no X environment is returned.
    const long pid = number(readFile(m_runtimeDir + "/shell-pid"));
    if (pid <= 0) return {};
    std::string display, cookie;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename();
        // The lock file's content is the owner's pid; for ".X1-lock", substr drops ".X" and
        // "-lock", giving ":1".
        if (name.starts_with(".X") && name.ends_with("-lock") && number(readFile(entry.path())) == pid)
            display = ":" + name.substr(2, name.size() - 2 - 5);
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_runtimeDir))
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) cookie = entry.path();
    if (display.empty() || cookie.empty()) return {};
    return {"DISPLAY=" + display, "XAUTHORITY=" + cookie};
}

}  // namespace e2e
