/*
 * Binds parameters to a prepared SQLite statement and runs it, either as a command that returns a
 * change count or as a query that returns a cursor. A command is reset after it runs, so the same
 * statement can be bound and run again. A query gives the statement away to the returned record
 * set, and this object is then empty: binds do nothing, ExecCommand returns -1 and ExecQuery
 * raises. Copying moves the statement in the same way.
 */
#include "qdb/embedded/statement.h"

#include <string>

#include <sqlite3.h>
#include <new>

#include "failure.h"
#include "statement_core.h"

using qdb_embedded::ParameterBinder;
using qdb_embedded::RaiseStatementError;

namespace {

// A rare huge text should not stay allocated for the statement's lifetime.
const size_t kKeptCapacity = 1u << 20;

const qdb_diagnostics::Site kExecCommand{QDBDIAG_EMBEDDED, "CQDBStatement::ExecCommand"};
const qdb_diagnostics::Site kExecQuery{QDBDIAG_EMBEDDED, "CQDBStatement::ExecQuery"};
const qdb_diagnostics::Site kReset{QDBDIAG_EMBEDDED, "CQDBStatement::Reset"};

} // namespace

CQDBStatement::CQDBStatement() : m_pDB(nullptr), m_pStmt(nullptr) {}

CQDBStatement::CQDBStatement(sqlite3 *pDB, sqlite3_stmt *pStmt) : m_pDB(pDB), m_pStmt(pStmt) {}

// The members start as null and CopyObject then takes over the source's handle, leaving the source
// without a statement.
CQDBStatement::CQDBStatement(const CQDBStatement &src) : m_pDB(nullptr), m_pStmt(nullptr) { CopyObject(src); }

CQDBStatement &CQDBStatement::operator=(const CQDBStatement &src)
{
    if (this != &src) {
        // A finalize failure only repeats the last execution's error, which
        // the caller has already been given.
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        CopyObject(src);
    }
    return *this;
}

CQDBStatement::~CQDBStatement() { sqlite3_finalize(m_pStmt); }

// Without a statement every bind does nothing.
void CQDBStatement::Bind(int nIndex, const CString &strValue)
try {
    if (m_pStmt == nullptr)
        return;
    ParameterBinder(m_pStmt).Text(nIndex, strValue, m_strUtf8);
    // The engine has its own copy by now, so the buffer can go. Swapping with an empty string
    // frees the memory, which clear() would not: a buffer grown to 3,000,000 bytes is released,
    // one of 1,000 is kept for the next bind.
    if (m_strUtf8.capacity() > kKeptCapacity)
        std::string().swap(m_strUtf8);
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

void CQDBStatement::Bind(int nIndex, int nValue)
{
    if (m_pStmt != nullptr)
        ParameterBinder(m_pStmt).Int(nIndex, nValue);
}

void CQDBStatement::Bind(int nIndex, __int64 nValue)
{
    if (m_pStmt != nullptr)
        ParameterBinder(m_pStmt).Int64(nIndex, nValue);
}

void CQDBStatement::Bind(int nIndex, double dValue)
{
    if (m_pStmt != nullptr)
        ParameterBinder(m_pStmt).Double(nIndex, dValue);
}

void CQDBStatement::Bind(int nIndex, const void *pData, int nBytes)
{
    if (m_pStmt != nullptr)
        ParameterBinder(m_pStmt).Blob(nIndex, pData, nBytes);
}

void CQDBStatement::BindNull(int nIndex)
{
    if (m_pStmt != nullptr)
        ParameterBinder(m_pStmt).Null(nIndex);
}

int CQDBStatement::ExecCommand()
{
    if (m_pDB == nullptr || m_pStmt == nullptr)
        return -1;
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        // The engine's count covers the latest INSERT, UPDATE or DELETE, so a statement such as
        // CREATE TABLE returns the count left by an earlier one.
        const int nChanged = sqlite3_changes(m_pDB);
        Reset();
        return nChanged;
    }
    // After a failed step the reset reports that failure and raises it; a
    // step that produced a row resets cleanly and is raised as 100 below.
    const int reset = sqlite3_reset(m_pStmt);
    // A constraint failure steps to 19, the reset repeats 19 and that is raised. A row steps to
    // 100, the reset gives 0 and control goes on to the refusal. In both cases the object keeps
    // its statement.
    if (reset != SQLITE_OK || rc != SQLITE_ROW)
        RaiseStatementError(kExecCommand, m_pStmt, reset != SQLITE_OK ? reset : rc);
    qdb_embedded::RaiseRefusal(kExecCommand, rc, nullptr, "the statement gives rows; run it with ExecQuery",
                               sqlite3_sql(m_pStmt));
}

CQDBRecordSet CQDBStatement::ExecQuery()
{
    if (m_pDB == nullptr || m_pStmt == nullptr)
        qdb_embedded::RaiseRefusal(kExecQuery, -1, nullptr, "the statement object holds no statement");
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        sqlite3_stmt *pStmt = m_pStmt;
        // Ownership passes to the record set, so the handle is cleared here to leave one owner. A
        // query without rows still gives a valid record set, already at its end.
        m_pStmt = nullptr;
        return CQDBRecordSet(pStmt, rc == SQLITE_DONE);
    }
    sqlite3_stmt *pStmt = m_pStmt;
    // Unlike ExecCommand, a failed query leaves this object without its statement.
    m_pStmt = nullptr;
    qdb_embedded::RaiseFailedStep(kExecQuery, pStmt, rc);
}

void CQDBStatement::Reset()
{
    if (m_pDB == nullptr || m_pStmt == nullptr)
        return;
    // Bound values survive a reset, so a rerun needs only the changed parameters bound again. The
    // code returned is that of the last step's failure, not of the reset itself.
    const int rc = sqlite3_reset(m_pStmt);
    if (rc != SQLITE_OK)
        RaiseStatementError(kReset, m_pStmt, rc);
}

void CQDBStatement::Finalize()
{
    if (m_pStmt == nullptr)
        return;
    sqlite3_stmt *pStmt = m_pStmt;
    // Cleared before the check, which may raise, so that the destructor cannot finalize the handle
    // a second time.
    m_pStmt = nullptr;
    qdb_embedded::CheckEngine({QDBDIAG_EMBEDDED, "CQDBStatement::Finalize"}, m_pDB, sqlite3_finalize(pStmt));
}

CQDBStatement &CQDBStatement::CopyObject(const CQDBStatement &src)
{
    // The old handle is overwritten without being finalized, so callers must have released it or
    // never held one.
    m_pDB = src.m_pDB;
    m_pStmt = src.m_pStmt;
    src.m_pStmt = nullptr;
    return *this;
}
