/*
 * Walks the rows of a SQLite statement that has already been stepped once, and reads the current
 * row's columns by index or name. The statement has one owner: copying moves the handle and leaves
 * the source empty, so later reads through the source raise. Stepping refreshes the end flag and
 * the cached column count that indexes are checked against. Getters by name look up the index,
 * then take the indexed path.
 */
#include "qdb/embedded/recordset.h"

#include <sqlite3.h>
#include <new>

#include "failure.h"
#include "host/compare.h"
#include "statement_core.h"

using qdb_embedded::RowReader;

namespace {

const qdb_diagnostics::Site kMoveNext{QDBDIAG_EMBEDDED, "CQDBRecordSet::MoveNext"};

} // namespace

// Inline: every read of every row passes through it.
inline void CQDBRecordSet::CheckStmt() const
{
    if (!m_pStmt)
        qdb_embedded::RaiseNoStatement();
}

CQDBRecordSet::CQDBRecordSet(sqlite3_stmt *stmt, bool bEOF) : m_pStmt(stmt), m_bEOF(bEOF)
{
    if (!stmt)
        qdb_embedded::RaiseNoStatement();
    m_nFieldCount = sqlite3_column_count(stmt);
}

CQDBRecordSet::CQDBRecordSet(const CQDBRecordSet &src) { CopyObject(src); }

CQDBRecordSet &CQDBRecordSet::operator=(const CQDBRecordSet &src)
{
    // Self-assignment must do nothing, since finalizing here would leave the object holding a
    // freed statement.
    if (this != &src) {
        sqlite3_finalize(m_pStmt);
        CopyObject(src);
    }
    return *this;
}

CQDBRecordSet::~CQDBRecordSet() { sqlite3_finalize(m_pStmt); }

void CQDBRecordSet::Finalize()
{
    if (!m_pStmt)
        return;
    // The connection has to be read from the statement before finalizing frees it; the error check
    // needs it afterwards.
    sqlite3 *db = sqlite3_db_handle(m_pStmt);
    int rc = sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    qdb_embedded::CheckEngine({QDBDIAG_EMBEDDED, "CQDBRecordSet::Finalize"}, db, rc);
}

void CQDBRecordSet::MoveNext()
{
    CheckStmt();
    int rc = sqlite3_step(m_pStmt);
    // A failed step also counts as the end, so Fetch after a raised failure returns false instead
    // of stepping again.
    m_bEOF = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        // A step can re-prepare the statement after a schema change, and a SELECT * may then have
        // a different number of columns.
        m_nFieldCount = sqlite3_column_count(m_pStmt);
        return;
    }
    sqlite3_stmt *failed = m_pStmt;
    m_pStmt = nullptr;
    qdb_embedded::RaiseFailedStep(kMoveNext, failed, rc);
}

bool CQDBRecordSet::Fetch()
{
    // With two rows, the first call returns true without stepping, the second steps and returns
    // true, and the third steps past the end and returns false.
    if (m_bEOF)
        return false;
    // The cursor arrives on its first row: the first call hands it out.
    if (!m_bFetched) {
        m_bFetched = true;
        return true;
    }
    MoveNext();
    if (m_bEOF) {
        m_bFetched = false;
        return false;
    }
    return true;
}

int CQDBRecordSet::GetFieldCount() const
{
    CheckStmt();
    return m_nFieldCount;
}

CString CQDBRecordSet::GetFieldName(int nIndex) const
{
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Name(nIndex);
}

int CQDBRecordSet::GetFieldIndex(const CString &name) const
{
    CheckStmt();
    if (name.IsEmpty())
        return -1;
    const int count = m_nFieldCount;
    // The first match wins: with columns id, name, ID a look-up of "id" gives 0. A missing name
    // gives -1, which the indexed getters refuse by raising.
    for (int i = 0; i < count; ++i) {
        const char *column = sqlite3_column_name(m_pStmt, i);
        if (column && qdb_host::EqualNoCase(name.GetString(), column))
            return i;
    }
    return -1;
}

int CQDBRecordSet::GetFieldType(int nIndex) const
{
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Type(nIndex);
}

bool CQDBRecordSet::IsFieldNull(int nIndex) const { return GetFieldType(nIndex) == SQLITE_NULL; }

bool CQDBRecordSet::IsFieldNull(const CString &name) const { return IsFieldNull(GetFieldIndex(name)); }

CString CQDBRecordSet::GetValueText(int nIndex) const
try {
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Text(nIndex);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CString CQDBRecordSet::GetValueText(const CString &name) const { return GetValueText(GetFieldIndex(name)); }

int CQDBRecordSet::GetValueInt(int nIndex) const
{
    CheckStmt();
    // The engine keeps only the low 32 bits of a larger integer: 4294967297 reads as 1 here, so
    // wide values need GetValueInt64.
    return RowReader(m_pStmt, m_nFieldCount).Int(nIndex);
}

int CQDBRecordSet::GetValueInt(const CString &name) const { return GetValueInt(GetFieldIndex(name)); }

__int64 CQDBRecordSet::GetValueInt64(int nIndex) const
{
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Int64(nIndex);
}

__int64 CQDBRecordSet::GetValueInt64(const CString &name) const { return GetValueInt64(GetFieldIndex(name)); }

double CQDBRecordSet::GetValueDouble(int nIndex) const
{
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Double(nIndex);
}

double CQDBRecordSet::GetValueDouble(const CString &name) const { return GetValueDouble(GetFieldIndex(name)); }

const void *CQDBRecordSet::GetValueBlob(int nIndex, int &nSize) const
{
    CheckStmt();
    return RowReader(m_pStmt, m_nFieldCount).Blob(nIndex, nSize);
}

const void *CQDBRecordSet::GetValueBlob(const CString &name, int &nSize) const
{
    return GetValueBlob(GetFieldIndex(name), nSize);
}

void CQDBRecordSet::CopyObject(const CQDBRecordSet &src)
{
    m_pStmt = src.m_pStmt;
    m_bFetched = src.m_bFetched;
    m_bEOF = src.m_bEOF;
    m_nFieldCount = src.m_nFieldCount;
    // Giving up the source's handle keeps two destructors from finalizing the same statement.
    src.m_pStmt = nullptr;
}
