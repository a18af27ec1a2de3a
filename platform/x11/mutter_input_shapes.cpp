#include "x11/mutter_input_shapes.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdio>

namespace platform::x11 {
namespace {

// How long after mapping a window mutter 43 had taken its surface in every
// try here (see updateAgain), in ms.
constexpr std::uint64_t kMutterTakesTheSurface = 200;

}  // namespace

// mutter names its version on the window that names the manager.
bool MutterInputShapes::needed(Display* display, Window root, const Atoms& atoms, bool insideWayland) {
    if (!insideWayland) return false;
    const std::vector<long> check = readProperty32(display, root, atoms.netSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty()) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    int major = 0, minor = 0;
    int fields = 0;
    if (XGetWindowProperty(display, static_cast<Window>(check[0]), atoms.mutterVersion, 0, 16, False, atoms.utf8String,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8)
        fields = std::sscanf(reinterpret_cast<const char*>(data), "%d.%d", &major, &minor);  // "43.8", "44.beta"
    if (data) XFree(data);
    return fields >= 1 && (major < 44 || (major == 44 && minor < 2));
}

int MutterInputShapes::spareRows(Window id) const {
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? 0 : it->second.spareRows;
}

// Transparent, like the image. The GC draws with pixel 0 unless told otherwise.
void MutterInputShapes::clearSpareRows(const X11Window& w) {
    const int rows = spareRows(w.id);
    if (rows > 0) XFillRectangle(m_display, w.id, w.gc, 0, w.height - rows, w.width, rows);
}

void MutterInputShapes::inputShapeSet(Window id, const std::vector<XRectangle>& shape) {
    Shape& s = m_windows[id];
    s.input = shape;
    s.nudged = false;
}

// mutter reads a shape again only when it changes: after each update the
// shape alternates between its own region and that region plus one pixel
// no click lands on. A window that takes no input keeps that pixel in a
// transparent row below its image; the main window's is a transparent
// pixel beside an edge of what it shows, one that no user tells from the
// edge itself.
void MutterInputShapes::nudge(const X11Window& w, bool takesInput) {
    if (!w.image) return;
    Shape& s = m_windows[w.id];
    std::vector<XRectangle> shape = takesInput ? s.input : std::vector<XRectangle>{};
    s.nudged = !s.nudged;
    if (s.nudged) {
        const int width = w.image->width;
        // A run of visible pixels ends where the next pixel is transparent.
        const auto edge =
            std::find_if(shape.begin(), shape.end(), [&](const XRectangle& r) { return r.width < width; });
        if (s.spareRows > 0)
            shape.push_back({0, static_cast<short>(w.image->height), 1, 1});
        else if (edge != shape.end())
            shape.push_back({static_cast<short>(edge->x + edge->width < width ? edge->x + edge->width : edge->x - 1),
                             edge->y, 1, 1});
        else
            return;  // nothing to add: the next update tries again
    }
    XShapeCombineRectangles(m_display, w.id, ShapeInput, 0, 0, shape.data(), static_cast<int>(shape.size()), ShapeSet,
                            Unsorted);
}

// XWayland hands a window's pixels to the compositor whenever it runs out of
// requests to carry out, which may be halfway through a present: each such
// update would undo the input shape again. It holds them back while told so.
void MutterInputShapes::allowUpdates(const X11Window& w, bool allow) {
    const long value = allow;
    XChangeProperty(m_display, w.id, m_atoms.xwaylandAllowCommits, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

void MutterInputShapes::mapped(std::uint64_t now) { m_updateAgainAt = now + kMutterTakesTheSurface; }

// mutter 43 takes a newly mapped window's surface a moment after the map,
// and the update it saw before then leaves the whole window taking the
// pointer until the next one, which for the main window's first picture
// may be half a second away. So a window that takes input goes once more a
// little after it maps: a pixel of its image and its input shape, as in a
// present.
void MutterInputShapes::updateAgain(const std::vector<X11Window*>& takingInput) {
    m_updateAgainAt = 0;
    for (X11Window* w : takingInput) {
        if (!w->mapped || !w->image) continue;
        allowUpdates(*w, false);
        putPixels(m_display, *w, 0, 0, 1, 1);
        nudge(*w, true);
        allowUpdates(*w, true);
    }
    XSync(m_display, False);  // the server has read the segment before the next present writes to it
}

// Once hidden, the overlay shows again at its next tick (see
// X11Backend::unseen). The line is said each time it goes.
bool MutterInputShapes::followExtension() {
    if (!m_extension.started()) m_extension.start();
    const bool hidden = overlayHidden();
    if (hidden == m_keptHidden) return false;
    m_keptHidden = hidden;
    if (!hidden) return false;
    std::fprintf(stderr,
                 "tivorel: this mutter (before 44.2) would let the snow take your clicks: only the rabbits show "
                 "(for the snow too: gnome-extensions enable %s, then log in again)\n",
                 SnowExtensionWatch::kUuid);
    return true;
}

}  // namespace platform::x11
