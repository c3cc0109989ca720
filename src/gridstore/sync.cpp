// Copying a CDBControl's table into a grid control, and opening a workbook sheet.

#include <new>

#include "engine.h"
#include "qdb/gridstore/dbcontrol.h"
#include "qdb/host/gridctrl.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/spreadsheet.h"

// Reads the table into this control, then copies it to the grid. A negative nRowOffset asks for a
// header row of field names at row 0; otherwise the offsets shift the copy. With offsets 2 and 1,
// three rows of four columns and bExtraRow, the grid becomes 6 by 5 and cell (0,0) lands at (2,1).
void CDBControl::SinkWithTavGrid(CGridCtrl *pGrid, CString strTable, long nRowOffset, long nColOffset, int bExtraRow,
                                 int bLoad, long nOrder, CString strOrderField)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::SinkWithTavGrid"));
    const bool headerMode = nRowOffset < 0;
    const int firstRow = nRowOffset > 0 ? static_cast<int>(nRowOffset) : 0;
    const int firstCol = nColOffset > 0 ? static_cast<int>(nColOffset) : 0;

    DeleteAllItems();
    m_szFieldNameArray.RemoveAll();
    // The list holds pointers to longs allocated by GetFieldNameAndType, so each is deleted before
    // RemoveAll forgets it. Both lists must be empty first, because that method appends.
    for (int i = 0; i < m_nFiledTypeArray.GetSize(); ++i)
        delete m_nFiledTypeArray.GetAt(i);
    m_nFiledTypeArray.RemoveAll();
    GetFieldNameAndType(strTable, m_szFieldNameArray, m_nFiledTypeArray);
    if (bLoad)
        GetDBDataAll(this, strTable, nOrder, strOrderField);

    // The header becomes a row of this control, placed after loading so that the reload cannot
    // remove it. m_nRowCount then includes it, and the sizing and copying below need no special
    // case.
    if (headerMode) {
        SetColumnCount(m_szFieldNameArray.GetSize());
        if (m_nRowCount > 0)
            InsertRow(0);
        else
            SetRowCount(1);
        for (int col = 0; col < m_szFieldNameArray.GetSize(); ++col)
            SetStringData(0, col, m_szFieldNameArray.GetAt(col));
    }

    pGrid->SetRowCount(static_cast<int>(m_nRowCount) + firstRow + (bExtraRow ? 1 : 0), 0);
    pGrid->SetColumnCount(static_cast<int>(m_nColCount) + firstCol, 0);
    static const CString empty;
    for (int row = 0; row < m_nRowCount; ++row) {
        for (int col = 0; col < m_nColCount; ++col) {
            // A position without a cell is treated as empty text, which also clears what the grid
            // showed there.
            const CStringDB *pCell = GetStringDB(row, col);
            const CString &text = pCell ? pCell->m_strText : empty;
            // Only changed cells are written: writing a cell redraws it.
            if (text.str() != pGrid->GetTextMatrix(firstRow + row, firstCol + col).str())
                pGrid->SetTextMatrix(firstRow + row, firstCol + col, text, 1, 0);
        }
    }
    if (headerMode)
        pGrid->SetFixedRowCount(1);
    // The grid may hold older text in its last row, so the extra row is blanked across all
    // columns, those left of the offset included.
    if (bExtraRow) {
        const int lastRow = pGrid->GetRows() - 1;
        for (int col = 0; col < pGrid->GetColumnCount(); ++col)
            pGrid->SetTextMatrix(lastRow, col, CString(), 1, 0);
    }
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
}

// Returns TRUE only when the workbook opens and the sheet can be made active in it.
int CDBControl::SetDBSinkWithExcel(CString strPath, CString strSheet)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::SetDBSinkWithExcel"));
    CXLControl spreadsheet(0);
    if (!spreadsheet.OpenXL(strPath, CString())) {
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, FALSE, "the workbook cannot be opened");
        AfxMessageBox(qdb_gridstore::LocalText("DB용 엑셀파일 열기에 실패하였습니다."), MB_OK);
        return FALSE;
    }
    const BOOL activated = spreadsheet.SetActiveSheet(strSheet);
    if (!activated)
        qdb_diagnostics::TellRefusal(qdb_gridstore::kStore, FALSE, "the workbook has no such sheet");
    // Reached with or without the sheet, so the spreadsheet is also quit when the activation
    // failed.
    spreadsheet.QuitXL();
    return activated ? TRUE : FALSE;
} catch (const std::bad_alloc &) {
    qdb_gridstore::ReportNoMemory();
    return FALSE;
}
