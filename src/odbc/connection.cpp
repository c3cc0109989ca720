#include "qdb/odbc/connection.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "odbc_call.h"
#include "qdb/odbc/recordset.h"

using qdb_diagnostics::OperationScope;
using qdb_odbc::Call;
using qdb_odbc::Checked;
using qdb_odbc::Member;
using qdb_odbc::Refused;
using qdb_odbc::Reporter;
using qdb_odbc::Succeeded;

namespace {

// A copy of text that the connection owns; nullptr when memory is short.
char *CopyText(const char *text)
{
    const size_t size = std::strlen(text) + 1;
    char *copy = new (std::nothrow) char[size];
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void FreeText(char *&text)
{
    delete[] text;
    text = nullptr;
}

void FreeHandle(SQLSMALLINT type, void *&handle)
{
    if (handle)
        Call(SQLFreeHandle, type, handle);
    handle = nullptr;
}

} // namespace

CDBConn::CDBConn()
    : m_hEnv(nullptr), m_hConnection(nullptr), m_szDSN(nullptr), m_szUID(nullptr), m_szPWD(nullptr), m_nConnTimeout(0)
{
}

CDBConn::~CDBConn() { Cleanup(); }

int CDBConn::Connect(const char *szDSN, const char *szUID, const char *szPWD, int nConnTimeout)
{
    const OperationScope scope(Member("CDBConn::Connect"));
    // Closing an open connection first keeps its handles from being lost.
    Cleanup();
    if (!szDSN || !szUID || !szPWD)
        return Refused("CDBConn::Connect", "the data-source name, the user name or the password is NULL");
    m_szDSN = CopyText(szDSN);
    m_szUID = CopyText(szUID);
    m_szPWD = CopyText(szPWD);
    m_nConnTimeout = nConnTimeout;
    if (!m_szDSN || !m_szUID || !m_szPWD) {
        Cleanup();
        return Refused("CDBConn::Connect", "memory for the connection's settings is short");
    }
    if (Connect())
        return TRUE;
    Cleanup();
    return FALSE;
}

int CDBConn::Connect()
{
    const qdb_diagnostics::Site site = Member("CDBConn::Connect");
    const OperationScope scope(site);
    Disconnect();
    if (!m_szDSN || !m_szUID || !m_szPWD)
        return Refused("CDBConn::Connect", "the connection has no settings to connect with");
    // Each handle goes to its member at once, so Disconnect frees whatever was allocated.
    const bool prepared =
        Checked(Call(SQLAllocHandle, SQL_HANDLE_ENV, static_cast<SQLHANDLE>(SQL_NULL_HANDLE), &m_hEnv), site,
                Reporter{SQL_HANDLE_ENV, nullptr}) &&
        Checked(Call(SQLSetEnvAttr, m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                     SQL_IS_INTEGER),
                site, Reporter{SQL_HANDLE_ENV, m_hEnv}) &&
        Checked(Call(SQLAllocHandle, SQL_HANDLE_DBC, m_hEnv, &m_hConnection), site, Reporter{SQL_HANDLE_ENV, m_hEnv}) &&
        Checked(Call(SQLSetConnectAttr, m_hConnection, SQL_ATTR_CONNECTION_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(m_nConnTimeout)), 4),
                site, Reporter{SQL_HANDLE_DBC, m_hConnection});
    if (prepared) {
        const SQLRETURN rc =
            Call(SQLConnect, m_hConnection, reinterpret_cast<SQLCHAR *>(m_szDSN), SQL_NTS,
                 reinterpret_cast<SQLCHAR *>(m_szUID), SQL_NTS, reinterpret_cast<SQLCHAR *>(m_szPWD), SQL_NTS);
        // The driver's own diagnostic is told, never the settings it was given.
        if (Checked(rc, site, Reporter{SQL_HANDLE_DBC, m_hConnection}))
            return TRUE;
        ErrorMessageBox();
    }
    FreeHandle(SQL_HANDLE_DBC, m_hConnection);
    FreeHandle(SQL_HANDLE_ENV, m_hEnv);
    return FALSE;
}

int CDBConn::ConnectByMDB(const char *szMDBPath, const char *szDSN, const char *szUID, const char *szPWD,
                          int nConnTimeout)
{
    const OperationScope scope(Member("CDBConn::ConnectByMDB"));
    const int registered = RegisterAccessDSN(szDSN, szMDBPath, TRUE);
    const int connected = Connect(szDSN, szUID, szPWD, nConnTimeout);
    return registered && connected;
}

int CDBConn::Reconnect()
{
    const OperationScope scope(Member("CDBConn::Reconnect"));
    Disconnect();
    return Connect();
}

void CDBConn::Disconnect()
{
    // A driver may refuse to disconnect while a transaction is open (the
    // SQLite driver does); its handles could not be freed either, and the
    // connection would stay behind holding its locks. The uncommitted work is
    // rolled back, as a server does when a session ends, and the connection
    // is closed after all.
    if (m_hConnection && !Succeeded(Call(SQLDisconnect, m_hConnection))) {
        Call(SQLEndTran, SQL_HANDLE_DBC, m_hConnection, SQL_ROLLBACK);
        Call(SQLDisconnect, m_hConnection);
    }
    FreeHandle(SQL_HANDLE_DBC, m_hConnection);
    FreeHandle(SQL_HANDLE_ENV, m_hEnv);
}

void CDBConn::Cleanup()
{
    Disconnect();
    FreeText(m_szDSN);
    FreeText(m_szUID);
    FreeText(m_szPWD);
}

int CDBConn::Execute(const char *szSQL)
{
    const OperationScope scope(Member("CDBConn::Execute"));
    CDBRs statement(this);
    return statement.Execute(szSQL);
}

int CDBConn::BeginTrans()
{
    const qdb_diagnostics::Site site = Member("CDBConn::BeginTrans");
    const OperationScope scope(site);
    if (!m_hConnection)
        return Refused("CDBConn::BeginTrans", "the connection is not open");
    return Checked(Call(SQLSetConnectOption, m_hConnection, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), site,
                   Reporter{SQL_HANDLE_DBC, m_hConnection});
}

namespace {

// Ends the transaction, then switches auto-commit back on whatever the end gave.
int EndTransaction(const char *operation, SQLHDBC connection, SQLSMALLINT completion)
{
    const OperationScope scope(Member(operation));
    if (!connection)
        return Refused(operation, "the connection is not open");
    const bool ended = Checked(Call(SQLEndTran, SQL_HANDLE_DBC, connection, completion), Member(operation),
                               Reporter{SQL_HANDLE_DBC, connection});
    // A driver may keep a transaction open after its COMMIT failed (the SQLite
    // driver does), and every later statement would then wait in it, never
    // committed. Rolling it back ends it, so auto-commit really is on again.
    if (!ended && completion == SQL_COMMIT)
        Call(SQLEndTran, SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
    Call(SQLSetConnectOption, connection, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    return ended;
}

} // namespace

int CDBConn::CommitTrans() { return EndTransaction("CDBConn::CommitTrans", m_hConnection, SQL_COMMIT); }

int CDBConn::Rollback() { return EndTransaction("CDBConn::Rollback", m_hConnection, SQL_ROLLBACK); }

int CDBConn::GetErrorString(CString &strError)
{
    qdb_odbc::ErrorText text;
    qdb_odbc::ComposeErrorText(m_hEnv, m_hConnection, SQL_NULL_HSTMT, text);
    return qdb_odbc::AssignErrorText(text, strError);
}

void CDBConn::ErrorMessageBox() { qdb_odbc::ShowErrorText(m_hEnv, m_hConnection, SQL_NULL_HSTMT); }

// Composing the text takes the error off the driver manager's list, as showing it does.
void CDBConn::TraceError()
{
    qdb_odbc::ErrorText text;
    qdb_odbc::ComposeErrorText(m_hEnv, m_hConnection, SQL_NULL_HSTMT, text);
}

int CDBConn::IsConnected() { return m_hConnection != nullptr; }

void *CDBConn::GetEnvHandle() { return m_hEnv; }

void *CDBConn::GetDbcHandle() { return m_hConnection; }
