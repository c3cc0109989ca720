#include "embedded/cached_row_lookup.h"

#include <string>

#include <sqlite3.h>

#include "connection_internals.h"
#include "embedded/raise.h"
#include "text.h"

// Here rather than with the rest of the connection's internals: the look-ups
// and inserts below ask for the statement once per record.
sqlite3_stmt *CQDB::Internals::CachedStatement(CQDB &db, const CString &sql)
{
    if (!db.m_bOpen)
        qdb_embedded::RaiseQDB(-1);
    Internals &internals = Of(db);
    if (!internals.m_cachedStatement || internals.m_strCachedSql != sql) {
        internals.DropCachedStatement();
        internals.m_cachedStatement.reset(db.Compile(sql));
        if (!internals.m_cachedStatement)
            qdb_embedded::RaiseQDB(0); // a text without a statement, as ExecQuery reports it
        internals.m_strCachedSql = sql;
    }
    return internals.m_cachedStatement.get();
}

void CQDB::Internals::DropCachedStatement() noexcept
{
    m_cachedStatement.reset();
    m_strCachedSql.Empty();
}

namespace qdb_embedded {

CachedRowLookup::CachedRowLookup(CQDB &db, const CString &sql, __int64 key)
    : m_pStmt(CQDB::Internals::CachedStatement(db, sql))
{
    CheckEngine(sqlite3_bind_int64(m_pStmt, 1, key));
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW) {
        m_bRow = true;
        return;
    }
    const int reset = sqlite3_reset(m_pStmt);
    if (rc != SQLITE_DONE) {
        // A failed step may leave the statement unusable; the next look-up compiles afresh.
        Drop(db);
        RaiseQDB(reset != SQLITE_OK ? reset : rc);
    }
}

CachedRowLookup::~CachedRowLookup()
{
    if (m_bRow)
        sqlite3_reset(m_pStmt);
}

void CachedRowLookup::Drop(const CQDB &db) noexcept { CQDB::Internals::Of(db).DropCachedStatement(); }

void CachedRowLookup::CheckFieldIndex(int nIndex) const
{
    if (nIndex < 0 || nIndex >= sqlite3_column_count(m_pStmt))
        RaiseQDB(-1, "Out of range. (Field Index)");
}

__int64 CachedRowLookup::GetValueInt64(int nIndex) const
{
    CheckFieldIndex(nIndex);
    return sqlite3_column_int64(m_pStmt, nIndex);
}

double CachedRowLookup::GetValueDouble(int nIndex) const
{
    CheckFieldIndex(nIndex);
    return sqlite3_column_double(m_pStmt, nIndex);
}

CString CachedRowLookup::GetValueText(int nIndex) const
{
    CheckFieldIndex(nIndex);
    return MbcsColumnText(reinterpret_cast<const char *>(sqlite3_column_text(m_pStmt, nIndex)));
}

const void *CachedRowLookup::GetValueBlob(int nIndex, int &nSize) const
{
    CheckFieldIndex(nIndex);
    // The pointer first, then its size: the order the engine asks for.
    const void *data = sqlite3_column_blob(m_pStmt, nIndex);
    nSize = sqlite3_column_bytes(m_pStmt, nIndex);
    return data;
}

CachedInsert::CachedInsert(CQDB &db, const CString &sql) : m_pStmt(CQDB::Internals::CachedStatement(db, sql)) {}

CachedInsert::~CachedInsert() { sqlite3_clear_bindings(m_pStmt); }

void CachedInsert::Bind(int nIndex, __int64 nValue) { CheckEngine(sqlite3_bind_int64(m_pStmt, nIndex, nValue)); }

void CachedInsert::Bind(int nIndex, double dValue) { CheckEngine(sqlite3_bind_double(m_pStmt, nIndex, dValue)); }

void CachedInsert::Bind(int nIndex, const CString &strValue)
{
    CheckEngine(BindAnsiText(m_pStmt, nIndex, strValue, m_strUtf8));
}

void CachedInsert::Bind(int nIndex, const void *pData, int nBytes)
{
    CheckEngine(sqlite3_bind_blob(m_pStmt, nIndex, pData, nBytes, SQLITE_TRANSIENT));
}

void CachedInsert::Execute()
{
    const int rc = sqlite3_step(m_pStmt);
    // The reset reports a failed step's code and makes the statement ready again.
    const int reset = sqlite3_reset(m_pStmt);
    if (rc != SQLITE_DONE)
        RaiseQDB(reset != SQLITE_OK ? reset : rc);
}

} // namespace qdb_embedded
