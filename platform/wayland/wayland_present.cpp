// Showing a surface: its changed places are copied into a wl_shm buffer of
// its device pixels that the compositor is not reading, and that buffer
// goes with damage, in its pixels, for the places that differ from the
// frame the compositor has (the box around them when they are many, see
// damageOf). A frame callback paces commits: while the compositor has not
// shown the last frame, presents gather in the next buffer, so an output
// that shows nothing costs the compositor nothing.
//
// Each buffer knows where the frame it holds was drawn on, and outside that
// it is transparent, as every surface is outside its drawn places. So a
// buffer catches up with a new surface by copying just the places drawn on
// in either, however many frames it missed. The snow comes as placed
// pictures alone, painted straight into the buffer (see catchUp): at 4K its
// pixels would be a screen-sized section of their own besides the buffers.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/changed_places.h"
#include "imaging/device_pixels.h"
#include "wayland/wayland_platform.h"

namespace platform::wayland {
namespace {

const wl_buffer_listener kBufferListener{
    [](void* data, wl_buffer*) { waylandBackend().onBufferRelease(*static_cast<Buffer*>(data)); }};

const wl_callback_listener kFrameListener{[](void* data, wl_callback*, std::uint32_t) {
    waylandBackend().onFrameDone(*static_cast<WaylandWindow*>(data));
}};

// A compositor pays for each damaged rectangle more than for the pixels in
// it: under sway (pixman), the snow's 170 or so places a frame cost it 7.4 %
// of a core, the one box around them 3.0 %. Beyond a few places, that box.
constexpr std::size_t kMostDamageRects = 16;

std::vector<RECT> damageOf(std::vector<RECT> places) {
    if (places.size() <= kMostDamageRects) return places;
    RECT box = places.front();
    for (const RECT& p : places)
        box = {std::min(box.left, p.left), std::min(box.top, p.top), std::max(box.right, p.right),
               std::max(box.bottom, p.bottom)};
    return {box};
}

}  // namespace

void catchUp(Buffer& buffer, int width, int height, const SurfaceView& surface, const DrawnArea& drawn) {
    const std::vector<RECT> places = changedPlaces(buffer.drawn, drawn, width, height);
    buffer.drawn = drawn.areas();
    for (const RECT& p : places) {
        const int left = std::max<int>(p.left, 0), right = std::min<int>(p.right, width);
        const int top = std::max<int>(p.top, 0), bottom = std::min<int>(p.bottom, height);
        if (left >= right) continue;
        for (int y = top; y < bottom; ++y) {
            std::uint32_t* row = buffer.pixels + static_cast<std::size_t>(y) * width;
            if (drawn.onlyPictures)
                std::fill(row + left, row + right, 0u);
            else
                std::memcpy(row + left, surface.row(y) + left, static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
        }
    }
    if (!drawn.onlyPictures) return;
    // The pictures lie within the places drawn on, now clear: painted over
    // them in order, the buffer holds what the surface would.
    cairo_surface_t* on = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buffer.pixels),
                                                              CAIRO_FORMAT_ARGB32, width, height, width * 4);
    // Without memory to make a picture, its place stays blank, as on a section.
    for (const PlacedPicture& p : drawn.pictures) p.source->drawOn(on, p.rect.left, p.rect.top);
    cairo_surface_destroy(on);
}

// A buffer the compositor is not reading, other than the pending one: the
// one with the newest frame if it is free (the least to catch up), and the
// other free ones go; a new one while the compositor holds all that there
// are, fewer than kMostBuffers. -1 when there is none.
int WaylandBackend::freeBuffer(WaylandWindow& w) {
    int chosen = -1, unmade = -1;
    for (int i = 0; i < static_cast<int>(kMostBuffers); ++i) {
        const Buffer& b = w.buffers[i];
        if (!b.buffer) {
            if (unmade < 0) unmade = i;
        } else if (!b.busy && i != w.pending && (chosen < 0 || i == w.newest)) {
            chosen = i;
        }
    }
    if (chosen >= 0) {
        for (int i = 0; i < static_cast<int>(kMostBuffers); ++i)
            if (i != chosen && w.buffers[i].buffer && !w.buffers[i].busy && i != w.pending) freeBuffer(w.buffers[i]);
        return chosen;
    }
    if (unmade < 0) return -1;

    const int stride = w.bufferWidth * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * w.bufferHeight;
    // A new file is all zeros: a transparent frame, drawn nowhere.
    const int fd = memfd_create("tivorel-buffer", MFD_CLOEXEC);
    if (fd < 0) return -1;
    void* pixels = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                       ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return -1;
    }
    wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, static_cast<std::int32_t>(bytes));
    ::close(fd);  // the pool and our mapping keep the memory
    Buffer& b = w.buffers[unmade];
    b = Buffer{};
    b.buffer = wl_shm_pool_create_buffer(pool, 0, w.bufferWidth, w.bufferHeight, stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    b.pixels = static_cast<std::uint32_t*>(pixels);
    b.bytes = bytes;
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    return unmade;
}

void WaylandBackend::freeBuffer(Buffer& b) {
    wl_buffer_destroy(b.buffer);
    munmap(b.pixels, b.bytes);
    b = Buffer{};
}

void WaylandBackend::freeBuffers(WaylandWindow& w) {
    for (Buffer& b : w.buffers)
        if (b.buffer) freeBuffer(b);
    w.pending = -1;
    w.newest = -1;
}

// Our ARGB32 is premultiplied, in the byte order of WL_SHM_FORMAT_ARGB8888.
// The window's logical size is the surface's in program pixels.
void WaylandBackend::present(WindowRecord& record, const SurfaceView& surface, const DrawnArea& drawn) {
    WaylandWindow& w = part(record);
    if (surface.width <= 0 || surface.height <= 0) return;
    const int width = programSize(surface.width, surface.scale), height = programSize(surface.height, surface.scale);
    if (width != w.width || height != w.height) {
        dropRole(w);  // a layer surface's size is set with its role
        w.width = width;
        w.height = height;
    }
    if (surface.width != w.bufferWidth || surface.height != w.bufferHeight || surface.scale != w.bufferScale) {
        // Drawn at another scale: new buffers, which the compositor may
        // hold differently from the frame it has everywhere.
        freeBuffers(w);
        w.bufferWidth = surface.width;
        w.bufferHeight = surface.height;
        w.bufferScale = surface.scale;
        w.scalingStale = true;
        w.committed = DrawnArea{};
    }
    const int index = w.pending >= 0 ? w.pending : freeBuffer(w);
    if (index < 0) return;  // no memory, or the compositor holds them all: the next present catches up
    catchUp(w.buffers[index], w.bufferWidth, w.bufferHeight, surface, drawn);
    w.pending = w.newest = index;
    w.shown = true;

    // Clicks on the mascot's transparent pixels go to what lies below.
    if (w.takesInput) {
        std::vector<RECT> input = inputRegionOf(surface);
        const auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        w.inputStale = w.inputStale || !std::equal(input.begin(), input.end(), w.inputSet.begin(), w.inputSet.end(), same);
        w.input = std::move(input);
    }

    if (!w.layer)
        makeRole(w);  // the frame goes once the compositor has configured the role (with an output)
    else
        commitPending(w);
    wl_display_flush(m_display);
}

void WaylandBackend::commitPending(WaylandWindow& w) {
    if (w.pending < 0 || !w.configured || w.frame) return;
    Buffer& b = w.buffers[w.pending];
    if (w.takesInput && w.inputStale) {
        wl_region* region = wl_compositor_create_region(m_compositor);
        for (const RECT& r : w.input) wl_region_add(region, r.left, r.top, r.right - r.left, r.bottom - r.top);
        wl_surface_set_input_region(w.surface, region);
        wl_region_destroy(region);
        w.inputSet = w.input;
        w.inputStale = false;
    }
    sayBufferScale(w);
    wl_surface_attach(w.surface, b.buffer, 0, 0);
    for (const RECT& r : damageOf(changedPlaces(w.committed, b.drawn, w.bufferWidth, w.bufferHeight)))
        wl_surface_damage_buffer(w.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
    w.frame = wl_surface_frame(w.surface);
    wl_callback_add_listener(w.frame, &kFrameListener, &w);
    wl_surface_commit(w.surface);
    w.heard.shown = true;
    b.busy = true;
    w.committed = b.drawn;
    w.pending = -1;
}

void WaylandBackend::onFrameDone(WaylandWindow& w) {
    wl_callback_destroy(w.frame);
    w.frame = nullptr;
    commitPending(w);
    wl_display_flush(m_display);
}

}  // namespace platform::wayland
