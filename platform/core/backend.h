#pragma once
// The one interface between the platform's shared core and a desktop. Three
// implementations exist: x11/ and wayland/ (the real desktops, between which
// the program chooses as it starts, see desktop/desktop_choice.cpp) and
// headless/ (a virtual desktop in memory, for tests and the demo recorder,
// linked alone).
//
// The core owns windows, messages, timers and input semantics; a backend
// shows surfaces, reports the pointer and keeps time. Backends report input
// through the functions of core/input.h. What they are shown comes from the
// imaging library (imaging/README.md): pixels with the places drawn on, or,
// for a window that the backend shows from them, placed pictures.
#include <cstdint>
#include <memory>
#include <string>

#include "imaging/drawn_area.h"
#include "imaging/surface_view.h"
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
    // Device pixels per program pixel on the screen the windows are on: 1
    // where the desktop asks for no scale. Everything else this interface
    // speaks of (the screen, the work area, the records' places, the
    // pointer) is in program pixels; only the surfaces that present() shows
    // are in device pixels, at their own scale (imaging/device_pixels.h has
    // the one rule between the two). When the scale changes the backend
    // reports it through input::displayChanged, as a new screen.
    virtual double scale() { return 1; }

    // Makes the desktop's side of a new window from its record (place, size,
    // title, flags) and stores it in `w.backend`; false when the desktop
    // refuses. The window stays unmapped until its first present().
    virtual bool createWindow(WindowRecord& w, const WindowRecord* owner) = 0;
    virtual void destroyWindow(WindowRecord& w) = 0;
    // Puts the window where its record's rect now starts.
    virtual void moveWindow(WindowRecord& w) = 0;
    // Shows the surface with its per-pixel alpha and maps the window. The
    // window's size follows the surface: the record's size in program
    // pixels, the surface's in device pixels at surface.scale, which is the
    // scale the program drew at (scale() when it drew). With clickThrough no pixel takes
    // input; otherwise pixels of alpha 0 let the pointer through to what
    // lies below.
    // `drawn` is in the surface's device pixels; outside it every pixel of
    // the surface is 0. With
    // drawn.onlyPictures the surface is drawn.pictures alone: its pixels
    // were never painted (surface.topRow is null), only its size holds.
    virtual void present(WindowRecord& w, const SurfaceView& surface, const DrawnArea& drawn) = 0;
    // Whether this window may be shown from placed pictures alone. The core
    // asks when it makes a section for the window (a section records
    // pictures only for such a window: keeping them costs when nothing
    // reads them) and again just before a present() that would hand them
    // on, whose choice the second answer must be. A backend that only shows
    // pixels answers false.
    virtual bool showsPictures(const WindowRecord& w) = 0;
    // Whether nothing the window shows can be seen for now, whatever it
    // draws (snow behind a window of icons that it cannot be shown above).
    // Its timers wait meanwhile, so that no work goes into pictures that
    // nobody sees; the backend answers false again once that may change.
    virtual bool unseen(WindowRecord&) { return false; }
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
