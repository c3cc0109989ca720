#include "qdb/embedded/transaction.h"

#include <new>

#include <sqlite3.h>

#include "connection_internals.h"
#include "embedded/raise.h"
#include "qdb/embedded/exception.h"

using qdb_diagnostics::OperationScope;

namespace {

const qdb_diagnostics::Site kBegin{QDBDIAG_EMBEDDED, "CQDBTransaction::CQDBTransaction"};
const qdb_diagnostics::Site kCommit{QDBDIAG_EMBEDDED, "CQDBTransaction::Commit"};

// Whether a transaction is open on the connection.
bool InTransaction(const CQDB &db)
{
    sqlite3 *handle = db.GetDBHandle();
    return handle != nullptr && sqlite3_get_autocommit(handle) == 0;
}

CString Statement(const char *verb, const CString &savepoint)
{
    CString sql;
    sql.Format(" %s %s; ", verb, savepoint.GetString());
    return sql;
}

// Runs sql and answers its code; a raise (told already) is released as code 1.
int Run(CQDB &db, const CString &sql) noexcept
{
    try {
        return db.ExecCommand(sql);
    } catch (CQDBException *e) {
        e->Delete();
    } catch (...) {
    }
    return 1;
}

} // namespace

CQDBTransaction::CQDBTransaction(CQDB &db)
try : m_db(db), m_bActive(false) {
    const OperationScope scope(kBegin);
    if (!db.IsOpen())
        qdb_embedded::RaiseRefusal(kBegin, -1, nullptr, "the connection is not open");
    CString begin;
    if (InTransaction(db)) {
        CString savepoint;
        savepoint.Format("QDB_TRANSACTION_%u", CQDB::Internals::Of(db).nextSavepoint++);
        begin = Statement("SAVEPOINT", savepoint);
        m_strCommit = Statement("RELEASE", savepoint);
        m_strRollback = Statement("ROLLBACK TO", savepoint);
        m_strRelease = m_strCommit;
    } else {
        begin = " BEGIN; ";
        m_strCommit = " COMMIT; ";
        m_strRollback = " ROLLBACK; ";
    }
    qdb_embedded::CheckCommand(db, db.ExecCommand(begin));
    m_bActive = true;
} catch (const std::bad_alloc &) {
    qdb_embedded::RaiseNoMemory();
}

CQDBTransaction::~CQDBTransaction() { Rollback(); }

bool CQDBTransaction::Commit()
{
    const OperationScope scope(kCommit);
    if (!IsActive()) {
        qdb_diagnostics::TellRefusal(kCommit, FALSE, "the transaction is no longer open");
        m_bActive = false;
        return false;
    }
    if (Run(m_db, m_strCommit) == 0) {
        m_bActive = false;
        return true;
    }
    // Refused: it stays open, unless the engine has rolled it back.
    m_bActive = InTransaction(m_db);
    return false;
}

bool CQDBTransaction::Rollback()
{
    if (!m_bActive)
        return false;
    m_bActive = false;
    // Nothing is left to roll back when the engine has done it; a savepoint
    // that is gone with a rollback of the enclosing one is not complained of.
    if (!InTransaction(m_db))
        return true;
    const qdb_diagnostics::QuietScope cleanUp;
    Run(m_db, m_strRollback);
    if (!m_strRelease.IsEmpty())
        Run(m_db, m_strRelease);
    return true;
}

bool CQDBTransaction::IsActive() const { return m_bActive && InTransaction(m_db); }
