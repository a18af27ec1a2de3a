// A native Wayland window of one colour, the green of the X11 test windows,
// with an app_id that names it to the compositor. It asks to be maximized
// (KWin then covers the work area with it; sway tiles it all the same), and
// logs its pointer events (see pointer_log.h) after a first line, `shown W
// H`, once the compositor has its first frame, and `size W H` when it is
// configured again.
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pointer_log.h"
#include "solid_buffer.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr std::uint32_t kGreen = 0xff00ff00;  // ARGB

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    wl_seat* seat = nullptr;
    int width = 400;
    int height = 300;
    bool configured = false;
    bool closed = false;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* c = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        c->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        c->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c->seat)
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{onGlobal, onGlobalRemove};

void onPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase{onPing};

void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* c = static_cast<Client*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (c->buffer) wl_buffer_destroy(c->buffer);
    c->buffer = e2e::solidBuffer(c->shm, c->width, c->height, kGreen);
    wl_surface_attach(c->surface, c->buffer, 0, 0);
    wl_surface_damage(c->surface, 0, 0, c->width, c->height);
    wl_surface_commit(c->surface);
    // Once shown, each new size: a compositor may maximize it only later.
    if (c->configured) e2e::say("size", wl_fixed_from_int(c->width), wl_fixed_from_int(c->height));
    c->configured = true;
}
const xdg_surface_listener kSurface{onSurfaceConfigure};

void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    auto* c = static_cast<Client*>(data);
    if (width > 0 && height > 0) {
        c->width = width;
        c->height = height;
    }
}
void onToplevelClose(void* data, xdg_toplevel*) { static_cast<Client*>(data)->closed = true; }
const xdg_toplevel_listener kToplevel{onToplevelConfigure, onToplevelClose, nullptr, nullptr};  // bound as version 1

}  // namespace

int main() {
    Client c;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("solid_window: cannot connect to the Wayland display\n", stderr);
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, &c);
    wl_display_roundtrip(display);
    if (!c.compositor || !c.shm || !c.wmBase) {
        std::fputs("solid_window: the compositor lacks a needed global\n", stderr);
        return 1;
    }
    xdg_wm_base_add_listener(c.wmBase, &kWmBase, &c);
    e2e::PointerLog log(c.seat);

    c.surface = wl_compositor_create_surface(c.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(c.wmBase, c.surface);
    xdg_surface_add_listener(surface, &kSurface, &c);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
    xdg_toplevel_set_app_id(toplevel, "tivorel-e2e-solid");
    xdg_toplevel_set_title(toplevel, "solid");
    xdg_toplevel_set_maximized(toplevel);
    wl_surface_commit(c.surface);

    while (!c.configured && wl_display_dispatch(display) != -1) {}
    wl_display_roundtrip(display);
    e2e::say("shown", wl_fixed_from_int(c.width), wl_fixed_from_int(c.height));
    while (!c.closed && wl_display_dispatch(display) != -1) {}
    return 0;
}
