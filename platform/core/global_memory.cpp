// Global memory blocks. Only fixed blocks exist here: the handle is the
// address of the bytes, and a small header just before them keeps the size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/win32.h"

namespace {

struct alignas(std::max_align_t) BlockHeader {
    SIZE_T size;
};

BlockHeader* headerOf(HGLOBAL block) { return static_cast<BlockHeader*>(block) - 1; }

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (uFlags != GMEM_FIXED) return nullptr;
    if (dwBytes > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + dwBytes));
    if (!header) return nullptr;
    header->size = dwBytes;
    return header + 1;
}

LPVOID GlobalLock(HGLOBAL hMem) { return hMem; }

// Fixed blocks carry no lock count, so there is never a lock left to report.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (hMem) std::free(headerOf(hMem));
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) { return hMem ? headerOf(hMem)->size : 0; }
