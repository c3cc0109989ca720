#include "savepoint.h"

#include "failure.h"
#include "embedded/raise.h"

namespace qdb_binding {

namespace {

CString Statement(const char *verb, const char *name)
{
    CString sql;
    sql.Format(" %s %s; ", verb, name);
    return sql;
}

} // namespace

int ExecQuietly(CQDB &db, const CString &sql) noexcept
{
    const qdb_diagnostics::QuietScope cleanUp;
    int rc = 1;
    SilencingFailures([&] { rc = db.ExecCommand(sql); });
    return rc;
}

Savepoint::Savepoint(CQDB &db, const char *name) : m_db(db), m_name(name), m_bOpen(false)
{
    qdb_embedded::CheckCommand(m_db, m_db.ExecCommand(Statement("SAVEPOINT", m_name)));
    m_bOpen = true;
}

Savepoint::~Savepoint()
{
    if (m_bOpen)
        RollBack();
}

void Savepoint::Release()
{
    const int rc = m_db.ExecCommand(Statement("RELEASE", m_name));
    if (rc != 0) {
        // Raised first, so that it carries what the engine said of the
        // release, not of the rollback after it.
        try {
            qdb_embedded::RaiseCommandFailure(m_db, rc);
        } catch (CQDBException *) {
            RollBack();
            throw;
        }
    }
    m_bOpen = false;
}

void Savepoint::RollBack() noexcept
{
    m_bOpen = false;
    ExecQuietly(m_db, Statement("ROLLBACK TO", m_name));
    // Only the outermost savepoint's release commits, and only a commit can be
    // refused here; the transaction is then ours alone, and is ended.
    if (ExecQuietly(m_db, Statement("RELEASE", m_name)) != 0)
        ExecQuietly(m_db, " ROLLBACK TRANSACTION; ");
}

} // namespace qdb_binding
