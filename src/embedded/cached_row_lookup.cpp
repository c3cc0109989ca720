#include "embedded/cached_row_lookup.h"

#include <string>

#include <sqlite3.h>

#include "connection_internals.h"
#include "embedded/raise.h"
#include "statement_core.h"

sqlite3_stmt *CQDB::Internals::CompileCachedStatement(CQDB &db, const CString &sql)
{
    if (!db.m_bOpen)
        qdb_embedded::RaiseQDB(-1);
    Internals &internals = Of(db);
    internals.DropCachedStatement();
    internals.m_cachedStatement.reset(db.Compile(sql));
    if (!internals.m_cachedStatement)
        qdb_embedded::RaiseQDB(0); // a text without a statement, as ExecQuery reports it
    internals.m_strCachedSql = sql;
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
    ParameterBinder(m_pStmt).Int64(1, key);
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW) {
        m_bRow = true;
        m_nFieldCount = sqlite3_column_count(m_pStmt);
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

__int64 CachedRowLookup::GetValueInt64(int nIndex) const { return RowReader(m_pStmt, m_nFieldCount).Int64(nIndex); }

double CachedRowLookup::GetValueDouble(int nIndex) const { return RowReader(m_pStmt, m_nFieldCount).Double(nIndex); }

CString CachedRowLookup::GetValueText(int nIndex) const { return RowReader(m_pStmt, m_nFieldCount).Text(nIndex); }

const void *CachedRowLookup::GetValueBlob(int nIndex, int &nSize) const
{
    return RowReader(m_pStmt, m_nFieldCount).Blob(nIndex, nSize);
}

CachedInsert::CachedInsert(CQDB &db, const CString &sql) : m_pStmt(CQDB::Internals::CachedStatement(db, sql)) {}

CachedInsert::~CachedInsert() { sqlite3_clear_bindings(m_pStmt); }

void CachedInsert::Bind(int nIndex, __int64 nValue) { ParameterBinder(m_pStmt).Int64(nIndex, nValue); }

void CachedInsert::Bind(int nIndex, double dValue) { ParameterBinder(m_pStmt).Double(nIndex, dValue); }

void CachedInsert::Bind(int nIndex, const CString &strValue)
{
    ParameterBinder(m_pStmt).Text(nIndex, strValue, m_strUtf8);
}

void CachedInsert::Bind(int nIndex, const void *pData, int nBytes)
{
    ParameterBinder(m_pStmt).Blob(nIndex, pData, nBytes);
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
