#pragma once

#include <cstddef>

#include "qdb/export.h"
#include "qdb/host/object.h"
#include "qdb/host/string.h"

/// @file
/// CStringDB, one cell of a grid-table store.

/// CStringDB: one cell of a grid-table store, holding its text. Cells are made
/// and destroyed by CDBControl only; callers get pointers to them through
/// CDBControl::GetStringDB and must not delete them.
///
/// Each cell is an object of its own, made with new and destroyed with
/// delete, so a derived control may replace a cell with one of its own
/// class. The cells come from the library's pool of cell-sized blocks (no
/// heap block, and no block header, per cell); an object of a derived class
/// that is larger comes from the ordinary heap. Placement new works as for
/// any class.
class QDB_EXPORT CStringDB : public CObject {
public:
    /// An empty cell.
    CStringDB() = default;
    /// A cell holding pszText (nullptr: the empty text), as the store makes
    /// the cells of a row it loads.
    explicit CStringDB(const char *pszText) : m_strText(pszText) {}
    /// Destroyed by its control (or a derived control that replaces cells).
    ~CStringDB() override;

    /// A block of the cells' pool for a CStringDB, of the heap for anything
    /// larger; throws std::bad_alloc when there is no memory.
    static void *operator new(size_t size);
    /// Gives a block back to where operator new took it from (told by size,
    /// which delete passes for the object's own class).
    static void operator delete(void *block, size_t size) noexcept;
    /// @{
    /// Placement: the object is made at place, which stays the caller's.
    static void *operator new(size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}
    /// @}

    /// The cell's text, as stored: bytes passed through unchanged.
    CString m_strText;
};
