// The output we show on, and what we know of it. Wayland tells a client
// neither the output's layout nor where panels are; a layer surface learns
// its size from the compositor. So two layer surfaces that are never shown
// measure the output: one anchored to all four edges with exclusive zone -1
// gets the whole output, one with exclusive zone 0 gets what the panels'
// exclusive zones leave free. The compositor tells them again whenever
// either changes (a new mode, a panel that comes or goes).
#include <algorithm>

#include "core/input.h"
#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

constexpr std::uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

const zwlr_layer_surface_v1_listener kProbeListener{
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
        auto* probe = static_cast<Probe*>(data);
        probe->backend->onProbeConfigure(*probe, serial, static_cast<int>(width), static_cast<int>(height));
    },
    [](void*, zwlr_layer_surface_v1*) {}};  // closed: the output went, and new probes follow

}  // namespace

wl_output* WaylandBackend::chosenOutput() const { return m_outputs.empty() ? nullptr : m_outputs.front().output; }

void WaylandBackend::makeProbes() {
    if (!chosenOutput()) return;
    for (auto [probe, zone] : {std::pair{&m_full, -1}, std::pair{&m_free, 0}}) {
        probe->surface = wl_compositor_create_surface(m_compositor);
        probe->layer = zwlr_layer_shell_v1_get_layer_surface(m_layerShell, probe->surface, chosenOutput(),
                                                              ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "tivorel-measure");
        zwlr_layer_surface_v1_add_listener(probe->layer, &kProbeListener, probe);
        zwlr_layer_surface_v1_set_anchor(probe->layer, kAllEdges);
        zwlr_layer_surface_v1_set_exclusive_zone(probe->layer, zone);
        // An empty input region: should a compositor show it, it takes no click.
        wl_region* none = wl_compositor_create_region(m_compositor);
        wl_surface_set_input_region(probe->surface, none);
        wl_region_destroy(none);
        wl_surface_commit(probe->surface);
        probe->size = {0, 0};
    }
}

void WaylandBackend::freeProbes() {
    for (Probe* probe : {&m_full, &m_free}) {
        if (probe->layer) zwlr_layer_surface_v1_destroy(probe->layer);
        if (probe->surface) wl_surface_destroy(probe->surface);
        probe->layer = nullptr;
        probe->surface = nullptr;
    }
}

// The compositor answers a probe's first commit at once; a few round trips
// allow for one that takes its time.
void WaylandBackend::measureOutput() {
    for (int i = 0; i < 5 && (m_full.size.cx <= 0 || m_free.size.cx <= 0); ++i) roundtrip();
    if (m_free.size.cx <= 0) m_free.size = m_full.size;
}

// A new size of the whole output or of its free part. Our windows keep
// their margins, so the mascot, anchored bottom-right, is now elsewhere in
// screen coordinates: the core hears that first, then of the change.
void WaylandBackend::onProbeConfigure(Probe& probe, std::uint32_t serial, int width, int height) {
    zwlr_layer_surface_v1_ack_configure(probe.layer, serial);
    if (width <= 0 || height <= 0 || (width == probe.size.cx && height == probe.size.cy)) return;
    const bool first = probe.size.cx == 0;
    probe.size = {width, height};
    m_scaleStale = true;  // the output's mode over its logical size may tell a new one
    if (first) return;  // measured while opening
    for (WindowRecord* record : allWindows()) {
        WaylandWindow& w = part(*record);
        if (!w.layer || record->role == WindowRole::tooltip) continue;
        input::windowMoved(record->hwnd, placeOf(w, w.margin));
    }
    input::displayChanged();
}

// The first output is ours. When it goes, the next one is, and our windows
// take their roles anew there.
void WaylandBackend::onGlobalRemove(std::uint32_t name) {
    const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const Output& o) { return o.name == name; });
    if (gone == m_outputs.end()) return;
    const bool ours = gone == m_outputs.begin();
    forgetOutput(gone->output);
    wl_output_destroy(gone->output);
    m_outputs.erase(gone);
    if (ours) m_outputMoved = true;  // handled once the events in hand are dispatched
}

// Our windows and probes move to the output that is now first: they cannot
// stay on one that has gone. With none left (a laptop's lid closed, the one
// monitor off), nothing shows and the core hears of no change: its windows
// keep their sizes, margins and newest frames. On the next output they show
// again at once, each at its margins as on a new mode of the output: the
// rabbits in its corner. The core hears of their places, then of the change.
void WaylandBackend::moveToNewOutput() {
    m_outputMoved = false;
    for (WindowRecord* record : allWindows()) dropRole(part(*record));
    freeProbes();
    if (m_outputs.empty()) return;
    m_full.size = m_free.size = {0, 0};
    makeProbes();
    measureOutput();
    for (WindowRecord* record : allWindows()) {
        WaylandWindow& w = part(*record);
        if (record->role != WindowRole::tooltip) input::windowMoved(record->hwnd, placeOf(w, w.margin));
        if (w.shown) makeRole(w);
    }
    input::displayChanged();
}

}  // namespace platform::wayland
