/*
 * Recycles ARGB32 image surfaces by size: take() reuses a kept surface of the asked width and
 * height or creates and marks a new one, and give() keeps a returned surface only if this pool
 * marked it, nobody else references it and the budget allows, zeroing it first unless its picture
 * state says it already holds zeros. m_bytes counts only the surfaces waiting in m_free.
 */
#include "imaging/surface_pool.h"

#include <cstring>
#include <new>

#include "imaging/picture_state.h"

namespace platform {
namespace {

// Cairo tells marks apart by this key's address; the mark it tags holds the pool itself, which
// give() compares with this.
const cairo_user_data_key_t kPooledKey{};

// Width in the high 32 bits, height in the low: 800 x 600 gives 0x0000032000000258, so no two
// sizes share a key.
std::uint64_t sizeKey(int width, int height) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 | static_cast<std::uint32_t>(height);
}

std::size_t bytesOf(cairo_surface_t* surface) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

}  // namespace

SurfacePool& SurfacePool::instance() {
    static auto* pool = new SurfacePool;
    return *pool;
}

cairo_surface_t* SurfacePool::take(int width, int height) {
    auto kept = m_free.find(sizeKey(width, height));
    if (kept == m_free.end()) {
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(made) == CAIRO_STATUS_SUCCESS)
            cairo_surface_set_user_data(made, &kPooledKey, this, nullptr);  // without it, only not kept
        return made;
    }
    cairo_surface_t* surface = kept->second.back();
    kept->second.pop_back();
    if (kept->second.empty()) m_free.erase(kept);  // sizes come and go with the screen's
    m_bytes -= bytesOf(surface);
    return surface;
}

void SurfacePool::give(cairo_surface_t* surface) {
    const std::size_t bytes = bytesOf(surface);
    // Destroyed instead: a surface this pool never marked, one that another holder still
    // references, or one that would take the kept bytes past the budget.
    if (cairo_surface_get_user_data(surface, &kPooledKey) != this || cairo_surface_get_reference_count(surface) != 1 ||
        m_bytes + bytes > kBudget) {
        cairo_surface_destroy(surface);
        return;
    }
    // A picture that was never drawn on, or that still owes its pixels,
    // holds zeros.
    const PictureState* state = pictureState(surface);
    if (!state || !(state->blank || state->owed)) {
        // Flushing before the pixels are written directly and marking them dirty after lets Cairo
        // see the memset.
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0, bytes);
        cairo_surface_mark_dirty(surface);
    }
    renewPictureState(surface, true);  // lets go of what made it, and of any pixels owed
    try {
        m_free[sizeKey(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface))].push_back(
            surface);
        m_bytes += bytes;
    } catch (const std::bad_alloc&) {
        cairo_surface_destroy(surface);
    }
}

void SurfacePool::clear() {
    for (auto& [size, surfaces] : m_free)
        for (cairo_surface_t* surface : surfaces) cairo_surface_destroy(surface);
    m_free.clear();
    m_bytes = 0;
}

}  // namespace platform
