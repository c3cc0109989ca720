#include "qdb/odbc/recordset.h"

#include <climits>
#include <cstring>

#include "odbc_call.h"
#include "qdb/odbc/connection.h"

using qdb_odbc::Call;
using qdb_odbc::Succeeded;

CDBRs::CDBRs(CDBConn *pConn) : m_pConn(pConn), m_hStmt(nullptr), m_szSQL(nullptr) {}

CDBRs::~CDBRs() { Close(); }

void CDBRs::SetConnection(CDBConn *pConn) { m_pConn = pConn; }

int CDBRs::Open()
{
    Close();
    if (!m_pConn || !m_pConn->m_hConnection)
        return FALSE;
    // The handle goes to its member at once, so Close frees it whatever happens next.
    return Succeeded(Call(SQLAllocHandle, SQL_HANDLE_STMT, m_pConn->m_hConnection, &m_hStmt));
}

void CDBRs::Close()
{
    if (m_hStmt)
        Call(SQLFreeHandle, SQL_HANDLE_STMT, m_hStmt);
    m_hStmt = nullptr;
}

int CDBRs::Execute(const char *szSQL)
{
    if (!Open() || !szSQL)
        return FALSE;
    const size_t length = std::strlen(szSQL);
    if (length > static_cast<size_t>(INT_MAX))
        return FALSE;
    if (!Succeeded(Call(SQLExecDirect, m_hStmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(szSQL)),
                        static_cast<SQLINTEGER>(length))))
        return FALSE;
    m_szSQL = szSQL;
    return TRUE;
}

int CDBRs::Fetch()
{
    if (!m_hStmt)
        return FALSE;
    // Unlike every other call, SQL_NO_DATA here means "no more rows".
    const SQLRETURN rc = Call(SQLFetch, m_hStmt);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

int CDBRs::WriteBinary(const char *szSQL, void *pData, long nLength)
{
    // The previous statement goes first, also when the arguments are refused,
    // so that no error of an earlier statement is read as this one's.
    if (!Open() || !szSQL || nLength < 0 || (!pData && nLength > 0))
        return FALSE;
    // The indicator must live until the data has been sent.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(nLength));
    // The parameter's value pointer is only the token SQLParamData hands back.
    if (!Succeeded(Call(SQLBindParameter, m_hStmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                        static_cast<SQLULEN>(nLength), 0, reinterpret_cast<SQLPOINTER>(1), 0, &indicator)))
        return FALSE;
    const SQLRETURN executed =
        Call(SQLExecDirect, m_hStmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(szSQL)), SQL_NTS);
    if (executed != SQL_NEED_DATA && !Succeeded(executed))
        return FALSE;
    SQLPOINTER token = nullptr;
    if (Call(SQLParamData, m_hStmt, &token) != SQL_NEED_DATA)
        return FALSE;
    if (!Succeeded(Call(SQLPutData, m_hStmt, pData, static_cast<SQLLEN>(nLength))))
        return FALSE;
    return Succeeded(Call(SQLParamData, m_hStmt, &token));
}

int CDBRs::GetErrorString(CString &strError)
{
    qdb_odbc::ErrorText text;
    qdb_odbc::ComposeErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt,
                               text);
    return qdb_odbc::AssignErrorText(text, strError);
}

void CDBRs::ErrorMessageBox()
{
    qdb_odbc::ShowErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt);
}

void CDBRs::TraceError()
{
    qdb_odbc::ErrorText text;
    qdb_odbc::ComposeErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt,
                               text);
}

CDBConn *CDBRs::GetConnection() { return m_pConn; }

int CDBRs::IsOpen() { return m_hStmt != nullptr; }

const char *CDBRs::GetszSQL() { return m_szSQL; }
