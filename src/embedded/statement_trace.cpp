// The statement trace of a CQDB connection: the engine's profile callback,
// installed while the trace is asked for, tells the diagnostics handler of
// every statement when it ends, with the time it ran.
#include <sqlite3.h>

#include "connection_internals.h"

namespace {

// Statements ended outside any library call (a cursor the application steps)
// are told without an operation.
const qdb_diagnostics::Site kStatementSite{QDBDIAG_EMBEDDED, nullptr};

int TellProfile(unsigned type, void *, void *statement, void *nanoseconds) noexcept
{
    if (type == SQLITE_TRACE_PROFILE && qdb_diagnostics::TracingStatements())
        qdb_diagnostics::TellStatement(kStatementSite, sqlite3_sql(static_cast<sqlite3_stmt *>(statement)),
                                       *static_cast<const sqlite3_int64 *>(nanoseconds));
    return 0;
}

} // namespace

void CQDB::Internals::SwitchStatementTrace(sqlite3 *db) noexcept
{
    if (db == nullptr)
        return;
    m_bTracing = !m_bTracing;
    if (m_bTracing)
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, TellProfile, nullptr);
    else
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
}
