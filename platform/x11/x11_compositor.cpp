// Whether a compositing manager runs, and what follows for the click-through
// overlay: blended in its window where one does, drawn on the desktop where
// none does (see DesktopSnow).
#include "x11/x11_platform.h"

namespace platform::x11 {

// A compositor may start or stop at any time. Asking is a round trip to the
// server, so the overlay's 10 updates a second ask once at most.
void X11Backend::checkCompositor() {
    if (now() < m_nextCompositorCheck) return;
    m_compositing = XGetSelectionOwner(m_display, m_atoms.netWmCm) != None;
    m_nextCompositorCheck = now() + 1000;
}

// No compositor blends the click-through overlay: it goes on the desktop.
bool X11Backend::overlayOnDesktop() { return !m_compositing && !m_insideWayland && m_desktopSnow->takesOurPixels(); }

// The overlay goes as pictures (see present): on the desktop as cut
// pictures, in its window painted straight into the image, so that a
// screen-sized section is never painted first and then copied.
bool X11Backend::showsPictures(const WindowRecord& w) { return isOverlay(w); }

// The overlay behind a desktop window that it cannot be shown above, until
// windows come or go (perhaps that one) or a compositor starts: its ticks
// then run again, and its next present finds out. Nor is it shown where it
// would take the clicks (see MutterInputShapes).
bool X11Backend::unseen(WindowRecord& record) {
    if (!isOverlay(record)) return false;
    if (overlayHidden()) return true;
    if (!m_desktopSnow->behindDesktopWindow()) return false;
    checkCompositor();
    return overlayOnDesktop();
}

}  // namespace platform::x11
