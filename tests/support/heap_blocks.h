#pragma once
// Counts the blocks that operator new hands out and operator delete takes
// back, for programs that link heap_blocks.cpp (which replaces both), and
// makes operator new fail on demand.

// Blocks from operator new that are not yet deleted.
long LiveHeapBlocks();

// While one lives, operator new hands out `allowed` more blocks and then
// fails, as it does when memory runs out: std::bad_alloc, or null from the
// nothrow forms. Only one at a time.
class HeapRefusal {
public:
    explicit HeapRefusal(long allowed = 0);
    ~HeapRefusal();
    HeapRefusal(const HeapRefusal&) = delete;
    HeapRefusal& operator=(const HeapRefusal&) = delete;
};
