// Which real desktop the program runs on. Native Wayland where the
// compositor offers the layer-shell (KDE, sway and other wlroots desktops):
// there the snow and the rabbits are surfaces that the compositor keeps
// above the windows, with input regions it honours. X11 everywhere else: X
// sessions, and through XWayland the Wayland compositors without the
// layer-shell (GNOME). TIVOREL_BACKEND=x11 or =wayland forces one.
#include <cstdlib>
#include <string>

#include "wayland/wayland_platform.h"
#include "x11/x11_platform.h"

namespace platform {
namespace {

x11::X11Backend g_x11;
wayland::WaylandBackend g_wayland;
Backend* g_chosen = &g_x11;

Backend::OpenResult openChosen(Backend& chosen, std::string& message) {
    g_chosen = &chosen;
    return chosen.open(message);
}

}  // namespace

Backend::OpenResult openDesktop(std::string& message) {
    const char* forced = std::getenv("TIVOREL_BACKEND");
    const std::string choice = forced ? forced : "";
    if (choice == "x11") return openChosen(g_x11, message);
    if (choice == "wayland") return openChosen(g_wayland, message);
    if (!choice.empty()) {
        message = "TIVOREL_BACKEND must be \"x11\" or \"wayland\", not \"" + choice + "\"";
        return Backend::OpenResult::failed;
    }
    // libwayland falls back to "wayland-0" when the variable is unset; an X
    // session with a stray compositor socket must still get X11.
    // When X11 fails too, the user hears why each did: a Wayland session
    // with a broken environment must not read as a missing X display.
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    std::string why;
    if (waylandDisplay && *waylandDisplay) {
        const Backend::OpenResult result = openChosen(g_wayland, why);
        if (result != Backend::OpenResult::failed) {
            message = why;
            return result;
        }
    }
    const Backend::OpenResult result = openChosen(g_x11, message);
    if (result == Backend::OpenResult::failed && !why.empty()) message = why + "; " + message;
    return result;
}

Backend& backend() { return *g_chosen; }

}  // namespace platform
