#pragma once
// mutter before 44.2 (GNOME 43, as Debian 12 ships it) takes an XWayland
// window's input region from its Wayland surface, where XWayland sets none,
// each time the window's pixels change: the X input shape then holds only
// until the window's next update, and the whole window takes the pointer.
// This part works around it, and exists only where that mutter runs (see
// needed); everywhere else the backend holds none:
//   - mutter reads a shape again only when it changes, so after each update
//     the shape alternates between its own region and that region plus one
//     pixel no click lands on (nudge): for a window that takes no input, in
//     a spare transparent row below its image;
//   - XWayland's commits are held back while a window's pixels and shape
//     go up (allowUpdates), so that no update falls between the two;
//   - a window that takes input goes once more shortly after it maps
//     (updateAgainAt, updateAgain), since mutter takes the surface late;
//   - the click-through overlay stays hidden unless GNOME's extension keeps
//     it from the pointer (see gnome-shell-extension/ and overlayHidden).
#include <X11/Xlib.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "x11/snow_extension_watch.h"
#include "x11/x11_atoms.h"
#include "x11/x11_window.h"

namespace platform::x11 {

class MutterInputShapes {
public:
    // Whether the window manager is such a mutter, on an XWayland server.
    static bool needed(Display* display, Window root, const Atoms& atoms, bool insideWayland);

    MutterInputShapes(Display* display, const Atoms& atoms) : m_display(display), m_atoms(atoms) {}
    MutterInputShapes(const MutterInputShapes&) = delete;
    MutterInputShapes& operator=(const MutterInputShapes&) = delete;

    // The spare rows to add below a new window's image.
    static int spareRowsFor(bool takesInput) { return takesInput ? 0 : 1; }
    void windowCreated(Window id, int spareRows) { m_windows[id].spareRows = spareRows; }
    void windowDestroyed(Window id) { m_windows.erase(id); }
    int spareRows(Window id) const;
    // The transparent spare rows: a new window's pixels are undefined.
    void clearSpareRows(const X11Window& w);

    // The input shape just set on a window that takes input.
    void inputShapeSet(Window id, const std::vector<XRectangle>& shape);
    // After an update of a window's pixels, or an exposure repainted.
    void nudge(const X11Window& w, bool takesInput);
    void allowUpdates(const X11Window& w, bool allow);
    // A window that takes input mapped: it goes once more a little later.
    void mapped(std::uint64_t now);
    std::uint64_t updateAgainAt() const { return m_updateAgainAt; }  // 0: not due
    // The windows that take input, mapped, with an image, go once more.
    void updateAgain(const std::vector<X11Window*>& takingInput);

    // Whether the overlay must stay hidden: without the extension, it would take every click.
    bool overlayHidden() const { return !m_extension.active(); }
    // Follows the extension: true when the overlay has just become hidden
    // (the user is told why, once each time).
    bool followExtension();
    void addPollFds(std::vector<pollfd>& fds, int& timeout) { m_extension.addPollFds(fds, timeout); }
    bool dispatch(const pollfd* fds, std::size_t count) { return m_extension.dispatch(fds, count); }

private:
    struct Shape {
        int spareRows = 0;
        std::vector<XRectangle> input;  // the input shape last set, when it follows the pixels
        bool nudged = false;            // whether the shape last set holds the extra pixel
    };

    Display* m_display;
    const Atoms& m_atoms;
    std::unordered_map<Window, Shape> m_windows;
    std::uint64_t m_updateAgainAt = 0;
    SnowExtensionWatch m_extension;
    bool m_keptHidden = false;  // as overlayHidden() was last followed
};

}  // namespace platform::x11
