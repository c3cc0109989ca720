/*
 * Runs the record binding's single-row look-ups and its inserts through one compiled statement
 * that the connection keeps and lends out. A CachedStatementUse borrows the statement when it is
 * made and gives it back when it is destroyed; CachedRowLookup and CachedInsert each hold one and
 * do their binding, stepping and resetting in between. A second use during a loan gets a statement
 * of its own, and a drop during a loan waits for the return.
 */
#include "embedded/cached_row_lookup.h"

#include <atomic>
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

// Compiles are counted across the process, so that no two statements any
// connection ever compiled share a serial, whichever object holds them.
unsigned int NextSerial()
{
    // The first serial is 1, so 0, the initial m_nCachedSerial, stands for no compile until the
    // counter wraps.
    static std::atomic<unsigned int> serial{0};
    return ++serial;
}

} // namespace

sqlite3_stmt *CQDB::Internals::LendCompiled(CQDB &db, const CString &sql, unsigned int &serial, bool &own)
{
    const qdb_diagnostics::Site &site = kLookup;
    if (!db.m_bOpen)
        qdb_embedded::RaiseRefusal(site, -1, nullptr, "the connection is not open", sql);
    // The cached statement may be standing on the outer use's row, so even the same text is
    // compiled again here. The borrower owns this one, and ReturnStatement finalizes it.
    if (m_bLent) {
        qdb_sqlite::StatementPtr statement(db.Compile(sql));
        if (!statement)
            qdb_embedded::RaiseRefusal(site, 0, nullptr, "the text holds no statement", sql);
        serial = NextSerial();
        own = true;
        return statement.release();
    }
    // Dropped before compiling, so a text that fails to compile leaves an empty, unlent cache. The
    // loan is marked only once nothing more can raise.
    DropCachedStatement();
    m_cachedStatement.reset(db.Compile(sql));
    if (!m_cachedStatement) // a text without a statement, as ExecQuery reports it
        qdb_embedded::RaiseRefusal(site, 0, nullptr, "the text holds no statement", sql);
    m_strCachedSql = sql;
    m_nCachedSerial = NextSerial();
    m_bLent = true;
    serial = m_nCachedSerial;
    own = false;
    return m_cachedStatement.get();
}

void CQDB::Internals::ReturnStatement(sqlite3_stmt *stmt, bool own, bool discard) noexcept
{
    if (own) {
        sqlite3_finalize(stmt);
        return;
    }
    // Cleared first, because DropCachedStatement only postpones its work while the loan stands.
    m_bLent = false;
    if (discard || m_bDropWhenReturned)
        DropCachedStatement();
}

void CQDB::Internals::DropCachedStatement() noexcept
{
    // The borrower still holds the raw pointer, so finalizing now would leave it dangling.
    if (m_bLent) {
        m_bDropWhenReturned = true;
        return;
    }
    m_bDropWhenReturned = false;
    m_cachedStatement.reset();
    m_strCachedSql.Empty();
}

namespace qdb_embedded {

// LendStatement writes the serial and the ownership flag while m_pStmt is initialized, so both
// members must be declared before m_pStmt; otherwise their own initializers would overwrite the
// answers.
CachedStatementUse::CachedStatementUse(CQDB &db, const CString &sql)
    : m_db(db), m_nSerial(0), m_bOwn(false), m_pStmt(CQDB::Internals::Of(db).LendStatement(db, sql, m_nSerial, m_bOwn))
{
}

CachedStatementUse::~CachedStatementUse() { CQDB::Internals::Of(m_db).ReturnStatement(m_pStmt, m_bOwn, m_bDiscard); }

void CachedStatementUse::Drop(const CQDB &db) noexcept { CQDB::Internals::Of(db).DropCachedStatement(); }

// Changes whenever the columns may have: the compile's serial fills the high 32 bits and the
// engine's count of recompiles the low ones. Serial 3 recompiled twice gives 3 * 4294967296 + 2 =
// 12884901890. The serial is widened before the shift, which a 32-bit value could not take.
unsigned long long CachedStatementUse::ColumnsStamp() const
{
    const auto reprepared = static_cast<unsigned int>(sqlite3_stmt_status(m_pStmt, SQLITE_STMTSTATUS_REPREPARE, 0));
    return static_cast<unsigned long long>(m_nSerial) << 32 | reprepared;
}

CachedRowLookup::CachedRowLookup(CQDB &db, const CString &sql, __int64 key) : m_use(db, sql)
{
    sqlite3_stmt *stmt = m_use.Statement();
    ParameterBinder(stmt).Int64(1, key);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        m_bRow = true;
        m_nFieldCount = sqlite3_column_count(stmt);
        return;
    }
    // Without a row the statement is reset at once: the destructor resets only after a row, and
    // does not run at all when this constructor raises.
    const int reset = sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        // A failed step may leave the statement unusable; the next look-up
        // compiles afresh. The statement goes when the use ends, after the
        // raise has read what the engine says.
        m_use.Discard();
        RaiseStatementError(kLookup, stmt, reset != SQLITE_OK ? reset : rc);
    }
}

// The body runs before m_use is destroyed, so the statement is reset while still on loan and goes
// back ready for the next key. Pointers from GetValueBlob end here.
CachedRowLookup::~CachedRowLookup()
{
    if (m_bRow)
        sqlite3_reset(m_use.Statement());
}

__int64 CachedRowLookup::GetValueInt64(int nIndex) const
{
    return RowReader(m_use.Statement(), m_nFieldCount).Int64(nIndex);
}

double CachedRowLookup::GetValueDouble(int nIndex) const
{
    return RowReader(m_use.Statement(), m_nFieldCount).Double(nIndex);
}

CString CachedRowLookup::GetValueText(int nIndex) const
{
    return RowReader(m_use.Statement(), m_nFieldCount).Text(nIndex);
}

const void *CachedRowLookup::GetValueBlob(int nIndex, int &nSize) const
{
    return RowReader(m_use.Statement(), m_nFieldCount).Blob(nIndex, nSize);
}

int CachedRowLookup::GetColumnCount() const { return sqlite3_column_count(m_use.Statement()); }

const char *CachedRowLookup::GetColumnName(int nIndex) const
{
    // The engine answers null for an index outside the columns or when memory runs out.
    const char *name = sqlite3_column_name(m_use.Statement(), nIndex);
    return name ? name : "";
}

CachedInsert::CachedInsert(CQDB &db, const CString &sql) : m_use(db, sql) {}

// A reset keeps bound values, so they are cleared here lest the next borrower insert them for a
// parameter it leaves unbound.
CachedInsert::~CachedInsert() { sqlite3_clear_bindings(m_use.Statement()); }

void CachedInsert::Bind(int nIndex, __int64 nValue) { ParameterBinder(m_use.Statement()).Int64(nIndex, nValue); }

void CachedInsert::Bind(int nIndex, double dValue) { ParameterBinder(m_use.Statement()).Double(nIndex, dValue); }

void CachedInsert::Bind(int nIndex, const CString &strValue)
{
    ParameterBinder(m_use.Statement()).Text(nIndex, strValue, m_strUtf8);
}

void CachedInsert::Bind(int nIndex, const void *pData, int nBytes)
{
    ParameterBinder(m_use.Statement()).Blob(nIndex, pData, nBytes);
}

// The bindings survive the reset, so a second Execute without new Binds inserts the same values
// again.
void CachedInsert::Execute()
{
    sqlite3_stmt *stmt = m_use.Statement();
    const int rc = sqlite3_step(stmt);
    // The reset reports a failed step's code and makes the statement ready again.
    const int reset = sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        RaiseStatementError(kInsert, stmt, reset != SQLITE_OK ? reset : rc);
}

} // namespace qdb_embedded
