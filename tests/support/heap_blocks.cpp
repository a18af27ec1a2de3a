#include "heap_blocks.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_live{0};
std::atomic<long> g_allowed{-1};  // blocks left before operator new fails; -1: no limit

// Takes one from the allowance; false when none is left.
bool allowed() noexcept {
    for (long left = g_allowed.load(); left >= 0;) {
        if (left == 0) return false;
        if (g_allowed.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

void* allocate(std::size_t size) noexcept {
    if (!allowed()) return nullptr;
    void* p = std::malloc(size != 0 ? size : 1);
    if (p != nullptr) ++g_live;
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    --g_live;
    std::free(p);
}

}  // namespace

long LiveHeapBlocks() { return g_live; }

HeapRefusal::HeapRefusal(long allowed) { g_allowed = allowed; }
HeapRefusal::~HeapRefusal() { g_allowed = -1; }

// Every form, so that no block comes from one allocator and goes back to
// another (a sanitizer's runtime brings its own forms too).
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
