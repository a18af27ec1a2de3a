#pragma once
// The one interface between the platform's shared core and a desktop. Three
// implementations exist: x11/ and wayland/ (the real desktops, between which
// the program chooses as it starts, see desktop/desktop_choice.cpp) and
// headless/ (a virtual desktop in memory, for tests and the demo recorder,
// linked alone).
//
// The core owns windows, messages, timers and input semantics; a backend
// shows surfaces, reports the pointer and keeps time. Backends report input
// through the functions of core/input.h.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform {

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;

struct WindowRecord;  // core/window_table.h

// A backend's own part of a window, made by createWindow and kept in the
// core's record of the window, as GLFW keeps each platform's window state in
// its one window struct: every call gets the record, so a backend never
// looks a window up.
struct BackendWindow {
    virtual ~BackendWindow() = default;
};

// A premultiplied ARGB32 surface (the byte order of a 32-bit DIB on a
// little-endian machine). strideBytes is negative when rows run upward in
// memory, as in a bottom-up DIB; topRow always points at the top row.
struct SurfaceView {
    const std::uint32_t* topRow;
    std::ptrdiff_t strideBytes;
    int width;
    int height;

    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(topRow) + strideBytes * y);
    }
};

struct PlacedSource;  // core/placed_picture.h

// A picture drawn upright onto a surface at a whole-pixel place, at its own
// size or scaled to `rect`'s.
struct PlacedPicture {
    std::uint64_t contents;  // the same for any two pictures of the same pixels
    RECT rect;               // where it lies on the surface, perhaps partly outside; its size is the picture's
    std::shared_ptr<const PlacedSource> source;
};

// A placed picture's own pixels, premultiplied, `rect`'s size, top row
// first; empty when there is no memory for them.
std::vector<std::uint32_t> placedPixels(const PlacedPicture& picture);

// Where a surface may hold anything but transparent black: rectangles in
// the surface's coordinates (they may overlap), or the whole of it. The
// core knows every place it drew into a surface, so a backend can compare
// and send just these places and what it showed there last time.
struct DrawnArea {
    bool whole = true;
    std::vector<RECT> rects;
    // The surface is exactly `pictures`, each drawn over those before it on
    // transparent black. Handed on so, only to a window the backend shows
    // from pictures (see Backend::showsPictures), the surface's own pixels
    // may never have been painted: the backend must not read them.
    bool onlyPictures = false;
    std::vector<PlacedPicture> pictures;

    // The areas alone, for keeping: the pictures hold their sources.
    DrawnArea areas() const { return {whole, rects, false, {}}; }
};

class Backend {
public:
    virtual ~Backend() = default;

    // Connects to the desktop. Unless it opened, `message` says why in one
    // line for the user.
    enum class OpenResult {
        opened,
        failed,          // no desktop to show anything on
        alreadyRunning,  // another copy of the program runs on this desktop
    };
    virtual OpenResult open(std::string& message) = 0;
    virtual void close() = 0;

    // The primary screen, and the part of it not taken by panels and docks.
    virtual SIZE screenSize() = 0;
    virtual RECT workArea() = 0;

    // Makes the desktop's side of a new window from its record (place, size,
    // title, flags) and stores it in `w.backend`; false when the desktop
    // refuses. The window stays unmapped until its first present().
    virtual bool createWindow(WindowRecord& w, const WindowRecord* owner) = 0;
    virtual void destroyWindow(WindowRecord& w) = 0;
    // Puts the window where its record's rect now starts.
    virtual void moveWindow(WindowRecord& w) = 0;
    // Shows the surface with its per-pixel alpha and maps the window. The
    // window's size follows the surface. With clickThrough no pixel takes
    // input; otherwise pixels of alpha 0 let the pointer through to what
    // lies below.
    // Outside `drawn` every pixel of the surface is 0.
    virtual void present(WindowRecord& w, const SurfaceView& surface, const DrawnArea& drawn) = 0;
    // Whether a present() may now show a surface from its placed pictures
    // (DrawnArea::pictures). Recording them keeps each drawn picture alive
    // until the surface is shown, which costs when nothing reads them.
    virtual bool takesPictures() = 0;
    // Whether the next present() of this window shows a surface made only of
    // pictures from the pictures alone, without reading its pixels. Asked
    // just before that present(), whose choice it must be.
    virtual bool showsPictures(const WindowRecord& w) = 0;
    // Unmaps the window until its next present().
    virtual void hideWindow(WindowRecord& w) = 0;
    // Shows the record's title where the desktop names windows.
    virtual void setTitle(WindowRecord& w) = 0;

    // Milliseconds on a monotonic clock.
    virtual std::uint64_t now() = 0;
    // Delivers pending desktop events through core/input.h, waiting until
    // at most `deadline` (on the now() clock) for the first one.
    virtual void waitEvents(std::uint64_t deadline) = 0;

    // Hands a window move that starts at the pointer to the window manager.
    // False: the core moves the window itself, following the pointer until
    // the button is released.
    virtual bool beginSystemMove(WindowRecord& w, POINT screenPoint) = 0;

    // Opens a web address in the desktop's browser; false when the browser
    // launcher could not be started.
    virtual bool openUrl(const std::string& url) = 0;
};

// Chooses the desktop to run on, where there is a choice, and opens it:
// what Backend::open returns, with its message.
Backend::OpenResult openDesktop(std::string& message);
// The desktop chosen (before openDesktop, the one it would try last).
Backend& backend();

}  // namespace platform
