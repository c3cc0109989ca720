#pragma once

// Internal to the grid-table store: one row of a control's matrix.

#include <memory>

#include "qdb/gridstore/stringdb.h"
#include "qdb/host/collections.h"

namespace qdb_gridstore {

// A row of the matrix: the array of cell pointers that the control's rows
// array holds, and the cells they point to. The cells of the columns the row
// is made with come in one block (a load makes every row at once: one
// allocation instead of one per cell); the cell of a column added later is
// made on its own. A cell keeps its address while its column exists.
//
// Ownership: the row owns all its cells; the control owns the row. One thread
// at a time.
class CellRow : public CObArray {
public:
    explicit CellRow(long nCols);
    ~CellRow() override;
    CellRow(const CellRow &) = delete;
    CellRow &operator=(const CellRow &) = delete;

    // Gives the row nCols cells: the cells of removed columns go, new columns
    // get cells with the empty text, the others keep their text.
    void Resize(long nCols);

private:
    std::unique_ptr<CStringDB[]> m_block;
    int m_nBlockCells;
};

} // namespace qdb_gridstore
