#include "qdb/host/longbinary.h"

#include <cstdlib>
#include <new>

namespace {

// Each block is preceded by its size, kept in a header as large as the
// strictest alignment so that the caller's bytes stay aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    SIZE_T size;
};

BlockHeader *HeaderOf(HGLOBAL hMem) { return static_cast<BlockHeader *>(hMem) - 1; }

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if (dwBytes > static_cast<SIZE_T>(-1) - sizeof(BlockHeader))
        return nullptr;
    const SIZE_T total = sizeof(BlockHeader) + dwBytes;
    void *raw = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
    if (!raw)
        return nullptr;
    BlockHeader *header = new (raw) BlockHeader{dwBytes};
    return header + 1;
}

LPVOID GlobalLock(HGLOBAL hMem) { return hMem; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (hMem)
        std::free(HeaderOf(hMem));
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) { return hMem ? HeaderOf(hMem)->size : 0; }

CLongBinary::~CLongBinary() { GlobalFree(m_hData); }
