// CDBRs::GetValue: the typed reads of one column of the current row.
#include <cstring>
#include <new>

#include "odbc_call.h"
#include "qdb/odbc/recordset.h"

using qdb_odbc::Call;
using qdb_odbc::Succeeded;

namespace {

SQLRETURN GetData(SQLHSTMT statement, int column, SQLSMALLINT type, void *target, SQLLEN size, SQLLEN &indicator)
{
    if (!statement) {
        qdb_diagnostics::TellRefusal(qdb_odbc::Member("CDBRs::GetValue"), FALSE, "the result set holds no statement");
        return SQL_INVALID_HANDLE;
    }
    const SQLRETURN rc = Call(SQLGetData, statement, static_cast<SQLUSMALLINT>(column), type, target, size, &indicator);
    qdb_odbc::Checked(rc, qdb_odbc::Member("CDBRs::GetValue"), qdb_odbc::Reporter{SQL_HANDLE_STMT, statement});
    return rc;
}

// Reads into a temporary of the ODBC type and stores it only when a value was
// read: drivers differ in what they write for NULL (the SQLite driver writes
// 0), and a NULL must leave the caller's variable as it was. SQL_NO_DATA (the
// column was read already) passes the success test but reads nothing either.
template <typename Read, typename Target>
int ReadNumber(SQLHSTMT statement, int column, SQLSMALLINT type, Target &target)
{
    Read value{};
    SQLLEN indicator = 0;
    const SQLRETURN rc = GetData(statement, column, type, &value, sizeof value, indicator);
    if (!Succeeded(rc))
        return FALSE;
    if (rc != SQL_NO_DATA && indicator != SQL_NULL_DATA)
        target = static_cast<Target>(value);
    return TRUE;
}

// The timestamp of a column; year 0 for NULL. The fraction is not used.
bool ReadTimestamp(SQLHSTMT statement, int column, SQL_TIMESTAMP_STRUCT &timestamp)
{
    std::memset(&timestamp, 0, sizeof timestamp);
    SQLLEN indicator = 0;
    if (!Succeeded(GetData(statement, column, SQL_C_TIMESTAMP, &timestamp, sizeof timestamp, indicator)))
        return false;
    if (indicator == SQL_NULL_DATA)
        std::memset(&timestamp, 0, sizeof timestamp);
    return true;
}

// Long binary values of this length or more (and NULL) are not read.
constexpr SQLLEN kLongBinaryLimit = 0x8FFFFFFF;

} // namespace

int CDBRs::GetValue(int nCol, int &nValue) { return ReadNumber<SQLINTEGER>(m_hStmt, nCol, SQL_C_LONG, nValue); }

int CDBRs::GetValue(int nCol, char &chValue) { return ReadNumber<SQLINTEGER>(m_hStmt, nCol, SQL_C_LONG, chValue); }

int CDBRs::GetValue(int nCol, double &dValue) { return ReadNumber<SQLDOUBLE>(m_hStmt, nCol, SQL_C_DOUBLE, dValue); }

int CDBRs::GetValue(int nCol, float &fValue) { return ReadNumber<SQLDOUBLE>(m_hStmt, nCol, SQL_C_DOUBLE, fValue); }

int CDBRs::GetValue(int nCol, CTime &tValue)
{
    SQL_TIMESTAMP_STRUCT timestamp;
    const bool read = ReadTimestamp(m_hStmt, nCol, timestamp);
    if (read && timestamp.year > 0)
        tValue =
            CTime(timestamp.year, timestamp.month, timestamp.day, timestamp.hour, timestamp.minute, timestamp.second);
    else
        tValue = CTime();
    return read;
}

int CDBRs::GetValue(int nCol, SYSTEMTIME &stValue)
{
    std::memset(&stValue, 0, sizeof stValue);
    SQL_TIMESTAMP_STRUCT timestamp;
    const bool read = ReadTimestamp(m_hStmt, nCol, timestamp);
    if (read && timestamp.year > 0) {
        stValue.wYear = static_cast<WORD>(timestamp.year);
        stValue.wMonth = timestamp.month;
        stValue.wDay = timestamp.day;
        stValue.wHour = timestamp.hour;
        stValue.wMinute = timestamp.minute;
        stValue.wSecond = timestamp.second;
    }
    return read;
}

int CDBRs::GetValue(int nCol, char *const szValue, int nSize)
{
    // Without room for the terminator there is nowhere to read text to.
    if (!szValue || nSize < 1)
        return FALSE;
    szValue[0] = 0;
    SQLLEN indicator = 0;
    return Succeeded(GetData(m_hStmt, nCol, SQL_C_CHAR, szValue, nSize, indicator));
}

int CDBRs::GetValue(int nCol, CString &strValue, int nSize)
{
    strValue.Empty();
    if (nSize < 1)
        return FALSE;
    char *buffer = nullptr;
    try {
        buffer = strValue.GetBuffer(nSize);
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    buffer[0] = 0;
    SQLLEN indicator = 0;
    const bool read = Succeeded(GetData(m_hStmt, nCol, SQL_C_CHAR, buffer, nSize, indicator));
    strValue.ReleaseBuffer(-1);
    return read;
}

int CDBRs::GetValue(int nCol, CLongBinary &lbValue)
{
    // A zero-length read learns the total length; the buffer must not be NULL.
    unsigned char probe = 0;
    SQLLEN length = 0;
    if (!Succeeded(GetData(m_hStmt, nCol, SQL_C_BINARY, &probe, 0, length)))
        return FALSE;
    if (length <= 0 || length >= kLongBinaryLimit)
        return TRUE;

    HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(length));
    if (!block)
        return FALSE;
    SQLLEN read = 0;
    const SQLRETURN rc = GetData(m_hStmt, nCol, SQL_C_BINARY, GlobalLock(block), length, read);
    GlobalUnlock(block);
    // SQL_NO_DATA would mean that nothing was read into the block: not a value.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        GlobalFree(block);
        return FALSE;
    }
    GlobalFree(lbValue.m_hData);
    lbValue.m_hData = block;
    lbValue.m_dwDataLength = static_cast<DWORD>(length);
    return TRUE;
}
