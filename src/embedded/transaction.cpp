#include "qdb/embedded/transaction.h"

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

CQDBTransaction::CQDBTransaction(CQDB &db) : m_db(db), m_bActive(false)
{
    const OperationScope scope(kBegin);
    if (!db.IsOpen())
        qdb_embedded::RaiseRefusal(kBegin, -1, nullptr, "the connection is not open");
    if (InTransaction(db))
        m_strSavepoint.Format("QDB_TRANSACTION_%u", CQDB::Internals::Of(db).nextSavepoint++);
    qdb_embedded::CheckCommand(
        db, db.ExecCommand(m_strSavepoint.IsEmpty() ? CString(" BEGIN; ") : Statement("SAVEPOINT", m_strSavepoint)));
    m_bActive = true;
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
    if (Run(m_db, m_strSavepoint.IsEmpty() ? CString(" COMMIT; ") : Statement("RELEASE", m_strSavepoint)) == 0) {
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
    if (m_strSavepoint.IsEmpty()) {
        Run(m_db, " ROLLBACK; ");
    } else {
        Run(m_db, Statement("ROLLBACK TO", m_strSavepoint));
        Run(m_db, Statement("RELEASE", m_strSavepoint));
    }
    return true;
}

bool CQDBTransaction::IsActive() const { return m_bActive && InTransaction(m_db); }
