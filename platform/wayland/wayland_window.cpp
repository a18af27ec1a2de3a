// Our windows as layer surfaces: the role each takes when it is shown, its
// place by margins, and moves, which the compositor confirms in order.
#include <algorithm>
#include <memory>

#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

constexpr std::uint32_t kTop = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
constexpr std::uint32_t kBottom = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
constexpr std::uint32_t kLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
constexpr std::uint32_t kRight = ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

const zwlr_layer_surface_v1_listener kLayerListener{
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t, std::uint32_t) {
        waylandBackend().onConfigure(*static_cast<WaylandWindow*>(data), serial);
    },
    [](void* data, zwlr_layer_surface_v1*) { waylandBackend().onClosed(*static_cast<WaylandWindow*>(data)); }};

const wl_callback_listener kMoveListener{[](void* data, wl_callback*, std::uint32_t) {
    waylandBackend().onMoveDone(*static_cast<WaylandWindow*>(data));
}};

}  // namespace

WaylandWindow* WaylandBackend::windowOf(wl_surface* surface) {
    // Our windows' surfaces carry their window; the cursor's and the probes' nothing.
    return surface ? static_cast<WaylandWindow*>(wl_surface_get_user_data(surface)) : nullptr;
}

// A surface for the window, listened to for its scale.
void WaylandBackend::makeSurface(WaylandWindow& w) {
    w.surface = wl_compositor_create_surface(m_compositor);
    if (!w.surface) return;
    wl_surface_set_user_data(w.surface, &w);
    listenForScale(w);
}

void WaylandBackend::freeSurface(WaylandWindow& w) {
    forgetScaleObjects(w);
    wl_surface_destroy(w.surface);
    w.surface = nullptr;
}

bool WaylandBackend::createWindow(WindowRecord& record, const WindowRecord*) {
    auto w = std::make_unique<WaylandWindow>();
    w->record = &record;
    w->role = record.role;
    w->takesInput = w->role == WindowRole::ordinary;
    w->width = std::max<int>(record.rect.right - record.rect.left, 1);
    w->height = std::max<int>(record.rect.bottom - record.rect.top, 1);
    makeSurface(*w);
    if (!w->surface) return false;
    record.backend = std::move(w);
    moveWindow(record);
    return true;
}

// Also called for every window left when the connection closes.
void WaylandBackend::destroyWindow(WindowRecord& record) {
    if (!record.backend) return;
    WaylandWindow& w = part(record);
    if (m_over == &record) m_over = nullptr;
    if (m_grab == record.hwnd) m_grab = nullptr;
    dropRole(w);
    freeSurface(w);
    for (const WaylandWindow::Move& move : w.moves) wl_callback_destroy(move.confirmed);
    freeBuffers(w);
    wl_display_flush(m_display);
    record.backend.reset();
}

// The role that shows the surface, with its layer, anchors and input. The
// compositor answers the first commit, which carries no buffer, with a
// configure; buffers may go only after it (see onConfigure). With no output
// there is none: the frame waits, and the next output brings the role
// (see moveToNewOutput).
void WaylandBackend::makeRole(WaylandWindow& w) {
    if (!chosenOutput()) return;
    struct Role {
        std::uint32_t layer;
        std::uint32_t anchors;
        int exclusiveZone;
        const char* name;
    };
    const Role role =
        w.role == WindowRole::overlay
            ? Role{ZWLR_LAYER_SHELL_V1_LAYER_TOP, kTop | kBottom | kLeft | kRight, -1, "tivorel-snow"}
        : w.role == WindowRole::ordinary
            ? Role{ZWLR_LAYER_SHELL_V1_LAYER_TOP, kBottom | kRight, 0, "tivorel"}
            : Role{ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kTop | kLeft, -1, "tivorel-tooltip"};
    w.layer = zwlr_layer_shell_v1_get_layer_surface(m_layerShell, w.surface, chosenOutput(), role.layer, role.name);
    zwlr_layer_surface_v1_add_listener(w.layer, &kLayerListener, &w);
    zwlr_layer_surface_v1_set_size(w.layer, w.width, w.height);
    zwlr_layer_surface_v1_set_anchor(w.layer, role.anchors);
    zwlr_layer_surface_v1_set_exclusive_zone(w.layer, role.exclusiveZone);
    zwlr_layer_surface_v1_set_keyboard_interactivity(w.layer, 0);  // nothing of ours reads keys
    setMargins(w);
    w.shownMargin = w.margin;  // with the role's first commit
    if (!w.takesInput) {
        wl_region* none = wl_compositor_create_region(m_compositor);
        wl_surface_set_input_region(w.surface, none);
        wl_region_destroy(none);
    }
    w.inputStale = true;
    w.configured = false;
    wl_surface_commit(w.surface);
}

// Unmaps the window. Its surface goes too and a new one takes its place: a
// surface that held a buffer may not take the role again until configured.
void WaylandBackend::dropRole(WaylandWindow& w) {
    if (!w.layer) return;
    if (m_over == w.record) m_over = nullptr;
    zwlr_layer_surface_v1_destroy(w.layer);
    w.layer = nullptr;
    if (w.frame) wl_callback_destroy(w.frame);
    w.frame = nullptr;
    freeSurface(w);
    makeSurface(w);
    // The compositor reads none of them any more; what they hold stays known,
    // and the newest frame goes again with the next role.
    for (Buffer& b : w.buffers) b.busy = false;
    if (w.pending < 0) w.pending = w.newest;
    w.committed = DrawnArea{false, {}, false, {}};
    w.inputSet.clear();
}

void WaylandBackend::onConfigure(WaylandWindow& w, std::uint32_t serial) {
    zwlr_layer_surface_v1_ack_configure(w.layer, serial);
    w.configured = true;
    commitPending(w);
}

// The compositor will not show this role again (its output went): the next
// present makes a new one, if an output is left.
void WaylandBackend::onClosed(WaylandWindow& w) { dropRole(w); }

POINT WaylandBackend::placeOf(const WaylandWindow& w, POINT margin) const {
    switch (w.role) {
    case WindowRole::overlay: return {0, 0};
    case WindowRole::ordinary: return {m_free.size.cx - margin.x - w.width, m_free.size.cy - margin.y - w.height};
    case WindowRole::tooltip: break;
    }
    return margin;
}

// The snow covers the output whatever its record says; the mascot stays in
// the part that panels leave free, tooltips on the output.
POINT WaylandBackend::setMargins(WaylandWindow& w) {
    const RECT& r = w.record->rect;
    const SIZE room = w.role == WindowRole::ordinary ? m_free.size : m_full.size;
    const LONG x = std::clamp<LONG>(r.left, 0, std::max<LONG>(room.cx - w.width, 0));
    const LONG y = std::clamp<LONG>(r.top, 0, std::max<LONG>(room.cy - w.height, 0));
    if (w.role == WindowRole::ordinary) w.margin = {room.cx - w.width - x, room.cy - w.height - y};
    if (w.role == WindowRole::tooltip) w.margin = {x, y};
    if (w.layer) zwlr_layer_surface_v1_set_margin(w.layer, w.margin.y, w.margin.x, w.margin.y, w.margin.x);
    return placeOf(w, w.margin);
}

// A move that the output's edges stop is told back to the core, so that the
// record keeps the true place. Shown, the surface moves with this commit,
// but a compositor may put it there only once it is done with the requests
// in hand (KWin arranges its surfaces on its next turn): a sync answered
// tells that it has the commit, and a second one that it has had a turn
// since.
void WaylandBackend::moveWindow(WindowRecord& record) {
    WaylandWindow& w = part(record);
    const POINT at = setMargins(w);
    const LONG width = record.rect.right - record.rect.left, height = record.rect.bottom - record.rect.top;
    record.rect = {at.x, at.y, at.x + width, at.y + height};
    if (!w.layer) {
        w.shownMargin = w.margin;
        return;
    }
    wl_surface_commit(w.surface);
    wl_callback* confirmed = wl_display_sync(m_display);
    wl_callback_add_listener(confirmed, &kMoveListener, &w);
    w.moves.push_back({confirmed, w.margin, false});
    wl_display_flush(m_display);
}

void WaylandBackend::onMoveDone(WaylandWindow& w) {
    WaylandWindow::Move& move = w.moves.front();
    wl_callback_destroy(move.confirmed);
    if (!move.committed) {
        move.committed = true;
        move.confirmed = wl_display_sync(m_display);
        wl_callback_add_listener(move.confirmed, &kMoveListener, &w);
        return;
    }
    w.shownMargin = move.margin;
    w.moves.pop_front();
}

void WaylandBackend::hideWindow(WindowRecord& record) {
    part(record).shown = false;
    dropRole(part(record));
    wl_display_flush(m_display);
}

}  // namespace platform::wayland
