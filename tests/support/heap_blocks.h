#pragma once
// Counts the blocks that operator new hands out and operator delete takes
// back, for programs that link heap_blocks.cpp (which replaces both).

// Blocks from operator new that are not yet deleted.
long LiveHeapBlocks();
