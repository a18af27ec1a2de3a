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
#include "x11/x11_pixels.h"
#include "x11/x11_platform.h"

namespace platform::x11 {
namespace {

// Set while a request that may fail is checked (attaching shared memory).
bool g_requestFailed = false;
int trapError(Display*, XErrorEvent*) {
    g_requestFailed = true;
    return 0;
}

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
        w.imageSurface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(w.image->data), CAIRO_FORMAT_ARGB32,
                                                w.image->width, w.image->height, w.image->bytes_per_line);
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

void putPixels(Display* display, const X11Window& w, int x, int y, int width, int height) {
    if (w.shared)
        XShmPutImage(display, w.id, w.gc, w.image, x, y, x, y, width, height, False);
    else
        XPutImage(display, w.id, w.gc, w.image, x, y, x, y, width, height);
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
    // A window that takes no input (the overlay, a tooltip) shows only
    // where its pixels are at least half opaque: the faint rims, stored
    // premultiplied, would show dark without a compositor, and each rim row
    // costs the server more rectangles.
    const unsigned boundingAlpha = takesInput(record) ? 1 : kHalfOpaque;
    std::vector<XRectangle> visible;
    if (input || (cut && boundingAlpha == 1)) visible = visibleRectangles(viewOf(w.image));
    if (input) {
        XShapeCombineRectangles(m_display, w.id, ShapeInput, 0, 0, visible.data(), static_cast<int>(visible.size()),
                                ShapeSet, YXBanded);
        if (m_mutter) m_mutter->inputShapeSet(w.id, visible);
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

// See MutterInputShapes::updateAgain.
void X11Backend::updateAgain() {
    std::vector<X11Window*> takingInput;
    for (WindowRecord* record : allWindows())
        if (record->backend && takesInput(*record)) takingInput.push_back(&part(*record));
    m_mutter->updateAgain(takingInput);
}

// An image of the surface's size, made anew when the size changes; the
// window takes the size too (with any spare rows below). False when there
// is no memory for it.
bool X11Backend::fitImage(X11Window& w, int width, int height) {
    if (w.image && width == w.image->width && height == w.image->height) return true;
    m_desktopSnow->leave(w);
    freeImage(w);
    if (!makeImage(w, width, height)) return false;
    w.shown = DrawnArea{};  // compared whole
    w.shapeStale = true;
    const int spare = spareRows(w);
    if (width != w.width || height + spare != w.height) {
        w.width = width;
        w.height = height + spare;
        setPositionHints(w);
        XResizeWindow(m_display, w.id, w.width, w.height);
        if (m_mutter) m_mutter->clearSpareRows(w);
    }
    return true;
}

// The click-through overlay goes on the desktop itself while no compositor
// runs (see DesktopSnow), and back into its window when one starts.
void X11Backend::present(WindowRecord& record, const SurfaceView& surface, const DrawnArea& drawn) {
    X11Window& w = part(record);
    if (surface.width <= 0 || surface.height <= 0) return;
    // Where mutter forgets input shapes the overlay may have to stay hidden
    // (see MutterInputShapes).
    if (isOverlay(record) && overlayHidden()) return;
    if (!fitImage(w, surface.width, surface.height)) return;  // the window keeps its last picture
    checkCompositor();
    if (isOverlay(record) && overlayOnDesktop())
        m_desktopSnow->present(w, surface, drawn);
    else
        presentInWindow(record, surface, drawn);
}

// The surface into the window's image, then to the server: as pictures
// painted straight into the image, so that a screen-sized section is never
// painted first and then copied; else as its drawn places copied whole
// (the overlay's, where nothing needs its mask), or its changed pixels.
void X11Backend::presentInWindow(WindowRecord& record, const SurfaceView& surface, const DrawnArea& drawn) {
    X11Window& w = part(record);
    // Drawn from pictures on the desktop, the image no longer follows what shows.
    if (m_desktopSnow->showsPictures(w)) m_desktopSnow->leave(w);

    cairo_surface_t* paintedOn = drawn.onlyPictures ? imageSurface(w) : nullptr;
    if (drawn.onlyPictures && !paintedOn) return;  // no memory to paint them in; the window keeps its last picture

    // Each place drawn on, now or in the surface shown, compared and sent once.
    const std::vector<RECT> areas = changedPlaces(w.shown, drawn, surface.width, surface.height);
    w.shown = drawn.areas();

    // Only a window whose shapes follow its pixels needs to know whether
    // its mask changed (see updateShapes); finding out costs a pass. The
    // snow moves every flake every update: what was drawn on changed.
    const bool shaped = takesInput(record) || cutsBounding(w);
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

    // Drawn from the image on the desktop, the window takes its place.
    if (m_desktopSnow->shows(w)) {
        m_desktopSnow->leave(w);
        w.shapeStale = true;
    }
    showInWindow(record, changed, maskChanged);
}

// The changed places of the image go to the window, and its shapes follow.
void X11Backend::showInWindow(WindowRecord& record, const std::vector<XRectangle>& changed, bool maskChanged) {
    X11Window& w = part(record);
    if (m_mutter) m_mutter->allowUpdates(w, false);

    if (!w.mapped) {
        updateShapes(record, maskChanged);
        XMapWindow(m_display, w.id);
        // Some window managers place a window their own way on map.
        w.moveSerial = NextRequest(m_display);
        XMoveWindow(m_display, w.id, w.position.x, w.position.y);
        w.mapped = true;
        if (m_mutter && takesInput(record)) m_mutter->mapped(now());
        raiseOurWindows();
        if (m_mutter) m_mutter->clearSpareRows(w);
        for (const XRectangle& r : changed) putPixels(m_display, w, r.x, r.y, r.width, r.height);
    } else {
        // Pixels first, then the shape: an area that the new shape uncovers
        // must never show before its pixels are there. The window has no
        // background, so the server leaves such an area as it was until
        // the Expose that follows repaints it from the image.
        for (const XRectangle& r : changed) putPixels(m_display, w, r.x, r.y, r.width, r.height);
        updateShapes(record, maskChanged);
    }

    if (m_mutter) {
        // In the same request batch as the pixels: XWayland sends the
        // compositor an update only once it has run out of requests to
        // carry out.
        if (!changed.empty()) m_mutter->nudge(w, takesInput(record));
        m_mutter->allowUpdates(w, true);
    }

    // The server must have read the segment before the next present writes to it.
    XSync(m_display, False);
}

}  // namespace platform::x11
