// The cell matrix of CDBControl: rows of owned cells, grown and shrunk in place.

#include <algorithm>
#include <utility>

#include "cells.h"
#include "qdb/gridstore/dbcontrol.h"

using qdb_gridstore::CellRow;

CDBControl::CDBControl() : m_pDB(nullptr), m_nRowCount(0), m_nColCount(0) {}

CDBControl::~CDBControl()
{
    CloseDBFile();
    DeleteAllItems();
}

int CDBControl::SetRowCount(long nRows)
{
    nRows = std::max(nRows, 0L);
    if (nRows == m_nRowCount)
        return TRUE;
    DestroyRowsFrom(std::min(nRows, m_nRowCount));
    const long oldCount = m_nRowCount;
    m_nRowCount = nRows;
    m_arRows.SetSize(static_cast<int>(nRows));
    for (long row = oldCount; row < nRows; ++row) {
        auto *pRow = new CellRow;
        m_arRows.SetAt(static_cast<int>(row), pRow);
        SizeRow(pRow, m_nColCount);
    }
    return TRUE;
}

int CDBControl::SetColumnCount(long nCols)
{
    nCols = std::max(nCols, 0L);
    if (nCols == m_nColCount)
        return TRUE;
    for (long row = 0; row < m_nRowCount; ++row)
        if (CObArray *pRow = RowAt(row))
            SizeRow(pRow, nCols);
    m_nColCount = nCols;
    return TRUE;
}

int CDBControl::InsertRow(int nRow)
{
    if (nRow >= 0 && nRow >= m_nRowCount)
        return -1;
    if (m_nColCount < 1)
        SetColumnCount(1);
    auto *pRow = new CellRow;
    if (nRow < 0) {
        nRow = static_cast<int>(m_nRowCount);
        m_arRows.Add(pRow);
    } else {
        m_arRows.InsertAt(nRow, static_cast<CObject *>(pRow)); // one element, not another array's contents
    }
    ++m_nRowCount;
    SizeRow(pRow, m_nColCount);
    return nRow;
}

int CDBControl::DeleteAllItems()
{
    DestroyRowsFrom(0);
    m_arRows.RemoveAll();
    m_nRowCount = 0;
    m_nColCount = 0;
    return TRUE;
}

CStringDB *CDBControl::GetStringDB(int nRow, int nCol) const
{
    if (nCol < 0 || nCol >= m_nColCount)
        return nullptr;
    CObArray *pRow = RowAt(nRow);
    return pRow ? static_cast<CStringDB *>(pRow->GetAt(nCol)) : nullptr;
}

CString CDBControl::GetStringData(int nRow, int nCol) const
{
    const CStringDB *pCell = GetStringDB(nRow, nCol);
    return pCell ? pCell->m_strText : CString();
}

void CDBControl::SetStringData(int nRow, int nCol, CString strText)
{
    if (CStringDB *pCell = GetStringDB(nRow, nCol))
        pCell->m_strText = std::move(strText);
}

CObArray *CDBControl::RowAt(long nRow) const
{
    if (nRow < 0 || nRow >= m_nRowCount)
        return nullptr;
    return static_cast<CObArray *>(m_arRows.GetAt(static_cast<int>(nRow)));
}

void CDBControl::StartReload(long nCols)
{
    m_nRowCount = 0;
    m_nColCount = std::max(nCols, 0L);
}

void CDBControl::FinishReload()
{
    DestroyRowsFrom(m_nRowCount);
    m_arRows.SetSize(static_cast<int>(m_nRowCount));
    m_arRows.FreeExtra(); // the room a load's doubling left: a loaded table holds its rows' pointers only
}

void CDBControl::DestroyRowsFrom(long nRow)
{
    // Up to the end of m_arRows, so that rows kept for a reload go too.
    qdb_gridstore::DestroyRows(m_arRows, static_cast<int>(nRow));
}

void CDBControl::SizeRow(CObArray *pRow, long nCols)
{
    const int oldCount = pRow->GetSize();
    const int newCount = static_cast<int>(nCols);
    qdb_gridstore::DestroyCells(*pRow, newCount, oldCount);
    pRow->SetSize(newCount);
    qdb_gridstore::MakeCells(*pRow, oldCount, newCount, [](int) { return nullptr; });
}
