#pragma once

#include <vector>

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// The grid control the grid-table store copies its matrix into.

/// CGridCtrl: the application's grid control, here a grid of text cells kept in
/// memory. Rows and columns count from 0 and include the fixed (heading) rows.
/// The in-memory grid draws nothing, so the redraw and format arguments are
/// accepted and ignored; every operation is virtual, so an application can derive
/// from it and forward each call to its own widget. The grid owns its cells; it
/// is used on one thread.
class QDB_EXPORT CGridCtrl {
public:
    /// An empty grid: no rows, no columns.
    CGridCtrl() = default;
    /// A grid is destroyed through its base.
    virtual ~CGridCtrl();
    /// @{
    /// Copies the cells.
    CGridCtrl(const CGridCtrl &) = default;
    CGridCtrl &operator=(const CGridCtrl &) = default;
    /// @}

    /// Resizing keeps the texts of the cells that stay; new cells are empty. A
    /// negative count counts as 0. The fixed rows never outnumber the rows.
    /// Both return TRUE.
    /// @{
    virtual BOOL SetRowCount(int nRows, int bRedraw = 0);
    virtual BOOL SetColumnCount(int nCols, int bRedraw = 0);
    /// @}
    /// Makes the first rows fixed, adding rows when the grid has fewer. TRUE.
    virtual BOOL SetFixedRowCount(int nFixedRows = 1);

    /// The text the cell shows; the empty text outside the grid.
    virtual CString GetTextMatrix(int nRow, int nCol) const;
    /// Sets the cell's text; FALSE, changing nothing, outside the grid.
    virtual BOOL SetTextMatrix(int nRow, int nCol, CString strText, UINT nFormat = 1, int bRedraw = 0);

    /// The number of rows (fixed ones included), of columns, and of fixed rows.
    /// @{
    virtual int GetRows() const { return m_nRows; }
    virtual int GetColumnCount() const { return m_nCols; }
    virtual int GetFixedRowCount() const { return m_nFixedRows; }
    /// @}

private:
    bool Contains(int nRow, int nCol) const { return nRow >= 0 && nRow < m_nRows && nCol >= 0 && nCol < m_nCols; }
    size_t IndexOf(int nRow, int nCol) const { return static_cast<size_t>(nRow) * m_nCols + nCol; }

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    std::vector<CString> m_cells; // row by row, m_nRows * m_nCols texts
};
