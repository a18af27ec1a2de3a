// A panel as desktops have them: a layer surface along the bottom of the
// output, HEIGHT pixels of dark grey, whose exclusive zone keeps other
// layer surfaces and maximized windows clear of it. Prints "ready" once the
// compositor has shown it, so that a test knows the work area is in place.
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pointer_log.h"
#include "solid_buffer.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// The top byte is alpha, 0xff, so nothing beneath the panel shows through.
constexpr std::uint32_t kGrey = 0xff303030;  // ARGB

// State shared by the registry and layer-surface callbacks through their data pointer; buffer is
// replaced on each configure, and closed ends the dispatch loop in main.
struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    // Panel thickness in pixels, also used as the exclusive zone; the single command-line argument
    // overrides it.
    int height = 40;
    bool closed = false;
};

// Binds version 1 of each needed global as the registry announces it; only the first seat is kept,
// so any later seat is ignored.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* c = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        c->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        c->layerShell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{onGlobal, onGlobalRemove};

// On each configure: acknowledge it, swap the old buffer for one as wide as the compositor chose
// and c->height tall, then commit; the second handler marks the surface closed.
const zwlr_layer_surface_v1_listener kLayer{
    [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width, std::uint32_t) {
        auto* c = static_cast<Client*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        if (c->buffer) wl_buffer_destroy(c->buffer);
        c->buffer = e2e::solidBuffer(c->shm, static_cast<int>(width), c->height, kGrey);
        wl_surface_attach(c->surface, c->buffer, 0, 0);
        wl_surface_damage(c->surface, 0, 0, static_cast<int>(width), c->height);
        wl_surface_commit(c->surface);
    },
    [](void* data, zwlr_layer_surface_v1*) { static_cast<Client*>(data)->closed = true; }};

}  // namespace

int main(int argc, char** argv) {
    Client c;
    // atoi gives 0 for text that is not a number, and max lifts 0 or negatives to 1, so "abc"
    // yields a 1-pixel panel.
    if (argc == 2) c.height = std::max(1, std::atoi(argv[1]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("panel: cannot connect to the Wayland display\n", stderr);
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
    // One roundtrip delivers the registry's globals, so the check below sees every bind.
    wl_display_roundtrip(display);
    // The seat is optional: without one PointerLog adds no listener and no pointer events are
    // printed.
    if (!c.compositor || !c.shm || !c.layerShell) {
        std::fputs("panel: the compositor lacks a needed global\n", stderr);
        return 1;
    }
    e2e::PointerLog log(c.seat);  // before the seat's first event is dispatched
    c.surface = wl_compositor_create_surface(c.compositor);
    zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(c.layerShell, c.surface, nullptr,
                                                                          ZWLR_LAYER_SHELL_V1_LAYER_TOP, "panel");
    zwlr_layer_surface_v1_add_listener(layer, &kLayer, &c);
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Width 0 with both left and right anchors lets the compositor pick the full output width,
    // which arrives in the configure.
    zwlr_layer_surface_v1_set_size(layer, 0, c.height);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, c.height);
    // This first commit carries no buffer; it asks the compositor for the initial configure.
    wl_surface_commit(c.surface);
    wl_display_roundtrip(display);  // the configure, answered with the first buffer
    // This second roundtrip returns only after the compositor has handled the commit carrying the
    // buffer, so "ready" comes after it.
    wl_display_roundtrip(display);
    e2e::say("ready");
    // Runs until the compositor closes the layer surface or the connection fails; both end with
    // status 0.
    while (!c.closed && wl_display_dispatch(display) != -1) {}
    return 0;
}
