#pragma once

#include <cstddef>

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// Fixed global memory blocks. A handle is the address of the block itself
/// (GMEM_FIXED), so GlobalLock returns the handle and GlobalUnlock has nothing
/// to undo; GMEM_MOVEABLE is accepted and gives a fixed block too. Each block
/// remembers its size for GlobalSize. Blocks may be used from any thread.

/// A global memory block: its address.
typedef void *HGLOBAL;
/// A size in bytes.
typedef size_t SIZE_T;

/// The flags of GlobalAlloc: GMEM_ZEROINIT fills the block with zeros; the
/// others are accepted (every block is fixed).
/// @{
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
/// @}

/// A block of dwBytes bytes (zero-filled with GMEM_ZEROINIT); NULL when memory is short.
QDB_EXPORT HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
/// The block's address; NULL for a NULL handle.
QDB_EXPORT LPVOID GlobalLock(HGLOBAL hMem);
/// FALSE: fixed blocks keep no lock count.
QDB_EXPORT BOOL GlobalUnlock(HGLOBAL hMem);
/// Frees the block; returns NULL (freeing NULL is allowed and does nothing).
QDB_EXPORT HGLOBAL GlobalFree(HGLOBAL hMem);
/// The size the block was allocated with; 0 for NULL.
QDB_EXPORT SIZE_T GlobalSize(HGLOBAL hMem);

/// CLongBinary: holder of a large binary value in one global memory block.
/// It owns m_hData (a GlobalAlloc block of m_dwDataLength bytes, or NULL) and
/// frees it when destroyed; whoever stores a new block into it frees the old
/// one first. Not copyable (a copy would free the block twice).
class QDB_EXPORT CLongBinary {
public:
    /// Empty: no block, length 0.
    CLongBinary() noexcept : m_hData(nullptr), m_dwDataLength(0) {}
    /// Frees the block it holds.
    virtual ~CLongBinary();
    /// @{
    /// Not copyable.
    CLongBinary(const CLongBinary &) = delete;
    CLongBinary &operator=(const CLongBinary &) = delete;
    /// @}

    HGLOBAL m_hData;      ///< The block, or NULL.
    DWORD m_dwDataLength; ///< The bytes of the value held in the block.
};
