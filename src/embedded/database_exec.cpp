// CQDB: compiling and running SQL text.
#include "qdb/embedded/database.h"

#include <sqlite3.h>

#include "connection_internals.h"
#include "engine.h"
#include "failure.h"
#include "sqlite_support/statement.h"
#include "embedded/raise.h"

using qdb_diagnostics::OperationScope;
using qdb_embedded::RaiseEngineError;
using qdb_embedded::RaiseRefusal;
using qdb_sqlite::StatementPtr;

namespace {

// Each site names the member a failure is told under. Compile raises under its own site even when
// ExecCommand or ExecQuery called it.
const qdb_diagnostics::Site kCompile{QDBDIAG_EMBEDDED, "CQDB::Compile"};
const qdb_diagnostics::Site kExecCommand{QDBDIAG_EMBEDDED, "CQDB::ExecCommand"};
const qdb_diagnostics::Site kExecQuery{QDBDIAG_EMBEDDED, "CQDB::ExecQuery"};
const qdb_diagnostics::Site kExecScalar{QDBDIAG_EMBEDDED, "CQDB::ExecScalar"};

const char kNotOpen[] = "the connection is not open";
const char kNoStatement[] = "the text holds no statement";

} // namespace

// Gives null in two cases, a closed connection and a text without a statement (empty or only a
// comment), so callers look at m_bOpen to tell them apart. The caller owns the statement and must
// finalize it.
sqlite3_stmt *CQDB::Compile(const CString &sql)
{
    if (!m_bOpen)
        return nullptr;
    CheckDB();
    Internals::FollowStatementTrace(*this);
    sqlite3_stmt *stmt = nullptr;
    // The tail pointer is null, so only the first statement of the text is compiled: of "A; B", B
    // is never run.
    int rc = sqlite3_prepare_v2(m_pDB, sql.GetString(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseEngineError(kCompile, m_pDB, rc, sql);
    }
    return stmt;
}

int CQDB::ExecCommand(const CString &sql)
{
    const OperationScope scope(kExecCommand);
    // A statement whose schema changed under it is compiled again and rerun.
    for (;;) {
        StatementPtr stmt(Compile(sql));
        if (!stmt)
            return qdb_embedded::CommandFailed(*this, kExecCommand, 1, m_bOpen ? kNoStatement : kNotOpen, sql);
        int step = sqlite3_step(stmt.get());
        // Raised while the statement still lives, so the connection's message is still that of the
        // failed step; stmt finalizes it on the way out.
        if (step == SQLITE_ERROR)
            RaiseEngineError(kExecCommand, m_pDB, SQLITE_ERROR, sql);
        if (step == SQLITE_ROW || step == SQLITE_DONE) {
            // One step is enough for a command: rows are not read, and finalizing ends the
            // statement even when it stopped at its first row. release() keeps stmt from
            // finalizing it again.
            const int rc = sqlite3_finalize(stmt.release());
            if (rc == SQLITE_OK)
                return rc;
            if (rc != SQLITE_SCHEMA)
                return qdb_embedded::CommandFailed(*this, kExecCommand, rc, nullptr, sql);
            continue;
        }
        const int rc = qdb_embedded::FinalizeFailedStep(stmt.release(), step);
        if (rc != SQLITE_SCHEMA)
            return qdb_embedded::CommandFailed(*this, kExecCommand, rc, nullptr, sql);
    }
}

CQDBRecordSet CQDB::ExecQuery(const CString &sql)
{
    const OperationScope scope(kExecQuery);
    if (!m_bOpen)
        RaiseRefusal(kExecQuery, -1, nullptr, kNotOpen, sql);
    // A null statement ends the loop and leads to the refusal below; a changed schema compiles the
    // same text anew.
    for (StatementPtr stmt(Compile(sql)); stmt; stmt.reset(Compile(sql))) {
        int step = sqlite3_step(stmt.get());
        // The record set takes over the statement, already stepped to its first row; the flag
        // tells it that there was none.
        if (step == SQLITE_ROW || step == SQLITE_DONE)
            return CQDBRecordSet(stmt.release(), step == SQLITE_DONE);
        const int rc = qdb_embedded::FinalizeFailedStep(stmt.release(), step);
        if (rc != SQLITE_SCHEMA)
            RaiseEngineError(kExecQuery, m_pDB, rc, sql);
    }
    // A text without a statement leaves code 0.
    RaiseRefusal(kExecQuery, 0, nullptr, kNoStatement, sql);
}

__int64 CQDB::ExecScalar(const CString &sql)
{
    const OperationScope scope(kExecScalar);
    CQDBRecordSet rs = ExecQuery(sql);
    if (rs.IsEOF() || rs.GetFieldCount() < 1)
        RaiseRefusal(kExecScalar, -1, nullptr, "the query gives no row", sql);
    return rs.GetValueInt64(0);
}
