#pragma once

#include <string>

#include <sqlite3.h>

#include "failure.h"
#include "qdb/host/string.h"
#include "text.h"

// The checked reads of a stepped statement's current row and the checked binds
// of a statement's parameters, written once for every statement the layer
// hands out or keeps: the cursor, the prepared statement and the record
// binding's cached look-up and insert. Each raises as CQDBException does: -1
// for the library's own checks, otherwise the engine's code. Inline: they run
// for every column of every row.
namespace qdb_embedded {

// Reads of the current row of stmt, whose column count (read once per step,
// since only a step can change it) is fieldCount.
class RowReader {
public:
    RowReader(sqlite3_stmt *stmt, int fieldCount) : m_pStmt(stmt), m_nFieldCount(fieldCount) {}

    __int64 Int64(int nIndex) const { return sqlite3_column_int64(m_pStmt, Checked(nIndex)); }
    int Int(int nIndex) const { return sqlite3_column_int(m_pStmt, Checked(nIndex)); }
    double Double(int nIndex) const { return sqlite3_column_double(m_pStmt, Checked(nIndex)); }
    int Type(int nIndex) const { return sqlite3_column_type(m_pStmt, Checked(nIndex)); }
    // The engine's column name, in UTF-8 and not converted.
    CString Name(int nIndex) const { return CString(sqlite3_column_name(m_pStmt, Checked(nIndex))); }
    // The column's text up to its first zero byte, converted from UTF-8.
    CString Text(int nIndex) const
    {
        return MbcsColumnText(reinterpret_cast<const char *>(sqlite3_column_text(m_pStmt, Checked(nIndex))));
    }
    // The engine's bytes, valid until the statement moves; their count in nSize.
    const void *Blob(int nIndex, int &nSize) const
    {
        // The pointer first, then its size: the order the engine asks for.
        const void *data = sqlite3_column_blob(m_pStmt, Checked(nIndex));
        nSize = sqlite3_column_bytes(m_pStmt, nIndex);
        return data;
    }

private:
    int Checked(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nFieldCount)
            RaiseFieldIndex(nIndex);
        return nIndex;
    }

    sqlite3_stmt *m_pStmt;
    int m_nFieldCount;
};

// Binds of stmt's parameters (the first is 1). The engine refuses an index
// outside 1..parameter count (25) and a bind in the middle of an execution
// (21); the engine copies text and blobs, so the caller's buffers may go right
// after the call.
class ParameterBinder {
public:
    explicit ParameterBinder(sqlite3_stmt *stmt) : m_pStmt(stmt) {}

    void Int(int nIndex, int nValue) const { Check(sqlite3_bind_int(m_pStmt, nIndex, nValue)); }
    void Int64(int nIndex, __int64 nValue) const { Check(sqlite3_bind_int64(m_pStmt, nIndex, nValue)); }
    void Double(int nIndex, double dValue) const { Check(sqlite3_bind_double(m_pStmt, nIndex, dValue)); }
    void Null(int nIndex) const { Check(sqlite3_bind_null(m_pStmt, nIndex)); }
    // Text of the ANSI code page, bound as UTF-8 (BindAnsiText) through buffer,
    // whose capacity is reused from one bind to the next; -1 when it cannot be
    // converted.
    void Text(int nIndex, const CString &strValue, std::string &buffer) const
    {
        Check(BindAnsiText(m_pStmt, nIndex, strValue, buffer));
    }
    // A null pointer binds NULL. The engine has no length of its own for a
    // blob: given a negative count it would read on past the caller's buffer,
    // so that raises -1.
    void Blob(int nIndex, const void *pData, int nBytes) const
    {
        if (nBytes < 0)
            RaiseRefusal(kBind, -1, nullptr, "the blob's byte count is negative", sqlite3_sql(m_pStmt));
        Check(sqlite3_bind_blob(m_pStmt, nIndex, pData, nBytes, SQLITE_TRANSIENT));
    }

private:
    static constexpr Site kBind{QDBDIAG_EMBEDDED, "CQDBStatement::Bind"};

    static void Check(int rc)
    {
        if (rc != SQLITE_OK)
            RaiseBindFailure(rc);
    }

    sqlite3_stmt *m_pStmt;
};

} // namespace qdb_embedded
