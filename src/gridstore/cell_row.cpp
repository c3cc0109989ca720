#include "gridstore/cell_row.h"

#include <algorithm>
#include <new>

namespace qdb_gridstore {

CellRow::CellRow(long nCols)
    : m_block(nCols > 0 ? new CStringDB[static_cast<size_t>(nCols)] : nullptr),
      m_nBlockCells(static_cast<int>(std::max(nCols, 0L)))
{
    SetSize(m_nBlockCells);
    for (int col = 0; col < m_nBlockCells; ++col)
        SetAt(col, &m_block[col]);
}

CellRow::~CellRow()
{
    // The block goes with m_block; the cells made on their own go here.
    for (int col = m_nBlockCells; col < GetSize(); ++col)
        delete GetAt(col);
}

void CellRow::Resize(long nCols)
{
    const int oldCount = GetSize();
    const int newCount = static_cast<int>(std::max(nCols, 0L));
    for (int col = newCount; col < oldCount; ++col) {
        if (col < m_nBlockCells) {
            // A cell of the block cannot be freed alone: it is made anew,
            // empty, so that its text is freed now and a column added again
            // starts empty.
            m_block[col].~CStringDB();
            new (&m_block[col]) CStringDB;
        } else {
            delete GetAt(col);
        }
    }
    SetSize(newCount);
    for (int col = oldCount; col < newCount; ++col)
        SetAt(col, col < m_nBlockCells ? &m_block[col] : new CStringDB);
}

} // namespace qdb_gridstore
