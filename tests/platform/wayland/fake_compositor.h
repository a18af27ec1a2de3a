#pragma once
// A small Wayland compositor in the test's own process, on a thread of its
// own, for driving the native backend where a real compositor cannot be
// told what to do: outputs come and go on demand, and every layer surface a
// client makes is recorded. It offers what the backend binds
// (wl_compositor 4, wl_shm, the layer-shell 3, wl_output 1) and behaves as
// wlroots does where it matters here:
//   - a layer surface's first commit brings a configure, with the output's
//     size along each axis anchored to both edges;
//   - a buffer committed before that configure is acknowledged is a fault;
//   - an output that goes closes the layer surfaces on it, and one made on
//     an output that has gone is closed at once;
//   - frame callbacks are done at each commit; buffers are released at
//     each commit too (as wlroots does where it copies them into textures),
//     or, after holdBuffers(true), only at the next commit of their surface
//     (as wlroots' pixman renderer and KWin do, which read the buffer
//     itself); a buffer attached again while held is a fault.
#include <wayland-server-core.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::wayland::test {

class FakeCompositor {
public:
    // Listening in a runtime directory of its own, with no output; the
    // process's XDG_RUNTIME_DIR and WAYLAND_DISPLAY then name it.
    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    const std::string& runtimeDir() const { return m_runtimeDir; }
    const std::string& socket() const { return m_socket; }

    // Outputs are numbered from 0 in the order they come.
    int addOutput(int width, int height);
    void removeOutput(int output);

    struct Layer {
        int output;            // -1: made on none, or on one that had gone
        std::string nameSpace;
        bool closed = false;     // by the compositor
        bool destroyed = false;  // by the client
        bool shown = false;      // a buffer committed after the configure was acknowledged
    };
    // Every layer surface made so far, in order.
    std::vector<Layer> layers() const;
    // Whether the buffer committed stays held until the surface's next
    // commit; false at first.
    void holdBuffers(bool hold);
    // What a real compositor would have ended the connection for, or what
    // it would have shown torn.
    std::vector<std::string> faults() const;

    // Server-side state; public for the request handlers in the .cpp.
    struct Output {
        FakeCompositor* compositor;
        int number;
        int width, height;
        wl_global* global;
        bool gone = false;
    };
    struct LayerState;
    struct Surface {
        FakeCompositor* compositor;
        wl_resource* attached = nullptr;  // the buffer of the next commit
        std::vector<wl_resource*> frames;
        LayerState* layer = nullptr;
        wl_resource* held = nullptr;  // the buffer it reads, with holdBuffers(true)
        wl_listener heldGone{};       // sets `held` to null when the client destroys it
    };
    struct LayerState {
        FakeCompositor* compositor;
        wl_resource* resource;
        Surface* surface;
        Output* output;  // null when it had gone
        Layer record;
        std::uint32_t anchor = 0;
        int width = 0, height = 0;
        std::uint32_t serial = 0;  // of the configure sent, 0 before it
        bool acknowledged = false;
    };
    Surface& newSurface();
    void commit(Surface& surface);
    LayerState& newLayer(wl_resource* resource, Surface& surface, Output* output, const char* nameSpace);
    void fault(const std::string& what) { m_faults.push_back(what); }

private:
    void serve();

    std::string m_runtimeDir;
    std::string m_socket = "wayland-fake";
    wl_display* m_display = nullptr;
    wl_global* m_compositorGlobal = nullptr;
    wl_global* m_layerShellGlobal = nullptr;
    // The server thread dispatches with this held; requests from the test
    // take it too, so only one thread at a time touches the server.
    mutable std::mutex m_mutex;
    std::deque<Output> m_outputs;     // never moved: resources point at them
    std::deque<Surface> m_surfaces;   // kept after their resource goes, likewise
    std::deque<LayerState> m_layers;
    std::vector<std::string> m_faults;
    std::uint32_t m_serial = 0;
    bool m_holdBuffers = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace platform::wayland::test
