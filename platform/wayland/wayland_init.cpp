// The connection to the compositor: opening and closing it, the globals we
// bind, one copy per session, losing the compositor, and the clock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stop_signals.h"
#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

// What libwayland last said went wrong. It would print it on stderr itself,
// beside the program's own line (a protocol error, a request it could not
// build for want of memory): kept here instead, and told in that one line.
char g_complaint[256];

void keepComplaint(const char* format, va_list args) {
    std::vsnprintf(g_complaint, sizeof g_complaint, format, args);
    const std::size_t n = std::strlen(g_complaint);
    if (n > 0 && g_complaint[n - 1] == '\n') g_complaint[n - 1] = '\0';
}

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    static_cast<WaylandBackend*>(data)->onGlobal(registry, name, interface, version);
}
void onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandBackend*>(data)->onGlobalRemove(name);
}
const wl_registry_listener kRegistry{onGlobal, onGlobalRemove};

// The name of the compositor's socket, as the user gave it.
std::string displayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// Where libwayland looks for that socket: the name itself when it is a
// path, else the name in the user's runtime directory; "" without one.
std::string socketPath() {
    const std::string name = displayName();
    if (name.front() == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? std::string(runtime) + "/" + name : "";
}

}  // namespace

// Versions: no higher than each compositor we support offers (sway 1.7
// offers xdg_wm_base 2 and the layer-shell 4, KWin 5.27 the layer-shell 3),
// and no higher than the events we listen to.
void WaylandBackend::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    const auto bind = [&](const wl_interface& type, std::uint32_t highest) {
        return wl_registry_bind(registry, name, &type, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)  // damage_buffer
        m_compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        m_shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 3));
    else if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
        m_relativePointers =
            static_cast<zwp_relative_pointer_manager_v1*>(bind(zwp_relative_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat) {
        static const wl_seat_listener seatListener{
            [](void* data, wl_seat*, std::uint32_t capabilities) {
                static_cast<WaylandBackend*>(data)->onSeatCapabilities(capabilities);
            },
            [](void*, wl_seat*, const char*) {}};  // its name
        m_seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
        wl_seat_add_listener(m_seat, &seatListener, this);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
        m_viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
    else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0)
        m_fractionalScales =
            static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // Named to put layer surfaces on (the probes measure it, see
        // wayland_output.cpp); its scale and mode tell the scale we start
        // at (wayland_scale.cpp), version 2 the scale.
        auto* output = static_cast<wl_output*>(bind(wl_output_interface, 2));
        static const wl_output_listener listener{
            [](void* data, wl_output* o, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               const char*, const char*,
               std::int32_t transform) { static_cast<WaylandBackend*>(data)->onOutputTransform(o, transform); },
            [](void* data, wl_output* o, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
                static_cast<WaylandBackend*>(data)->onOutputMode(o, flags, width, height);
            },
            [](void* data, wl_output* o) { static_cast<WaylandBackend*>(data)->onOutputDone(o); },
            [](void* data, wl_output* o, std::int32_t factor) {
                static_cast<WaylandBackend*>(data)->onOutputScale(o, factor);
            },
            nullptr,
            nullptr};  // name and description: version 4
        wl_output_add_listener(output, &listener, this);
        // The first output to come after all had gone is ours.
        if (m_outputs.empty()) m_outputMoved = true;
        m_outputs.push_back({name, output});
    }
}

Backend::OpenResult WaylandBackend::open(std::string& error) {
    // libwayland complains on stderr itself when it has no address to
    // connect to (no runtime directory, a path too long for a socket's
    // address): those are told here instead, in the program's one line.
    const std::string cannot = "cannot connect to the Wayland compositor \"" + displayName() + "\": ";
    const std::string path = socketPath();
    if (path.empty()) {
        error = cannot + "XDG_RUNTIME_DIR is not set";
        return OpenResult::failed;
    }
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = cannot + "the socket's path is longer than " + std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) +
                " bytes";
        return OpenResult::failed;
    }
    wl_log_set_handler_client(keepComplaint);
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        error = cannot + path + ": " + std::strerror(errno);  // from connect(): no socket, nobody listening
        return OpenResult::failed;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistry, this);
    roundtrip();
    const char* missing = !m_compositor       ? "wl_compositor 4"
                          : !m_shm            ? "wl_shm"
                          : !m_layerShell     ? "the layer-shell (zwlr_layer_shell_v1)"
                          : m_outputs.empty() ? "output"
                                              : nullptr;
    if (missing) {
        error = "the Wayland compositor \"" + displayName() + "\" offers no " + missing;
        close();
        return OpenResult::failed;
    }
    if (!claimSession(error)) {
        close();
        return OpenResult::alreadyRunning;
    }
    catchStopSignals();
    roundtrip();  // the seat's capabilities, the outputs' scales
    makeProbes();
    measureOutput();
    m_outputMoved = false;    // the outputs announced while opening are measured
    m_scale = chosenScale();  // the output's, until our surfaces hear theirs, so that the first frames fit
    m_scaleStale = false;
    makeCursor();
    return OpenResult::opened;
}

// The theme's arrow, drawn once on a surface of its own, at the whole scale
// at or above ours as its buffer scale (the compositor draws it down to a
// fractional one): each window the pointer enters shows it (see
// onPointerEnter).
void WaylandBackend::makeCursor() {
    const char* size = std::getenv("XCURSOR_SIZE");
    const int scale = static_cast<int>(std::ceil(m_scale));
    m_cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"),
                                         (size && std::atoi(size) > 0 ? std::atoi(size) : 24) * scale, m_shm);
    wl_cursor* arrow = m_cursorTheme ? wl_cursor_theme_get_cursor(m_cursorTheme, "left_ptr") : nullptr;
    if (!arrow || arrow->image_count == 0) return;
    const wl_cursor_image* image = arrow->images[0];
    // A buffer scale must divide the buffer's size: a theme without the
    // size drawn to it shows at 1.
    const int bufferScale = image->width % scale == 0 && image->height % scale == 0 ? scale : 1;
    m_cursorSurface = wl_compositor_create_surface(m_compositor);
    wl_surface_set_buffer_scale(m_cursorSurface, bufferScale);
    wl_surface_attach(m_cursorSurface, wl_cursor_image_get_buffer(arrow->images[0]), 0, 0);
    wl_surface_damage_buffer(m_cursorSurface, 0, 0, static_cast<int>(image->width), static_cast<int>(image->height));
    wl_surface_commit(m_cursorSurface);
    m_cursorHotspot = {static_cast<LONG>(image->hotspot_x) / bufferScale,
                       static_cast<LONG>(image->hotspot_y) / bufferScale};
}

void WaylandBackend::freeCursor() {
    if (m_cursorSurface) wl_surface_destroy(m_cursorSurface);
    if (m_cursorTheme) wl_cursor_theme_destroy(m_cursorTheme);
    m_cursorSurface = nullptr;
    m_cursorTheme = nullptr;
}

// One copy per session: the first to start holds a lock on a file named
// after the compositor's socket in the user's runtime directory. The kernel
// lets the lock go however the program ends, SIGKILL included.
bool WaylandBackend::claimSession(std::string& error) {
    const std::string name = displayName();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The socket's name may be a path: only its own characters go into ours.
    std::string key;
    for (char c : name) key += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
    const std::string path = std::string(runtime && *runtime ? runtime : "/tmp") + "/tivorel-" + key + ".lock";
    m_lock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file we cannot tell: running twice is better than not at all.
    if (m_lock < 0 || flock(m_lock, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(m_lock);
    m_lock = -1;
    error = "already running on display \"" + name + "\"";
    return false;
}

void WaylandBackend::close() {
    if (!m_display) return;
    // Windows the program did not destroy lose their surfaces with the connection.
    for (WindowRecord* w : allWindows()) destroyWindow(*w);
    freeProbes();
    freeCursor();
    if (m_relativePointer) zwp_relative_pointer_v1_destroy(m_relativePointer);
    if (m_relativePointers) zwp_relative_pointer_manager_v1_destroy(m_relativePointers);
    if (m_pointer) wl_pointer_destroy(m_pointer);
    if (m_seat) wl_seat_destroy(m_seat);
    for (const Output& o : m_outputs) wl_output_destroy(o.output);
    if (m_fractionalScales) wp_fractional_scale_manager_v1_destroy(m_fractionalScales);
    if (m_viewporter) wp_viewporter_destroy(m_viewporter);
    if (m_layerShell) zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_shm) wl_shm_destroy(m_shm);
    if (m_compositor) wl_compositor_destroy(m_compositor);
    wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_relativePointer = nullptr;
    m_relativePointers = nullptr;
    m_pointer = nullptr;
    m_seat = nullptr;
    m_outputs.clear();
    m_fractionalScales = nullptr;
    m_viewporter = nullptr;
    m_layerShell = nullptr;
    m_shm = nullptr;
    m_compositor = nullptr;
    m_registry = nullptr;
    m_display = nullptr;
    m_over = nullptr;
    m_grab = nullptr;
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
    m_browser.reapFinished();
}

// A protocol error is ours and a lost connection the compositor's; either
// way nothing more can be shown. libwayland ends the connection too when it
// has no memory for an event: that is told as such.
void WaylandBackend::dispatchOrExit(int result) {
    if (result >= 0) return;
    if (wl_display_get_error(m_display) == ENOMEM)
        std::fputs("tivorel: out of memory\n", stderr);
    else if (g_complaint[0] != '\0')
        std::fprintf(stderr, "tivorel: lost the connection to the Wayland compositor (%s)\n", g_complaint);
    else
        std::fputs("tivorel: lost the connection to the Wayland compositor\n", stderr);
    _exit(1);
}

void WaylandBackend::roundtrip() { dispatchOrExit(wl_display_roundtrip(m_display)); }

std::uint64_t WaylandBackend::now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace platform::wayland
