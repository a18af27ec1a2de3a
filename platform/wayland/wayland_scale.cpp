// The scale we draw at. Outputs tell their whole scale and their mode
// (wl_output 2 and later, applied on `done`); our surfaces hear which
// outputs they enter and, where the compositor offers fractional scales,
// the scale it prefers for each (in 120ths). One scale is chosen from these
// (chooseScale) once the events in hand are dispatched, and a new one
// reaches the core as a new screen: every window then draws again at it.
//
// Each buffer says its own scale, the one the program drew it at, which is
// not always the output's (a frame drawn just before a change): through the
// viewport, whose destination is the window's logical size, where the
// compositor offers fractional scales or the scale is not whole; as the
// surface's buffer scale elsewhere. Either way the window covers its
// logical size.
#include <algorithm>
#include <cmath>

#include "core/input.h"
#include "core/visible_pixels.h"
#include "imaging/device_pixels.h"
#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

const wl_surface_listener kSurfaceListener{
    [](void* data, wl_surface*, wl_output* output) {
        waylandBackend().onSurfaceEnter(*static_cast<WaylandWindow*>(data), output, true);
    },
    [](void* data, wl_surface*, wl_output* output) {
        waylandBackend().onSurfaceEnter(*static_cast<WaylandWindow*>(data), output, false);
    }};

const wp_fractional_scale_v1_listener kFractionalListener{[](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    waylandBackend().onPreferredScale(*static_cast<WaylandWindow*>(data), scale);
}};

bool whole(double scale) { return scale >= 1 && scale == std::floor(scale); }

}  // namespace

BufferScaling scalingFor(double surfaceScale, int bufferWidth, int bufferHeight, bool fractional, bool viewporter) {
    if (fractional && viewporter) return {true, 1};
    const int wholeScale = static_cast<int>(surfaceScale);
    // A buffer scale must divide the buffer's size, as it does for any
    // size at that scale (deviceSize multiplies exactly).
    if (whole(surfaceScale) && bufferWidth % wholeScale == 0 && bufferHeight % wholeScale == 0)
        return {false, wholeScale};
    // Never drawn without fractional scales, where scale() is whole; with no
    // viewport either it shows at its device size, until the next frame.
    return {viewporter, 1};
}

std::vector<RECT> inputRegionOf(const SurfaceView& surface) {
    std::vector<RECT> region;
    const double s = surface.scale;
    forEachVisibleRectangle(surface, 1, [&](int left, int top, int width, int height) {
        // The program pixels holding its first and last device pixels, and those between.
        region.push_back({programPlace(left, s), programPlace(top, s), programPlace(left + width - 1, s) + 1,
                          programPlace(top + height - 1, s) + 1});
    });
    return region;
}

double chooseScale(const ScaleHeard* ordinary, const ScaleHeard* overlay, const std::vector<Output>& outputs, SIZE logical,
                   bool viewport) {
    const auto scaleOf = [&](wl_output* output) {
        const auto o =
            std::find_if(outputs.begin(), outputs.end(), [&](const Output& x) { return x.output == output; });
        return o == outputs.end() ? 0 : o->scale;
    };
    for (const ScaleHeard* heard : {ordinary, overlay}) {
        if (!heard) continue;
        if (heard->preferred120 > 0) return heard->preferred120 / 120.0;
        if (viewport) continue;  // an output's whole scale may be a fractional one rounded up
        int greatest = 0;
        for (wl_output* o : heard->entered) greatest = std::max(greatest, scaleOf(o));
        if (greatest > 0) return greatest;
    }
    if (outputs.empty()) return 1;
    const Output& ours = outputs.front();
    if (viewport && ours.mode.cx > 0 && logical.cx > 0) {
        const long scale120 = std::lround(120.0 * ours.mode.cx / logical.cx);
        if (scale120 > 0) return scale120 / 120.0;
    }
    return std::max(ours.scale, 1);
}

void WaylandBackend::listenForScale(WaylandWindow& w) {
    w.heard = {};
    wl_surface_add_listener(w.surface, &kSurfaceListener, &w);
    if (m_viewporter) w.viewport = wp_viewporter_get_viewport(m_viewporter, w.surface);
    if (m_fractionalScales && m_viewporter) {
        w.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(m_fractionalScales, w.surface);
        wp_fractional_scale_v1_add_listener(w.fractional, &kFractionalListener, &w);
    }
    w.scalingStale = true;
}

void WaylandBackend::forgetScaleObjects(WaylandWindow& w) {
    if (w.fractional) wp_fractional_scale_v1_destroy(w.fractional);
    if (w.viewport) wp_viewport_destroy(w.viewport);
    w.fractional = nullptr;
    w.viewport = nullptr;
}

void WaylandBackend::onOutputScale(wl_output* output, int factor) {
    for (Output& o : m_outputs)
        if (o.output == output) o.pendingScale = std::max(factor, 1);
}

void WaylandBackend::onOutputMode(wl_output* output, std::uint32_t flags, int width, int height) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    for (Output& o : m_outputs)
        if (o.output == output) o.pendingMode = {width, height};
}

void WaylandBackend::onOutputTransform(wl_output* output, int transform) {
    for (Output& o : m_outputs)
        if (o.output == output) o.pendingTurned = transform % 2 == 1;  // 90 and 270, flipped or not
}

void WaylandBackend::onOutputDone(wl_output* output) {
    for (Output& o : m_outputs) {
        if (o.output != output) continue;
        const SIZE mode = o.pendingTurned ? SIZE{o.pendingMode.cy, o.pendingMode.cx} : o.pendingMode;
        if (o.scale == o.pendingScale && o.mode.cx == mode.cx && o.mode.cy == mode.cy) continue;
        o.scale = o.pendingScale;
        o.mode = mode;
        m_scaleStale = true;
    }
}

void WaylandBackend::onSurfaceEnter(WaylandWindow& w, wl_output* output, bool entered) {
    std::vector<wl_output*>& on = w.heard.entered;
    on.erase(std::remove(on.begin(), on.end(), output), on.end());
    if (entered) on.push_back(output);
    m_scaleStale = true;
}

void WaylandBackend::onPreferredScale(WaylandWindow& w, std::uint32_t scale120) {
    if (!w.heard.shown) return;  // see ScaleHeard
    w.heard.preferred120 = static_cast<int>(scale120);
    m_scaleStale = true;
}

// A gone output says nothing more, and may not tell our surfaces they left it.
void WaylandBackend::forgetOutput(wl_output* output) {
    for (WindowRecord* record : allWindows()) {
        std::vector<wl_output*>& on = part(*record).heard.entered;
        on.erase(std::remove(on.begin(), on.end(), output), on.end());
    }
    m_scaleStale = true;
}

double WaylandBackend::chosenScale() {
    const ScaleHeard* heard[2] = {nullptr, nullptr};  // the ordinary window's, the overlay's
    for (WindowRecord* record : allWindows()) {
        const WaylandWindow& w = part(*record);
        if (w.role == WindowRole::tooltip || !w.layer) continue;
        heard[w.role == WindowRole::ordinary ? 0 : 1] = &w.heard;
    }
    return chooseScale(heard[0], heard[1], m_outputs, m_full.size, m_viewporter != nullptr);
}

// The cursor follows too: its theme is drawn for each scale.
void WaylandBackend::followScale() {
    m_scaleStale = false;
    if (m_outputs.empty()) return;  // nothing shows: the scale stays until an output comes
    const double scale = chosenScale();
    if (scale == m_scale) return;
    m_scale = scale;
    freeCursor();
    makeCursor();
    if (m_cursorSurface && m_over && m_pointer)
        wl_pointer_set_cursor(m_pointer, m_enterSerial, m_cursorSurface, m_cursorHotspot.x, m_cursorHotspot.y);
    input::displayChanged();
}

// With the frame that first holds a buffer of a new size or scale.
void WaylandBackend::sayBufferScale(WaylandWindow& w) {
    if (!w.scalingStale) return;
    w.scalingStale = false;
    const BufferScaling scaling = scalingFor(w.bufferScale, w.bufferWidth, w.bufferHeight,
                                             m_fractionalScales != nullptr, m_viewporter != nullptr);
    // -1 unsets the destination: the buffer scale says it.
    if (w.viewport)
        wp_viewport_set_destination(w.viewport, scaling.viewport ? w.width : -1, scaling.viewport ? w.height : -1);
    wl_surface_set_buffer_scale(w.surface, scaling.bufferScale);
}

}  // namespace platform::wayland
