// The pools of CDBControl's cells and rows: a block of the size of the
// class itself comes from the pool; anything of another size (an object of
// a class a derived control derives from them) from the heap.
#include "cells.h"

#include <new>
#include <typeinfo>

#include "slot_pool.h"

namespace {

qdb_gridstore::SlotPool g_cells(sizeof(CStringDB));
qdb_gridstore::SlotPool g_rows(sizeof(qdb_gridstore::CellRow));

void *Take(qdb_gridstore::SlotPool &pool, size_t size)
{
    if (size != pool.BlockSize())
        return ::operator new(size);
    void *block = nullptr;
    if (!pool.Allocate(&block, 1))
        throw std::bad_alloc();
    return block;
}

void GiveBack(qdb_gridstore::SlotPool &pool, void *block, size_t size) noexcept
{
    if (block == nullptr)
        return;
    if (size != pool.BlockSize())
        ::operator delete(block);
    else
        pool.Release(&block, 1);
}

} // namespace

CStringDB::~CStringDB() = default;

void *CStringDB::operator new(size_t size) { return Take(g_cells, size); }

void CStringDB::operator delete(void *block, size_t size) noexcept { GiveBack(g_cells, block, size); }

namespace qdb_gridstore {

void *CellRow::operator new(size_t size) { return Take(g_rows, size); }

void CellRow::operator delete(void *block, size_t size) noexcept { GiveBack(g_rows, block, size); }

void TakeCellBlocks(void **blocks, size_t count)
{
    if (!g_cells.Allocate(blocks, count))
        throw std::bad_alloc();
}

void GiveBackCellBlocks(void *const *blocks, size_t count) noexcept { g_cells.Release(blocks, count); }

RunBlocks::~RunBlocks()
{
    g_rows.Release(m_rows, m_rowsLeft);
    g_cells.Release(m_cells, m_cellsLeft);
}

void *RunBlocks::RefillRows()
{
    if (!g_rows.Allocate(m_rows, kRows))
        throw std::bad_alloc();
    m_rowsLeft = kRows - 1;
    return m_rows[kRows - 1];
}

void *RunBlocks::RefillCells()
{
    TakeCellBlocks(m_cells, kCells);
    m_cellsLeft = kCells - 1;
    return m_cells[kCells - 1];
}

namespace {

// Blocks gathered for giving back to a pool, many at a time.
class GiveBackBatch {
public:
    explicit GiveBackBatch(SlotPool &pool) : m_pool(pool) {}
    ~GiveBackBatch() { m_pool.Release(m_blocks, m_count); }
    GiveBackBatch(const GiveBackBatch &) = delete;
    GiveBackBatch &operator=(const GiveBackBatch &) = delete;

    void Add(void *block) noexcept
    {
        m_blocks[m_count++] = block;
        if (m_count == kBatch) {
            m_pool.Release(m_blocks, m_count);
            m_count = 0;
        }
    }

private:
    static constexpr size_t kBatch = 64;
    SlotPool &m_pool;
    void *m_blocks[kBatch];
    size_t m_count = 0;
};

// An object of the store's own class is destroyed here and its block
// gathered; one a derived control put in is deleted as it was made. The
// classes' type information is compared by address, which is one for the
// store's own classes (their type information lives in this library): should
// another copy of it ever answer, the object is just deleted, the slower way.
template <class Own> void Destroy(CObject *object, GiveBackBatch &blocks) noexcept
{
    if (object == nullptr || &typeid(*object) != &typeid(Own)) {
        delete object;
        return;
    }
    static_cast<Own *>(object)->Own::~Own(); // the class is known: no virtual call
    blocks.Add(object);
}

void DestroyCellsOf(const CObArray &row, int from, int to, GiveBackBatch &cells) noexcept
{
    for (int col = from; col < to; ++col)
        Destroy<CStringDB>(row.GetAt(col), cells);
}

} // namespace

void DestroyCells(const CObArray &row, int from, int to) noexcept
{
    GiveBackBatch cells(g_cells);
    DestroyCellsOf(row, from, to, cells);
}

void DestroyRows(CObArray &rows, int from) noexcept
{
    GiveBackBatch cells(g_cells);
    GiveBackBatch rowBlocks(g_rows);
    for (int index = from; index < rows.GetSize(); ++index) {
        auto *row = static_cast<CObArray *>(rows.GetAt(index));
        if (row == nullptr)
            continue;
        DestroyCellsOf(*row, 0, row->GetSize(), cells);
        row->RemoveAll();
        Destroy<CellRow>(row, rowBlocks);
        rows.SetAt(index, nullptr);
    }
}

} // namespace qdb_gridstore
