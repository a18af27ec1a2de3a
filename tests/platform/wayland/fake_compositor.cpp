/*
 * Runs a Wayland server for tests on a thread of its own and records what clients do with layer
 * surfaces. The constructor makes a runtime directory and socket, points the process's environment
 * at them, and announces the compositor and layer-shell globals; output globals come and go
 * through addOutput and removeOutput. The request handlers are tables of lambdas, and each reaches
 * its server-side state through the resource's user data: the FakeCompositor, a Surface, a
 * LayerState or an Output. All state is guarded by m_mutex, which serve holds while it dispatches.
 * So the handlers, and newSurface, newLayer, commit and fault which they call, take no lock, while
 * every method the test calls does.
 */
#include "fake_compositor.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <wayland-server-protocol.h>

#include "wlr-layer-shell-unstable-v1-server-protocol.h"

namespace platform::wayland::test {
namespace {

using Surface = FakeCompositor::Surface;
using LayerState = FakeCompositor::LayerState;
using Output = FakeCompositor::Output;

// The requests' tables below are named "struct ...": each protocol header
// also has a variable of the interface's name.

template <typename T>
T& of(wl_resource* resource) {
    // The user data is whatever was given to wl_resource_set_implementation, so T must match the
    // resource's table; regions carry null and are never passed here.
    return *static_cast<T*>(wl_resource_get_user_data(resource));
}

// Destroying the resource runs the destructor given at its creation, if it has one.
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Regions: only made and destroyed; nothing here reads them.
const struct wl_region_interface kRegion{
    .destroy = destroyResource,
    .add = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .subtract = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
};

// Only attach, frame and commit keep anything; commit takes the surface's recorded buffer and
// callbacks over in FakeCompositor::commit.
const struct wl_surface_interface kSurface{
    .destroy = destroyResource,
    .attach = [](wl_client*, wl_resource* resource, wl_resource* buffer, std::int32_t,
                 std::int32_t) { of<Surface>(resource).attached = buffer; },
    .damage = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .frame =
        [](wl_client* client, wl_resource* resource, std::uint32_t id) {
            // The callback has no implementation; commit sends done on it and destroys it.
            of<Surface>(resource).frames.push_back(wl_resource_create(client, &wl_callback_interface, 1, id));
        },
    .set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {},
    .set_input_region = [](wl_client*, wl_resource*, wl_resource*) {},
    .commit = [](wl_client*, wl_resource* resource) { of<Surface>(resource).compositor->commit(of<Surface>(resource)); },
    .set_buffer_transform = [](wl_client*, wl_resource*, std::int32_t) {},
    .set_buffer_scale = [](wl_client*, wl_resource*, std::int32_t) {},
    .damage_buffer = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .offset = nullptr,  // version 5
};

const struct wl_compositor_interface kCompositor{
    .create_surface =
        [](wl_client* client, wl_resource* resource, std::uint32_t id) {
            // Always created at version 4, whatever the client bound.
            wl_resource* surface = wl_resource_create(client, &wl_surface_interface, 4, id);
            // The Surface lives in a deque, so its address stays good as more are added, and it
            // stays there after the resource goes. The destructor unlinks the surface and its
            // layer on both sides, so a later request on the layer cannot reach the dead surface.
            wl_resource_set_implementation(surface, &kSurface, &of<FakeCompositor>(resource).newSurface(), [](wl_resource* r) {
                Surface& s = of<Surface>(r);
                if (s.layer) s.layer->surface = nullptr;
                s.layer = nullptr;
            });
        },
    .create_region =
        [](wl_client* client, wl_resource*, std::uint32_t id) {
            wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
            // No user data, since nothing reads a region.
            wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
        },
};

const struct zwlr_layer_surface_v1_interface kLayerSurface{
    .set_size =
        [](wl_client*, wl_resource* resource, std::uint32_t width, std::uint32_t height) {
            // Kept for the first configure, where an axis anchored to both edges takes the
            // output's size instead.
            of<LayerState>(resource).width = static_cast<int>(width);
            of<LayerState>(resource).height = static_cast<int>(height);
        },
    .set_anchor = [](wl_client*, wl_resource* resource, std::uint32_t anchor) { of<LayerState>(resource).anchor = anchor; },
    .set_exclusive_zone = [](wl_client*, wl_resource*, std::int32_t) {},
    .set_margin = [](wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {},
    .set_keyboard_interactivity = [](wl_client*, wl_resource*, std::uint32_t) {},
    .get_popup = [](wl_client*, wl_resource*, wl_resource*) {},
    .ack_configure =
        [](wl_client*, wl_resource* resource, std::uint32_t serial) {
            LayerState& layer = of<LayerState>(resource);
            // A serial other than the last configure's is recorded as a fault, but the surface
            // still counts as acknowledged.
            if (serial != layer.serial) layer.compositor->fault("an acknowledged configure that was never sent");
            layer.acknowledged = true;
        },
    .destroy = destroyResource,
    .set_layer = [](wl_client*, wl_resource*, std::uint32_t) {},
};

const struct zwlr_layer_shell_v1_interface kLayerShell{
    .get_layer_surface =
        [](wl_client* client, wl_resource*, std::uint32_t id, wl_resource* surface, wl_resource* output, std::uint32_t,
           const char* nameSpace) {
            wl_resource* layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface, 3, id);
            Surface& s = of<Surface>(surface);
            // A null output means the client named none; newLayer also turns an output that has
            // gone into null.
            LayerState& state = s.compositor->newLayer(layer, s, output ? &of<Output>(output) : nullptr, nameSpace);
            wl_resource_set_implementation(layer, &kLayerSurface, &state, [](wl_resource* r) {
                // The LayerState stays in m_layers, so layers() still reports it, now marked
                // destroyed.
                LayerState& l = of<LayerState>(r);
                l.record.destroyed = true;
                if (l.surface) l.surface->layer = nullptr;
                l.surface = nullptr;
            });
            // newLayer has already marked the record closed in this case.
            if (!state.output) zwlr_layer_surface_v1_send_closed(layer);
        },
    .destroy = destroyResource,
};

// wl_output 1 has no requests; release is left in the table.
const struct wl_output_interface kOutput{.release = destroyResource};

}  // namespace

FakeCompositor::FakeCompositor() {
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/tivorel-fake-compositor-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no runtime directory");
    m_runtimeDir = pattern;
    // Clients in this process connect through these variables, so a second FakeCompositor alive at
    // once would take them over.
    setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", m_socket.c_str(), 1);
    m_display = wl_display_create();
    if (wl_display_add_socket(m_display, m_socket.c_str()) != 0)
        throw std::runtime_error("no socket in " + m_runtimeDir);
    // This announces the wl_shm global that the backend binds.
    wl_display_init_shm(m_display);
    // `this` becomes each compositor resource's user data, read back in create_surface.
    m_compositorGlobal = wl_global_create(
        m_display, &wl_compositor_interface, 4, this, [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
            wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
            wl_resource_set_implementation(resource, &kCompositor, data, nullptr);
        });
    m_layerShellGlobal = wl_global_create(
        m_display, &zwlr_layer_shell_v1_interface, 3, this,
        [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
            wl_resource* resource =
                wl_resource_create(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
            wl_resource_set_implementation(resource, &kLayerShell, data, nullptr);
        });
    // Started last, once the display and globals exist, because serve dispatches on them at once.
    m_thread = std::thread([this] { serve(); });
}

FakeCompositor::~FakeCompositor() {
    {
        std::lock_guard lock(m_mutex);
        // serve notices the flag at its next turn, at most one 5 ms poll later.
        m_stop = true;
    }
    m_thread.join();
    // The thread has been joined, so nothing dispatches while clients and display are destroyed.
    wl_display_destroy_clients(m_display);
    wl_display_destroy(m_display);
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_runtimeDir, ignored);
}

void FakeCompositor::serve() {
    wl_event_loop* loop = wl_display_get_event_loop(m_display);
    pollfd fd{wl_event_loop_get_fd(loop), POLLIN, 0};
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
            // The timeout of 0 keeps the lock short; the waiting happens in poll below.
            wl_event_loop_dispatch(loop, 0);
            wl_display_flush_clients(m_display);
        }
        poll(&fd, 1, 5);  // without the lock: the test may speak meanwhile
    }
}

int FakeCompositor::addOutput(int width, int height) {
    std::lock_guard lock(m_mutex);
    // The number is the output's index in m_outputs, counted from 0, which removeOutput uses to
    // find it with at().
    Output& output = m_outputs.emplace_back(Output{this, static_cast<int>(m_outputs.size()), width, height, nullptr});
    output.global = wl_global_create(
        m_display, &wl_output_interface, 1, &output, [](wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
            wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
            wl_resource_set_implementation(resource, &kOutput, data, nullptr);
        });
    // Sends the new global's announcement now rather than at the server thread's next turn.
    wl_display_flush_clients(m_display);
    return output.number;
}

// The global is announced as gone; its object lives on (wlroots destroys it
// some seconds later), so that requests naming it meanwhile are no fault.
void FakeCompositor::removeOutput(int number) {
    std::lock_guard lock(m_mutex);
    Output& output = m_outputs.at(static_cast<std::size_t>(number));
    output.gone = true;
    wl_global_remove(output.global);
    // Each live layer on the output gets closed once; those already closed or destroyed are
    // skipped.
    for (LayerState& layer : m_layers) {
        if (layer.output != &output || layer.record.destroyed || layer.record.closed) continue;
        layer.record.closed = true;
        zwlr_layer_surface_v1_send_closed(layer.resource);
    }
    wl_display_flush_clients(m_display);
}

std::vector<FakeCompositor::Layer> FakeCompositor::layers() const {
    std::lock_guard lock(m_mutex);
    std::vector<Layer> layers;
    // Copies of the records, taken under the lock, so the test sees a consistent snapshot.
    for (const LayerState& layer : m_layers) layers.push_back(layer.record);
    return layers;
}

std::vector<std::string> FakeCompositor::faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

FakeCompositor::Surface& FakeCompositor::newSurface() { return m_surfaces.emplace_back(Surface{this, nullptr, {}, nullptr}); }

FakeCompositor::LayerState& FakeCompositor::newLayer(wl_resource* resource, Surface& surface, Output* output,
                                                      const char* nameSpace) {
    // The fault is recorded, but the new layer still replaces the surface's old one.
    if (surface.layer) fault("a second role for a surface");
    if (output && output->gone) output = nullptr;
    LayerState& layer = m_layers.emplace_back(LayerState{this, resource, &surface, output, {}});
    layer.record = {output ? output->number : -1, nameSpace};
    layer.record.closed = !output;
    surface.layer = &layer;
    return layer;
}

// Frame callbacks are done at every commit, with or without a buffer, with time 0.
void FakeCompositor::commit(Surface& surface) {
    for (wl_resource* frame : surface.frames) {
        wl_callback_send_done(frame, 0);
        wl_resource_destroy(frame);
    }
    surface.frames.clear();
    wl_resource* buffer = surface.attached;
    surface.attached = nullptr;
    LayerState* layer = surface.layer;
    // A serial of 0 means no configure has been sent. For example, anchored left and right with a
    // set size of 0 x 50 on a 640 x 480 output, the configure says 640 x 50.
    if (layer && layer->serial == 0 && layer->output) {
        const auto along = [&](std::uint32_t both, int set, int whole) { return (layer->anchor & both) == both ? whole : set; };
        const int width = along(ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT, layer->width,
                                layer->output->width);
        const int height = along(ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM,
                                 layer->height, layer->output->height);
        // Serials are shared by all layers and start at 1, so 0 keeps meaning none.
        layer->serial = ++m_serial;
        zwlr_layer_surface_v1_send_configure(layer->resource, layer->serial, static_cast<std::uint32_t>(width),
                                             static_cast<std::uint32_t>(height));
    }
    if (!buffer) return;
    if (layer && !layer->acknowledged) fault("a buffer committed before the configure was acknowledged (" +
                                             layer->record.nameSpace + ")");
    // A closed layer never counts as shown, even if its buffer arrives.
    if (layer && layer->acknowledged && !layer->record.closed) layer->record.shown = true;
    // The held buffer stays held and is not released again.
    if (buffer == surface.held) {
        fault("a buffer attached again while the compositor held it");
        return;
    }
    // The previous buffer is released only now, and its listener is unlinked so that its later
    // destruction does not touch this surface.
    if (surface.held) {
        wl_buffer_send_release(surface.held);
        wl_list_remove(&surface.heldGone.link);
        surface.held = nullptr;
    }
    if (!m_holdBuffers) {
        wl_buffer_send_release(buffer);
        return;
    }
    surface.held = buffer;
    // If the client destroys the held buffer, `held` is cleared so no later commit releases a dead
    // resource.
    surface.heldGone.notify = [](wl_listener* listener, void*) {
        Surface* held = wl_container_of(listener, held, heldGone);
        held->held = nullptr;
        wl_list_remove(&listener->link);
    };
    wl_resource_add_destroy_listener(buffer, &surface.heldGone);
}

void FakeCompositor::holdBuffers(bool hold) {
    // Called from the test's thread, so it takes the lock that the server thread dispatches under.
    std::lock_guard lock(m_mutex);
    m_holdBuffers = hold;
}

}  // namespace platform::wayland::test
