/*
 * Checks whether a session can run on this machine and starts it: the mutter and GNOME Shell
 * desktops get a GnomeSession, every other desktop a NativeSession. Debian 13 desktops also get
 * the root named in TIVOREL_TRIXIE_ROOT.
 */
#include "wayland_session.h"

#include <unistd.h>

#include <cstdlib>

#include "gnome_session.h"
#include "native_session.h"

namespace e2e {
namespace {

bool fromTrixie(Desktop desktop) {
    return desktop == Desktop::SwayTrixie || desktop == Desktop::KWinTrixie || desktop == Desktop::Mutter48;
}
bool onShell(Desktop desktop) { return desktop == Desktop::Shell43 || desktop == Desktop::Shell43WithoutExtension; }

// Debian 13's root, which scripts/trixie-root makes; "" when none is named.
std::string trixieRoot() {
    const char* root = std::getenv("TIVOREL_TRIXIE_ROOT");
    return root ? root : "";
}

}  // namespace

std::string WaylandSession::unavailable(const Session& session) {
    // The missing Debian 13 root is reported before the need for root privileges; "" means the
    // session can start.
    if (fromTrixie(session.desktop) && trixieRoot().empty())
        return "no Debian 13 root: set TIVOREL_TRIXIE_ROOT to what scripts/trixie-root prints";
    if (onShell(session.desktop) && geteuid() != 0)
        return "GNOME Shell needs a system bus of its own, in a mount namespace: run as root";
    return "";
}

std::unique_ptr<WaylandSession> WaylandSession::start(const Session& session) {
    // Only Debian 13 desktops get a root; the others get "".
    const std::string root = fromTrixie(session.desktop) ? trixieRoot() : "";
    switch (session.desktop) {
        case Desktop::Mutter43:
        case Desktop::Mutter48:
        case Desktop::Shell43:
        case Desktop::Shell43WithoutExtension: return std::make_unique<GnomeSession>(session, root);
        // Sway, KWin, their Debian 13 forms and SwayNested all land here.
        default: return std::make_unique<NativeSession>(session, root);
    }
}

Rect WaylandSession::home() const {
    const Compositor& c = compositor();
    // With a 1920 x 1080 output, px(n) returning n and no panel, this gives {1520, 840, 400, 240}.
    return {c.width() - px(400), c.height() - bottomPanel() - px(240), px(400), px(240)};
}

// Keeps nothing here.
void WaylandSession::keepScreenshot(const std::string&, const std::string&) const {}

}  // namespace e2e
