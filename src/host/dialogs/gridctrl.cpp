/*
 * Keeps a grid's text in one flat vector of cells, row after row. The setters for the row, column
 * and fixed row counts keep that vector and the counts in step. The text accessors check a
 * position with Contains before they index.
 */
#include "qdb/host/gridctrl.h"

#include <algorithm>
#include <utility>

CGridCtrl::~CGridCtrl() = default;

BOOL CGridCtrl::SetRowCount(int nRows, int)
{
    m_nRows = std::max(nRows, 0);
    m_nFixedRows = std::min(m_nFixedRows, m_nRows);
    m_cells.resize(static_cast<size_t>(m_nRows) * m_nCols);
    return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int nCols, int)
{
    nCols = std::max(nCols, 0);
    if (nCols == m_nCols)
        return TRUE;
    // A new width moves the cells: cell (1, 0) is at index 3 with 3 columns and at 4 with 4.
    // m_nCols keeps the old width until the copy is done, because IndexOf must still find the old
    // places.
    std::vector<CString> cells(static_cast<size_t>(m_nRows) * nCols);
    const int kept = std::min(nCols, m_nCols);
    for (int row = 0; row < m_nRows; ++row)
        for (int col = 0; col < kept; ++col)
            cells[static_cast<size_t>(row) * nCols + col] = std::move(m_cells[IndexOf(row, col)]);
    m_cells.swap(cells);
    m_nCols = nCols;
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    nFixedRows = std::max(nFixedRows, 0);
    // The rows grow first, so that fixed rows never outnumber rows.
    if (nFixedRows > m_nRows)
        SetRowCount(nFixedRows);
    m_nFixedRows = nFixedRows;
    return TRUE;
}

CString CGridCtrl::GetTextMatrix(int nRow, int nCol) const
{
    return Contains(nRow, nCol) ? m_cells[IndexOf(nRow, nCol)] : CString();
}

BOOL CGridCtrl::SetTextMatrix(int nRow, int nCol, CString strText, UINT, int)
{
    if (!Contains(nRow, nCol))
        return FALSE;
    m_cells[IndexOf(nRow, nCol)] = std::move(strText);
    return TRUE;
}
