#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qdb_gridstore {

// Blocks of one size for the objects a grid-table store makes by the
// hundred thousand (its cells and its rows), carved out of slabs of 64 KiB,
// so that an object costs neither a heap block of its own nor its header:
// a table's cells take what they hold and nothing more. A slab goes back to
// the heap as soon as none of its blocks is in use (one empty slab is kept),
// so a destroyed table gives its memory back.
//
// Each object still is an object of its own, made with new and destroyed
// with delete: the classes route their operator new and delete here.
// Safe for use by several threads (a spin lock guards the slabs; it is held
// for a few instructions). Constant-initialized and never destroyed, so that
// objects destroyed during the program's exit still find it.
class SlotPool {
public:
    // Blocks of size bytes (a multiple of 8, at least 8 and at most 1 KiB).
    explicit constexpr SlotPool(size_t size) : m_size(size) {}
    SlotPool(const SlotPool &) = delete;
    SlotPool &operator=(const SlotPool &) = delete;

    size_t BlockSize() const { return m_size; }
    // count blocks into blocks, under one hold of the lock; false (and none
    // taken) when the heap has no slab to give.
    bool Allocate(void **blocks, size_t count) noexcept;
    // Gives back count blocks of this pool.
    void Release(void *const *blocks, size_t count) noexcept;

private:
    struct Slab;

    void Lock() noexcept;
    void Unlock() noexcept { m_locked.clear(std::memory_order_release); }
    // A slab from the heap, linked; nullptr when the heap has none to give.
    Slab *NewSlab() noexcept;
    // Slab list: the slabs that have a free block, most recently used first.
    void Link(Slab *slab) noexcept;
    void Unlink(Slab *slab) noexcept;

    const size_t m_size;
    std::atomic_flag m_locked = ATOMIC_FLAG_INIT;
    Slab *m_open = nullptr;
    Slab *m_spare = nullptr; // the one empty slab kept, if any
};

} // namespace qdb_gridstore
