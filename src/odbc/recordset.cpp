/*
 * Runs one SQL statement at a time on a connection it uses but does not own, and steps through the
 * rows. Execute and WriteBinary both begin with Open, which frees the previous statement handle
 * and allocates a new one, so earlier rows and errors end there. After a failed call the handle
 * stays, so that its error can still be read, until the next Open or Close.
 */
#include "qdb/odbc/recordset.h"

#include <climits>
#include <cstring>

#include "odbc_call.h"
#include "qdb/odbc/connection.h"

using qdb_diagnostics::OperationScope;
using qdb_odbc::Call;
using qdb_odbc::Checked;
using qdb_odbc::Member;
using qdb_odbc::Refused;
using qdb_odbc::Reporter;
using qdb_odbc::Succeeded;

namespace {

// A statement the driver runs to its end inside the call, timed for the statement trace.
qdb_diagnostics::StatementTimer TimedStatement(const char *sql) { return {Member("CDBRs::Execute"), sql}; }

} // namespace

CDBRs::CDBRs(CDBConn *pConn) : m_pConn(pConn), m_hStmt(nullptr), m_szSQL(nullptr) {}

// CDBConn::Execute relies on this to free the statement of its local result set.
CDBRs::~CDBRs() { Close(); }

// Takes effect at the next Open; a statement already open still belongs to the former connection.
void CDBRs::SetConnection(CDBConn *pConn) { m_pConn = pConn; }

int CDBRs::Open()
{
    const OperationScope scope(Member("CDBRs::Open"));
    // Comes before the checks, so a refused Open also leaves no old statement behind.
    Close();
    if (!m_pConn)
        return Refused("CDBRs::Open", "the result set has no connection");
    if (!m_pConn->m_hConnection)
        return Refused("CDBRs::Open", "the connection is not open");
    // The handle goes to its member at once, so Close frees it whatever happens next.
    return Checked(Call(SQLAllocHandle, SQL_HANDLE_STMT, m_pConn->m_hConnection, &m_hStmt), Member("CDBRs::Open"),
                   Reporter{SQL_HANDLE_DBC, m_pConn->m_hConnection});
}

void CDBRs::Close()
{
    if (m_hStmt)
        Call(SQLFreeHandle, SQL_HANDLE_STMT, m_hStmt);
    // Clearing the handle makes a second Close harmless and lets IsOpen answer from it.
    m_hStmt = nullptr;
}

int CDBRs::Execute(const char *szSQL)
{
    const qdb_diagnostics::Site site = Member("CDBRs::Execute");
    const OperationScope scope(site);
    if (!Open())
        return FALSE;
    if (!szSQL)
        return Refused("CDBRs::Execute", "the SQL text is NULL");
    const size_t length = std::strlen(szSQL);
    // The length is passed as a 32-bit SQLINTEGER; a longer text would not survive the cast below.
    if (length > static_cast<size_t>(INT_MAX))
        return Refused("CDBRs::Execute", "the SQL text is longer than ODBC takes");
    SQLRETURN rc;
    {
        // The inner block ends the timer right after the driver's call, before a failure is
        // reported.
        const auto timer = TimedStatement(szSQL);
        rc = Call(SQLExecDirect, m_hStmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(szSQL)),
                  static_cast<SQLINTEGER>(length));
    }
    // SQL_NO_DATA passes as success, so an UPDATE or DELETE that matches no row returns TRUE.
    if (!Checked(rc, site, Reporter{SQL_HANDLE_STMT, m_hStmt}, szSQL))
        return FALSE;
    // Just the pointer is kept: the caller's text must stay alive while Fetch or GetszSQL may use
    // it.
    m_szSQL = szSQL;
    return TRUE;
}

int CDBRs::Fetch()
{
    if (!m_hStmt)
        return Refused("CDBRs::Fetch", "the result set holds no statement");
    // Unlike every other call, SQL_NO_DATA here means "no more rows": an answer.
    const SQLRETURN rc = Call(SQLFetch, m_hStmt);
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
        return TRUE;
    // Called for its report alone; the end of the rows is not reported.
    if (rc != SQL_NO_DATA)
        Checked(rc, Member("CDBRs::Fetch"), Reporter{SQL_HANDLE_STMT, m_hStmt}, m_szSQL);
    return FALSE;
}

// Sends the data while the statement executes: SQLExecDirect stops with SQL_NEED_DATA,
// SQLParamData asks for the parameter, SQLPutData delivers it, and a second SQLParamData completes
// the statement. The indicator announces the length: 10 bytes give -10 - 100 = -110.
int CDBRs::WriteBinary(const char *szSQL, void *pData, long nLength)
{
    const qdb_diagnostics::Site site = Member("CDBRs::WriteBinary");
    const OperationScope scope(site);
    // The previous statement goes first, also when the arguments are refused,
    // so that no error of an earlier statement is read as this one's.
    if (!Open())
        return FALSE;
    if (!szSQL || nLength < 0 || (!pData && nLength > 0))
        return Refused("CDBRs::WriteBinary", "the SQL text is NULL, or the data and its length disagree");
    const Reporter statement{SQL_HANDLE_STMT, m_hStmt};
    // The indicator must live until the data has been sent.
    SQLLEN indicator = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(nLength));
    // The parameter's value pointer is only the token SQLParamData hands back.
    if (!Checked(Call(SQLBindParameter, m_hStmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                      static_cast<SQLULEN>(nLength), 0, reinterpret_cast<SQLPOINTER>(1), 0, &indicator),
                 site, statement, szSQL))
        return FALSE;
    // Lives to the end of the method, because the statement is complete only after the last
    // SQLParamData.
    const auto timer = TimedStatement(szSQL);
    const SQLRETURN executed =
        Call(SQLExecDirect, m_hStmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(szSQL)), SQL_NTS);
    // SQL_NEED_DATA is the expected answer, but Succeeded does not count it, so it is let through
    // here.
    if (executed != SQL_NEED_DATA && !Checked(executed, site, statement, szSQL))
        return FALSE;
    SQLPOINTER token = nullptr;
    const SQLRETURN needed = Call(SQLParamData, m_hStmt, &token);
    if (needed != SQL_NEED_DATA) {
        // No request for data means nothing was sent. Even a success code is turned into
        // SQL_ERROR, since Checked would otherwise report nothing.
        Checked(Succeeded(needed) ? SQL_ERROR : needed, site, statement, szSQL);
        return FALSE;
    }
    // All the data goes in one piece; a null pData gets this far only with length 0.
    if (!Checked(Call(SQLPutData, m_hStmt, pData, static_cast<SQLLEN>(nLength)), site, statement, szSQL))
        return FALSE;
    return Checked(Call(SQLParamData, m_hStmt, &token), site, statement, szSQL);
}

int CDBRs::GetErrorString(CString &strError)
{
    qdb_odbc::ErrorText text;
    // SQLError reads from the most specific handle given, so an open statement's errors come
    // before the connection's.
    qdb_odbc::ComposeErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt,
                               text);
    return qdb_odbc::AssignErrorText(text, strError);
}

void CDBRs::ErrorMessageBox()
{
    qdb_odbc::ShowErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt);
}

// Takes one error off the list and discards its text.
void CDBRs::TraceError()
{
    qdb_odbc::ErrorText text;
    qdb_odbc::ComposeErrorText(m_pConn ? m_pConn->m_hEnv : nullptr, m_pConn ? m_pConn->m_hConnection : nullptr, m_hStmt,
                               text);
}

CDBConn *CDBRs::GetConnection() { return m_pConn; }

// Also true after a statement failed, as its handle is kept.
int CDBRs::IsOpen() { return m_hStmt != nullptr; }

// The text of the last successful Execute; WriteBinary does not change it.
const char *CDBRs::GetszSQL() { return m_szSQL; }
