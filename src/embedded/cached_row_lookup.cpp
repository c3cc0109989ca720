#include "embedded/cached_row_lookup.h"

#include <string>

#include <sqlite3.h>

#include "connection_internals.h"
#include "failure.h"
#include "statement_core.h"

namespace {

// The record binding's members these statements serve; its other members name
// their failures themselves (an operation scope), these run for every record.
const qdb_diagnostics::Site kLookup{QDBDIAG_BINDING, "CQDBTable::Move"};
const qdb_diagnostics::Site kInsert{QDBDIAG_BINDING, "CQDBTable::Update"};

} // namespace

sqlite3_stmt *CQDB::Internals::CompileCachedStatement(CQDB &db, const CString &sql)
{
    const qdb_diagnostics::Site &site = kLookup;
    if (!db.m_bOpen)
        qdb_embedded::RaiseRefusal(site, -1, nullptr, "the connection is not open", sql);
    Internals &internals = Of(db);
    internals.DropCachedStatement();
    internals.m_cachedStatement.reset(db.Compile(sql));
    if (!internals.m_cachedStatement) // a text without a statement, as ExecQuery reports it
        qdb_embedded::RaiseRefusal(site, 0, nullptr, "the text holds no statement", sql);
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
        // What the engine says is read before the statement goes: a failed
        // step may leave it unusable, and the next look-up compiles afresh.
        const CString sql(sqlite3_sql(m_pStmt));
        const qdb_embedded::EngineReport report(db.GetDBHandle(), reset != SQLITE_OK ? reset : rc);
        Drop(db);
        RaiseReported(kLookup, reset != SQLITE_OK ? reset : rc, report, sql);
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
        RaiseStatementError(kInsert, m_pStmt, reset != SQLITE_OK ? reset : rc);
}

} // namespace qdb_embedded
