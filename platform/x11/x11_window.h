#pragma once
// A window of ours as the X server knows it: its id, its place and size,
// and the image its pixels go up from. The backend's special modes keep
// what they need of a window themselves.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <vector>

#include "core/backend.h"

namespace platform::x11 {

struct X11Window final : BackendWindow {
    Window id;
    GC gc;
    // Placed and stacked by us: a tooltip, the click-through overlay, or any
    // window made while no window manager ran.
    bool overrideRedirect;
    bool reparented = false;       // a window manager put it into a frame
    POINT position;                // root coordinates: last requested or reported
    unsigned long moveSerial = 0;  // request number of our last move
    int width;
    int height;
    bool mapped = false;

    // The last surface pushed: compared with the next one to push only what
    // changed, and used to repaint exposed areas. With MIT-SHM it lives in
    // the segment that the server reads from.
    XImage* image = nullptr;
    // Over the image's pixels, for painting pictures there; made when first needed.
    cairo_surface_t* imageSurface = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
    DrawnArea shown;           // where the surface in the image was drawn on
    bool shapeStale = true;    // the shapes do not follow the image yet
    bool boundingCut = false;  // the bounding shape is cut to the alpha mask
};

// Puts the part of the window's image at (x, y) into the window, at the same place.
void putPixels(Display* display, const X11Window& w, int x, int y, int width, int height);

}  // namespace platform::x11
