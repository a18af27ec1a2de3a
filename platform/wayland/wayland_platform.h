#pragma once
// The native Wayland backend, for compositors that offer the layer-shell
// (KDE's KWin, sway and the other wlroots compositors). Each file covers one
// concern:
//   wayland_init.cpp     connection, globals, one copy per session, clock
//   wayland_output.cpp   the output we show on: its size, and the part of it
//                        that panels leave free
//   wayland_window.cpp   the layer surfaces our windows are, moves
//   wayland_present.cpp  shared-memory buffers, damage, frame callbacks,
//                        input regions
//   wayland_events.cpp   the event loop and the pointer
//   wayland_scale.cpp    the scale we draw at, as the outputs and our
//                        surfaces hear it, and how a buffer tells its own
//
// Every window of ours is a layer surface on one output, by its role:
//   the overlay  the top layer (above windows, as X11's "above" windows
//                are), over the whole output, with an empty input region;
//   an ordinary window  the top layer, anchored bottom-right and kept clear
//                of panels' exclusive zones (exclusive zone 0); it moves by
//                its margins; its input region is its visible pixels;
//   tooltips     the overlay layer, anchored top-left, placed by margins,
//                with an empty input region.
//
// Coordinates: the program's screen is the output, its top-left corner at
// (0, 0). Wayland tells no client where its surfaces are: we know the
// output's size and the size of the part that panels leave free (from two
// layer surfaces that are never shown, see wayland_output.cpp), and take
// that part to start at the output's top-left corner. A window at margins
// (right, bottom) then lies at (free width - right - width, free height -
// bottom - height), exactly so when panels sit at the bottom or right.
//
// Scale: sizes, margins, configures, the output's measured size and the
// pointer are the compositor's logical pixels, which are the program's
// pixels. Only buffers are at device pixels, at the scale the program drew
// them (SurfaceView::scale); each says that scale to the compositor, by the
// viewport or by its buffer scale (see scalingFor), so that it covers its
// window's logical size whatever the output's scale is.
//
// A window's Wayland state (WaylandWindow) lives in the core's record of the
// window; every listener gets the record as its data.
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/backend.h"
#include "core/browser_launcher.h"
#include "core/window_table.h"
#include "fractional-scale-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace platform::wayland {

// A window draws into a buffer the compositor has let go of. One is enough
// where the compositor lets go of each at its commit (it copied the pixels);
// a second is made while it holds the first (it reads the buffer itself,
// until the next commit), a third and a fourth while it holds on to more.
// Once more than one is free, the others go: at 4K one buffer is 32 MiB.
inline constexpr std::size_t kMostBuffers = 4;

// A wl_shm buffer of a window's size, mapped on our side.
struct Buffer {
    wl_buffer* buffer = nullptr;  // null: not made
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;  // attached, and not released: the compositor may read it
    DrawnArea drawn{false, {}, false, {}};  // where the pixels it holds were drawn on
};

// Brings a buffer of `width` x `height` pixels from the frame it holds to
// `surface`, drawn on at `drawn`: only the places drawn on in either can
// differ, however many frames the buffer missed. A surface of placed
// pictures alone (drawn.onlyPictures) has no pixels to copy: those places
// are cleared and the pictures painted into the buffer.
void catchUp(Buffer& buffer, int width, int height, const SurfaceView& surface, const DrawnArea& drawn);

// How a buffer of `bufferWidth` x `bufferHeight` device pixels at
// `surfaceScale` says its scale: through the surface's viewport (set to the
// window's logical size) or as the surface's whole buffer scale.
struct BufferScaling {
    bool viewport;
    int bufferScale;  // 1 with the viewport
    bool operator==(const BufferScaling&) const = default;
};
// `fractional`: the compositor offers fractional scales (and the viewport,
// which they need); `viewporter`: it offers the viewport.
BufferScaling scalingFor(double surfaceScale, int bufferWidth, int bufferHeight, bool fractional, bool viewporter);

// The input region, in logical pixels, of a surface at device pixels: every
// program pixel that holds a visible device pixel takes the pointer.
std::vector<RECT> inputRegionOf(const SurfaceView& surface);

// What one of our surfaces has heard of its scale: the compositor's
// preferred fractional scale (in 120ths, 0 while none came) since it was
// first shown, and the outputs it has entered. Before a surface shows, KWin
// tells it a scale of no output (1), not the one it will show at.
struct ScaleHeard {
    int preferred120 = 0;
    std::vector<wl_output*> entered;
    bool shown = false;  // a buffer was committed to it
};

// An output the compositor offers; m_outputs' first is the one we show on.
// What it tells applies on its `done`.
struct Output {
    std::uint32_t name;
    wl_output* output;
    int scale = 1;      // its whole scale
    SIZE mode{0, 0};    // its current mode in device pixels, turned as it is shown
    int pendingScale = 1;  // told since
    SIZE pendingMode{0, 0};
    bool pendingTurned = false;  // its transform turns it a quarter
};

// The one scale all our windows draw at. Our surfaces all lie on the one
// output we show on (`outputs`' first), so they hear the same scale but for
// a moment while a change reaches each in turn: the ordinary window's word
// goes first (its pictures and text are what a user looks at closely), then
// the overlay's. The word is the compositor's preferred fractional scale; without
// the viewport (`viewport` false: buffers can say only whole scales) the
// greatest whole scale of the outputs the surface entered. Before either
// has a word, that output's: with the viewport its mode's width over its
// logical width `logical` (what the probes measure), to the nearest 120th
// as a compositor would tell it (so that the first frames fit, and sway
// 1.7, which tells no fractional scale, gets one drawn at its own pixels);
// else its whole scale.
double chooseScale(const ScaleHeard* ordinary, const ScaleHeard* overlay, const std::vector<Output>& outputs, SIZE logical,
                   bool viewport);

struct WaylandWindow final : BackendWindow {
    WindowRecord* record;
    WindowRole role;  // what it is to the compositor (see the top of this file)
    wl_surface* surface = nullptr;
    wp_viewport* viewport = nullptr;         // where the compositor offers the viewport
    wp_fractional_scale_v1* fractional = nullptr;
    ScaleHeard heard;                        // by this surface
    zwlr_layer_surface_v1* layer = nullptr;  // its role, while shown
    bool configured = false;                 // the role's first configure answered: buffers may go
    int width = 0;                           // logical, of the layer surface
    int height = 0;
    int bufferWidth = 0;                     // device pixels, of the buffers
    int bufferHeight = 0;
    double bufferScale = 1;                  // the scale the program drew them at
    bool scalingStale = true;                // the pending frame must say its buffer's scale

    std::array<Buffer, kMostBuffers> buffers;  // never moved: listeners hold their addresses
    int pending = -1;        // the buffer holding a frame not yet committed, or -1
    int newest = -1;         // the buffer holding the newest frame, or -1
    // Presented since it was made or last hidden: it has a role whenever
    // there is an output to show it on.
    bool shown = false;
    DrawnArea committed{false, {}, false, {}};  // where the frame the compositor has was drawn on
    wl_callback* frame = nullptr;  // asked with the last commit: until done, frames wait
    bool takesInput = false;       // its input region follows its visible pixels
    std::vector<RECT> input;       // the input region of the pending frame
    std::vector<RECT> inputSet;    // the input region the compositor has
    bool inputStale = true;        // the pending frame's input region must go with it

    // Its margins from its anchors' edges: the free part's bottom-right
    // corner for an ordinary window, the output's top-left corner for tooltips.
    // Those the compositor has, and the moves to new ones that it has not
    // confirmed yet (see moveWindow), in order: pointer events are
    // relative to the place it has. Margins, not places, since the output
    // may change size meanwhile.
    POINT margin{0, 0};
    POINT shownMargin{0, 0};
    struct Move {
        wl_callback* confirmed;  // the sync that answers next
        POINT margin;
        bool committed;  // the compositor has the commit: the second sync goes
    };
    std::deque<Move> moves;
};

class WaylandBackend;

// One of the two layer surfaces that measure the output, and what it found.
struct Probe {
    WaylandBackend* backend;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_surface* surface = nullptr;
    SIZE size{0, 0};
};

class WaylandBackend final : public Backend {
public:
    OpenResult open(std::string& error) override;
    void close() override;
    SIZE screenSize() override { return m_full.size; }
    RECT workArea() override { return {0, 0, m_free.size.cx, m_free.size.cy}; }
    bool createWindow(WindowRecord& w, const WindowRecord* owner) override;
    void destroyWindow(WindowRecord& w) override;
    void moveWindow(WindowRecord& w) override;
    void present(WindowRecord& w, const SurfaceView& surface, const DrawnArea& drawn) override;
    // The overlay's pictures are painted straight into its buffers: no
    // screen-sized section need hold their pixels besides them.
    bool showsPictures(const WindowRecord& w) override { return w.role == WindowRole::overlay; }
    double scale() override { return m_scale; }
    void hideWindow(WindowRecord& w) override;
    // Layer surfaces have no title for the compositor to show.
    void setTitle(WindowRecord&) override {}
    std::uint64_t now() override;
    void waitEvents(std::uint64_t deadline) override;
    // No compositor moves a layer surface for its client: the core follows
    // the pointer, and moveWindow changes the margins.
    bool beginSystemMove(WindowRecord&, POINT) override { return false; }
    bool openUrl(const std::string& url) override { return m_browser.open(url); }

    // Listeners' entry points (each listener gets the backend or a record).
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void onGlobalRemove(std::uint32_t name);
    void onProbeConfigure(Probe& probe, std::uint32_t serial, int width, int height);
    void onConfigure(WaylandWindow& w, std::uint32_t serial);
    void onClosed(WaylandWindow& w);
    void onFrameDone(WaylandWindow& w);
    void onMoveDone(WaylandWindow& w);
    void onBufferRelease(Buffer& b) { b.busy = false; }
    void onPointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void onPointerLeave(wl_surface* surface);
    void onPointerMotion(wl_fixed_t x, wl_fixed_t y);
    void onPointerButton(std::uint32_t button, std::uint32_t state);
    void onRelativeMotion(wl_fixed_t dx, wl_fixed_t dy);
    void onSeatCapabilities(std::uint32_t capabilities);
    void onOutputScale(wl_output* output, int factor);
    void onOutputMode(wl_output* output, std::uint32_t flags, int width, int height);
    void onOutputTransform(wl_output* output, int transform);
    void onOutputDone(wl_output* output);
    void onSurfaceEnter(WaylandWindow& w, wl_output* output, bool entered);
    void onPreferredScale(WaylandWindow& w, std::uint32_t scale120);

private:
    // wayland_init.cpp
    bool claimSession(std::string& error);
    void dispatchOrExit(int result);  // ends the program when the compositor has gone
    void roundtrip();
    void makeCursor();  // at the scale we draw at
    void freeCursor();

    // wayland_output.cpp
    void makeProbes();
    void freeProbes();
    void measureOutput();  // until both probes know their size
    wl_output* chosenOutput() const;  // null while there is none
    void moveToNewOutput();

    // wayland_scale.cpp
    void listenForScale(WaylandWindow& w);  // on a new surface of the window
    void forgetScaleObjects(WaylandWindow& w);  // before its surface goes
    void forgetOutput(wl_output* output);
    double chosenScale();
    void followScale();  // once the events in hand are dispatched
    void sayBufferScale(WaylandWindow& w);

    // wayland_window.cpp
    static WaylandWindow& part(WindowRecord& w) { return static_cast<WaylandWindow&>(*w.backend); }
    WaylandWindow* windowOf(wl_surface* surface);
    void makeSurface(WaylandWindow& w);
    void freeSurface(WaylandWindow& w);
    void makeRole(WaylandWindow& w);
    void dropRole(WaylandWindow& w);
    // Sets the margins for the record's place, kept on the output (the
    // ordinary window within its free part), and returns the place they give.
    POINT setMargins(WaylandWindow& w);
    POINT placeOf(const WaylandWindow& w, POINT margin) const;  // where these margins put it

    // wayland_present.cpp
    int freeBuffer(WaylandWindow& w);
    void freeBuffer(Buffer& b);
    void freeBuffers(WaylandWindow& w);
    void commitPending(WaylandWindow& w);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    wl_seat* m_seat = nullptr;
    wl_pointer* m_pointer = nullptr;
    zwp_relative_pointer_manager_v1* m_relativePointers = nullptr;
    zwp_relative_pointer_v1* m_relativePointer = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    wp_fractional_scale_manager_v1* m_fractionalScales = nullptr;
    std::vector<Output> m_outputs;  // the first is the one we show on; may be empty
    Probe m_full{this};             // exclusive zone -1: the whole output
    Probe m_free{this};             // exclusive zone 0: what panels leave free
    bool m_outputMoved = false;     // ours went: the windows must move to the next
    double m_scale = 1;             // what scale() answers
    bool m_scaleStale = false;      // something heard of scales since it was chosen

    wl_cursor_theme* m_cursorTheme = nullptr;
    wl_surface* m_cursorSurface = nullptr;  // null without a theme's arrow
    POINT m_cursorHotspot{0, 0};    // logical pixels
    std::uint32_t m_enterSerial = 0;  // of the pointer's last entry into ours, to show a new cursor

    int m_lock = -1;  // the file whose lock keeps a second copy out
    BrowserLauncher m_browser;

    // The pointer, as the core should see it.
    WindowRecord* m_over = nullptr;  // our window under the pointer
    HWND m_grab = nullptr;           // pressed on with the left button, until release
    POINT m_pointerAt{0, 0};         // screen coordinates
    // While pressed, where the press was and how far the pointer has moved
    // since, as relative motion tells it (see onRelativeMotion).
    POINT m_pressAt{0, 0};
    double m_movedX = 0;
    double m_movedY = 0;
    bool m_movesTold = false;  // relative motion came during this press
};

// The backend that listeners of windows and buffers report to: the one
// chosen, since only its objects have listeners.
inline WaylandBackend& waylandBackend() { return static_cast<WaylandBackend&>(backend()); }

}  // namespace platform::wayland
