#include "heap_blocks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_live{0};
}  // namespace

long LiveHeapBlocks() { return g_live; }

// The array forms and the nothrow forms call these.
void* operator new(std::size_t size) {
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    ++g_live;
    return p;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    --g_live;
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
