#pragma once
// Blank bitmaps come and go by the hundred a tick (each turned flake is a
// new one). Each new surface costs several heap blocks, and those freed
// make the allocator sweep its small free blocks together again and again.
// A freed bitmap's surface is kept instead, up to a budget, for the next
// bitmap of its size: blank, cleared only if it may have been drawn on.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class SurfacePool {
public:
    // Never destroyed: a bitmap held by an object that outlives the
    // program's statics still gives its surface back safely when freed.
    static SurfacePool& instance();

    // A blank ARGB32 surface of the size: a kept one, or a new one
    // (possibly a Cairo error surface).
    cairo_surface_t* take(int width, int height);
    // Keeps `surface` if it came from take() and nobody else holds it;
    // otherwise lets go of it.
    void give(cairo_surface_t* surface);
    void clear();

private:
    static constexpr std::size_t kBudget = 4u << 20;

    std::unordered_map<std::uint64_t, std::vector<cairo_surface_t*>> m_free;  // by width and height; none empty
    std::size_t m_bytes = 0;
};

}  // namespace platform
