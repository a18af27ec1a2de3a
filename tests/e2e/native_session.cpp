/*
 * Starts the compositor a Session names, with XWayland off, then a panel client of kPanel pixels
 * that must say "ready" before the constructor returns. The program's environment and the native
 * window both come from that compositor.
 */
#include "native_session.h"

#include <stdexcept>

#include "kwin.h"
#include "sway.h"

namespace e2e {
namespace {

std::unique_ptr<Compositor> startCompositor(const Session& session, const std::string& root) {
    // Any scale other than 1 gets 3840 x 2160 device pixels, so at 2 the output is 1920 x 1080
    // logical pixels.
    const int width = session.scale == 1 ? WaylandSession::kWidth : 3840;
    const int height = session.scale == 1 ? WaylandSession::kHeight : 2160;
    switch (session.desktop) {
        case Desktop::KWin: return std::make_unique<KWin>(KWin::Generation::Plasma5, width, height, root, session.scale);
        case Desktop::KWinTrixie:
            return std::make_unique<KWin>(KWin::Generation::Plasma6, width, height, root, session.scale);
        case Desktop::SwayNested:
            return std::make_unique<Sway>(width, height, Sway::XWayland::off, root, Sway::Output::nested,
                                          session.scale);
        // Any other desktop, such as Sway or SwayTrixie, gets sway on a headless output.
        default:
            return std::make_unique<Sway>(width, height, Sway::XWayland::off, root, Sway::Output::headless,
                                          session.scale);
    }
}

}  // namespace

NativeSession::NativeSession(const Session& session, const std::string& root)
    : m_compositor(startCompositor(session, root)) {
    // m_compositor is declared before m_panel, so it is already started when the panel connects to
    // it.
    m_panel = std::make_unique<Client>(*m_compositor, std::vector<std::string>{TIVOREL_PANEL, std::to_string(kPanel)});
    if (!m_panel->says("ready")) throw std::runtime_error("the panel did not show: " + m_panel->errors());
}

std::vector<std::string> NativeSession::programEnv() const {
    std::vector<std::string> env = m_compositor->waylandEnv();
    env.push_back("DISPLAY=");  // nothing but the native backend could show it
    return env;
}

std::unique_ptr<Client> NativeSession::openNativeWindow() {
    auto window = std::make_unique<Client>(*m_compositor, std::vector<std::string>{TIVOREL_SOLID_WINDOW});
    // A window that never says "shown" throws, with the client's stderr in the message.
    if (!window->says("shown")) throw std::runtime_error("the native window did not show: " + window->errors());
    return window;
}

}  // namespace e2e
