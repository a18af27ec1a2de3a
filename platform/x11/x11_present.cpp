// Showing a surface: the changed areas go up through a MIT-SHM segment
// (plain XPutImage on remote displays), and the window's shapes follow the
// alpha mask so that transparent pixels take no input and, without a
// compositing manager, show the desktop behind.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/changed_places.h"
#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

// How long after mapping a window mutter 43 had taken its surface in every
// try here (see updateAgain), in ms.
constexpr std::uint64_t kMutterTakesTheSurface = 200;

// Set while a request that may fail is checked (attaching shared memory).
bool g_requestFailed = false;
int trapError(Display*, XErrorEvent*) {
    g_requestFailed = true;
    return 0;
}

// Windows whose input shape follows their pixels.
bool takesInput(const WindowRecord& record) { return !record.clickThrough && !record.tooltip; }

// The snow's overlay: the one window that goes on the desktop when no
// compositor runs.
bool isOverlay(const WindowRecord& record) { return record.clickThrough && !record.tooltip; }

SurfaceView viewOf(const XImage* image) {
    return {reinterpret_cast<const std::uint32_t*>(image->data), image->bytes_per_line, image->width, image->height};
}

}  // namespace

// The image starts zeroed (fully transparent), like a new window. False
// when there is no memory for it.
bool X11Backend::makeImage(X11Window& w, int width, int height) {
    if (m_hasShm) {
        w.image = XShmCreateImage(m_display, m_visual, 32, ZPixmap, nullptr, &w.shm, width, height);
        w.shm.shmid =
            w.image ? shmget(IPC_PRIVATE, static_cast<std::size_t>(w.image->bytes_per_line) * height, IPC_CREAT | 0600)
                    : -1;
        if (w.shm.shmid >= 0) {
            w.shm.shmaddr = w.image->data = static_cast<char*>(shmat(w.shm.shmid, nullptr, 0));
            w.shm.readOnly = False;
            // A remote server accepts the extension but cannot attach.
            g_requestFailed = false;
            XErrorHandler previous = XSetErrorHandler(trapError);
            if (w.shm.shmaddr != reinterpret_cast<char*>(-1))
                XShmAttach(m_display, &w.shm);
            else
                g_requestFailed = true;
            XSync(m_display, False);
            XSetErrorHandler(previous);
            // The segment goes away once both sides have detached, even if we crash.
            shmctl(w.shm.shmid, IPC_RMID, nullptr);
            if (!g_requestFailed) {
                w.shared = true;
                return true;
            }
            if (w.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(w.shm.shmaddr);
        }
        if (w.image) {
            w.image->data = nullptr;
            XDestroyImage(w.image);
        }
        m_hasShm = false;
    }
    w.shared = false;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    char* pixels = static_cast<char*>(std::calloc(bytes, 1));
    w.image = pixels ? XCreateImage(m_display, m_visual, 32, ZPixmap, 0, pixels, width, height, 32, 0) : nullptr;
    if (!w.image) {
        std::free(pixels);
        return false;
    }
    // Our pixels are 32-bit words in this machine's order; Xlib swaps them
    // for a server of the other order.
    w.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return true;
}

cairo_surface_t* X11Backend::imageSurface(X11Window& w) {
    if (!w.imageSurface) {
        w.imageSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(w.image->data),
                                                             CAIRO_FORMAT_ARGB32, w.image->width, w.image->height,
                                                             w.image->bytes_per_line);
        if (cairo_surface_status(w.imageSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(w.imageSurface);
            w.imageSurface = nullptr;  // tried again next time
        }
    }
    return w.imageSurface;
}

void X11Backend::freeImage(X11Window& w) {
    if (!w.image) return;
    if (w.imageSurface) cairo_surface_destroy(w.imageSurface);
    w.imageSurface = nullptr;
    if (w.shared) {
        XShmDetach(m_display, &w.shm);
        XSync(m_display, False);  // the server lets go before we unmap the segment
        shmdt(w.shm.shmaddr);
        w.image->data = nullptr;
    }
    XDestroyImage(w.image);  // frees the calloc'ed pixels of an unshared image
    w.image = nullptr;
    w.shared = false;
}

// Transparent, like the image: a new window's pixels are undefined. The GC
// draws with pixel 0 unless told otherwise.
void X11Backend::clearSpareRows(X11Window& w) {
    if (w.spareRows > 0) XFillRectangle(m_display, w.id, w.gc, 0, w.height - w.spareRows, w.width, w.spareRows);
}

void X11Backend::putPixels(X11Window& w, int x, int y, int width, int height) {
    if (w.shared)
        XShmPutImage(m_display, w.id, w.gc, w.image, x, y, x, y, width, height, False);
    else
        XPutImage(m_display, w.id, w.gc, w.image, x, y, x, y, width, height);
}

// Input follows the visible pixels, except for windows that never take
// input. The bounding shape is cut to them too where no compositor blends
// alpha, and on managed windows: a window manager's frame takes the clicks
// that our input shape lets through unless the bounding shape excludes them
// (openbox copies only that one to the frame). Under a compositor the cut
// changes nothing visible, since alpha-0 pixels show nothing. Under XWayland,
// where all our windows are override-redirect, it is never cut: XWayland
// hands the whole window to the Wayland compositor, shape or not, and
// drawing is clipped to the shape, so pixels that turned transparent outside
// it would go on showing their old colours.
void X11Backend::updateShapes(WindowRecord& record, bool maskChanged) {
    X11Window& w = part(record);
    const bool cut = cutsBounding(w);
    const bool redo = w.shapeStale || maskChanged;
    if (!redo && w.boundingCut == cut) return;

    // A window that takes no input needs no scan for its input shape.
    const bool input = redo && takesInput(record);
    // The overlay shows only where its flakes are at least half opaque: the
    // faint rims, stored premultiplied, would show dark without a
    // compositor, and each rim row costs the server more rectangles.
    const unsigned boundingAlpha = record.clickThrough ? kHalfOpaque : 1;
    std::vector<XRectangle> visible;
    if (input || (cut && boundingAlpha == 1)) visible = visibleRectangles(viewOf(w.image));
    if (input) {
        XShapeCombineRectangles(m_display, w.id, ShapeInput, 0, 0, visible.data(), static_cast<int>(visible.size()),
                                ShapeSet, YXBanded);
        if (m_inputLostOnCommit) {
            w.input = visible;
            w.nudged = false;
        }
    }
    if (cut) {
        if (boundingAlpha != 1) visible = visibleRectangles(viewOf(w.image), boundingAlpha);
        XShapeCombineRectangles(m_display, w.id, ShapeBounding, 0, 0, visible.data(), static_cast<int>(visible.size()),
                                ShapeSet, YXBanded);
    } else if (w.boundingCut || w.shapeStale)
        XShapeCombineMask(m_display, w.id, ShapeBounding, 0, 0, None, ShapeSet);
    w.boundingCut = cut;
    w.shapeStale = false;
}

// Where mutter loses our input shapes with each update of a window's pixels
// (see inputShapesLostOnCommit), it reads a shape again only when it changes:
// after each update the shape alternates between its own region and that
// region plus one pixel no click lands on. A window that takes no input
// keeps that pixel in a transparent row below its image, off the monitor for
// the overlay; the mascot's is a transparent pixel beside a rabbit's edge,
// one that no user tells from the edge itself.
void X11Backend::nudgeInputShape(WindowRecord& record) {
    X11Window& w = part(record);
    if (!m_inputLostOnCommit || !w.image) return;
    std::vector<XRectangle> shape = takesInput(record) ? w.input : std::vector<XRectangle>{};
    w.nudged = !w.nudged;
    if (w.nudged) {
        const int width = w.image->width;
        // A run of visible pixels ends where the next pixel is transparent.
        const auto edge = std::find_if(shape.begin(), shape.end(), [&](const XRectangle& r) { return r.width < width; });
        if (w.spareRows > 0)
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
void X11Backend::allowUpdates(X11Window& w, bool allow) {
    if (!m_inputLostOnCommit) return;
    const long value = allow;
    XChangeProperty(m_display, w.id, m_atoms.xwaylandAllowCommits, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// mutter 43 takes a newly mapped window's surface a moment after the map,
// and the update it saw before then leaves the whole window taking the
// pointer until the next one, which for the rabbits' first picture is half
// a second away. So a window that takes input goes once more a little after
// it maps: a pixel of its image and its input shape, as in a present.
void X11Backend::updateAgain() {
    m_updateAgainAt = 0;
    for (WindowRecord* record : allWindows()) {
        if (!record->backend || !takesInput(*record)) continue;
        X11Window& w = part(*record);
        if (!w.mapped || !w.image) continue;
        allowUpdates(w, false);
        putPixels(w, 0, 0, 1, 1);
        nudgeInputShape(*record);
        allowUpdates(w, true);
    }
    XSync(m_display, False);  // the server has read the segment before the next present writes to it
}

// No compositor blends the click-through overlay: it goes on the desktop.
bool X11Backend::overlayOnDesktop() { return !m_compositing && !m_insideWayland && desktopTakesOurPixels(); }

// The overlay goes as pictures (see present): on the desktop as cut
// pictures, in its window painted straight into the image, so that a
// screen-sized section is never painted first and then copied.
bool X11Backend::showsPictures(const WindowRecord& w) { return isOverlay(w); }

// The snow behind a desktop window that it cannot be shown above, until
// windows come or go (perhaps that one) or a compositor starts: the
// overlay's ticks then run again, and its next present finds out. Nor is
// the snow shown where it would take the clicks (see present).
bool X11Backend::unseen(WindowRecord& record) {
    if (isOverlay(record) && snowTakesClicks()) return true;
    if (!isOverlay(record) || !m_desktopWindow.refused || m_desktopWindowStale) return false;
    checkCompositor();
    return overlayOnDesktop();
}

// Once hidden, the snow shows again at the overlay's next tick (see unseen).
// The line is said each time the snow goes.
void X11Backend::followSnowExtension() {
    if (m_inputLostOnCommit && !m_snowExtension.started()) m_snowExtension.start();
    const bool hidden = snowTakesClicks();
    if (hidden == m_snowKeptHidden) return;
    m_snowKeptHidden = hidden;
    if (!hidden) return;
    for (WindowRecord* record : allWindows())
        if (record->backend && isOverlay(*record)) hideWindow(*record);
    std::fprintf(stderr,
                 "tivorel: this mutter (before 44.2) would let the snow take your clicks: only the rabbits show "
                 "(for the snow too: gnome-extensions enable %s, then log in again)\n",
                 SnowExtensionWatch::kUuid);
}

// A compositor may start or stop at any time. Asking is a round trip to the
// server, so the overlay's 10 updates a second ask once at most.
void X11Backend::checkCompositor() {
    if (now() < m_nextCompositorCheck) return;
    m_compositing = XGetSelectionOwner(m_display, m_atoms.netWmCm) != None;
    m_nextCompositorCheck = now() + 1000;
}

void X11Backend::present(WindowRecord& record, const SurfaceView& surface, const DrawnArea& drawn) {
    X11Window& w = part(record);
    if (surface.width <= 0 || surface.height <= 0) return;
    // Where mutter forgets input shapes, one brush of the pointer over our
    // windows is enough for it to lose the snow's for good, and the snow
    // would then take every click: it stays hidden there unless GNOME's
    // extension keeps it from the pointer.
    if (isOverlay(record) && snowTakesClicks()) return;

    if (!w.image || surface.width != w.image->width || surface.height != w.image->height) {
        leaveDesktop(w);
        freeImage(w);
        if (!makeImage(w, surface.width, surface.height))
            return;             // nothing to show it from; the window keeps its last picture
        w.shown = DrawnArea{};  // compared whole
        w.shapeStale = true;
        if (surface.width != w.width || surface.height + w.spareRows != w.height) {
            w.width = surface.width;
            w.height = surface.height + w.spareRows;
            setPositionHints(w);
            XResizeWindow(m_display, w.id, w.width, w.height);
            clearSpareRows(w);
        }
    }

    // The click-through overlay goes on the desktop itself while no
    // compositor runs (see x11_desktop.cpp), and back into its window when
    // one starts. Handed on as pictures, on the desktop it goes as copies
    // of them.
    checkCompositor();
    const bool toDesktop = isOverlay(record) && overlayOnDesktop();
    if (drawn.onlyPictures && toDesktop) {
        if (!w.picturesOnDesktop) leaveDesktop(w);  // what shows was drawn from the image
        if (!followDesktopWindow(w)) return;
        drawPicturesOnDesktop(w, drawn.pictures);
        XSync(m_display, False);
        return;
    }
    if (w.picturesOnDesktop) leaveDesktop(w);

    cairo_surface_t* paintedOn = drawn.onlyPictures ? imageSurface(w) : nullptr;
    if (drawn.onlyPictures && !paintedOn) return;  // no memory to paint them in; the window keeps its last picture

    // Each place drawn on, now or in the surface shown, compared and sent once.
    const std::vector<RECT> areas = changedPlaces(w.shown, drawn, surface.width, surface.height);
    w.shown = drawn.areas();

    // Only a window whose shapes follow its pixels needs to know whether
    // its mask changed (see updateShapes); finding out costs a pass. The
    // snow moves every flake every update: what was drawn on changed.
    const bool shaped = !toDesktop && (takesInput(record) || cutsBounding(w));
    bool maskChanged = false;
    const MutableSurface shadow{reinterpret_cast<std::uint32_t*>(w.image->data), w.image->bytes_per_line};
    std::vector<XRectangle> changed;
    if (drawn.onlyPictures) {
        changed = paintPictures(drawn.pictures, areas, paintedOn);
        maskChanged = shaped && !changed.empty();
    } else if (isOverlay(record) && !shaped) {
        changed = copyAreas(surface, shadow, areas);
    } else {
        changed = copyChangedPixels(surface, shadow, areas, shaped ? &maskChanged : nullptr);
    }

    if (toDesktop) {
        if (!followDesktopWindow(w)) return;
        drawOnDesktop(w, changed);
        XSync(m_display, False);
        return;
    }
    if (w.onDesktop) {
        leaveDesktop(w);
        w.shapeStale = true;
    }
    allowUpdates(w, false);

    if (!w.mapped) {
        updateShapes(record, maskChanged);
        XMapWindow(m_display, w.id);
        // Some window managers place a window their own way on map.
        w.moveSerial = NextRequest(m_display);
        XMoveWindow(m_display, w.id, w.position.x, w.position.y);
        w.mapped = true;
        if (m_inputLostOnCommit && takesInput(record)) m_updateAgainAt = now() + kMutterTakesTheSurface;
        raiseOurWindows();
        clearSpareRows(w);
        for (const XRectangle& r : changed) putPixels(w, r.x, r.y, r.width, r.height);
    } else {
        // Pixels first, then the shape: an area that the new shape uncovers
        // must never show before its pixels are there. The window has no
        // background, so the server leaves such an area as it was until
        // the Expose that follows repaints it from the image.
        for (const XRectangle& r : changed) putPixels(w, r.x, r.y, r.width, r.height);
        updateShapes(record, maskChanged);
    }

    // In the same request batch as the pixels: XWayland sends the compositor
    // an update only once it has run out of requests to carry out.
    if (!changed.empty()) nudgeInputShape(record);
    allowUpdates(w, true);

    // The server must have read the segment before the next present writes to it.
    XSync(m_display, False);
}

}  // namespace platform::x11
