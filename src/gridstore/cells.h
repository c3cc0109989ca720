#pragma once

#include <cstddef>

#include "qdb/gridstore/stringdb.h"
#include "qdb/host/collections.h"

// The cells and rows of CDBControl's matrix. Each is an object of its own,
// made with new and destroyed with delete, as a derived control expects;
// their blocks come from pools of their size (slot_pool.h, cells.cpp). A
// row's cells are made and destroyed together where they can be, so that the
// pool's lock is taken once per row.
namespace qdb_gridstore {

// A row of CDBControl's matrix: an object array of its own, as the rows of
// m_arRows are (a derived control takes it for a CObArray and may delete it
// as one), whose object comes from the rows' pool.
class CellRow : public CObArray {
public:
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size) noexcept;
    static void *operator new(size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}
};

// Blocks for count cells from the cells' pool (std::bad_alloc when there is
// no memory), and back: each block holds one CStringDB, made there with
// placement new (and so destroyed with delete, like any other).
void TakeCellBlocks(void **blocks, size_t count);
void GiveBackCellBlocks(void *const *blocks, size_t count) noexcept;

// Blocks for the rows and cells one query run makes, taken from the pools
// many at a time (so that a row costs no lock of its own); what is left goes
// back when the object ends. Used by one run at a time, as CDBControl's
// class-wide members are.
class RunBlocks {
public:
    RunBlocks() = default;
    ~RunBlocks();
    RunBlocks(const RunBlocks &) = delete;
    RunBlocks &operator=(const RunBlocks &) = delete;

    // A block for a CellRow, or for a CStringDB (std::bad_alloc when there is
    // no memory); a block not made into an object is given back with Return.
    void *Row() { return m_rowsLeft != 0 ? m_rows[--m_rowsLeft] : RefillRows(); }
    void *Cell() { return m_cellsLeft != 0 ? m_cells[--m_cellsLeft] : RefillCells(); }
    void ReturnCell(void *block) noexcept { m_cells[m_cellsLeft++] = block; }

private:
    void *RefillRows();
    void *RefillCells();

    static constexpr size_t kRows = 32;
    static constexpr size_t kCells = 256;
    void *m_rows[kRows];
    size_t m_rowsLeft = 0;
    void *m_cells[kCells];
    size_t m_cellsLeft = 0;
};

// Puts new cells into the entries from..to - 1 of row (which are empty), cell
// col holding textAt(col).
template <class TextAt> void MakeCells(CObArray &row, int from, int to, TextAt textAt)
{
    constexpr int kBatch = 64;
    void *blocks[kBatch];
    for (int first = from; first < to; first += kBatch) {
        const int count = to - first < kBatch ? to - first : kBatch;
        TakeCellBlocks(blocks, static_cast<size_t>(count));
        int made = 0;
        try {
            for (; made < count; ++made)
                row.SetAt(first + made, new (blocks[made]) CStringDB(textAt(first + made)));
        } catch (...) {
            GiveBackCellBlocks(blocks + made, static_cast<size_t>(count - made));
            throw;
        }
    }
}

// Destroys the cells from..to - 1 of row, leaving their entries as they are.
void DestroyCells(const CObArray &row, int from, int to) noexcept;
// Destroys the rows of rows from `from` to its end, with their cells, and
// empties their entries (missing rows are passed over).
void DestroyRows(CObArray &rows, int from) noexcept;

} // namespace qdb_gridstore
