// Counts the heap of the whole process: malloc and its kin are defined here,
// so that every library of the program calls these, which count and hand the
// call on to the C library's allocator (glibc's __libc_ entry points).
#include "heap_counter.h"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);
}

namespace {

// The header glibc keeps before each block.
const size_t kBlockHeader = sizeof(size_t);

size_t g_allocations = 0;
size_t g_bytes = 0;
size_t g_peakBytes = 0;

size_t Held(void *block) { return block != nullptr ? malloc_usable_size(block) + kBlockHeader : 0; }

void *Counted(void *block)
{
    if (block != nullptr) {
        ++g_allocations;
        g_bytes += Held(block);
        if (g_bytes > g_peakBytes)
            g_peakBytes = g_bytes;
    }
    return block;
}

} // namespace

extern "C" {

void *malloc(size_t size) { return Counted(__libc_malloc(size)); }

void *calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void *realloc(void *block, size_t size)
{
    const size_t held = Held(block);
    void *moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0)
        return nullptr; // the old block stays
    g_bytes -= held;
    return Counted(moved);
}

void *memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void *aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void **block, size_t alignment, size_t size)
{
    void *made = Counted(__libc_memalign(alignment, size));
    if (made == nullptr)
        return ENOMEM;
    *block = made;
    return 0;
}

void free(void *block)
{
    g_bytes -= Held(block);
    __libc_free(block);
}

} // extern "C"

namespace qdbbench {

bool CountsHeap() { return true; }
HeapUse Heap() { return {g_allocations, g_bytes, g_peakBytes}; }
void ResetHeapPeak() { g_peakBytes = g_bytes; }

} // namespace qdbbench
