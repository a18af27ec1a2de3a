#pragma once
// The records that a tick of snow makes and lets go by the hundred (each
// flake's recipe and the source of its placed picture) live until the
// section they were drawn on is reused, all of them at once: from the heap,
// so many small blocks held across a tick overflow the allocator's quick
// lists and cost it a sweep of them each tick. They come from a pool of
// their own instead, which keeps the blocks of one tick for the next.
#include <memory>
#include <memory_resource>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

// Never destroyed, like the pictures that may outlive the program's statics.
inline std::pmr::memory_resource& recordPool() {
    static auto* pool = new std::pmr::unsynchronized_pool_resource;
    return *pool;
}

// A new shared T from the pool, or null without memory for it. The object
// and its count share one block.
template <typename T, typename... Args>
std::shared_ptr<T> shareNew(Args&&... args) {
    try {
        return std::allocate_shared<T>(std::pmr::polymorphic_allocator<std::remove_const_t<T>>(&recordPool()), std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace platform
