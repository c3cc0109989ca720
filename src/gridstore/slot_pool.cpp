#include "slot_pool.h"

#include <cstdlib>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace qdb_gridstore {

namespace {

// A slab is one aligned heap block: its header, then its blocks. Aligned to
// its size, so that a block finds its slab by rounding its address down.
constexpr size_t kSlabBytes = 32 * 1024;

// Under AddressSanitizer a block that is not handed out is poisoned, so that
// a cell used after its deletion is reported as it would be on the heap.
void Poison(void *block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

void Unpoison(void *block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)block;
    (void)size;
#endif
}

} // namespace

struct SlotPool::Slab {
    Slab *previous;
    Slab *next;
    void *freed;     // blocks given back, each holding the next one's address
    char *untouched; // the first block never handed out
    char *end;       // past the last block
    size_t used;     // blocks handed out and not given back
    bool linked;     // on the list of slabs with a free block
};

void SlotPool::Lock() noexcept
{
    while (m_locked.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

void SlotPool::Link(Slab *slab) noexcept
{
    slab->previous = nullptr;
    slab->next = m_open;
    if (m_open != nullptr)
        m_open->previous = slab;
    m_open = slab;
    slab->linked = true;
}

void SlotPool::Unlink(Slab *slab) noexcept
{
    if (slab->previous != nullptr)
        slab->previous->next = slab->next;
    else
        m_open = slab->next;
    if (slab->next != nullptr)
        slab->next->previous = slab->previous;
    slab->linked = false;
}

SlotPool::Slab *SlotPool::NewSlab() noexcept
{
    void *memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (memory == nullptr)
        return nullptr;
    auto *slab = new (memory) Slab{};
    const size_t header = (sizeof(Slab) + m_size - 1) / m_size * m_size;
    slab->untouched = static_cast<char *>(memory) + header;
    slab->end = static_cast<char *>(memory) + kSlabBytes;
    Poison(slab->untouched, static_cast<size_t>(slab->end - slab->untouched));
    Link(slab);
    return slab;
}

bool SlotPool::Allocate(void **blocks, size_t count) noexcept
{
    const size_t size = m_size;
    Lock();
    size_t taken = 0;
    while (taken < count) {
        Slab *slab = m_open != nullptr ? m_open : NewSlab();
        if (slab == nullptr) {
            Unlock();
            Release(blocks, taken);
            return false;
        }
        if (slab == m_spare)
            m_spare = nullptr;
        // As many as the slab has: given-back blocks first, then fresh ones.
        const size_t before = taken;
        for (; taken < count && slab->freed != nullptr; ++taken) {
            blocks[taken] = slab->freed;
            Unpoison(slab->freed, size);
            slab->freed = *static_cast<void **>(slab->freed);
        }
        for (; taken < count && static_cast<size_t>(slab->end - slab->untouched) >= size; ++taken) {
            blocks[taken] = slab->untouched;
            Unpoison(slab->untouched, size);
            slab->untouched += size;
        }
        slab->used += taken - before;
        if (slab->freed == nullptr && static_cast<size_t>(slab->end - slab->untouched) < size)
            Unlink(slab); // full
    }
    Unlock();
    return true;
}

void SlotPool::Release(void *const *blocks, size_t count) noexcept
{
    Lock();
    for (size_t i = 0; i < count; ++i) {
        void *block = blocks[i];
        auto *slab = reinterpret_cast<Slab *>(reinterpret_cast<uintptr_t>(block) & ~(kSlabBytes - 1));
        *static_cast<void **>(block) = slab->freed;
        slab->freed = block;
        // The link stays readable to the pool: only the rest of the block is poisoned.
        Poison(static_cast<char *>(block) + sizeof(void *), m_size - sizeof(void *));
        if (!slab->linked)
            Link(slab);
        if (--slab->used != 0)
            continue;
        if (m_spare == nullptr) {
            m_spare = slab; // kept, so that one block made and given back again and again costs no slab
            continue;
        }
        // Nothing of it in use, and an empty slab is kept already: back to the heap.
        Unlink(slab);
        Unpoison(slab, kSlabBytes);
        std::free(slab);
    }
    Unlock();
}

} // namespace qdb_gridstore
