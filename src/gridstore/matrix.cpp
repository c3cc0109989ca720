// The cell matrix of CDBControl: rows of owned cells, grown and shrunk in place.

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "engine.h"
#include "qdb/gridstore/dbcontrol.h"

CStringDB::~CStringDB() = default;

CDBControl::CDBControl() : m_pDB(nullptr), m_nRowCount(0), m_nColCount(0) {}

CDBControl::~CDBControl()
{
    CloseDBFile();
    DeleteAllItems();
}

// When memory runs out the matrix stays as it was: every row keeps exactly
// m_nColCount cells, so that no cell a caller may ask for is missing.

int CDBControl::SetRowCount(long nRows)
try {
    nRows = std::max(nRows, 0L);
    if (nRows == m_nRowCount)
        return TRUE;
    // Growing from 3 to 5 starts at 3, which clears only leftovers past the count, and rows 3 and
    // 4 are made below. Shrinking from 5 to 2 frees rows 2 to 4, and the loop below has nothing to
    // do.
    DestroyRowsFrom(std::min(nRows, m_nRowCount));
    const long oldCount = std::min(nRows, m_nRowCount);
    m_nRowCount = oldCount;
    m_arRows.SetSize(static_cast<int>(oldCount));
    try {
        m_arRows.SetSize(static_cast<int>(nRows));
        for (long row = oldCount; row < nRows; ++row) {
            m_arRows.SetAt(static_cast<int>(row), NewRow(m_nColCount));
            m_nRowCount = row + 1;
        }
    } catch (const std::bad_alloc &) {
        DestroyRowsFrom(oldCount);
        m_arRows.SetSize(static_cast<int>(oldCount));
        m_nRowCount = oldCount;
        throw;
    }
    return TRUE;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return FALSE;
}

int CDBControl::SetColumnCount(long nCols)
try {
    nCols = std::max(nCols, 0L);
    if (nCols == m_nColCount)
        return TRUE;
    // Declared outside the try so that the handler knows how far the loop got: if row 3 fails,
    // SizeRow has already restored it, and only rows 0 to 2 are cut back.
    long row = 0;
    try {
        for (; row < m_nRowCount; ++row)
            if (CObArray *pRow = RowAt(row))
                SizeRow(pRow, nCols);
    } catch (const std::bad_alloc &) {
        // Shrinking back needs no memory.
        for (long done = 0; done < row; ++done)
            if (CObArray *pRow = RowAt(done))
                SizeRow(pRow, m_nColCount);
        throw;
    }
    // Changed only once every row has its new size, since the handler above restores rows to the
    // old count.
    m_nColCount = nCols;
    return TRUE;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return FALSE;
}

// A negative nRow appends; otherwise the row goes in before an existing one. With 3 rows, -1
// appends and returns 3, while 3 itself is refused with -1.
int CDBControl::InsertRow(int nRow)
try {
    if (nRow >= 0 && nRow >= m_nRowCount)
        return -1;
    if (m_nColCount < 1 && !SetColumnCount(1))
        return -1;
    std::unique_ptr<CObArray, RowDeleter> pRow(NewRow(m_nColCount));
    if (nRow < 0) {
        nRow = static_cast<int>(m_nRowCount);
        m_arRows.Add(pRow.get());
    } else {
        m_arRows.InsertAt(nRow, static_cast<CObject *>(pRow.get())); // one element, not another array's contents
    }
    // The array holds the pointer now; until here a failed insertion would free the row and its
    // cells through RowDeleter.
    pRow.release();
    ++m_nRowCount;
    return nRow;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return -1;
}

int CDBControl::DeleteAllItems()
{
    DestroyRowsFrom(0);
    m_arRows.RemoveAll();
    m_nRowCount = 0;
    // The columns go too, so rows added by SetRowCount after this have no cells until
    // SetColumnCount is called.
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
try {
    const CStringDB *pCell = GetStringDB(nRow, nCol);
    return pCell ? pCell->m_strText : CString();
} catch (const std::bad_alloc &) {
    return CString();
}

// A position outside the matrix is ignored, without a message.
void CDBControl::SetStringData(int nRow, int nCol, CString strText)
{
    if (CStringDB *pCell = GetStringDB(nRow, nCol))
        pCell->m_strText = std::move(strText);
}

// Checks against m_nRowCount, not the array's size, so rows kept past the count during a reload
// cannot be reached.
CObArray *CDBControl::RowAt(long nRow) const
{
    if (nRow < 0 || nRow >= m_nRowCount)
        return nullptr;
    return static_cast<CObArray *>(m_arRows.GetAt(static_cast<int>(nRow)));
}

// Begins a reload: StartReload, then AppendReloadedRow for each row, then FinishReload. The old
// rows stay in m_arRows for reuse; going from 100 rows to 40 reuses rows 0 to 39, and FinishReload
// destroys 40 to 99.
void CDBControl::StartReload(long nCols)
{
    m_nRowCount = 0;
    m_nColCount = std::max(nCols, 0L);
}

void CDBControl::AppendReloadedRow()
{
    // A row that fails half-way is past m_nRowCount, where FinishReload drops it.
    const int index = static_cast<int>(m_nRowCount);
    auto *pRow = index < m_arRows.GetSize() ? static_cast<CObArray *>(m_arRows.GetAt(index)) : nullptr;
    if (!pRow) {
        std::unique_ptr<CObArray, RowDeleter> row(NewRow(0));
        m_arRows.SetAtGrow(index, row.get());
        pRow = row.release();
    }
    // Cells that a reused row already has keep their old text until the caller writes new text.
    SizeRow(pRow, m_nColCount);
    ++m_nRowCount;
}

void CDBControl::FinishReload()
{
    DestroyRowsFrom(m_nRowCount);
    m_arRows.SetSize(static_cast<int>(m_nRowCount));
}

void CDBControl::DestroyRowsFrom(long nRow)
{
    // Up to the end of m_arRows, so that rows kept for a reload go too.
    for (int row = static_cast<int>(nRow); row < m_arRows.GetSize(); ++row) {
        RowDeleter()(static_cast<CObArray *>(m_arRows.GetAt(row)));
        // The emptied entry keeps a later pass or a reload from using the freed row.
        m_arRows.SetAt(row, nullptr);
    }
}

void CDBControl::RowDeleter::operator()(CObArray *pRow) const
{
    if (!pRow)
        return;
    // The cells go first, while the row still holds their pointers.
    SizeRow(pRow, 0);
    delete pRow;
}

CObArray *CDBControl::NewRow(long nCols)
{
    std::unique_ptr<CObArray, RowDeleter> pRow(new CObArray);
    SizeRow(pRow.get(), nCols);
    return pRow.release();
}

// Expects nCols of 0 or more; callers clamp it. From 5 to 2, cells 2 to 4 are deleted and the
// second loop, starting at 5, does nothing; from 3 to 5, only cells 3 and 4 are made.
void CDBControl::SizeRow(CObArray *pRow, long nCols)
{
    const int oldCount = pRow->GetSize();
    for (int col = static_cast<int>(nCols); col < oldCount; ++col)
        delete pRow->GetAt(col);
    pRow->SetSize(static_cast<int>(nCols));
    int col = oldCount;
    try {
        for (; col < nCols; ++col)
            pRow->SetAt(col, new CStringDB);
    } catch (const std::bad_alloc &) {
        // Back to the cells it had: a row has all its cells or its old ones.
        for (int made = oldCount; made < col; ++made)
            delete pRow->GetAt(made);
        pRow->SetSize(oldCount);
        throw;
    }
}
