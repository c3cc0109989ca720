#pragma once

#include "qdb/export.h"
#include "qdb/host/longbinary.h"
#include "qdb/host/string.h"
#include "qdb/host/time.h"
#include "qdb/host/types.h"

class CDBConn;

/// @file
/// CDBRs, a statement on an ODBC connection and the rows it returns.

/// CDBRs: one SQL statement at a time on a CDBConn, and the rows it returns.
///
/// Ownership: the object owns its current statement handle (void * here, the
/// driver manager's SQLHSTMT); every Execute or WriteBinary frees the previous
/// statement and its rows and allocates a fresh one, Close and the destructor
/// free it. The connection is borrowed: the caller keeps it alive and connected
/// while the result set is used. Not copyable. Used by one thread at a time,
/// together with its connection.
///
/// Failures are reported through the results (int TRUE or FALSE); nothing
/// raises. A failed statement stays allocated until the next Execute,
/// WriteBinary or Close, so that its error can be read with GetErrorString or
/// shown with ErrorMessageBox.
///
/// @code
/// CDBRs rs(&conn);
/// if (rs.Execute("SELECT id, name FROM parts")) {
///     while (rs.Fetch()) {
///         int id = 0;
///         CString name;
///         rs.GetValue(1, id);
///         rs.GetValue(2, name, 41); // at most 40 bytes
///     }
/// }
/// @endcode
class QDB_EXPORT CDBRs {
public:
    /// A result set on pConn (which may be set later), without a statement.
    explicit CDBRs(CDBConn *pConn = nullptr);
    /// Frees the statement.
    virtual ~CDBRs();
    /// @{
    /// Not copyable.
    CDBRs(const CDBRs &) = delete;
    CDBRs &operator=(const CDBRs &) = delete;
    /// @}

    /// The next Open uses the new connection; the current statement stays.
    void SetConnection(CDBConn *pConn);
    /// Frees the current statement, if any.
    void Close();

    /// Runs szSQL on a fresh statement; on success remembers the pointer szSQL
    /// itself (not a copy) for GetszSQL. TRUE when the driver ran it; FALSE
    /// without a connected connection or a text.
    int Execute(const char *szSQL);
    /// Moves to the next row: TRUE while there is one, FALSE after the last row
    /// and on errors. The first call moves to the first row.
    int Fetch();
    /// Runs szSQL, whose one parameter marker receives nLength bytes of pData as
    /// a long binary value sent at execution time. TRUE when the driver took it.
    int WriteBinary(const char *szSQL, void *pData, long nLength);

    /// Reads column nCol (the first is 1) of the current row; TRUE when the
    /// driver read it. A NULL value leaves an int, char, double or float as it
    /// was, gives the zero time, an all-zero SYSTEMTIME, an empty text and
    /// leaves a CLongBinary as it was. Timestamps drop their fraction of a
    /// second. Text is cut to nSize - 1 bytes (still TRUE); a buffer size below
    /// 1 gives FALSE. A long binary value of 0 bytes leaves the target as it
    /// was; a new block replaces (and frees) the one the target held.
    /// @{
    int GetValue(int nCol, int &nValue);
    int GetValue(int nCol, char &chValue);
    int GetValue(int nCol, double &dValue);
    int GetValue(int nCol, float &fValue);
    int GetValue(int nCol, CTime &tValue);
    int GetValue(int nCol, SYSTEMTIME &stValue);
    int GetValue(int nCol, char *const szValue, int nSize);
    int GetValue(int nCol, CString &strValue, int nSize);
    int GetValue(int nCol, CLongBinary &lbValue);
    /// @}

    /// As CDBConn::GetErrorString, ErrorMessageBox and TraceError, for this
    /// statement's last error.
    /// @{
    int GetErrorString(CString &strError);
    void ErrorMessageBox();
    void TraceError();
    /// @}

    /// The connection, as given.
    CDBConn *GetConnection();
    /// TRUE while a statement is allocated.
    int IsOpen();
    /// The text of the last statement Execute ran: the caller's pointer, which
    /// must still be valid; NULL before the first.
    const char *GetszSQL();

protected:
    /// Frees the current statement and allocates a fresh one on the connection;
    /// FALSE when there is no connected connection.
    int Open();

    CDBConn *m_pConn;    ///< the borrowed connection
    void *m_hStmt;       ///< the statement handle (SQLHSTMT), or NULL
    const char *m_szSQL; ///< the caller's text of the last Execute
};
