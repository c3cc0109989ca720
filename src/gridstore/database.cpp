// Opening and closing the database file of a CDBControl.

#include <vector>
#include <new>

#include "engine.h"
#include "sqlite_support/file_name.h"
#include "qdb/gridstore/dbcontrol.h"
#include "qdb/host/codepage.h"
#include "qdb/host/filedialog.h"

int CDBControl::OpenDBFile(CString strPath)
try {
    const qdb_diagnostics::OperationScope scope(qdb_gridstore::Member("CDBControl::OpenDBFile"));
    CloseDBFile();
    if (strPath.IsEmpty()) {
        CFileDialog dialog(TRUE, nullptr, "*.qdb", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           "Quarn DB Files (*.qdb)|*.qdb|All Files (*.*)|*.*||", nullptr);
        if (dialog.DoModal() != IDOK)
            return SQLITE_OK;
        strPath = dialog.GetPathName();
    }
    const CString enginePath = qdb_sqlite::PlainFileNamePrefix(strPath) + strPath;
    // The whole path, however long, with its terminator.
    const int length = MultiByteToWideChar(CP_ACP, 0, enginePath, -1, nullptr, 0);
    std::vector<WCHAR> widePath(static_cast<size_t>(length > 0 ? length : 1), 0);
    MultiByteToWideChar(CP_ACP, 0, enginePath, -1, widePath.data(), length);
    // The engine hands out a handle even for a file it cannot open; it is ours to close.
    const int code = sqlite3_open16(widePath.data(), &m_pDB);
    if (code != SQLITE_OK) {
        qdb_diagnostics::TellError(qdb_gridstore::kStore, code, m_pDB ? sqlite3_extended_errcode(m_pDB) : code,
                                   m_pDB ? sqlite3_errmsg(m_pDB) : sqlite3_errstr(code), nullptr);
        qdb_gridstore::ShowStop(strPath + qdb_gridstore::LocalText(" 파일 열기 실패 !"));
    }
    return code;
} catch (const std::bad_alloc &) {
    return qdb_gridstore::ReportNoMemory();
}

void CDBControl::CloseDBFile()
{
    sqlite3_close(m_pDB);
    m_pDB = nullptr;
}

int CDBControl::IsOpenDB() { return m_pDB != nullptr; }

sqlite3 *CDBControl::GetDBase() { return m_pDB; }
